/*
 * Wraps one SpiderMonkey context and runs script bodies in it under a time budget and a heap
 * limit. A run opens an Entry, compiles the body against a sandbox proxy, calls it and turns the
 * result or error into a JsOutcome. runFresh builds a new realm for the run, while runSealed
 * reuses programs compiled in one shared frozen realm. When the outermost Entry closes, the queued
 * promise jobs are run, which is also how whenSettled callbacks for waiting promises get called.
 */
#include "runtime/js/engine_core.h"

#include "runtime/js/sandbox_rules.h"

#include <QLatin1StringView>

#include <cstring>

namespace velmora::detail {
namespace {

const JSClass kGlobalClass = {"VelmoraGlobal", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// When a 513th program is to be cached, the oldest one gives way.
constexpr int kSealedCacheCapacity = 512;

// Freezes every intrinsic of the sealed realm, including the ones reachable only
// through syntax, so a cached run cannot leave anything behind for the next one.
// On prototypes, the members code commonly overrides on its own objects
// (`obj.toString = ...`) become accessors that define the member on the object,
// as assignment would in an unfrozen realm.
constexpr auto kSealScript = R"JS((function () {
  'use strict';
  const overridable = ['constructor', 'toString', 'valueOf', 'toLocaleString', 'toJSON', 'name', 'message'];
  const enableOverrides = (proto) => {
    for (const key of overridable) {
      const d = Reflect.getOwnPropertyDescriptor(proto, key);
      if (!d || !('value' in d) || !d.writable || !d.configurable) continue;
      const value = d.value;
      Object.defineProperty(proto, key, {
        enumerable: d.enumerable,
        get() { return value; },
        set(v) {
          if (this === proto) throw new TypeError('"' + key + '" is read-only');
          Object.defineProperty(this, key, { value: v, writable: true, enumerable: true, configurable: true });
        },
      });
    }
  };
  const pending = [globalThis,
    Object.getPrototypeOf(function* () {}), Object.getPrototypeOf(async function () {}),
    Object.getPrototypeOf(async function* () {}), Object.getPrototypeOf((function* () {})()),
    Object.getPrototypeOf((async function* () {})()), Object.getPrototypeOf([][Symbol.iterator]()),
    Object.getPrototypeOf(''[Symbol.iterator]()), Object.getPrototypeOf(new Map().entries()),
    Object.getPrototypeOf(new Set().entries()), Object.getPrototypeOf(/a/[Symbol.matchAll]('')),
    Object.getPrototypeOf(Int8Array)];
  const seen = new Set();
  while (pending.length) {
    const item = pending.pop();
    if ((typeof item !== 'object' && typeof item !== 'function') || item === null || seen.has(item)) continue;
    seen.add(item);
    const ctor = Reflect.getOwnPropertyDescriptor(item, 'constructor');
    if (ctor && typeof ctor.value === 'function' && ctor.value.prototype === item) enableOverrides(item);
    Object.freeze(item);
    pending.push(Object.getPrototypeOf(item));
    for (const key of Reflect.ownKeys(item)) {
      const d = Reflect.getOwnPropertyDescriptor(item, key);
      if (!d) continue;
      if ('value' in d) pending.push(d.value); else pending.push(d.get, d.set);
    }
  }
  return function () { /(?:)/.exec(''); };
})();)JS";

// Writes line and column only for Error objects and leaves them untouched otherwise. A thrown
// string is its own message; a plain object gets a fixed text, so none of its own conversion code
// runs here.
QString errorMessageOf(JSContext *cx, JS::HandleValue exception, int *line, int *column)
{
    if (exception.isObject()) {
        JS::RootedObject object(cx, &exception.toObject());
        if (JSErrorReport *report = JS_ErrorFromException(cx, object)) {
            *line = int(report->lineno);
            *column = int(report->column);
            return QString::fromUtf8(report->message().c_str());
        }
        return QStringLiteral("Uncaught exception: [object Object]");
    }
    // Converting a symbol to a string throws, so symbols are handled before the conversion.
    if (exception.isSymbol())
        return QStringLiteral("Uncaught exception: Symbol");
    JSString *text = JS::ToString(cx, exception);
    if (!text) {
        // The failed conversion left an exception of its own, which must not leak into the next
        // engine call.
        JS_ClearPendingException(cx);
        return QStringLiteral("Uncaught exception");
    }
    return toQString(cx, text);
}

