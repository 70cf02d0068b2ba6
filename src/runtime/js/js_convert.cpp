/*
 * Translates between SpiderMonkey values and QVariants in both directions. fromJs starts convert
 * at depth 0, and convert reaches nested values through convertArray and convertObject, adding one
 * to the depth at each level. toJs mirrors it with convertList and convertMap, which call back
 * into toJs for their members. Functions and promises cross as handles to a rooted object instead
 * of being copied. The two directions report failure differently: toJs returns false, while the
 * reading side yields an invalid QVariant, the same value it uses for undefined.
 */
#include "runtime/js/engine_core.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace velmora::detail {
namespace {

// Script values can be cyclic or huge; conversion stops at these bounds.
constexpr int kMaxDepth = 32;
// Applies to one array or object at a time, not to the total across nested ones. Longer arrays are
// cut off without an error.
constexpr std::uint32_t kMaxElements = 100000;

QVariant convert(JSContext *cx, JS::HandleValue value, int depth);

QVariant convertArray(JSContext *cx, JS::HandleObject array, int depth)
{
    std::uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length))
        return {};
    QVariantList list;
    length = std::min(length, kMaxElements);
    list.reserve(int(length));
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(cx);
    JS::RootedValue element(cx);
    for (std::uint32_t i = 0; i < length; ++i) {
        // Only data elements: reading never runs script getters.
        JS::RootedId id(cx, JS::PropertyKey::Int(int32_t(i)));
        if (!JS_GetOwnPropertyDescriptorById(cx, array, id, &desc))
            return {};
        if (desc.isSome() && desc->isDataDescriptor()) {
            element = desc->value();
            list.append(convert(cx, element, depth + 1));
        } else {
            // Holes and accessors still take a place, so positions match the script's array:
            // [1,,3] becomes three entries with an invalid one in the middle.
            list.append(QVariant());
        }
    }
    return list;
}

// Copies own enumerable data properties into a QVariantMap. The map sorts by key, so the script's
// insertion order is lost: {b: 1, a: 2} iterates as a, then b. The element cap counts the keys
// examined, including those skipped as accessors.
QVariant convertObject(JSContext *cx, JS::HandleObject object, int depth)
{
    JS::RootedIdVector ids(cx);
    if (!js::GetPropertyKeys(cx, object, JSITER_OWNONLY, &ids))
        return {};
    QVariantMap map;
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(cx);
    JS::RootedValue member(cx);
    for (size_t i = 0; i < ids.length() && i < kMaxElements; ++i) {
        JS::RootedId id(cx, ids[i]);
        if (!id.isString() && !id.isInt())
            continue;
        if (!JS_GetOwnPropertyDescriptorById(cx, object, id, &desc))
            return {};
        if (desc.isNothing() || !desc->isDataDescriptor() || !desc->enumerable())
            continue;
        // Index-like keys arrive as integer ids, so they go through a value to become text: {7: x}
        // is stored under the key 7 as a string.
        JS::RootedValue key(cx);
        if (!JS_IdToValue(cx, id, &key))
            return {};
        JSString *keyString = JS::ToString(cx, key);
        if (!keyString)
            return {};
        member = desc->value();
        map.insert(toQString(cx, keyString), convert(cx, member, depth + 1));
    }
    return map;
}

QVariant convert(JSContext *cx, JS::HandleValue value, int depth)
{
    if (value.isUndefined())
        return {};
    // Null gets its own variant type so that toJs can turn it back into null; an invalid variant
    // would come back as undefined.
    if (value.isNull())
        return QVariant::fromValue(nullptr);
    if (value.isBoolean())
        return value.toBoolean();
    if (value.isInt32())
        return value.toInt32();
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return toQString(cx, value.toString());
    // Primitives were handled above, so the depth bound affects objects alone. An object whose
    // self member points to itself gives 33 nested maps, for depths 0 to 32, and the reference at
    // depth 33 becomes an invalid variant.
    if (!value.isObject() || depth > kMaxDepth)
        return {};

    JS::RootedObject object(cx, &value.toObject());
    // Functions and promises are objects too, so they must be picked out before the generic path,
    // which would flatten them into a map of their properties.
    if (JS::IsCallable(object))
        return QVariant::fromValue(JsFunctionRef(EngineCore::from(cx)->makeRoot(object)));
    if (JS::IsPromiseObject(object))
        return QVariant::fromValue(JsPromiseRef(EngineCore::from(cx)->makeRoot(object)));
    bool isDate = false;
    if (!JS::ObjectIsDate(cx, object, &isDate))
        return {};
    if (isDate) {
        double ms = 0;
        // An invalid Date holds NaN. It has to be caught here because casting NaN to an integer is
        // undefined behaviour.
        if (!js::DateGetMsecSinceEpoch(cx, object, &ms) || std::isnan(ms))
            return {};
        return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    }
    bool isArray = false;
    if (!JS::IsArrayObject(cx, object, &isArray))
        return {};
    return isArray ? convertArray(cx, object, depth) : convertObject(cx, object, depth);
}

