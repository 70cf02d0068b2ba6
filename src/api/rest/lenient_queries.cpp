/*
 * Wraps three catalogue calls so that the callback receives a plain value whatever the outcome,
 * and builds the address of a project image. Each wrapper fills the arguments, sets the silent
 * option and reduces the outcome to a bool or an object.
 */
#include "api/rest/lenient_queries.h"

#include "api/net/failure_classifier.h"
#include "api/rest/resource_urls.h"

#include <QJsonArray>
#include <QUrl>

namespace velmora {

void checkProjectExists(const ApiOperations &ops, const QString &projectId, QObject *context,
                        std::function<void(bool)> done)
{
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    args.silent = true;
    // A failed connection also gives false, so false does not prove that the project is missing.
    ops.call(api::projectApi::checkProjectExists, args)->then(context, [done](const ApiOutcome &o) { done(o.ok); });
}

void batchGetLatest(const ApiOperations &ops, const QString &projectId, const QStringList &tagIds, QObject *context,
                    std::function<void(QJsonObject)> done)
{
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    args.json = QJsonObject{{"tagIds", QJsonArray::fromStringList(tagIds)}};
    args.silent = true;
    ops.call(api::datatagApi::batchGetLatest, args)->then(context, [done](const ApiOutcome &o) {
        // An ok reply whose data is not an object gives an empty map too, because toObject() then
        // returns one.
        done(o.ok ? envelopeData(o.response.body).toObject() : QJsonObject());
    });
}

void testNotificationChannel(const ApiOperations &ops, const QString &type, const QString &target, QObject *context,
                             std::function<void(bool)> done)
{
    OperationArgs args;
    args.json = QJsonObject{{"type", type}, {"target", target}};
    args.silent = true;
    ops.call(api::alarmApi::testNotificationChannel, args)->then(context, [done](const ApiOutcome &o) {
        if (!o.ok) {
            done(false);
            return;
        }
        const QJsonValue body = o.response.body;
        if (body.isBool()) {
            done(body.toBool());
            return;
        }
        const QJsonObject obj = body.toObject();
        // A boolean data outranks success: {"data": false, "success": true} gives false, while
        // {"success": true} gives true. A body that is neither a bool nor an object ends up as
        // false.
        done(obj.value(u"data").isBool() ? obj.value(u"data").toBool() : obj.value(u"success").toBool());
    });
}

QString projectImageUrl(const QString &projectId, const QString &backendBase)
{
    // This address does not pass through buildRequest(), so the id is encoded here to keep a "/"
    // in it from adding a segment.
    return resolveBackendResourceUrl(QStringLiteral("/api/v1/projects/")
                                         + QString::fromLatin1(QUrl::toPercentEncoding(projectId))
                                         + QStringLiteral("/image"),
                                     backendBase);
}

} // namespace velmora