// Reaction handlers of whenSettled: each holds the shared completion.
struct Settlement
{
    std::function<void(const JsOutcome &)> done;
    // Shared by the fulfilled and the rejected handler, so that `done` is called at most once.
    bool called = false;
};

struct Reaction
{
    std::shared_ptr<Settlement> settlement;
    bool fulfilled;
};

// The reaction object owns its Reaction; deleting it gives up that handler's share of the
// completion.
void finalizeReaction(JS::GCContext *, JSObject *object)
{
    delete JS::GetMaybePtrFromReservedSlot<Reaction>(object, 0);
}

const JSClassOps kReactionOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, finalizeReaction, nullptr, nullptr, nullptr,
};

// Foreground finalization keeps the delete on the engine's main thread, where whatever the
// callback captured can be released.
const JSClass kReactionClass = {"PromiseReaction", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                                &kReactionOps};

JsOutcome outcomeOfSettled(JSContext *cx, JS::HandleValue value, bool fulfilled)
{
    if (fulfilled)
        return JsOutcome::success(fromJs(cx, value));
    JsError error;
    error.message = errorMessageOf(cx, value, &error.line, &error.column);
    return JsOutcome::failure(error);
}

bool onReaction(JSContext *cx, unsigned argc, JS::Value *vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject *holder = &js::GetFunctionNativeReserved(&args.callee(), 0).toObject();
    const Reaction *reaction = JS::GetMaybePtrFromReservedSlot<Reaction>(holder, 0);
    args.rval().setUndefined();
    // A copy of the shared pointer keeps the completion alive while `done` runs, even if a
    // collection during it frees the reaction object.
    auto settlement = reaction->settlement;
    if (settlement->called)
        return true;
    settlement->called = true;
    settlement->done(outcomeOfSettled(cx, args.get(0), reaction->fulfilled));
    return true;
}

// The function holds the reaction object in a reserved slot, so both live as long as the promise
// keeps the handler. If creating the function fails, the collector later frees the object and,
// through its finalizer, the Reaction.
JSObject *newReaction(JSContext *cx, std::shared_ptr<Settlement> settlement, bool fulfilled)
{
    JS::RootedObject holder(cx, JS_NewObjectWithGivenProto(cx, &kReactionClass, nullptr));
    if (!holder)
        return nullptr;
    JS::SetReservedSlot(holder, 0, JS::PrivateValue(new Reaction{std::move(settlement), fulfilled}));
    JSFunction *fn = js::NewFunctionWithReserved(cx, onReaction, 1, 0, "settled");
    if (!fn)
        return nullptr;
    JSObject *object = JS_GetFunctionObject(fn);
    js::SetFunctionNativeReserved(object, 0, JS::ObjectValue(*holder));
    return object;
}

// JS_Init may be called only once per process; the static local ensures that across several
// engines.
bool initProcessOnce()
{
    static const bool initialised = JS_Init();
    return initialised;
}

} // namespace

EngineCore::EngineCore() :
    m_watchdog([this](std::uint64_t generation) {
        // Records which run has expired and asks for an interrupt, a request SpiderMonkey accepts
        // from other threads. The decision to stop is left to onInterrupt.
        m_expiredGeneration.store(generation);
        JS_RequestInterruptCallback(m_cx);
    })
{
    // Without a working engine no page can run; there is nothing to fall back to.
    if (!initProcessOnce() || !(m_cx = JS_NewContext(JS::DefaultHeapMaxBytes)))
        qFatal("[ScriptEngine] the JavaScript engine could not be started");
    // The static callbacks find their core through this pointer, so it is set before they are
    // registered.
    JS_SetContextPrivate(m_cx, this);
    // The job queue must exist before the self-hosted code is set up.
    if (!js::UseInternalJobQueues(m_cx) || !JS::InitSelfHostedCode(m_cx))
        qFatal("[ScriptEngine] the JavaScript engine could not be started");
    JS_AddInterruptCallback(m_cx, onInterrupt);
    JS_SetGCCallback(m_cx, onGarbageCollection, this);
    static const JSSecurityCallbacks securityCallbacks = {onCodeGeneration, nullptr};
    JS_SetSecurityCallbacks(m_cx, &securityCallbacks);
    // 256 MiB, until the host sets another limit.
    setHeapLimit(256u * 1024u * 1024u);

    JS::RealmOptions options;
    // The host's own global: promise jobs are drained in its realm, and the sandbox globals are
    // created in its compartment.
    m_hostGlobal = std::make_unique<JS::PersistentRootedObject>(m_cx, JS_NewGlobalObject(m_cx, &kGlobalClass, nullptr,
                                                                                         JS::DontFireOnNewGlobalHook,
                                                                                         options));
}

