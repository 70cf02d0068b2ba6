/*
 * Reads and writes the carousel section of a project's record through the project API. Loading
 * unwraps the reply, takes out config.carousel and hands the caller a CarouselConfig whether or
 * not the call worked. Saving sends that one section and reports the outcome as a bool. Both
 * replies arrive later, tied to the context object the caller gives.
 */
#include "preview/carousel/project_carousel_store.h"

#include "api/net/reply_envelope.h"
#include "api/rest/api_operations.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {
namespace {

OperationArgs projectArgs(const QString &projectId)
{
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    return args;
}

// Some servers keep a project's configuration as JSON text.
QJsonValue configObject(const QJsonValue &config)
{
    // Text that does not parse to a JSON object is returned unchanged, so "[1]" or broken JSON
    // stays a string and readProjectReply reports it as an error.
    if (!config.isString())
        return config;
    const QJsonDocument doc = QJsonDocument::fromJson(config.toString().toUtf8());
    return doc.isObject() ? QJsonValue(doc.object()) : config;
}

} // namespace

// Only a reference is kept, so the operations must outlive the store.
ProjectCarouselStore::ProjectCarouselStore(const ApiOperations &operations) : m_operations(operations) {}

Result<CarouselConfig> ProjectCarouselStore::readProjectReply(const QJsonValue &body)
{
    const QJsonValue project = envelopeData(body);
    if (!project.isObject())
        return Result<CarouselConfig>::failure(QStringLiteral("the project reply is not an object"));
    const QJsonValue config = configObject(project.toObject().value(u"config"));
    // A missing or null value means nothing was stored, which is no error; a value of another
    // type, such as a number, is one. The same split is made for the carousel key below.
    if (config.isUndefined() || config.isNull())
        return DEFAULT_CAROUSEL_CONFIG;
    if (!config.isObject())
        return Result<CarouselConfig>::failure(QStringLiteral("the project's config is not an object"));
    const QJsonValue carousel = config.toObject().value(u"carousel");
    if (carousel.isUndefined() || carousel.isNull())
        return DEFAULT_CAROUSEL_CONFIG;
    if (!carousel.isObject())
        return Result<CarouselConfig>::failure(QStringLiteral("config.carousel is not an object"));
    return CarouselConfig::fromJSON(carousel);
}

void ProjectCarouselStore::load(const QString &projectId, QObject *context,
                                std::function<void(const CarouselConfig &)> done) const
{
    OperationArgs args = projectArgs(projectId);
    args.silent = true; // defaults are a fine answer: no message box
    m_operations.call(api::projectApi::getById, args)->then(context, [done](const ApiOutcome &outcome) {
        const Result<CarouselConfig> config = outcome.ok ? readProjectReply(outcome.response.body)
                                                         : Result<CarouselConfig>::failure(outcome.error.message);
        // Either branch calls done once; it is called without a check, so load needs a callable
        // one.
        if (config.ok()) {
            done(config.value());
            return;
        }
        qWarning().noquote() << log_prefix::PreviewView << "加载轮播配置失败，使用默认配置:" << config.error();
        done(DEFAULT_CAROUSEL_CONFIG);
    });
}

void ProjectCarouselStore::save(const QString &projectId, const CarouselConfig &config, QObject *context,
                                std::function<void(bool)> done) const
{
    OperationArgs args = projectArgs(projectId);
    args.json = QJsonObject{{QStringLiteral("config"), QJsonObject{{QStringLiteral("carousel"), config.toJSON()}}}};
    m_operations.call(api::projectApi::update, args)->then(context, [done](const ApiOutcome &outcome) {
        if (!outcome.ok)
            qWarning().noquote() << log_prefix::PreviewView << "保存轮播配置失败:" << outcome.error.message;
        // The default for done is an empty std::function, and calling that would throw.
        if (done)
            done(outcome.ok);
    });
}

} // namespace velmora
