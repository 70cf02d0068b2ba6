#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "runtime/js/host_object.h"
#include "runtime/js/js_handles.h"

namespace velmora {

struct JsError
{
    enum class Kind { Syntax, Exception, StepLimit, Timeout, OutOfMemory, Terminated };
    Kind kind = Kind::Exception;
    QString message;
    QString scriptId;
    int line = 0;   // 1-based within the script text; 0 when unknown
    int column = 0; // 1-based; 0 when unknown
};

struct JsOutcome
{
    bool ok = false;
    QVariant value; // undefined is an invalid QVariant, null a std::nullptr_t
    JsError error;

    static JsOutcome success(QVariant value) { return {true, std::move(value), {}}; }
    static JsOutcome failure(JsError error) { return {false, {}, std::move(error)}; }
};

// One run of sandboxed code: `body` is compiled in strict mode as a function body;
// every free name it uses resolves through `environment` and the sandbox rules.
struct SandboxRun
{
    QString scriptId;
    QString body;
    HostObject environment;
    std::chrono::milliseconds budget{1000};
};

// A run in the shared sealed realm, whose built-ins are frozen and whose compiled
// code is cached. `fixed` members are built once per cached program (frozen);
// `perRun` objects and `variables` are made afresh for each run. With
// `entryName` set, a function of that name declared by the body is called with
// `entryArguments` and its result is the run's.
struct SealedRun
{
    QString scriptId;
    QString body;
    std::shared_ptr<const HostObject> fixed;
    QVariantMap variables;
    std::chrono::milliseconds budget{500};
    HostObject perRun;
    QString entryName;
    QVariantList entryArguments;
};

namespace detail {
class EngineCore;
}

// The only owner of the SpiderMonkey context: realms, rooting, the job queue,
// the watchdog and the heap cap all stay behind this class. GUI thread only;
// one instance per process (SpiderMonkey allows one context per thread).
class JsEngine
{
public:
    static JsEngine &shared();
    ~JsEngine();
    JsEngine(const JsEngine &) = delete;
    JsEngine &operator=(const JsEngine &) = delete;

    // Runs `run.body` in a realm created for this run alone.
    JsOutcome run(const SandboxRun &run);
    // Same, and when the body declares a function `entryName`, calls it with `arguments`.
    JsOutcome runDeclared(const SandboxRun &run, const QString &entryName, const QVariantList &arguments);
    // Runs cached code in the sealed realm; a program already running (a nested
    // run of the same code) runs in a fresh realm instead.
    JsOutcome runSealed(const SealedRun &run);
    // Compiles without running; nothing when the body compiles.
    std::optional<JsError> compileOnly(const QString &scriptId, const QString &body);

    JsOutcome call(const JsFunctionRef &function, const QVariantList &arguments, std::chrono::milliseconds budget);

    // Promises: newPromise only from inside a host function (it belongs to the
    // calling script's realm).
    JsPromiseRef newPromise();
    void resolve(const JsPromiseRef &promise, const QVariant &value);
    void reject(const JsPromiseRef &promise, const QString &message);
    // The outcome of a settled promise; nothing while it is pending.
    std::optional<JsOutcome> settledOutcome(const JsPromiseRef &promise);
    // Calls `done` once the promise settles (right away when it already has).
    void whenSettled(const JsPromiseRef &promise, std::function<void(const JsOutcome &)> done);

    // Heap cap for all realms; runaway allocation then fails as a script error.
    void setHeapLimit(std::size_t bytes);
    void setJobBudget(std::chrono::milliseconds budget);
    void clearSealedCache();
    int sealedCacheSize() const;

    // For benchmarks: the cost of one budget start and stop.
    void armAndDisarmWatchdog(std::chrono::milliseconds budget);

private:
    JsEngine();
    std::unique_ptr<detail::EngineCore> m_core;
};

} // namespace velmora