EngineCore::~EngineCore()
{
    // First of all, so that no late expiry asks a destroyed context for an interrupt. The
    // persistent roots then have to go before the context does.
    m_watchdog.disarm();
    m_sealed.clear();
    m_sealedOrder.clear();
    // Roots still held by the host must not outlive the context.
    for (const auto &weak : m_roots) {
        if (auto root = weak.lock())
            root->object.reset();
    }
    m_sealedReset.reset();
    m_sealedGlobal.reset();
    m_hostGlobal.reset();
    JS_DestroyContext(m_cx);
}

EngineCore *EngineCore::from(JSContext *cx)
{
    return static_cast<EngineCore *>(JS_GetContextPrivate(cx));
}

std::shared_ptr<JsRoot> EngineCore::makeRoot(JSObject *object)
{
    auto root = std::make_shared<JsRoot>(m_cx, object);
    // Expired entries are swept only when the list is full and would have to grow. With 64 of 64
    // places used and 40 expired, 24 stay and the next root fits without a new allocation.
    if (m_roots.size() >= 64 && m_roots.size() == m_roots.capacity()) {
        std::erase_if(m_roots, [](const std::weak_ptr<JsRoot> &weak) { return weak.expired(); });
    }
    m_roots.push_back(root);
    return root;
}

// Only the outermost entry arms the watchdog and clears the last termination. A nested run shares
// the time left to the outer one, and its own budget is ignored, so nesting cannot extend a run.
EngineCore::Entry::Entry(EngineCore &core, std::chrono::milliseconds budget) :
    m_core(core),
    m_outermost(core.m_depth == 0)
{
    ++core.m_depth;
    if (m_outermost) {
        ++core.m_epoch;
        core.m_termination = Termination::None;
        core.m_armedGeneration = core.m_watchdog.arm(budget);
    }
}

EngineCore::Entry::~Entry()
{
    --m_core.m_depth;
    if (!m_outermost) {
        // An inner run stopped by a budget stops the outer one as well.
        if (m_core.m_termination == Termination::Timeout || m_core.m_termination == Termination::HeapLimit)
            JS_RequestInterruptCallback(m_core.m_cx);
        return;
    }
    m_core.m_watchdog.disarm();
    m_core.m_armedGeneration = 0;
    // drainJobs opens an Entry of its own; the flag keeps that Entry's destructor from draining
    // again without end.
    if (!m_core.m_drainingJobs)
        m_core.drainJobs();
}

// Promise jobs get a separate budget, because the run that queued them may have used up its own.
// The inner block matters: the Entry must be closed while m_drainingJobs is still true.
void EngineCore::drainJobs()
{
    m_drainingJobs = true;
    {
        Entry entry(*this, m_jobBudget);
        JSAutoRealm realm(m_cx, m_hostGlobal->get());
        js::RunJobs(m_cx);
        JS_ClearPendingException(m_cx);
    }
    m_drainingJobs = false;
}