// Builds the array with its final length and fills it by index. There is no depth bound in this
// direction: a QVariant tree holds its children by value and cannot contain itself.
bool convertList(JSContext *cx, const QVariantList &list, JS::MutableHandleValue out)
{
    JS::RootedObject array(cx, JS::NewArrayObject(cx, size_t(list.size())));
    if (!array)
        return false;
    JS::RootedValue element(cx);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!toJs(cx, list.at(i), &element) || !JS_DefineElement(cx, array, uint32_t(i), element, JSPROP_ENUMERATE))
            return false;
    }
    out.setObject(*array);
    return true;
}

// Serves both QVariantMap and QVariantHash, whose iterators offer the same key() and value(). A
// map gives the script object its properties in sorted key order; a hash gives them in no
// particular order.
template<typename Map>
bool convertMap(JSContext *cx, const Map &map, JS::MutableHandleValue out)
{
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object)
        return false;
    JS::RootedValue member(cx);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!toJs(cx, it.value(), &member))
            return false;
        const QString &key = it.key();
        // Defining the property, rather than assigning it, makes a key such as __proto__ a plain
        // own property instead of running a setter.
        if (!JS_DefineUCProperty(cx, object, reinterpret_cast<const char16_t *>(key.utf16()), size_t(key.size()),
                                 member, JSPROP_ENUMERATE))
            return false;
    }
    out.setObject(*object);
    return true;
}

} // namespace

// Copies the UTF-16 units straight into the QString's own buffer, which is why it can start
// uninitialized. The range must match the string's length exactly. A failed copy returns a null
// QString.
QString toQString(JSContext *cx, JSString *string)
{
    const size_t length = JS::GetStringLength(string);
    QString text(qsizetype(length), Qt::Uninitialized);
    mozilla::Range<char16_t> range(reinterpret_cast<char16_t *>(text.data()), length);
    if (!JS_CopyStringChars(cx, range, string))
        return {};
    return text;
}

JSString *toJsString(JSContext *cx, const QString &text)
{
    // The explicit size keeps embedded NUL characters. The result is null when the engine cannot
    // allocate the string.
    return JS_NewUCStringCopyN(cx, reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

QVariant fromJs(JSContext *cx, JS::HandleValue value)
{
    return convert(cx, value, 0);
}

bool toJs(JSContext *cx, const QVariant &value, JS::MutableHandleValue out)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        out.setUndefined();
        return true;
    case QMetaType::Nullptr:
        out.setNull();
        return true;
    case QMetaType::Bool:
        out.setBoolean(value.toBool());
        return true;
    case QMetaType::Int:
        out.setInt32(value.toInt());
        return true;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Script numbers are doubles, so 64-bit integers beyond 2^53 in magnitude may be rounded
        // here.
        out.setNumber(value.toDouble());
        return true;
    case QMetaType::QVariantList:
        return convertList(cx, value.toList(), out);
    case QMetaType::QStringList:
        return convertList(cx, value.toList(), out);
    case QMetaType::QVariantMap:
        return convertMap(cx, value.toMap(), out);
    case QMetaType::QVariantHash:
        return convertMap(cx, value.toHash(), out);
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument: {
        // toVariant unwraps JSON into plain maps, lists and scalars, so the recursive call lands
        // in one of the other cases.
        const QVariant plain = value.typeId() == QMetaType::QJsonDocument ? value.toJsonDocument().toVariant()
                                                                          : value.toJsonValue().toVariant();
        return toJs(cx, plain, out);
    }
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        // An invalid QDateTime becomes NaN and so an Invalid Date in the script, which convert
        // reads back as an invalid variant.
        JSObject *date = JS::NewDateObject(cx, JS::TimeClip(time.isValid() ? double(time.toMSecsSinceEpoch())
                                                                           : std::nan("")));
        if (!date)
            return false;
        out.setObject(*date);
        return true;
    }
    default:
        break;
    }
    // The handle types get their metatype ids at run time, so they cannot be case labels in the
    // switch above. An empty handle becomes undefined; otherwise the script receives the rooted
    // object itself.
    if (value.canConvert<JsFunctionRef>() && value.typeId() == qMetaTypeId<JsFunctionRef>()) {
        const auto ref = value.value<JsFunctionRef>();
        if (ref.isValid())
            out.setObject(*ref.root()->object);
        else
            out.setUndefined();
        return true;
    }
    if (value.typeId() == qMetaTypeId<JsPromiseRef>()) {
        const auto ref = value.value<JsPromiseRef>();
        if (ref.isValid())
            out.setObject(*ref.root()->object);
        else
            out.setUndefined();
        return true;
    }
    // Whatever is left goes over as text. A type that Qt cannot turn into a string arrives as an
    // empty string.
    JSString *text = toJsString(cx, value.toString());
    if (!text)
        return false;
    out.setString(text);
    return true;
}

} // namespace velmora::detail
