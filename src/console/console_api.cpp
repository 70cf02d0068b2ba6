/*
 * Turns the console's data needs into HTTP calls on one ApiClient and hands each outcome to a
 * callback in the shape its caller expects. The overview and profile methods pass the started call
 * to a shared helper, which attaches a handler tied to the caller's context object. The menu fetch
 * is a function object instead, so each call to it sends a new request. Requests go out marked
 * silent, and a failure is reported through the callback.
 */
#include "console/console_api.h"

#include "api/net/api_client.h"

namespace velmora {

namespace {

RequestOptions silent()
{
    RequestOptions options;
    options.silent = true;
    return options;
}

void answer(const ApiCallPtr &call, QObject *context, OverviewSource::Done done)
{
    call->then(context, [done = std::move(done)](const ApiOutcome &outcome) {
        // On failure the body is replaced by a null value, so an error reply is not taken for
        // overview data.
        done({outcome.ok, outcome.ok ? outcome.response.body : QJsonValue()});
    });
}

void answerProfile(const ApiCallPtr &call, QObject *context, ProfileService::Done done)
{
    call->then(context, [done = std::move(done)](const ApiOutcome &outcome) {
        // A successful reply without a "data" object still counts as success and gives an empty
        // object.
        if (outcome.ok)
            done(true, outcome.response.body.toObject().value(QStringLiteral("data")).toObject(), {});
        else
            done(false, {}, serverMessage(outcome.error));
    });
}

} // namespace

QString serverMessage(const ApiError &error)
{
    // A body that is no object, or has no message text, gives an empty string here, and the
    // request's own text is used.
    const QString fromServer = error.body.toObject().value(QStringLiteral("message")).toString();
    return fromServer.isEmpty() ? error.message : fromServer;
}

MenuStore::Fetch menuFetch(ApiClient &client, QObject *context)
{
    // The client is held by reference and the context as a plain pointer, so both must outlive the
    // returned function.
    return [&client, context](const QString &subsystem, std::function<void(const MenuStore::Reply &)> done) {
        QList<QPair<QString, QString>> query;
        if (!subsystem.isEmpty())
            query.append({QStringLiteral("subsystem"), subsystem});
        client.get(QStringLiteral("/system/menu"), query, silent())
            ->then(context, [done = std::move(done)](const ApiOutcome &outcome) {
                done({outcome.ok, outcome.response.body, outcome.ok ? QString() : serverMessage(outcome.error)});
            });
    };
}

void ApiOverviewSource::getOverview(QObject *context, Done done)
{
    answer(m_client.get(QStringLiteral("/projects/overview"), {}, silent()), context, std::move(done));
}

void ApiOverviewSource::listProjects(int page, int pageSize, QObject *context, Done done)
{
    answer(m_client.get(QStringLiteral("/projects"),
                        {{QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("pageSize"), QString::number(pageSize)}},
                        silent()),
           context, std::move(done));
}

void ApiOverviewSource::latestAlarms(const QString &projectId, int limit, QObject *context, Done done)
{
    // Percent-encoding keeps the id one path segment: "a/b" becomes "a%2Fb".
    const QString path =
        QStringLiteral("/projects/%1/alarms/records").arg(QString::fromLatin1(QUrl::toPercentEncoding(projectId)));
    answer(m_client.get(path,
                        {{QStringLiteral("page"), QStringLiteral("1")},
                         {QStringLiteral("pageSize"), QString::number(limit)}},
                        silent()),
           context, std::move(done));
}

void ApiProfileService::updateProfile(const QJsonObject &body, QObject *context, Done done)
{
    answerProfile(m_client.patch(QStringLiteral("/users/profile"), body, silent()), context, std::move(done));
}

void ApiProfileService::changePassword(const QJsonObject &body, QObject *context, Done done)
{
    answerProfile(m_client.post(QStringLiteral("/users/change-password"), body, silent()), context, std::move(done));
}

} // namespace velmora
