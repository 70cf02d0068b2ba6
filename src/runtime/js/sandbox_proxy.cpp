/*
 * Implements the scope object through which sandboxed code resolves its free names.
 * newSandboxEnvironment makes a plain holder for the names a run offers, with a step counter in
 * its reserved slot, and newSandboxProxy wraps that holder in a proxy. A read is counted, checked
 * against the blocked names, looked up in the environment, then in the allowed globals, and
 * otherwise gives undefined. Writes are counted and checked too, but store nothing.
 */
#include "runtime/js/engine_core.h"
#include "runtime/js/sandbox_rules.h"

namespace velmora::detail {
namespace {

// Per-environment step counter. It restarts whenever the engine starts a new
// outermost entry, so a timer callback that runs later gets its own budget.
struct StepCounter
{
    std::uint64_t epoch = 0;
    int steps = 0;
};

void finalizeEnvironment(JS::GCContext *, JSObject *object)
{
    // The slot is still undefined if no counter was ever stored; the pointer is then null and
    // delete does nothing.
    delete JS::GetMaybePtrFromReservedSlot<StepCounter>(object, 0);
}

const JSClassOps kEnvironmentOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, finalizeEnvironment, nullptr, nullptr, nullptr,
};

// The one reserved slot owns the StepCounter. Foreground finalization keeps its deletion on the
// engine's own thread.
const JSClass kEnvironmentClass = {
    "SandboxEnvironment",
    JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
    &kEnvironmentOps,
};

JSObject *environmentOf(JSObject *proxy)
{
    return js::GetProxyPrivate(proxy).toObjectOrNull();
}

// Counts one lookup; false (without exception) ends the run uncatchably, so a
// loop that swallows errors cannot keep going past the limit.
bool countStep(JSContext *cx, JSObject *environment)
{
    auto *counter = JS::GetMaybePtrFromReservedSlot<StepCounter>(environment, 0);
    EngineCore *core = EngineCore::from(cx);
    if (counter->epoch != core->epoch()) {
        counter->epoch = core->epoch();
        counter->steps = 0;
    }
    // The count is raised before the test, so lookup 50000 still passes and lookup 50001 ends the
    // run.
    if (++counter->steps > sandbox::MAX_STEPS) {
        // No exception is set on this path, so the reason has to be recorded here for the core to
        // know why the run ended.
        core->noteTermination(Termination::StepLimit);
        return false;
    }
    return true;
}

// False means that the id is an integer or a symbol, not that an error occurred. Callers must not
// pass it on as a failure, since no exception is pending.
bool idName(JSContext *cx, JS::HandleId id, QString *name)
{
    if (!id.isString())
        return false;
    *name = toQString(cx, id.toString());
    return true;
}

// The handler has no state of its own, so one constant instance serves all proxies; whatever
// differs between runs lives in the environment object.
class SandboxProxyHandler : public js::BaseProxyHandler
{
public:
    // Its address, not its value, identifies this kind of proxy to the engine.
    static const char family;
    constexpr SandboxProxyHandler() : js::BaseProxyHandler(&family) {}

    // Because the name is claimed to exist, reading an unknown one reaches get and gives undefined
    // instead of throwing a ReferenceError.
    bool has(JSContext *, JS::HandleObject, JS::HandleId id, bool *bp) const override
    {
        // Every free name belongs to the sandbox: nothing falls through to a global.
        *bp = id.isString();
        return true;
    }

    bool get(JSContext *cx, JS::HandleObject proxy, JS::HandleValue, JS::HandleId id,
             JS::MutableHandleValue vp) const override
    {
        vp.setUndefined();
        QString name;
        if (!idName(cx, id, &name))
            return true;
        JS::RootedObject environment(cx, environmentOf(proxy));
        if (!countStep(cx, environment))
            return false;
        // Checked before the environment, so an offered member with a blocked name stays
        // unreachable. Unlike the step limit, this is an ordinary exception that the script can
        // catch.
        if (sandbox::isBlocked(name)) {
            JS_ReportErrorUTF8(cx, "%s", sandbox::blockedReadMessage(name).toUtf8().constData());
            return false;
        }
        bool found = false;
        if (!JS_HasOwnPropertyById(cx, environment, id, &found))
            return false;
        // A name offered by the run wins over the allowed global of the same name.
        if (found)
            return JS_GetPropertyById(cx, environment, id, vp);
        if (sandbox::isAllowed(name)) {
            // Built-ins come from the environment's own realm. The call requires an environment
            // that is not a cross-compartment wrapper.
            JS::RootedObject global(cx, JS::GetNonCCWObjectGlobal(environment));
            return JS_GetPropertyById(cx, global, id, vp);
        }
        return true;
    }

    bool set(JSContext *cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue, JS::HandleValue,
             JS::ObjectOpResult &result) const override
    {
        QString name;
        if (idName(cx, id, &name)) {
            // Writes count as steps as well, so a loop that only assigns free names also reaches
            // the limit.
            if (!countStep(cx, environmentOf(proxy)))
                return false;
            if (sandbox::isBlocked(name)) {
                JS_ReportErrorUTF8(cx, "%s", sandbox::blockedWriteMessage(name).toUtf8().constData());
                return false;
            }
        }
        // Assigning a free name is accepted and changes nothing.
        return result.succeed();
    }

    bool getOwnPropertyDescriptor(JSContext *, JS::HandleObject, JS::HandleId,
                                  JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc) const override
    {
        // Reflection sees an empty object, in line with ownPropertyKeys, although has claims all
        // string names. Defining or deleting a property reports success and changes nothing.
        desc.set(mozilla::Nothing());
        return true;
    }

    bool defineProperty(JSContext *, JS::HandleObject, JS::HandleId, JS::Handle<JS::PropertyDescriptor>,
                        JS::ObjectOpResult &result) const override
    {
        return result.succeed();
    }

    bool ownPropertyKeys(JSContext *, JS::HandleObject, JS::MutableHandleIdVector) const override { return true; }

    bool delete_(JSContext *, JS::HandleObject, JS::HandleId, JS::ObjectOpResult &result) const override
    {
        return result.succeed();
    }

    bool getPrototypeIfOrdinary(JSContext *, JS::HandleObject, bool *isOrdinary,
                                JS::MutableHandleObject protop) const override
    {
        *isOrdinary = true;
        protop.set(nullptr);
        return true;
    }

    bool preventExtensions(JSContext *, JS::HandleObject, JS::ObjectOpResult &result) const override
    {
        return result.failCantPreventExtensions();
    }

    bool isExtensible(JSContext *, JS::HandleObject, bool *extensible) const override
    {
        *extensible = true;
        return true;
    }
};

const char SandboxProxyHandler::family = 0;
const SandboxProxyHandler kSandboxHandler;

} // namespace

// The null prototype keeps names such as toString from being inherited. countStep uses the counter
// without a null check, so a proxy must be given an environment made here. Returns null when the
// object cannot be created.
JSObject *newSandboxEnvironment(JSContext *cx)
{
    JSObject *environment = JS_NewObjectWithGivenProto(cx, &kEnvironmentClass, nullptr);
    if (environment)
        JS::SetReservedSlot(environment, 0, JS::PrivateValue(new StepCounter));
    return environment;
}

JSObject *newSandboxProxy(JSContext *cx, JS::HandleObject environment)
{
    // The environment becomes the proxy's private value, where environmentOf finds it and where
    // the garbage collector keeps it alive as long as the proxy.
    JS::RootedValue target(cx, JS::ObjectValue(*environment));
    return js::NewProxyObject(cx, &kSandboxHandler, target, nullptr);
}

} // namespace velmora::detail