// Returning false ends the script with an error it cannot catch; returning true lets it go on.
bool EngineCore::onInterrupt(JSContext *cx)
{
    EngineCore *core = from(cx);
    // Matching generations ignores an expiry that arrives late: if run 7 expires just as run 8 has
    // been armed, 7 is not 8 and run 8 continues.
    if (core->m_depth > 0 && core->m_armedGeneration != 0
        && core->m_expiredGeneration.load() == core->m_armedGeneration) {
        core->m_termination = Termination::Timeout;
        return false;
    }
    if (core->m_depth > 0 && core->m_termination == Termination::HeapLimit)
        return false;
    // Once timed out, every further interrupt also stops the code until the outermost entry has
    // closed.
    return core->m_termination != Termination::Timeout || core->m_depth == 0;
}

void EngineCore::onGarbageCollection(JSContext *cx, JSGCStatus status, JS::GCReason, void *data)
{
    // At the engine's own limit it only collects ever more often and never fails,
    // so a run whose live data still nears the cap after a collection is stopped.
    auto *core = static_cast<EngineCore *>(data);
    if (status != JSGC_END || core->m_depth == 0 || core->m_heapLimit == 0)
        return;
    // Stops at nine tenths of the limit: with 256 MiB that is about 230 MiB still in use after a
    // collection. A callback cannot end the script itself, so it notes the reason and requests an
    // interrupt.
    if (JS_GetGCParameter(cx, JSGC_BYTES) > core->m_heapLimit / 10 * 9) {
        core->m_termination = Termination::HeapLimit;
        JS_RequestInterruptCallback(cx);
    }
}

bool EngineCore::onCodeGeneration(JSContext *, JS::RuntimeCode, JS::HandleString)
{
    // eval, Function and their async/generator kin never compile user text.
    return false;
}

void EngineCore::setHeapLimit(std::size_t bytes)
{
    m_heapLimit = bytes;
    // The engine takes this parameter as 32 bits, so larger limits are clamped instead of wrapping
    // round to a small number.
    JS_SetGCParameter(m_cx, JSGC_MAX_BYTES, uint32_t(std::min<std::size_t>(bytes, 0xffffffffu)));
}

// Each sandbox has a realm with its own built-ins but shares the host's compartment, so objects
// pass between them without cross-compartment wrappers.
JSObject *EngineCore::newSandboxGlobal()
{
    JS::RealmOptions options;
    options.creationOptions().setExistingCompartment(m_hostGlobal->get());
    return JS_NewGlobalObject(m_cx, &kGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options);
}

