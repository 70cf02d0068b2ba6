#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>

#include "core/base/clock.h"
#include "runtime/js/host_object.h"
#include "runtime/js/js_handles.h"
#include "runtime/script/script_host.h"
#include "runtime/script/script_types.h"

namespace velmora {

class JsEngine;

// Optional callbacks through which a ScriptAPI reaches the running page.
struct ScriptApiOptions
{
    std::function<void(const QString &tagId, const QVariant &value)> onTagRead;
    std::function<void(const QString &tagId, const QVariant &value)> onTagWrite;
    std::function<void(const QString &graphicId, const QVariantMap &props)> onGraphicChange;
    std::function<void(const QVariantMap &config)> onAlarmTrigger;
    std::function<void(const QString &alarmId)> onAlarmAcknowledge;
    std::function<void(const QString &pageId)> onSwitchPage;
    // Answers a fetch instead of the network; `done` receives the parsed body or an error.
    std::function<void(const QString &url, const QVariantMap &options, std::function<void(Result<QVariant>)> done)>
        onFetch;
    std::function<void(const QString &message, const QString &level)> onNotify;
    std::function<void(const QString &level, const QString &message)> onLog;
};

// What every ScriptAPI shares: the engine, timers, HTTP and the session token rule.
struct ScriptApiServices
{
    JsEngine *engine = nullptr;
    Clock *clock = nullptr;
    ScriptFetchTransport *transport = nullptr; // null: fetch without onFetch fails
    std::function<QString()> sessionToken;     // sent only to serverOrigin
    QUrl serverOrigin;
    std::chrono::milliseconds callbackBudget{1000};
};

// The `api` of a general script. Timers it starts belong to it and outlive the run.
class ScriptAPI : public std::enable_shared_from_this<ScriptAPI>
{
public:
    ScriptAPI(ScriptContext context, ScriptApiOptions options, ScriptApiServices services);
    ~ScriptAPI();

    QVariant readTag(const QString &tagId) const;
    void writeTag(const QString &tagId, const QVariant &value);
    QString getTagQuality(const QString &tagId) const;
    void setGraphicProps(const QString &graphicId, const QVariantMap &props);
    void showGraphic(const QString &graphicId);
    void hideGraphic(const QString &graphicId);
    void moveGraphic(const QString &graphicId, const QVariant &x, const QVariant &y);
    void rotateGraphic(const QString &graphicId, const QVariant &angle);
    void triggerAlarm(const QVariantMap &config);
    void acknowledgeAlarm(const QString &alarmId);
    void clearAlarm(const QString &alarmId);
    QVariantList getActiveAlarms() const;
    void switchPage(const QString &pageId);
    QString getCurrentPageId() const;
    // Returns a script promise; only valid while a script calls it.
    JsPromiseRef fetch(const QString &url, const QVariantMap &options);
    int setTimeout(const JsFunctionRef &callback, int delayMs);
    int setInterval(const JsFunctionRef &callback, int intervalMs);
    void clearTimeout(int id);
    void clearInterval(int id);
    JsPromiseRef sleep(int ms);
    void notify(const QString &message, const QString &level = QStringLiteral("info"));
    void log(const QString &level, const QString &message);

    // Timers and pending sleeps: either still refers to the clock.
    int activeTimerCount() const { return int(m_timers.size() + m_sleeps.size()); }
    // Stops every timer and pending sleep; their callbacks never run.
    void stopTimers();
    // The script object for this API; its functions keep the API alive.
    HostObject hostObject();

private:
    int startTimer(const JsFunctionRef &callback, int ms, bool repeat);
    void arm(int id, SingleTimer &timer, int ms);
    void fire(int id);
    Result<FetchRequest> buildRequest(const QString &url, const QVariantMap &options) const;

    struct Timer
    {
        std::unique_ptr<SingleTimer> timer;
        JsFunctionRef callback;
        int intervalMs = 0; // repeats when positive
    };

    ScriptContext m_context;
    ScriptApiOptions m_options;
    ScriptApiServices m_services;
    std::unordered_map<int, Timer> m_timers;
    int m_nextTimerId = 1;
    std::vector<std::unique_ptr<SingleTimer>> m_sleeps;
};

// Creates the APIs of general scripts. Its services (timers, HTTP) end with it,
// so it stops the timers of every API it made when it goes away.
class ClientScriptAPIFactory
{
public:
    explicit ClientScriptAPIFactory(ScriptApiServices services) : m_services(std::move(services)) {}
    ~ClientScriptAPIFactory();
    ClientScriptAPIFactory(const ClientScriptAPIFactory &) = delete;
    ClientScriptAPIFactory &operator=(const ClientScriptAPIFactory &) = delete;
    std::shared_ptr<ScriptAPI> create(const ScriptContext &context, const ScriptApiOptions &options);
    const ScriptApiServices &services() const { return m_services; }
    // The server whose origin alone receives the session token from api.fetch.
    void setServerSession(std::function<QString()> sessionToken, QUrl serverOrigin)
    {
        m_services.sessionToken = std::move(sessionToken);
        m_services.serverOrigin = std::move(serverOrigin);
    }

private:
    ScriptApiServices m_services;
    std::vector<std::weak_ptr<ScriptAPI>> m_created;
};

} // namespace velmora
