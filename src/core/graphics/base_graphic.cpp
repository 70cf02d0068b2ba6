/*
 * Keeps a graphic's state as JSON records (configuration, events, data source, animation) beside
 * its child graphics, and serves them through property paths, typed accessors and hit tests. Id
 * and type live both in members and in the configuration, so code that writes one must write the
 * other. Writes end in versionChanged(), which drops the cached property values and the effective
 * configuration; a pure move leaves the appearance version alone. Hit tests and bounds share
 * effectiveBox(), which also takes the overlay into account.
 */
#include "core/graphics/base_graphic.h"

#include "core/base/ids.h"
#include "core/base/js_number.h"
#include "core/graphics/graphic_clock.h"
#include "core/graphics/json_path.h"

#include <QDebug>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace velmora {

namespace {
const QString kConfig = QStringLiteral("config");
const QString kGeometry = QStringLiteral("geometry");
const QString kStyle = QStringLiteral("style");
const QString kCustomProps = QStringLiteral("customProps");

// "rect" becomes "Rect"; an empty type gives an empty name.
QString displayNameFor(const QString &type)
{
    return type.isEmpty() ? type : type.left(1).toUpper() + type.mid(1);
}

// Brings an angle into 0 up to but not including 360: 450 gives 90 and -90 gives 270. A NaN or
// infinite input comes out as NaN, which setRotation then refuses.
double normalizeDegrees(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360.0;
    // Adding 360 to a tiny negative remainder such as -1e-20 rounds to exactly 360, which has to
    // read as 0.
    return r == 360.0 ? 0.0 : r;
}

// What a new graphic takes from the clock: its config template with both
// timestamps, and the default events and data source with theirs. A page load
// creates thousands of graphics within one millisecond, and these are built
// once for all of them (and shared until one is changed).
struct ClockDefaults
{
    // Differs from an ordinary clock reading, so the first call on a thread fills the records.
    qint64 now = -1;
    QJsonObject config;
    QJsonObject events;
    QJsonObject dataSource;
};

// The returned reference is to per-thread storage that a later call may overwrite, so callers copy
// the records they need. Such a copy is cheap, since Qt's JSON objects share their data until one
// of them is modified.
const ClockDefaults &clockDefaults()
{
    // The zero timestamps are placeholders that get replaced below whenever the clock has moved
    // on.
    static const QJsonObject configTemplate = {
        {QStringLiteral("id"), QString()},
        {QStringLiteral("type"), QString()},
        {QStringLiteral("name"), QString()},
        {kGeometry, QJsonObject()},
        {kStyle, QJsonObject()},
        {QStringLiteral("isGroup"), false},
        {QStringLiteral("groupId"), QJsonValue::Null},
        {QStringLiteral("groupMembers"), QJsonArray()},
        {kCustomProps, QJsonObject()},
        {QStringLiteral("locked"), false},
        {QStringLiteral("visible"), true},
        {QStringLiteral("disabled"), false},
        {QStringLiteral("zIndex"), 0},
        {QStringLiteral("createdAt"), 0},
        {QStringLiteral("updatedAt"), 0},
    };
    static const QJsonObject eventsTemplate = {{QStringLiteral("eventHandlers"), QJsonObject()},
                                               {QStringLiteral("type"), QString()},
                                               {QStringLiteral("payload"), QJsonObject()}};
    // `target` (a back-reference to the config) is not kept: config() serves it.
    static const QJsonObject dataSourceTemplate = {{QStringLiteral("type"), QString()},
                                                   {QStringLiteral("payload"), QJsonObject()},
                                                   {QStringLiteral("validation"),
                                                    QJsonObject{{QStringLiteral("required"), false},
                                                                {QStringLiteral("min"), QJsonValue::Null},
                                                                {QStringLiteral("max"), QJsonValue::Null},
                                                                {QStringLiteral("pattern"), QString()},
                                                                {QStringLiteral("script"), QString()},
                                                                {QStringLiteral("message"), QString()}}},
                                                   {QStringLiteral("enabled"), false},
                                                   {QStringLiteral("dataSource"), QString()},
                                                   {QStringLiteral("dataField"), QString()},
                                                   {QStringLiteral("displayField"), QString()},
                                                   {QStringLiteral("dataMapping"), QJsonArray()}};
    // One instance per thread lets graphics be built on several threads without a lock around the
    // refill.
    thread_local ClockDefaults defaults;
    const qint64 now = graphic_clock::nowMs();
    // The records are rebuilt only when the millisecond differs from the last one, in either
    // direction. The templates are assigned first, because that assignment would wipe out
    // timestamps inserted earlier.
    if (defaults.now != now) {
        const QString kTimestamp = QStringLiteral("timestamp");
        defaults.now = now;
        defaults.config = configTemplate;
        defaults.config.insert(QStringLiteral("createdAt"), double(now));
        defaults.config.insert(QStringLiteral("updatedAt"), double(now));
        defaults.events = eventsTemplate;
        defaults.events.insert(kTimestamp, double(now));
        defaults.dataSource = dataSourceTemplate;
        defaults.dataSource.insert(kTimestamp, double(now));
    }
    return defaults;
}

// Keys missing from the source stay missing in the result instead of turning up as null, so a
// caller can still tell unset from set.
QJsonObject pick(const QJsonObject &from, std::initializer_list<const char *> keys)
{
    QJsonObject out;
    for (const char *key : keys) {
        const QString k = QLatin1String(key);
        if (from.contains(k))
            out.insert(k, from.value(k));
    }
    return out;
}
} // namespace

