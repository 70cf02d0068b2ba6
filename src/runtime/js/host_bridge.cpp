/*
 * Turns a HostObject description into live script objects and carries script calls back to its
 * native functions. buildHostObject and defineHostMembers call each other to walk nested
 * descriptions, while makeHostFunction ties each native function to a holder object. When script
 * calls such a function, callHost fetches the native side from that holder, converts the arguments
 * with fromJs and the result with toJs.
 */
#include "runtime/js/engine_core.h"

namespace velmora::detail {
namespace {

// Keeps the native function alive exactly as long as the script function.
void finalizeHolder(JS::GCContext *, JSObject *object)
{
    // The slot is still undefined if the holder dies before makeHostFunction fills it; the pointer
    // then reads as null and delete does nothing.
    delete JS::GetMaybePtrFromReservedSlot<HostFunction>(object, 0);
}

const JSClassOps kHolderOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, finalizeHolder, nullptr, nullptr, nullptr,
};

// Foreground finalization keeps the destructor of the HostFunction, and of whatever it captured,
// off the background sweeping thread.
const JSClass kHolderClass = {
    "HostFunction",
    JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
    &kHolderOps,
};

bool callHost(JSContext *cx, unsigned argc, JS::Value *vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject *holder = &js::GetFunctionNativeReserved(&args.callee(), 0).toObject();
    const HostFunction *function = JS::GetMaybePtrFromReservedSlot<HostFunction>(holder, 0);

    HostCall call;
    call.args.reserve(int(args.length()));
    for (unsigned i = 0; i < args.length(); ++i) {
        call.args.append(fromJs(cx, args[i]));
        if (function->wantsText) {
            JSString *text = JS::ToString(cx, args[i]);
            // Conversion can run a script's own toString and throws for a symbol, so a null here
            // means the exception is already pending.
            if (!text)
                return false;
            call.texts.append(toQString(cx, text));
        }
    }

    // No C++ exception may cross into the engine.
    std::optional<Result<QVariant>> result;
    try {
        result.emplace(function->call(call));
    } catch (const std::exception &error) {
        // The "%s" keeps percent signs in the message from being read as format directives.
        JS_ReportErrorUTF8(cx, "%s", error.what());
        return false;
    } catch (...) {
        JS_ReportErrorASCII(cx, "host function failed");
        return false;
    }
    // Native code may return normally yet leave an exception pending on cx; reporting success then
    // would break the engine's calling contract.
    if (JS_IsExceptionPending(cx))
        return false;
    if (!result->ok()) {
        JS_ReportErrorUTF8(cx, "%s", result->error().toUtf8().constData());
        return false;
    }
    return toJs(cx, result->value(), args.rval());
}

bool defineMember(JSContext *cx, JS::HandleObject target, const QString &name, JS::HandleValue value)
{
    return JS_DefineUCProperty(cx, target, reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()), value,
                               JSPROP_ENUMERATE);
}

} // namespace

JSFunction *makeHostFunction(JSContext *cx, const QString &name, HostFunction function)
{
    JS::RootedObject holder(cx, JS_NewObjectWithGivenProto(cx, &kHolderClass, nullptr));
    if (!holder)
        return nullptr;
    // From here the holder owns the heap copy, so a failure to create the function below leaks
    // nothing: the finalizer frees it.
    JS::SetReservedSlot(holder, 0, JS::PrivateValue(new HostFunction(std::move(function))));
    JSFunction *fn = js::NewFunctionWithReserved(cx, callHost, 0, 0, name.toUtf8().constData());
    if (!fn)
        return nullptr;
    js::SetFunctionNativeReserved(JS_GetFunctionObject(fn), 0, JS::ObjectValue(*holder));
    return fn;
}

// With freeze set, nested objects are frozen but target itself is not. On failure, members defined
// earlier stay on target.
bool defineHostMembers(JSContext *cx, JS::HandleObject target, const HostObject &description, bool freeze)
{
    JS::RootedValue value(cx);
    for (const auto &[name, member] : description.members()) {
        if (const auto *data = std::get_if<QVariant>(&member)) {
            if (!toJs(cx, *data, &value))
                return false;
        } else if (const auto *function = std::get_if<HostFunction>(&member)) {
            // Passes a copy, so the script function does not depend on the description staying
            // alive.
            JSFunction *fn = makeHostFunction(cx, name, *function);
            if (!fn)
                return false;
            value.setObject(*JS_GetFunctionObject(fn));
        } else if (const auto *child = std::get_if<std::shared_ptr<HostObject>>(&member)) {
            JSObject *object = buildHostObject(cx, **child, freeze);
            if (!object)
                return false;
            value.setObject(*object);
        } else {
            const auto &alias = std::get<HostObject::PlatformGlobal>(member);
            // Resolved when the object is built, in the realm being entered; a global that doesn't
            // exist yields undefined, not a failure.
            JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
            const QString &globalName = alias.name;
            if (!JS_GetUCProperty(cx, global, reinterpret_cast<const char16_t *>(globalName.utf16()),
                                  size_t(globalName.size()), &value))
                return false;
        }
        if (!defineMember(cx, target, name, value))
            return false;
    }
    return true;
}

JSObject *buildHostObject(JSContext *cx, const HostObject &description, bool freeze)
{
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object || !defineHostMembers(cx, object, description, freeze))
        return nullptr;
    // Must follow the member definitions, since a frozen object accepts no new properties.
    if (freeze && !JS_FreezeObject(cx, object))
        return nullptr;
    return object;
}

} // namespace velmora::detail
