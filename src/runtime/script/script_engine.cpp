/*
 * Runs user scripts in two ways and keeps the books on them. General runs get a full ScriptAPI and
 * may return a promise; sealed runs serve filters, drivers, expressions and conditions with a
 * small fixed set of members. executeAsync looks up a registered script, opens a history record
 * and calls attempt, which goes through runGeneral, may retry after a timeout, and ends in finish,
 * where record, log and completion callback are handled in that order. Event bindings feed the
 * same path once their condition holds. Bindings capture the engine, so destroy unsubscribes them
 * first.
 */
#include "runtime/script/script_engine.h"

#include "core/base/ids.h"
#include "core/base/qt_clock.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/network_fetch_transport.h"
#include "runtime/script/script_utilities.h"

#include <QRegularExpression>
#include <QtDebug>

namespace velmora {
namespace {

// console.log/warn/error: the arguments as text, joined with single spaces.
HostObject consoleWith(std::function<void(const QString &method, const QString &text)> write)
{
    HostObject console;
    for (const char *method : {"log", "warn", "error"}) {
        const QString name = QString::fromLatin1(method);
        console.function(name, HostFunction{[name, write](const HostCall &call) -> Result<QVariant> {
                                                write(name, call.texts.join(u' '));
                                                return QVariant();
                                            },
                                            true});
    }
    return console;
}

// Fills in the engine and the clock when the caller left them null. A missing transport is left
// alone here, because the constructor creates one that the ScriptEngine itself owns.
ScriptEngine::Dependencies withDefaults(ScriptEngine::Dependencies deps)
{
    if (!deps.engine)
        deps.engine = &JsEngine::shared();
    if (!deps.clock)
        deps.clock = &QtClock::shared();
    return deps;
}

// Execution times keep their fraction of a millisecond.
double monotonicMs(const Clock &clock)
{
    return double(clock.monotonicNs()) / 1e6;
}

SealedRun sealedRun(QString scriptId, QString body, std::shared_ptr<const HostObject> fixed, QVariantMap variables)
{
    SealedRun run;
    run.scriptId = std::move(scriptId);
    run.body = std::move(body);
    run.fixed = std::move(fixed);
    run.variables = std::move(variables);
    run.budget = ScriptEngine::kSmallBudget;
    return run;
}

QString timeoutMessage(int timeoutMs, const QString &name)
{
    const QString message = QStringLiteral("Script execution timeout (%1ms)").arg(timeoutMs);
    return name.isEmpty() ? message : message + QStringLiteral(": ") + name;
}

} // namespace

// State of one executeAsync call, shared by its retries and by the closures waiting on them. The
// definition is a copy, so replacing or unregistering the script during a run does not change the
// code, limit or name in use.
struct ScriptEngine::AsyncRun
{
    ScriptDefinition definition;
    QString triggerType;
    int attempt = 0;
    qsizetype recordIndex = 0;
    qint64 recordStart = 0;
    // Serial of the attempt that may still end this run. It is set to 0 as soon as the deadline or
    // the promise has won, so the loser finds a mismatch and returns.
    std::uint64_t attemptSerial = 0;
    std::function<void(const ExecutionResult &)> done;
    std::unique_ptr<SingleTimer> deadline;
};

ScriptEngine &ScriptEngine::getInstance()
{
    // Allocated once and not deleted, so the destructor of this instance does not run at program
    // exit.
    static ScriptEngine *instance = new ScriptEngine(Dependencies{});
    return *instance;
}

// The later initialisers read m_deps, so it has to be declared ahead of them in the class. The
// same holds for m_ownedTransport, whose raw pointer goes into the factory's services.
ScriptEngine::ScriptEngine(Dependencies dependencies) :
    m_deps(withDefaults(std::move(dependencies))),
    m_ownedTransport(m_deps.transport ? nullptr : std::make_unique<NetworkFetchTransport>()),
    m_apiFactory(ScriptApiServices{m_deps.engine, m_deps.clock,
                                   m_deps.transport ? m_deps.transport : m_ownedTransport.get(), m_deps.sessionToken,
                                   m_deps.serverOrigin})
{
    // Both member sets are built once and shared by the sealed runs. Their api holds just the
    // utilities, so filters and expressions get none of the tag, graphic or alarm functions of
    // ScriptAPI.
    HostObject utilities;
    utilities.object(QStringLiteral("api"), script_utils::hostObject(*m_deps.clock))
        .object(QStringLiteral("console"), sandboxConsole());
    m_utilityMembers = std::make_shared<const HostObject>(utilities);
    HostObject console;
    console.object(QStringLiteral("console"), sandboxConsole());
    m_consoleMembers = std::make_shared<const HostObject>(console);
}

ScriptEngine::~ScriptEngine()
{
    destroy();
}

// The bus is read when bindToEvent runs, so it has to be set before binding. A binding made
// without a bus is not subscribed later, and binding the same key again returns the old entry;
// unbind it first.
void ScriptEngine::setEventBus(ScriptEventBus *bus)
{
    m_bus = bus;
}

void ScriptEngine::setGraphicChangeHandler(std::function<void(const QString &, const QVariantMap &)> handler)
{
    m_graphicChangeHandler = std::move(handler);
}

void ScriptEngine::registerScript(const ScriptDefinition &definition)
{
    if (!m_scripts.contains(definition.id))
        m_scriptOrder.append(definition.id);
    m_scripts.insert(definition.id, definition);
}

// Removes the script, its history and its bindings, but leaves its log entries. A run still
// waiting on a promise goes on with its own copy of the definition and finishes without a history
// record.
void ScriptEngine::unregisterScript(const QString &id)
{
    m_scripts.remove(id);
    m_scriptOrder.removeAll(id);
    m_history.remove(id);
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
        if (it->scriptId == id) {
            it->unsubscribe();
            it = m_bindings.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<ScriptDefinition> ScriptEngine::getScript(const QString &id) const
{
    const auto found = m_scripts.constFind(id);
    return found == m_scripts.cend() ? std::nullopt : std::optional(*found);
}

QList<ScriptDefinition> ScriptEngine::getAllScripts() const
{
    QList<ScriptDefinition> all;
    for (const QString &id : m_scriptOrder)
        all.append(m_scripts.value(id));
    return all;
}

QList<ExecutionRecord> ScriptEngine::getExecutionHistory(const QString &id) const
{
    return m_history.value(id);
}

QList<LogRecord> ScriptEngine::getLogs() const
{
    return QList<LogRecord>(m_logs.cbegin(), m_logs.cend());
}

HostObject ScriptEngine::sandboxConsole() const
{
    return consoleWith([](const QString &method, const QString &text) {
        const QString line = QStringLiteral("[sandbox] ") + text;
        if (method == QLatin1StringView("error"))
            qCritical().noquote() << line;
        else if (method == QLatin1StringView("warn"))
            qWarning().noquote() << line;
        else
            qInfo().noquote() << line;
    });
}

ScriptEngine::GeneralRun ScriptEngine::runGeneral(const QString &scriptId, const QString &script,
                                                  const ScriptContext &context, std::chrono::milliseconds budget,
                                                  const QString &scriptName)
{
    GeneralRun run;
    run.start = monotonicMs(*m_deps.clock);
    // Shared between the result and the callbacks below, because a script can go on making calls
    // from timers or after an await, when this function has returned. result.apiCalls is a copy
    // taken at one moment, which applySettled refreshes.
    auto calls = run.calls;
    ScriptApiOptions options;
    // Show, hide, move and rotate arrive here as well: showGraphic on g1 is recorded as
    // setGraphicProps with g1 and visible true. Graphic changes are also passed on at once,
    // whereas tag writes and alarms are just recorded.
    options.onGraphicChange = [this, calls](const QString &graphicId, const QVariantMap &props) {
        calls->append({QStringLiteral("setGraphicProps"), {graphicId, props}});
        if (m_graphicChangeHandler)
            m_graphicChangeHandler(graphicId, props);
    };
    options.onTagWrite = [calls](const QString &tagId, const QVariant &value) {
        calls->append({QStringLiteral("writeTag"), {tagId, value}});
    };
    options.onAlarmTrigger = [calls](const QVariantMap &config) {
        calls->append({QStringLiteral("triggerAlarm"), {config}});
    };
    options.onLog = [calls](const QString &level, const QString &message) {
        calls->append({QStringLiteral("log"), {level, message}});
    };
    auto api = m_apiFactory.create(context, options);

    // Console output joins the recorded log calls. The method log becomes level info; warn and
    // error keep their names.
    const HostObject console = consoleWith([api](const QString &method, const QString &text) {
        api->log(method == QLatin1StringView("log") ? QStringLiteral("info") : method, text);
    });
    SandboxRun sandboxRun;
    sandboxRun.scriptId = scriptId;
    sandboxRun.body = script;
    sandboxRun.budget = budget;
    sandboxRun.environment.value(QStringLiteral("context"), context.toVariant())
        .object(QStringLiteral("api"), api->hostObject())
        .object(QStringLiteral("console"), console);
    const JsOutcome outcome = m_deps.engine->run(sandboxRun);

    ExecutionResult &result = run.result;
    result.executionTime = monotonicMs(*m_deps.clock) - run.start;
    result.apiCalls = *calls;
    result.success = outcome.ok;
    if (!outcome.ok) {
        run.timedOut = outcome.error.kind == JsError::Kind::Timeout;
        result.error = run.timedOut ? timeoutMessage(int(budget.count()), scriptName) : outcome.error.message;
        return run;
    }
    if (outcome.value.typeId() == qMetaTypeId<JsPromiseRef>()) {
        run.pending = outcome.value.value<JsPromiseRef>();
        // Already settled (no timers involved): take its value now.
        if (const auto settled = m_deps.engine->settledOutcome(run.pending)) {
            // Clearing pending tells attempt that there is nothing left to wait for. If the
            // promise is still open, the result stays a success without output until applySettled
            // replaces it.
            run.pending = {};
            applySettled(run, *settled);
        }
        return run;
    }
    result.output = outcome.value;
    return run;
}

// Takes the recorded calls and the time again, since both may have grown while the promise was
// open. A run started at 100.0 ms and settled at 350.5 ms reports 250.5 ms.
void ScriptEngine::applySettled(GeneralRun &run, const JsOutcome &settled)
{
    run.result.success = settled.ok;
    run.result.output = settled.ok ? settled.value : QVariant();
    run.result.error = settled.ok ? QString() : settled.error.message;
    run.result.apiCalls = *run.calls;
    run.result.executionTime = monotonicMs(*m_deps.clock) - run.start;
}

ExecutionResult ScriptEngine::executeScript(const QString &script, const ScriptContext &context)
{
    // A promise still pending when the run returns is not awaited here; its
    // value arrives only through executeAsync.
    return runGeneral(QStringLiteral("script"), script, context, std::chrono::milliseconds(kDefaultTimeout), {}).result;
}

// Not a dry run: graphic changes made by the script reach the graphic change handler as in
// executeScript.
ExecutionResult ScriptEngine::testExecute(const QString &script, const ScriptContext &context)
{
    return executeScript(script, context);
}

ValidationResult ScriptEngine::validateScript(const QString &script)
{
    const auto error = m_deps.engine->compileOnly(QStringLiteral("validate"), script);
    if (error)
        return {false, error->message};
    return {true, {}};
}

void ScriptEngine::executeAsync(const QString &scriptId, const QString &triggerType,
                                std::function<void(const ExecutionResult &)> done)
{
    // Holds done by reference, so it serves just the early exits below, before done is moved into
    // the run. Those exits leave neither a history record nor a log entry.
    const auto notify = [&done](ExecutionResult result) {
        if (done)
            done(result);
    };
    const auto found = m_scripts.constFind(scriptId);
    if (found == m_scripts.cend()) {
        notify({false, {}, QStringLiteral("Script not found: ") + scriptId, 0, {}});
        return;
    }
    if (!found->enabled) {
        notify({false, {}, QStringLiteral("Script is disabled: ") + scriptId, 0, {}});
        return;
    }
    auto run = std::make_shared<AsyncRun>();
    run->definition = *found;
    run->triggerType = triggerType;
    run->done = std::move(done);
    run->recordStart = m_deps.clock->nowMs();
    ExecutionRecord record;
    record.scriptId = scriptId;
    record.scriptName = found->name;
    record.triggerType = triggerType;
    record.startTime = run->recordStart;
    record.status = QStringLiteral("running");
    auto &history = m_history[scriptId];
    history.append(record);
    run->recordIndex = history.size() - 1;
    attempt(run);
}

// The index alone is not enough. If a run stored index 0 with start 1000 and the script was then
// unregistered, registered again and run at 2000, index 0 belongs to the newer run; the start time
// differs and the result is null. The pointer goes stale when the history list grows, so look it
// up again after running script code.
ExecutionRecord *ScriptEngine::recordOf(const AsyncRun &run)
{
    auto found = m_history.find(run.definition.id);
    if (found == m_history.end() || run.recordIndex >= found->size())
        return nullptr;
    ExecutionRecord &record = (*found)[run.recordIndex];
    return record.startTime == run.recordStart ? &record : nullptr;
}

void ScriptEngine::attempt(std::shared_ptr<AsyncRun> run)
{
    const ScriptDefinition &definition = run->definition;
    if (ExecutionRecord *record = recordOf(*run))
        record->retryCount = run->attempt;
    ScriptContext context;
    // The script sees dataChange for any trigger other than manual, for example event, while the
    // history record keeps the original trigger.
    context.triggerType = run->triggerType == QLatin1StringView("manual") ? QStringLiteral("manual")
                                                                          : QStringLiteral("dataChange");
    const std::chrono::milliseconds budget(std::max(1, definition.timeout));
    GeneralRun general = runGeneral(definition.id, definition.script, context, budget, definition.name);
    // Taken after runGeneral, because the script may cause further runs, which draw serials of
    // their own. Each attempt gets a new one, so a promise left from an earlier attempt no longer
    // matches.
    const std::uint64_t serial = ++m_runSerial;
    run->attemptSerial = serial;

    // Timeouts are the one outcome that is retried; script errors finish the run at once. With
    // maxRetries 2 a script gets up to 3 attempts. The reported time counts from the start of the
    // first attempt, unlike other outcomes, which report the last attempt alone.
    const auto timedOut = [this, run] {
        if (run->attempt < run->definition.maxRetries) {
            ++run->attempt;
            attempt(run);
            return;
        }
        ExecutionResult result;
        result.success = false;
        result.error = timeoutMessage(run->definition.timeout, run->definition.name);
        result.executionTime = double(m_deps.clock->nowMs() - run->recordStart);
        finish(run, result, QStringLiteral("timeout"));
    };

    if (general.timedOut) {
        timedOut();
        return;
    }
    if (!general.pending.isValid()) {
        finish(run, general.result, general.result.success ? QStringLiteral("success") : QStringLiteral("error"));
        return;
    }
    // Waiting for the script's promise, within what is left of the time limit.
    const auto remaining = std::max(0.0, double(definition.timeout) - general.result.executionTime);
    // The part of the script that ran before the promise came back counts against the limit. With
    // a timeout of 5000 and 1200.5 ms used, 3799.5 remain and the timer starts with 3799; if
    // nothing is left it starts with 0.
    run->deadline = std::make_unique<SingleTimer>(*m_deps.clock);
    run->deadline->start(qint64(remaining), [run, serial, timedOut] {
        if (run->attemptSerial != serial)
            return;
        run->attemptSerial = 0;
        timedOut();
    });
    auto shared = std::make_shared<GeneralRun>(std::move(general));
    // The result moves to shared storage because the closure outlives this function. Settling and
    // the deadline race through attemptSerial, and whichever comes first keeps the other from
    // finishing the run a second time.
    m_deps.engine->whenSettled(shared->pending, [this, run, serial, shared](const JsOutcome &settled) {
        if (run->attemptSerial != serial)
            return;
        run->attemptSerial = 0;
        applySettled(*shared, settled);
        finish(run, shared->result, settled.ok ? QStringLiteral("success") : QStringLiteral("error"));
    });
}

// The completion callback comes last, so it finds the record and the log entry already written and
// is free to start or unregister scripts; the record pointer is not used after it.
void ScriptEngine::finish(const std::shared_ptr<AsyncRun> &run, ExecutionResult result, const QString &status)
{
    if (run->deadline) {
        // The deadline's closure holds the run that owns the deadline. Resetting it ends that
        // cycle as well as the countdown.
        run->deadline->stop();
        run->deadline.reset();
    }
    const qint64 end = m_deps.clock->nowMs();
    ExecutionRecord snapshot;
    if (ExecutionRecord *record = recordOf(*run)) {
        record->status = status;
        record->endTime = end;
        record->result = result;
        record->error = result.error;
        snapshot = *record;
    } else {
        snapshot.scriptId = run->definition.id;
        snapshot.scriptName = run->definition.name;
        snapshot.triggerType = run->triggerType;
    }
    appendLog(snapshot, result);
    if (run->done)
        run->done(result);
}

void ScriptEngine::appendLog(const ExecutionRecord &record, const ExecutionResult &result)
{
    const qint64 now = m_deps.clock->nowMs();
    LogRecord log;
    log.id = QString::number(now) + u'_' + ids::randomBase36(9);
    log.scriptId = record.scriptId;
    log.scriptName = record.scriptName;
    log.triggerType = record.triggerType;
    // Worked back from the end: at 10000 with 250.5 ms of execution the start is 9750. The random
    // part of the id tells apart entries made in the same millisecond.
    log.startTime = now - qint64(result.executionTime);
    log.executionTime = result.executionTime;
    log.success = result.success;
    log.output = result.output;
    log.error = result.error;
    log.apiCalls = result.apiCalls;
    m_logs.push_back(std::move(log));
    while (m_logs.size() > std::size_t(kMaxLogs))
        m_logs.pop_front();
}

Result<QVariant> ScriptEngine::executeFilterScript(const QString &script, const QVariant &data, const QVariant &res)
{
    // A script may either declare a function named filter, which is then named as the entry point
    // with data and res as arguments, or be a plain body whose own return value is the result. In
    // both forms value and data hold the same input.
    static const QRegularExpression declaresFilter(QStringLiteral("\\bfunction\\s+filter\\s*\\("));
    SealedRun run =
        sealedRun(QStringLiteral("filter"), script, m_utilityMembers,
                  {{QStringLiteral("value"), data}, {QStringLiteral("data"), data}, {QStringLiteral("res"), res}});
    if (declaresFilter.match(script).hasMatch()) {
        run.entryName = QStringLiteral("filter");
        run.entryArguments = {data, res};
    }
    const JsOutcome outcome = m_deps.engine->runSealed(run);
    if (!outcome.ok) {
        qWarning().noquote() << "[ScriptEngine] executeFilterScript error:" << outcome.error.message;
        return Result<QVariant>::failure(outcome.error.message);
    }
    return outcome.value;
}

bool ScriptEngine::executeDriverScript(const QString &script, const QVariant &data, const QVariant &allData,
                                       const QVariant &graphic, const HostObject &driverApi,
                                       const DriverScriptContext &context)
{
    SealedRun run =
        sealedRun(QStringLiteral("driver"), script, m_consoleMembers,
                  {{QStringLiteral("data"), data},
                   {QStringLiteral("allData"), allData},
                   {QStringLiteral("graphic"), graphic},
                   {QStringLiteral("context"), QVariantMap{{QStringLiteral("tagId"), context.tagId},
                                                           {QStringLiteral("tagName"), context.tagName},
                                                           {QStringLiteral("graphicId"), context.graphicId},
                                                           {QStringLiteral("graphicName"), context.graphicName}}}});
    // The driver's own functions win over the utilities of the same name.
    HostObject api = script_utils::hostObject(*m_deps.clock);
    // The api object is built anew for each call because driverApi can differ, and merging into
    // the shared members would leak one driver's functions into other runs.
    api.merge(driverApi);
    run.perRun.object(QStringLiteral("api"), api);
    const JsOutcome outcome = m_deps.engine->runSealed(run);
    if (!outcome.ok) {
        qWarning().noquote() << "[ScriptEngine] executeDriverScript error:" << outcome.error.message;
        return false;
    }
    return true;
}

QVariant ScriptEngine::evaluateExpression(const QString &expression, const QVariant &val)
{
    // The closing parenthesis sits on its own line so a trailing comment cannot hide it.
    SealedRun run = sealedRun(QStringLiteral("expression"),
                              QStringLiteral("return (") + expression + QStringLiteral("\n);"), m_utilityMembers,
                              {{QStringLiteral("val"), val}});
    // For the expression val * 2 the body is a return of that product, so val 21 gives 42. On an
    // error the caller gets val back unchanged, along with a warning in the log.
    const JsOutcome outcome = m_deps.engine->runSealed(run);
    if (!outcome.ok) {
        qWarning().noquote() << "[ScriptEngine] evaluateExpression error:" << outcome.error.message;
        return val;
    }
    return outcome.value;
}

bool ScriptEngine::evaluateCondition(const QString &condition, const QVariant &eventData)
{
    // The double negation reduces the result to a boolean inside the script, so objects and
    // strings follow script truthiness and not QVariant conversion. An error counts as false,
    // without a warning, and the bound script is not run.
    SealedRun run = sealedRun(QStringLiteral("condition"),
                              QStringLiteral("return !!(") + condition + QStringLiteral("\n);"), m_consoleMembers,
                              {{QStringLiteral("data"), eventData}});
    const JsOutcome outcome = m_deps.engine->runSealed(run);
    return outcome.ok && outcome.value.toBool();
}

QString ScriptEngine::bindingKey(const QString &scriptId, const QString &eventFullName, const QString &condition)
{
    return scriptId + u':' + eventFullName + u':' + condition;
}

EventBinding ScriptEngine::bindToEvent(const QString &scriptId, const QString &eventFullName, const QString &condition)
{
    const QString key = bindingKey(scriptId, eventFullName, condition);
    // Binding the same script, event and condition twice returns the first binding, so one event
    // does not run the script twice. Script s1 on tank.full without a condition has the key
    // s1:tank.full: with an empty last part.
    const auto existing = m_bindings.constFind(key);
    if (existing != m_bindings.cend())
        return *existing;
    EventBinding binding{scriptId, eventFullName, condition, [] {}};
    if (m_bus) {
        // The closure keeps the script id, not the definition, so an event runs whatever is
        // registered under that id at that time. The event data is used for the condition.
        binding.unsubscribe = m_bus->subscribe(eventFullName, [this, scriptId, condition](const QVariant &data) {
            if (!condition.isEmpty() && !evaluateCondition(condition, data))
                return;
            executeAsync(scriptId, QStringLiteral("event"));
        });
    }
    m_bindings.insert(key, binding);
    return binding;
}

void ScriptEngine::unbindFromEvent(const QString &scriptId, const QString &eventFullName, const QString &condition)
{
    const auto found = m_bindings.find(bindingKey(scriptId, eventFullName, condition));
    if (found == m_bindings.end())
        return;
    found->unsubscribe();
    m_bindings.erase(found);
}

QList<EventBinding> ScriptEngine::getEventBindings() const
{
    return m_bindings.values();
}

void ScriptEngine::destroy()
{
    // Unsubscribing comes before the clear, which would otherwise drop the closures needed for it.
    // Dependencies, bus and graphic handler stay in place, so scripts can be registered again
    // afterwards.
    for (auto &binding : m_bindings)
        binding.unsubscribe();
    m_bindings.clear();
    m_scripts.clear();
    m_scriptOrder.clear();
    m_history.clear();
    m_logs.clear();
}

} // namespace velmora