// Takes a fresh UUID and puts the same id and type into the configuration, so that both places
// agree from the start. Position and size are stored as given here, without the rounding that
// setPosition and setSize apply.
BaseGraphic::BaseGraphic(const QString &type, double x, double y, double width, double height) :
    m_id(ids::uuidV4()),
    m_type(type)
{
    // Shared templates holding every member: a new graphic only replaces
    // values, which keeps construction cheap when thousands of graphics load.
    static const QJsonObject geometryTemplate = {
        {QStringLiteral("x"), 0},      {QStringLiteral("y"), 0},        {QStringLiteral("width"), 0},
        {QStringLiteral("height"), 0}, {QStringLiteral("rotation"), 0}, {QStringLiteral("scale"), 1},
    };
    static const QString kX = QStringLiteral("x"), kY = QStringLiteral("y"), kWidth = QStringLiteral("width"),
                         kHeight = QStringLiteral("height"), kId = QStringLiteral("id"), kType = QStringLiteral("type"),
                         kName = QStringLiteral("name");
    // Inserting into this copy detaches it, so the shared template keeps its zeros.
    QJsonObject geometry = geometryTemplate;
    geometry.insert(kX, x);
    geometry.insert(kY, y);
    geometry.insert(kWidth, width);
    geometry.insert(kHeight, height);
    // The reference is used up within the constructor, before another call could refresh the
    // records behind it.
    const ClockDefaults &defaults = clockDefaults();
    m_config = defaults.config;
    m_config.insert(kId, m_id);
    m_config.insert(kType, m_type);
    m_config.insert(kName, displayNameFor(type));
    m_config.insert(kGeometry, geometry);
    m_events = defaults.events;
    m_dataSource = defaults.dataSource;
    m_animation = defaultAnimation();
}

BaseGraphic::~BaseGraphic() = default;

// Carries the current graphic clock time as its timestamp, so two calls in different milliseconds
// return different records.
QJsonObject BaseGraphic::defaultEvents()
{
    return clockDefaults().events;
}

QJsonObject BaseGraphic::defaultDataSource()
{
    return clockDefaults().dataSource;
}

QJsonObject BaseGraphic::defaultAnimation()
{
    // Has no timestamp, so one constant record serves every graphic.
    static const QJsonObject animation = {{QStringLiteral("enabled"), false},
                                          {QStringLiteral("type"), QStringLiteral("fade-in")},
                                          {QStringLiteral("duration"), 0.5},
                                          {QStringLiteral("delay"), 0},
                                          {QStringLiteral("easing"), QStringLiteral("ease")},
                                          {QStringLiteral("properties"), QJsonObject()}};
    return animation;
}