// Built on first use and then kept. Both members are set only after the freezing script has
// succeeded, so a failed attempt is tried again next time, and a present global implies a present
// reset function.
JSObject *EngineCore::sealedGlobal()
{
    if (m_sealedGlobal)
        return m_sealedGlobal->get();
    JS::RootedObject global(m_cx, newSandboxGlobal());
    if (!global)
        return nullptr;
    JSAutoRealm realm(m_cx, global);
    JS::CompileOptions options(m_cx);
    options.setFileAndLine("sealed-realm-setup", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue reset(m_cx);
    if (!source.init(m_cx, kSealScript, std::strlen(kSealScript), JS::SourceOwnership::Borrowed)
        || !JS::Evaluate(m_cx, options, source, &reset) || !reset.isObject()) {
        JS_ClearPendingException(m_cx);
        return nullptr;
    }
    m_sealedReset = std::make_unique<JS::PersistentRootedObject>(m_cx, &reset.toObject());
    m_sealedGlobal = std::make_unique<JS::PersistentRootedObject>(m_cx, global);
    return global;
}

// Compiles the body as a function without parameters whose scope chain holds the proxy, so free
// names are looked up through it. Null means failure; the caller turns the pending exception into
// a JsError with takeError.
JSFunction *EngineCore::compileBody(JS::HandleObject proxy, const QString &scriptId, const QString &body)
{
    JS::RootedObjectVector chain(m_cx);
    if (!chain.append(proxy))
        return nullptr;
    const QByteArray file = scriptId.toUtf8();
    JS::CompileOptions options(m_cx);
    options.setFileAndLine(file.constData(), 1);
    options.setForceStrictMode();
    JS::SourceText<char16_t> source;
    // The engine borrows the text without copying it here, so `body` must stay unchanged until the
    // compilation is over.
    if (!source.init(m_cx, reinterpret_cast<const char16_t *>(body.utf16()), size_t(body.size()),
                     JS::SourceOwnership::Borrowed))
        return nullptr;
    return JS::CompileFunction(m_cx, chain, options, "script", 0, nullptr, source);
}

JsError EngineCore::takeError(const QString &scriptId, JsError::Kind exceptionKind)
{
    JsError error;
    error.scriptId = scriptId;
    // A script that was stopped leaves no exception behind, so the reason comes from m_termination
    // instead.
    if (!JS_IsExceptionPending(m_cx)) {
        switch (m_termination) {
        case Termination::StepLimit:
            error.kind = JsError::Kind::StepLimit;
            error.message = sandbox::stepLimitMessage();
            break;
        case Termination::Timeout:
            error.kind = JsError::Kind::Timeout;
            error.message = QStringLiteral("Script execution timeout");
            break;
        case Termination::HeapLimit:
            error.kind = JsError::Kind::OutOfMemory;
            error.message = QStringLiteral("Script exceeded the memory limit");
            break;
        case Termination::None:
            error.kind = JsError::Kind::Terminated;
            error.message = QStringLiteral("Script terminated");
            break;
        }
        return error;
    }
    JS::RootedValue exception(m_cx);
    JS_GetPendingException(m_cx, &exception);
    JS_ClearPendingException(m_cx);
    error.kind = exceptionKind;
    error.message = errorMessageOf(m_cx, exception, &error.line, &error.column);
    // Bodies are compiled behind a one-line function header; syntax errors
    // count columns from 0.
    if (error.line > 0)
        --error.line;
    if (exceptionKind == JsError::Kind::Syntax && error.line > 0)
        ++error.column;
    // SpiderMonkey reports exhausted memory by throwing this plain string, not an Error object.
    if (exception.isString() && error.message == QLatin1StringView("out of memory"))
        error.kind = JsError::Kind::OutOfMemory;
    return error;
}

// The caller must already have opened an Entry and entered the function's realm; neither is done
// here.
JsOutcome EngineCore::invoke(JS::HandleObject function, JS::HandleValue thisValue, const JS::HandleValueArray &args,
                             const QString &scriptId)
{
    JS::RootedValue callee(m_cx, JS::ObjectValue(*function));
    JS::RootedValue result(m_cx);
    if (!JS::Call(m_cx, thisValue, callee, args, &result))
        return JsOutcome::failure(takeError(scriptId, JsError::Kind::Exception));
    return JsOutcome::success(fromJs(m_cx, result));
}

// Nothing is cached or shared between such runs, at the price of a new realm each time. runSealed
// also falls back on it when a program re-enters itself; the Entry is then a nested one.
JsOutcome EngineCore::runFresh(const SandboxRun &run, const QString &entryName, const QVariantList &entryArgs)
{
    Entry entry(*this, run.budget);
    JS::RootedObject global(m_cx, newSandboxGlobal());
    if (!global)
        return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::OutOfMemory));
    JSAutoRealm realm(m_cx, global);
    JS::RootedObject environment(m_cx, newSandboxEnvironment(m_cx));
    if (!environment || !defineHostMembers(m_cx, environment, run.environment, false))
        return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::Exception));
    JS::RootedObject proxy(m_cx, newSandboxProxy(m_cx, environment));
    if (!proxy)
        return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::OutOfMemory));

    // Parsing counts against the budget too, since the Entry is already open.
    JS::RootedFunction function(m_cx, compileBody(proxy, run.scriptId, withEntry(run.body, entryName)));
    if (!function)
        return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::Syntax));
    JS::RootedObject functionObject(m_cx, JS_GetFunctionObject(function));
    return runBody(functionObject, proxy, run.scriptId, entryName, entryArgs);
}

QString EngineCore::withEntry(const QString &body, const QString &entryName)
{
    // The entry form returns the declared function so the host can call it; the
    // suffix starts on its own line so a trailing line comment cannot swallow it.
    return entryName.isEmpty() ? body : body + QStringLiteral("\n;return ") + entryName + u';';
}

