#pragma once

// Private to runtime/js: the SpiderMonkey side of JsEngine.

#include "runtime/js/mozjs.h"

#include <QHash>

#include <atomic>
#include <list>

#include "runtime/js/js_engine.h"
#include "runtime/js/watchdog.h"

namespace velmora::detail {

struct JsRoot
{
    JsRoot(JSContext *cx, JSObject *object) : object(cx, object) {}
    JS::PersistentRootedObject object;
};

// Why the engine stopped a run without a catchable exception.
enum class Termination { None, StepLimit, Timeout, HeapLimit };

class EngineCore
{
public:
    EngineCore();
    ~EngineCore();

    static EngineCore *from(JSContext *cx);
    static void shutdownProcess() { JS_ShutDown(); }

    JSContext *cx() const { return m_cx; }
    std::uint64_t epoch() const { return m_epoch; }
    void noteTermination(Termination reason) { m_termination = reason; }

    std::shared_ptr<JsRoot> makeRoot(JSObject *object);

    JsOutcome runFresh(const SandboxRun &run, const QString &entryName, const QVariantList &entryArgs);
    JsOutcome runSealed(const SealedRun &run);
    std::optional<JsError> compileOnly(const QString &scriptId, const QString &body);
    JsOutcome call(const JsFunctionRef &function, const QVariantList &arguments, std::chrono::milliseconds budget);

    JsPromiseRef newPromise();
    void settle(const JsPromiseRef &promise, const QVariant &value, const QString *rejection);
    std::optional<JsOutcome> settledOutcome(const JsPromiseRef &promise);
    void whenSettled(const JsPromiseRef &promise, std::function<void(const JsOutcome &)> done);

    void setHeapLimit(std::size_t bytes);
    void setJobBudget(std::chrono::milliseconds budget) { m_jobBudget = budget; }
    void clearSealedCache();
    int sealedCacheSize() const { return int(m_sealedOrder.size()); }
    Watchdog &watchdog() { return m_watchdog; }

private:
    // Marks one entry from the host into script code: the outermost entry starts
    // a fresh step epoch and the time budget, and drains the job queue on exit.
    class Entry
    {
    public:
        Entry(EngineCore &core, std::chrono::milliseconds budget);
        ~Entry();

    private:
        EngineCore &m_core;
        bool m_outermost;
    };

    struct SealedProgram
    {
        std::shared_ptr<JsRoot> function;
        std::shared_ptr<JsRoot> environment;
        std::shared_ptr<JsRoot> proxy;
        std::shared_ptr<const HostObject> fixed; // keeps the cache key's address unique
        std::optional<JsError> compileError;
        bool running = false;
    };

    static bool onInterrupt(JSContext *cx);
    static void onGarbageCollection(JSContext *cx, JSGCStatus status, JS::GCReason reason, void *data);
    static bool onCodeGeneration(JSContext *cx, JS::RuntimeCode kind, JS::HandleString code);

    JSObject *newSandboxGlobal();
    JSObject *sealedGlobal();
    JSFunction *compileBody(JS::HandleObject proxy, const QString &scriptId, const QString &body);
    JsOutcome invoke(JS::HandleObject function, JS::HandleValue thisValue, const JS::HandleValueArray &args,
                     const QString &scriptId);
    JsOutcome runBody(JS::HandleObject function, JS::HandleObject proxy, const QString &scriptId,
                      const QString &entryName, const QVariantList &entryArgs);
    static QString withEntry(const QString &body, const QString &entryName);
    JsError takeError(const QString &scriptId, JsError::Kind exceptionKind);
    std::shared_ptr<SealedProgram> sealedProgram(const SealedRun &run);
    void drainJobs();

    JSContext *m_cx = nullptr;
    std::unique_ptr<JS::PersistentRootedObject> m_hostGlobal;
    std::unique_ptr<JS::PersistentRootedObject> m_sealedGlobal;
    std::unique_ptr<JS::PersistentRootedObject> m_sealedReset;
    Watchdog m_watchdog;
    std::atomic<std::uint64_t> m_expiredGeneration{0};
    std::uint64_t m_armedGeneration = 0;
    std::uint64_t m_epoch = 0;
    int m_depth = 0;
    bool m_drainingJobs = false;
    Termination m_termination = Termination::None;
    std::chrono::milliseconds m_jobBudget{1000};
    std::size_t m_heapLimit = 0;
    std::vector<std::weak_ptr<JsRoot>> m_roots;
    QHash<QString, std::shared_ptr<SealedProgram>> m_sealed;
    std::list<QString> m_sealedOrder;
};

// Converts between host values and script values in the current realm.
QVariant fromJs(JSContext *cx, JS::HandleValue value);
bool toJs(JSContext *cx, const QVariant &value, JS::MutableHandleValue out);
QString toQString(JSContext *cx, JSString *string);
JSString *toJsString(JSContext *cx, const QString &text);

// Builds the script object a HostObject describes, in the current realm.
JSObject *buildHostObject(JSContext *cx, const HostObject &description, bool freeze);
// Defines the members of `description` on an existing object.
bool defineHostMembers(JSContext *cx, JS::HandleObject target, const HostObject &description, bool freeze);
JSFunction *makeHostFunction(JSContext *cx, const QString &name, HostFunction function);

// The sandbox environment: a proxy through which every free name resolves.
JSObject *newSandboxEnvironment(JSContext *cx);
JSObject *newSandboxProxy(JSContext *cx, JS::HandleObject environment);

} // namespace velmora::detail
