#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

#include "runtime/js/host_object.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_api.h"
#include "runtime/script/script_host.h"
#include "runtime/script/script_types.h"

namespace velmora {

class JsEngine;

// Compiles and runs user code in the sandbox: general scripts with the script
// API, filters, drivers, expressions and conditions; keeps script definitions,
// their execution history, the run log and event bindings.
// General scripts get a realm of their own per run. The hot paths (filters,
// drivers, expressions, conditions) run cached code in the sealed realm, whose
// frozen built-ins leave nothing behind from one run to the next.
class ScriptEngine
{
public:
    struct Dependencies
    {
        JsEngine *engine = nullptr;                // default: the shared engine
        Clock *clock = nullptr;                    // default: the process clock
        ScriptFetchTransport *transport = nullptr; // default: HTTP(S) through Qt Network
        std::function<QString()> sessionToken;
        QUrl serverOrigin;
    };

    static constexpr int kMaxLogs = 1000;
    static constexpr std::chrono::milliseconds kSmallBudget{500}; // filters, drivers, expressions, conditions
    static constexpr int kDefaultTimeout = 5000;

    static ScriptEngine &getInstance();
    explicit ScriptEngine(Dependencies dependencies);
    ~ScriptEngine();

    void setEventBus(ScriptEventBus *bus);
    void setGraphicChangeHandler(std::function<void(const QString &graphicId, const QVariantMap &props)> handler);

    void registerScript(const ScriptDefinition &definition);
    void unregisterScript(const QString &id);
    std::optional<ScriptDefinition> getScript(const QString &id) const;
    QList<ScriptDefinition> getAllScripts() const;
    QList<ExecutionRecord> getExecutionHistory(const QString &id) const;
    QList<LogRecord> getLogs() const;

    ExecutionResult executeScript(const QString &script, const ScriptContext &context);
    ExecutionResult testExecute(const QString &script, const ScriptContext &context);
    // `done` receives the result; it is called right away when the run needs no waiting.
    void executeAsync(const QString &scriptId, const QString &triggerType,
                      std::function<void(const ExecutionResult &)> done = {});
    ValidationResult validateScript(const QString &script);

    Result<QVariant> executeFilterScript(const QString &script, const QVariant &data, const QVariant &res);
    bool executeDriverScript(const QString &script, const QVariant &data, const QVariant &allData,
                             const QVariant &graphic, const HostObject &driverApi,
                             const DriverScriptContext &context = {});
    QVariant evaluateExpression(const QString &expression, const QVariant &val);
    bool evaluateCondition(const QString &condition, const QVariant &eventData);

    EventBinding bindToEvent(const QString &scriptId, const QString &eventFullName, const QString &condition = {});
    void unbindFromEvent(const QString &scriptId, const QString &eventFullName, const QString &condition = {});
    QList<EventBinding> getEventBindings() const;

    void destroy();

    const ClientScriptAPIFactory &apiFactory() const { return m_apiFactory; }
    void setServerSession(std::function<QString()> sessionToken, QUrl serverOrigin)
    {
        m_apiFactory.setServerSession(std::move(sessionToken), std::move(serverOrigin));
    }

private:
    struct AsyncRun;
    struct GeneralRun
    {
        ExecutionResult result;
        JsPromiseRef pending; // set when the script returned a promise not yet settled
        bool timedOut = false;
        double start = 0;
        std::shared_ptr<QList<ApiCallRecord>> calls = std::make_shared<QList<ApiCallRecord>>();
    };

    GeneralRun runGeneral(const QString &scriptId, const QString &script, const ScriptContext &context,
                          std::chrono::milliseconds budget, const QString &scriptName);
    void applySettled(GeneralRun &run, const JsOutcome &settled);
    void attempt(std::shared_ptr<AsyncRun> run);
    void finish(const std::shared_ptr<AsyncRun> &run, ExecutionResult result, const QString &status);
    void appendLog(const ExecutionRecord &record, const ExecutionResult &result);
    ExecutionRecord *recordOf(const AsyncRun &run);
    HostObject sandboxConsole() const;
    static QString bindingKey(const QString &scriptId, const QString &eventFullName, const QString &condition);

    Dependencies m_deps;
    std::unique_ptr<ScriptFetchTransport> m_ownedTransport;
    ClientScriptAPIFactory m_apiFactory;
    // Built once and shared by the cached programs of the sealed realm.
    std::shared_ptr<const HostObject> m_utilityMembers; // api (utilities) and the sandbox console
    std::shared_ptr<const HostObject> m_consoleMembers;
    ScriptEventBus *m_bus = nullptr;
    std::function<void(const QString &, const QVariantMap &)> m_graphicChangeHandler;
    QHash<QString, ScriptDefinition> m_scripts;
    QStringList m_scriptOrder;
    QHash<QString, QList<ExecutionRecord>> m_history;
    std::deque<LogRecord> m_logs;
    QHash<QString, EventBinding> m_bindings;
    std::uint64_t m_runSerial = 0;
};

} // namespace velmora