// Writes the member and the configuration together; writeConfigValue also raises the version, so
// cached reads of "id" and "config.id" are dropped.
void BaseGraphic::setId(const QString &id)
{
    m_id = id;
    writeConfigValue(QStringLiteral("id"), id);
}

void BaseGraphic::setType(const QString &type)
{
    m_type = type;
    writeConfigValue(QStringLiteral("type"), type);
}

void BaseGraphic::setChildren(std::vector<GraphicPtr> children)
{
    m_children = std::move(children);
    // The "children" path is served from this list and may be cached, so replacing the list has to
    // invalidate the cache.
    bumpVersion();
}

// ---- path access -------------------------------------------------------

QJsonValue BaseGraphic::resolveProperty(const QStringList &segments, bool *failed) const
{
    // The first segment picks the record or member and the rest is walked inside it. The list must
    // not be empty; getProperty guarantees this by answering an empty path itself.
    const QString &root = segments.first();
    const QStringList rest = segments.mid(1);
    QJsonValue base;
    if (root == kConfig)
        base = m_config;
    else if (root == QLatin1String("events"))
        base = m_events ? QJsonValue(*m_events) : QJsonValue(QJsonValue::Undefined);
    else if (root == QLatin1String("dataSource")) {
        // `target` is the link's back-reference to the configuration; it is served, never stored.
        if (m_dataSource && !rest.isEmpty() && rest.first() == QLatin1String("target"))
            return json_path::get(m_config, rest.mid(1), failed);
        // A record that is not set reads as undefined, which getProperty turns into the caller's
        // default.
        base = m_dataSource ? QJsonValue(*m_dataSource) : QJsonValue(QJsonValue::Undefined);
    } else if (root == QLatin1String("animation"))
        base = m_animation ? QJsonValue(*m_animation) : QJsonValue(QJsonValue::Undefined);
    else if (root == QLatin1String("children")) {
        // No children reads as undefined rather than as an empty array, so the caller's default
        // applies.
        if (m_children.empty())
            return QJsonValue::Undefined;
        // Children are exposed as serialized records, built anew on each uncached read; with large
        // subtrees this is the costly branch.
        QJsonArray records;
        for (const GraphicPtr &child : m_children)
            records.append(child->toJSON());
        base = records;
    } else if (root == QLatin1String("id"))
        base = m_id;
    else if (root == QLatin1String("type"))
        base = m_type;
    else if (root == QLatin1String("version"))
        base = m_version.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(m_version);
    else if (root == QLatin1String("componentName"))
        base = m_componentName.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(m_componentName);
    else
        return QJsonValue::Undefined;
    // Path failures inside the chosen value are reported through the flag, not through the
    // returned value alone.
    return json_path::get(base, rest, failed);
}

QJsonValue BaseGraphic::getProperty(const QString &path, const QJsonValue &defaultValue) const
{
    // Read once, so the lookup and the later store follow the same decision.
    const bool cacheValid = isCacheValid();
    if (cacheValid) {
        const auto it = m_propertyCache.constFind(path);
        if (it != m_propertyCache.constEnd())
            return *it;
    }
    bool failed = false;
    QJsonValue value = path.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                      : resolveProperty(json_path::split(path), &failed);
    // An explicit null counts as a value and is returned as such; only a failed walk or an
    // undefined result gives way to the default.
    if (failed || value.isUndefined())
        value = defaultValue;
    if (cacheValid)
        m_propertyCache.insert(path, value);
    return value;
}