// With an entry name there are two calls: the first runs the body, which returns the named
// function, and the second calls that function with the arguments. If the first fails or yields
// something other than a function, its outcome is returned as it is. Both see the proxy as `this`.
JsOutcome EngineCore::runBody(JS::HandleObject function, JS::HandleObject proxy, const QString &scriptId,
                              const QString &entryName, const QVariantList &entryArgs)
{
    JS::RootedValue thisValue(m_cx, JS::ObjectValue(*proxy));
    JsOutcome outcome = invoke(function, thisValue, JS::HandleValueArray::empty(), scriptId);
    if (entryName.isEmpty() || !outcome.ok || outcome.value.typeId() != qMetaTypeId<JsFunctionRef>())
        return outcome;

    JS::RootedObject declared(m_cx, outcome.value.value<JsFunctionRef>().root()->object);
    JS::RootedValueVector args(m_cx);
    JS::RootedValue arg(m_cx);
    for (const QVariant &value : entryArgs) {
        if (!toJs(m_cx, value, &arg) || !args.append(arg))
            return JsOutcome::failure(takeError(scriptId, JsError::Kind::OutOfMemory));
    }
    return invoke(declared, thisValue, args, scriptId);
}

std::shared_ptr<EngineCore::SealedProgram> EngineCore::sealedProgram(const SealedRun &run)
{
    // The key includes the address of the fixed members, so the same text with another set of them
    // is a separate program. The separator character keeps neighbouring parts from running
    // together: "a" and "bc" differ from "ab" and "c".
    const QString key = run.scriptId + QChar(0x1f) + QString::number(quintptr(run.fixed.get())) + QChar(0x1f)
                        + run.entryName + QChar(0x1f) + run.body;
    auto found = m_sealed.find(key);
    if (found != m_sealed.end())
        return found.value();

    // Eviction follows the order of insertion, not of use; a hit does not move a program back in
    // the queue.
    if (int(m_sealedOrder.size()) >= kSealedCacheCapacity) {
        const auto oldest = m_sealed.find(m_sealedOrder.front());
        if (oldest != m_sealed.end())
            m_sealed.erase(oldest);
        m_sealedOrder.pop_front();
    }
    auto created = std::make_shared<SealedProgram>();
    SealedProgram &program = *created;
    // Holding the fixed members keeps their address from being reused while the program is cached;
    // otherwise a different object at the same address would match this key.
    program.fixed = run.fixed;
    JS::RootedObject global(m_cx, sealedGlobal());
    if (!global) {
        program.compileError = JsError{JsError::Kind::OutOfMemory, QStringLiteral("sealed realm unavailable"),
                                       run.scriptId, 0, 0};
    } else {
        JSAutoRealm realm(m_cx, global);
        JS::RootedObject environment(m_cx, newSandboxEnvironment(m_cx));
        JS::RootedObject proxy(m_cx);
        if (environment && (!run.fixed || defineHostMembers(m_cx, environment, *run.fixed, true)))
            proxy = newSandboxProxy(m_cx, environment);
        JS::RootedFunction function(m_cx, proxy ? compileBody(proxy, run.scriptId, withEntry(run.body, run.entryName))
                                                : nullptr);
        if (!function) {
            // The error is cached like a program, so a broken script is not parsed again on each
            // run.
            program.compileError = takeError(run.scriptId, JsError::Kind::Syntax);
        } else {
            program.function = makeRoot(JS_GetFunctionObject(function));
            program.environment = makeRoot(environment);
            program.proxy = makeRoot(proxy);
        }
    }
    m_sealedOrder.push_back(key);
    m_sealed.insert(key, created);
    return created;
}