// Writes to an optional record. With no remaining path, an object replaces the record, null or
// undefined removes it, and other values are refused. With a remaining path, an absent record
// starts out as an empty object, so setting one member of a removed animation creates the record
// again.
static bool assignRecord(std::optional<QJsonObject> &record, const QStringList &rest, const QJsonValue &value)
{
    if (rest.isEmpty()) {
        if (value.isObject())
            record = value.toObject();
        else if (value.isNull() || value.isUndefined())
            record.reset();
        else
            return false;
        return true;
    }
    // The path is written into a copy, so a refused write leaves the stored record as it was, and
    // an absent one absent.
    QJsonObject target = record.value_or(QJsonObject());
    if (!json_path::set(target, rest, value))
        return false;
    record = target;
    return true;
}

// Does the write without touching the version; setProperty raises it after success. Returns false
// for what cannot be written: "children" and "componentName" are readable through resolveProperty
// but end at the final return here.
bool BaseGraphic::assignProperty(const QStringList &segments, const QJsonValue &value)
{
    const QString &root = segments.first();
    const QStringList rest = segments.mid(1);
    if (root == kConfig) {
        if (rest.isEmpty()) {
            if (!value.isObject())
                return false;
            // A whole new configuration replaces the old one without merging. The steps below then
            // restore the identity where it is lacking.
            m_config = value.toObject();
        } else {
            // The identity stays a string so that id() and config.id never part.
            if (rest.size() == 1 && (rest.first() == QLatin1String("id") || rest.first() == QLatin1String("type"))
                && !value.isString())
                return false;
            if (!json_path::set(m_config, rest, value))
                return false;
        }
        // Brings member and record back together. A string id in the configuration wins; otherwise
        // the member is written back. Replacing the configuration of graphic "a1" with
        // {"type":"text"} therefore changes the type to "text" and keeps the id "a1".
        if (m_config.value(QLatin1String("id")).isString())
            m_id = m_config.value(QLatin1String("id")).toString();
        else
            m_config.insert(QStringLiteral("id"), m_id);
        // The same rule for the type, decided separately, so one can be taken over while the other
        // is restored.
        if (m_config.value(QLatin1String("type")).isString())
            m_type = m_config.value(QLatin1String("type")).toString();
        else
            m_config.insert(QStringLiteral("type"), m_type);
        return true;
    }
    if (root == QLatin1String("events"))
        return assignRecord(m_events, rest, value);
    if (root == QLatin1String("dataSource")) {
        // "target" is answered from the configuration when read, so a stored copy would never be
        // seen and could only go stale.
        if (!rest.isEmpty() && rest.first() == QLatin1String("target"))
            return false;
        return assignRecord(m_dataSource, rest, value);
    }
    if (root == QLatin1String("animation"))
        return assignRecord(m_animation, rest, value);
    // The remaining roots are plain strings: a deeper path or a value of another type falls
    // through to the refusal.
    if (rest.isEmpty() && value.isString()) {
        if (root == QLatin1String("id")) {
            m_id = value.toString();
            // The configuration gets the same id, or id() and config.id would differ.
            m_config.insert(QStringLiteral("id"), m_id);
            return true;
        }
        if (root == QLatin1String("type")) {
            m_type = value.toString();
            m_config.insert(QStringLiteral("type"), m_type);
            return true;
        }
        if (root == QLatin1String("version")) {
            m_version = value.toString();
            return true;
        }
    }
    return false;
}

bool BaseGraphic::setProperty(const QString &path, const QJsonValue &value)
{
    if (path.isEmpty())
        return false;
    if (!assignProperty(json_path::split(path), value))
        return false;
    // Only a successful write raises the version, so a refused one keeps the cached values and the
    // picture.
    bumpVersion();
    return true;
}

QJsonValue BaseGraphic::getProps(const QString &key, const QJsonValue &defaultValue) const
{
    // The key is joined onto a path, so a key with a dot in it reaches into a nested object.
    return getProperty(QLatin1String("config.customProps.") + key, defaultValue);
}

bool BaseGraphic::setProps(const QString &key, const QJsonValue &value)
{
    return setProperty(QLatin1String("config.customProps.") + key, value);
}

QJsonObject BaseGraphic::getStyle() const
{
    return m_config.value(kStyle).toObject();
}

// Merges one level deep: members not named in the argument stay, and a nested object is replaced
// whole. With {"fontSize":12,"color":"red"} stored, passing {"fontSize":14} changes the size and
// keeps the colour.
void BaseGraphic::setStyle(const QJsonObject &partial)
{
    QJsonObject style = getStyle();
    for (auto it = partial.constBegin(); it != partial.constEnd(); ++it)
        style.insert(it.key(), it.value());
    // One write after the loop means one version step, however many members were merged.
    writeConfigValue(kStyle, style);
}

QJsonObject BaseGraphic::getFontStyle() const
{
    // Returns only the members actually set; defaults are left to the caller.
    return pick(getStyle(),
                {"fontSize", "fontFamily", "fontStyle", "fontWeight", "textAlign", "letterSpacing", "lineHeight"});
}

void BaseGraphic::setFontStyle(const QJsonObject &partial)
{
    // The argument is not filtered, so members outside the font group are merged into the style as
    // well.
    setStyle(partial);
}

QJsonObject BaseGraphic::getBorderStyle() const
{
    return pick(getStyle(), {"borderColor", "borderWidth", "borderRadius", "borderStyle"});
}

void BaseGraphic::setBorderStyle(const QJsonObject &partial)
{
    setStyle(partial);
}

// Shared ending of the simple setters. It counts as an appearance change whichever key is written
// and even if the value is the same; code that knows better calls versionChanged directly.
void BaseGraphic::writeConfigValue(const QString &key, const QJsonValue &value)
{
    m_config.insert(key, value);
    bumpVersion();
}

// ---- geometry ------------------------------------------------------------

QJsonObject BaseGraphic::geometryRecord() const
{
    // A missing or non-object geometry yields an empty record, and the getters then fall back to
    // 0, or to 1 for the scale.
    return m_config.value(kGeometry).toObject();
}

QPointF BaseGraphic::getPosition() const
{
    const QJsonObject g = geometryRecord();
    return {g.value(QLatin1String("x")).toDouble(0), g.value(QLatin1String("y")).toDouble(0)};
}

void BaseGraphic::setPosition(double x, double y)
{
    // JSON has no form for NaN or infinity, so such a value must not reach the record; the old
    // position stays.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        qWarning() << "BaseGraphic: ignoring non-finite position for" << m_id;
        return;
    }
    QJsonObject g = geometryRecord();
    // Stored as whole units, so 10.6 becomes 11.
    g.insert(QStringLiteral("x"), js::mathRound(x));
    g.insert(QStringLiteral("y"), js::mathRound(y));
    // Only x and y changed, so the picture stays; no need to compare the records.
    m_config.insert(kGeometry, g);
    versionChanged(false);
}

// Replaces the whole record and works out whether the picture is affected. Position is taken out
// of both copies before they are compared: a change of x from 10 to 50 alone leaves them equal,
// while a new width or rotation makes them differ.
void BaseGraphic::setGeometryRecord(const QJsonObject &geometry)
{
    QJsonObject before = geometryRecord();
    QJsonObject after = geometry;
    for (const QLatin1String key : {QLatin1String("x"), QLatin1String("y")}) {
        before.remove(key);
        after.remove(key);
    }
    // Stores the argument itself, since "after" has lost its position by now.
    m_config.insert(kGeometry, geometry);
    versionChanged(before != after);
}

QSizeF BaseGraphic::getSize() const
{
    const QJsonObject g = geometryRecord();
    return {g.value(QLatin1String("width")).toDouble(0), g.value(QLatin1String("height")).toDouble(0)};
}

void BaseGraphic::setSize(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height)) {
        qWarning() << "BaseGraphic: ignoring non-finite size for" << m_id;
        return;
    }
    QJsonObject g = geometryRecord();
    // Rounded first and then held at 0 or above, so -5 is stored as 0.
    g.insert(QStringLiteral("width"), std::max(0.0, js::mathRound(width)));
    g.insert(QStringLiteral("height"), std::max(0.0, js::mathRound(height)));
    writeConfigValue(kGeometry, g);
}

double BaseGraphic::getRotation() const
{
    return geometryRecord().value(QLatin1String("rotation")).toDouble(0);
}