// Reuses a compiled program and its environment, onto which the members and variables of this run
// are defined before the call. The Entry comes first, so that compiling on a cache miss is within
// the budget as well.
JsOutcome EngineCore::runSealed(const SealedRun &run)
{
    Entry entry(*this, run.budget);
    // Held by pointer: the cache may drop the entry while the run goes on.
    const std::shared_ptr<SealedProgram> program = sealedProgram(run);
    if (program->compileError)
        return JsOutcome::failure(*program->compileError);
    if (program->running) {
        // The same code re-entered from inside itself: its environment is in use.
        SandboxRun fresh{run.scriptId, run.body, run.fixed ? *run.fixed : HostObject(), run.budget};
        // Laid over the fixed members in the same order as on the normal path: first the per-run
        // members, then the variables.
        fresh.environment.merge(run.perRun);
        for (auto it = run.variables.cbegin(); it != run.variables.cend(); ++it)
            fresh.environment.value(it.key(), it.value());
        return runFresh(fresh, run.entryName, run.entryArguments);
    }
    JS::RootedObject environment(m_cx, program->environment->object);
    JSAutoRealm realm(m_cx, environment);
    if (!defineHostMembers(m_cx, environment, run.perRun, false))
        return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::OutOfMemory));
    JS::RootedValue value(m_cx);
    for (auto it = run.variables.cbegin(); it != run.variables.cend(); ++it) {
        const QString &name = it.key();
        if (!toJs(m_cx, it.value(), &value)
            || !JS_DefineUCProperty(m_cx, environment, reinterpret_cast<const char16_t *>(name.utf16()),
                                    size_t(name.size()), value, JSPROP_ENUMERATE))
            return JsOutcome::failure(takeError(run.scriptId, JsError::Kind::OutOfMemory));
    }
    JS::RootedObject function(m_cx, program->function->object);
    JS::RootedObject proxy(m_cx, program->proxy->object);
    // Set only around the call itself: the earlier returns leave the program free for the next
    // run.
    program->running = true;
    JsOutcome outcome = runBody(function, proxy, run.scriptId, run.entryName, run.entryArguments);
    program->running = false;
    // The legacy RegExp statics (RegExp.$1, RegExp.input) would show this run's
    // last match to the next one: an empty match overwrites them.
    JS::RootedValue reset(m_cx, JS::ObjectValue(*m_sealedReset->get()));
    JS::RootedValue ignored(m_cx);
    if (!JS::Call(m_cx, JS::UndefinedHandleValue, reset, JS::HandleValueArray::empty(), &ignored))
        JS_ClearPendingException(m_cx);
    return outcome;
}

// Compiles without running or caching anything. The environment can stay empty, because free names
// are looked up only when code runs. No value means that the body compiled.
std::optional<JsError> EngineCore::compileOnly(const QString &scriptId, const QString &body)
{
    Entry entry(*this, std::chrono::milliseconds(1000));
    JS::RootedObject global(m_cx, sealedGlobal());
    if (!global)
        return JsError{JsError::Kind::OutOfMemory, QStringLiteral("sealed realm unavailable"), scriptId, 0, 0};
    JSAutoRealm realm(m_cx, global);
    JS::RootedObject environment(m_cx, newSandboxEnvironment(m_cx));
    JS::RootedObject proxy(m_cx, environment ? newSandboxProxy(m_cx, environment) : nullptr);
    if (!proxy || !compileBody(proxy, scriptId, body))
        return takeError(scriptId, JsError::Kind::Syntax);
    return std::nullopt;
}

JsOutcome EngineCore::call(const JsFunctionRef &function, const QVariantList &arguments,
                           std::chrono::milliseconds budget)
{
    // The root may be empty although the reference is valid: the destructor clears the roots that
    // the host still holds.
    if (!function.isValid() || !function.root()->object)
        return JsOutcome::failure({JsError::Kind::Exception, QStringLiteral("not a function"), {}, 0, 0});
    Entry entry(*this, budget);
    JS::RootedObject callee(m_cx, function.root()->object);
    // Arguments are converted inside the function's own realm, so objects made for them get that
    // realm's prototypes.
    JSAutoRealm realm(m_cx, callee);
    JS::RootedValueVector args(m_cx);
    JS::RootedValue arg(m_cx);
    for (const QVariant &value : arguments) {
        if (!toJs(m_cx, value, &arg) || !args.append(arg))
            return JsOutcome::failure(takeError({}, JsError::Kind::OutOfMemory));
    }
    // A fresh rooted value is undefined, so the function is called without a `this` object.
    JS::RootedValue thisValue(m_cx);
    return invoke(callee, thisValue, args, {});
}