// Stores the angle as given, so 450 stays 450; rotate() and setRotationAbsolute() reduce it before
// they call this.
void BaseGraphic::setRotation(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    QJsonObject g = geometryRecord();
    g.insert(QStringLiteral("rotation"), degrees);
    writeConfigValue(kGeometry, g);
}

void BaseGraphic::rotate(double deltaDegrees)
{
    // Turning by 20 from 350 stores 10.
    setRotation(normalizeDegrees(getRotation() + deltaDegrees));
}

void BaseGraphic::setRotationAbsolute(double degrees)
{
    setRotation(normalizeDegrees(degrees));
}

double BaseGraphic::getScale() const
{
    // The fallback is 1, not 0, so a record without a scale means natural size.
    return geometryRecord().value(QLatin1String("scale")).toDouble(1);
}

double BaseGraphic::getZIndex() const
{
    return m_config.value(QLatin1String("zIndex")).toDouble(0);
}

void BaseGraphic::setZIndex(double zIndex)
{
    writeConfigValue(QStringLiteral("zIndex"), zIndex);
}

bool BaseGraphic::getVisible() const
{
    // A graphic is visible unless its configuration holds false here: a missing or non-boolean
    // value counts as true, unlike for locked and disabled.
    return m_config.value(QLatin1String("visible")).toBool(true);
}

void BaseGraphic::setVisible(bool visible)
{
    writeConfigValue(QStringLiteral("visible"), visible);
}

bool BaseGraphic::getLocked() const
{
    return m_config.value(QLatin1String("locked")).toBool(false);
}

void BaseGraphic::setLocked(bool locked)
{
    writeConfigValue(QStringLiteral("locked"), locked);
}

bool BaseGraphic::getDisabled() const
{
    return m_config.value(QLatin1String("disabled")).toBool(false);
}

void BaseGraphic::setDisabled(bool disabled)
{
    writeConfigValue(QStringLiteral("disabled"), disabled);
}

// ---- hit tests -----------------------------------------------------------

QRectF BaseGraphic::effectiveBox(double *rotation) const
{
    // Without an overlay the stored geometry is read directly, which spares asking for the
    // effective configuration on each hit test.
    const QJsonValue geometry = m_overlay.isEmpty() ? m_config.value(kGeometry) : effectiveConfig().value(kGeometry);
    if (!geometry.isObject()) {
        *rotation = 0;
        return {};
    }
    const QJsonObject g = geometry.toObject();
    *rotation = normalizeDegrees(g.value(QLatin1String("rotation")).toDouble(0));
    // The box is the unrotated one; callers apply the rotation about its centre themselves.
    return {g.value(QLatin1String("x")).toDouble(0), g.value(QLatin1String("y")).toDouble(0),
            g.value(QLatin1String("width")).toDouble(0), g.value(QLatin1String("height")).toDouble(0)};
}

static QTransform rotationAbout(const QPointF &centre, double degrees)
{
    // Qt applies the step added last to a point first: the centre moves to the origin, the turn
    // happens there, and the first translate moves it back.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

// Turns the point back by the graphic's rotation and tests it against the upright box, which is
// simpler than testing a rotated one. For a 100 by 20 box at the origin turned by 90, the centre
// is (50, 10) and the point (50, 50) maps to (90, 10), which is inside.
bool BaseGraphic::containsPoint(double x, double y) const
{
    // Without this check the empty box standing in for missing geometry would contain the point
    // (0, 0).
    if (!m_config.value(kGeometry).isObject())
        return false;
    double rotation = 0;
    const QRectF box = effectiveBox(&rotation);
    QPointF p(x, y);
    if (rotation != 0)
        p = rotationAbout(box.center(), -rotation).map(p);
    // Edges count as inside; a small tolerance absorbs the rotation's rounding.
    const double eps = rotation != 0 ? 1e-9 : 0;
    return p.x() >= box.left() - eps && p.x() <= box.left() + box.width() + eps && p.y() >= box.top() - eps
           && p.y() <= box.top() + box.height() + eps;
}

// Separating-axis test for two convex quadrilaterals; touching is not overlapping.
static bool overlapWithArea(const QPolygonF &a, const QPolygonF &b)
{
    // Each edge of either shape supplies a perpendicular axis. One axis on which the two
    // projections leave a gap proves the shapes apart; if none does, convex shapes must overlap.
    for (const QPolygonF *poly : {&a, &b}) {
        for (int i = 0; i < poly->size(); ++i) {
            const QPointF edge = poly->at((i + 1) % poly->size()) - poly->at(i);
            const QPointF axis(-edge.y(), edge.x());
            // A polygon made from a rectangle repeats its first point at the end, so the
            // wrap-around edge has no length and gives no direction to test.
            if (axis.isNull())
                continue;
            // The axis is not scaled to unit length. Both shapes are stretched by the same factor,
            // so their order along it is unaffected.
            auto project = [&](const QPolygonF &p, double &lo, double &hi) {
                lo = hi = QPointF::dotProduct(p.first(), axis);
                for (const QPointF &pt : p) {
                    const double d = QPointF::dotProduct(pt, axis);
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
            };
            double aLo, aHi, bLo, bHi;
            project(a, aLo, aHi);
            project(b, bLo, bHi);
            // The projections grow with edge length and coordinates, so the tolerance grows with
            // them; a fixed one would be lost in rounding for large shapes.
            const double tolerance = 1e-9 * std::max(1.0, std::abs(aHi) + std::abs(bHi));
            if (aHi <= bLo + tolerance || bHi <= aLo + tolerance)
                return false;
        }
    }
    return true;
}

bool BaseGraphic::intersectsRegion(double x, double y, double width, double height) const
{
    if (!m_config.value(kGeometry).isObject())
        return false;
    // A rubber band dragged up or left arrives with negative extents.
    if (width < 0) {
        // The start has to move before the sign is flipped: x 100 with width -30 becomes x 70 with
        // width 30.
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    double rotation = 0;
    const QRectF box = effectiveBox(&rotation);
    // Upright boxes need only interval comparisons. They are strict, so regions that merely share
    // an edge do not intersect.
    if (rotation == 0) {
        return box.left() < x + width && x < box.left() + box.width() && box.top() < y + height
               && y < box.top() + box.height();
    }
    // A shape or region without area has nothing to overlap with, and its zero-length edges would
    // leave too few axes to test.
    if (width <= 0 || height <= 0 || box.width() <= 0 || box.height() <= 0)
        return false;
    const QPolygonF shape = rotationAbout(box.center(), rotation).map(QPolygonF(box));
    return overlapWithArea(shape, QPolygonF(QRectF(x, y, width, height)));
}

// Gives the upright rectangle enclosing the rotated graphic. A 100 by 20 box at the origin turned
// by 90 about (50, 10) yields x 40, y -40, width 20 and height 100.
QRectF BaseGraphic::getBounds() const
{
    double rotation = 0;
    const QRectF box = effectiveBox(&rotation);
    if (rotation == 0)
        return box;
    return rotationAbout(box.center(), rotation).mapRect(box);
}

// ---- cache ---------------------------------------------------------------

void BaseGraphic::bumpVersion()
{
    versionChanged(true);
}

// Every change raises the property version, but the appearance version only moves when the picture
// itself would differ, so a moved graphic can keep its picture.
void BaseGraphic::versionChanged(bool appearanceChanged)
{
    ++m_propertyVersion;
    if (appearanceChanged)
        ++m_appearanceVersion;
    // Has to follow the increment, because clearCache stamps the cache with the current version;
    // run earlier, it would leave the stamp one behind.
    clearCache();
    // Derived from the configuration, so it must be built again after a change.
    m_effectiveConfig.reset();
}

// Callable on a const graphic, since it touches only cached values that can be computed again.
void BaseGraphic::clearCache() const
{
    m_propertyCache.clear();
    m_cacheVersion = m_propertyVersion;
}

} // namespace velmora