// Enters no realm itself; the promise belongs to the one the caller is in. On failure the returned
// reference is not valid.
JsPromiseRef EngineCore::newPromise()
{
    JSObject *promise = JS::NewPromiseObject(m_cx, nullptr);
    return promise ? JsPromiseRef(makeRoot(promise)) : JsPromiseRef();
}

// Settles a promise from the host side. If no script is running, the Entry is the outermost one
// and its destructor drains the jobs, so the promise's handlers have had their turn before this
// returns.
void EngineCore::settle(const JsPromiseRef &promise, const QVariant &value, const QString *rejection)
{
    if (!promise.isValid() || !promise.root()->object)
        return;
    Entry entry(*this, m_jobBudget);
    JS::RootedObject object(m_cx, promise.root()->object);
    JSAutoRealm realm(m_cx, object);
    // The first settlement wins; later ones do nothing.
    if (JS::GetPromiseState(object) != JS::PromiseState::Pending)
        return;
    JS::RootedValue settledWith(m_cx);
    // The message is passed as an argument to "%s", so percent signs in it are not read as format
    // codes. Reporting it creates the Error as a pending exception, which is then taken off and
    // used as the reason.
    if (rejection) {
        // An Error object, as a failed platform call would give.
        JS_ReportErrorUTF8(m_cx, "%s", rejection->toUtf8().constData());
        JS_GetPendingException(m_cx, &settledWith);
        JS_ClearPendingException(m_cx);
        JS::RejectPromise(m_cx, object, settledWith);
    } else if (toJs(m_cx, value, &settledWith)) {
        JS::ResolvePromise(m_cx, object, settledWith);
    }
    JS_ClearPendingException(m_cx);
}

// No value means still pending; an invalid reference counts as a failure, so a caller does not
// wait for it.
std::optional<JsOutcome> EngineCore::settledOutcome(const JsPromiseRef &promise)
{
    if (!promise.isValid() || !promise.root()->object)
        return JsOutcome::failure({JsError::Kind::Exception, QStringLiteral("not a promise"), {}, 0, 0});
    JS::RootedObject object(m_cx, promise.root()->object);
    JSAutoRealm realm(m_cx, object);
    const JS::PromiseState state = JS::GetPromiseState(object);
    if (state == JS::PromiseState::Pending)
        return std::nullopt;
    JS::RootedValue result(m_cx, JS::GetPromiseResult(object));
    // The host has now seen the rejection, so the engine need not treat it as unhandled.
    if (state == JS::PromiseState::Rejected)
        JS::SetSettledPromiseIsHandled(m_cx, object);
    return outcomeOfSettled(m_cx, result, state == JS::PromiseState::Fulfilled);
}

// Calls `done` at once, inside this call, if the promise is already settled. Otherwise `done` runs
// later as a promise job, so callers must be ready for both orders.
void EngineCore::whenSettled(const JsPromiseRef &promise, std::function<void(const JsOutcome &)> done)
{
    if (auto settled = settledOutcome(promise)) {
        done(*settled);
        return;
    }
    JS::RootedObject object(m_cx, promise.root()->object);
    JSAutoRealm realm(m_cx, object);
    auto settlement = std::make_shared<Settlement>(Settlement{std::move(done)});
    JS::RootedObject onFulfilled(m_cx, newReaction(m_cx, settlement, true));
    JS::RootedObject onRejected(m_cx, newReaction(m_cx, settlement, false));
    if (!onFulfilled || !onRejected || !JS::AddPromiseReactions(m_cx, object, onFulfilled, onRejected)) {
        JS_ClearPendingException(m_cx);
        // Marked as called first, so a handler that did get attached stays silent after this
        // failure has been delivered.
        settlement->called = true;
        settlement->done(JsOutcome::failure({JsError::Kind::OutOfMemory, QStringLiteral("out of memory"), {}, 0, 0}));
    }
}

// Drops the compiled programs but keeps the frozen realm. A program that is running survives,
// because runSealed holds its own pointer to it.
void EngineCore::clearSealedCache()
{
    m_sealed.clear();
    m_sealedOrder.clear();
}

} // namespace velmora::detail
