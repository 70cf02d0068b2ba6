// BaseGraphic: the bulk update and the graphic record (toJSON / fromJSON).
#include "core/graphics/base_graphic.h"

#include "core/base/js_number.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/json_path.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
const QString kGeometry = QStringLiteral("geometry");

// Numeric strings such as "12" fail here, since isDouble() looks at the JSON type and converts
// nothing.
bool isNumber(const QJsonValue &v)
{
    return v.isDouble() && std::isfinite(v.toDouble());
}

// The checks of one geometry record, in the documented order.
QString geometryProblem(const QJsonObject &g)
{
    // A missing key passes, so a partial geometry such as {"x": 5} is valid. The first problem
    // found is the one reported; an empty string means there is none.
    for (const char *key : {"x", "y"}) {
        const QString k = QLatin1String(key);
        if (g.contains(k) && !isNumber(g.value(k)))
            return QLatin1String("Invalid position coordinates: ") + k;
    }
    for (const char *key : {"width", "height"}) {
        const QString k = QLatin1String(key);
        if (!g.contains(k))
            continue;
        if (!isNumber(g.value(k)))
            return QLatin1String("Invalid size dimensions: ") + k;
        // A size of 0 is accepted, whereas the scale further down must be greater than 0.
        if (g.value(k).toDouble() < 0)
            return QLatin1String("Size dimensions must be non-negative: ") + k;
    }
    if (g.contains(QLatin1String("rotation")) && !isNumber(g.value(QLatin1String("rotation"))))
        return QStringLiteral("Invalid rotation value");
    if (g.contains(QLatin1String("scale"))) {
        const QJsonValue s = g.value(QLatin1String("scale"));
        if (!isNumber(s) || s.toDouble() <= 0)
            return QStringLiteral("Invalid scale value");
    }
    return {};
}

QJsonObject roundedGeometry(const QJsonObject &old, const QJsonObject &given)
{
    QJsonObject g = old;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it)
        g.insert(it.key(), it.value());
    for (const char *key : {"x", "y", "width", "height"}) {
        const QString k = QLatin1String(key);
        const double v = given.contains(k) ? given.value(k).toDouble() : old.value(k).toDouble(0);
        g.insert(k, js::mathRound(v));
    }
    return g;
}

// Merges the top level only: a nested object in partial replaces the one in base as a whole. Base
// is taken by value, so the caller's object stays unchanged.
QJsonObject mergedShallow(QJsonObject base, const QJsonObject &partial)
{
    for (auto it = partial.constBegin(); it != partial.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// The record member from the top level, else from inside config.
QJsonValue placed(const QJsonObject &record, const QString &key)
{
    // Only a missing key falls through to config. An explicit null at the top level counts as
    // present and hides the value inside config.
    if (const QJsonValue top = record.value(key); !top.isUndefined())
        return top;
    return record.value(QLatin1String("config")).toObject().value(key);
}
} // namespace

// Checks types and ranges without writing anything, which lets update() reject a change before its
// first write. Keys it doesn't know are ignored, and a null for a known key is rejected, because
// null is neither missing nor of the expected type.
Status BaseGraphic::validateUpdate(const QJsonObject &changes) const
{
    const QJsonValue config = changes.value(QLatin1String("config"));
    if (!config.isUndefined() && !config.isObject())
        return Status::failure(QStringLiteral("Invalid config value"));
    // A geometry given through config bypasses the geometry member; check it the same way.
    const QJsonValue configGeometry = config.toObject().value(kGeometry);
    if (!configGeometry.isUndefined()) {
        if (!configGeometry.isObject())
            return Status::failure(QStringLiteral("Invalid geometry value"));
        if (const QString problem = geometryProblem(configGeometry.toObject()); !problem.isEmpty())
            return Status::failure(problem);
    }
    const QJsonValue geometry = changes.value(kGeometry);
    if (!geometry.isUndefined()) {
        if (!geometry.isObject())
            return Status::failure(QStringLiteral("Invalid geometry value"));
        if (const QString problem = geometryProblem(geometry.toObject()); !problem.isEmpty())
            return Status::failure(problem);
    }
    if (changes.contains(QLatin1String("zIndex")) && !isNumber(changes.value(QLatin1String("zIndex"))))
        return Status::failure(QStringLiteral("Invalid zIndex value"));
    for (const char *key : {"visible", "locked"}) {
        const QString k = QLatin1String(key);
        if (changes.contains(k) && !changes.value(k).isBool())
            return Status::failure(QLatin1String("Invalid ") + k + QLatin1String(" value"));
    }
    for (const char *key : {"style", "properties", "dataSource", "animation"}) {
        const QString k = QLatin1String(key);
        if (changes.contains(k) && !changes.value(k).isObject())
            return Status::failure(QLatin1String("Invalid ") + k + QLatin1String(" value"));
    }
    // Events may come as an object, which is merged by key, or as an array of handlers, which
    // update() turns into a map by handler id.
    const QJsonValue events = changes.value(QLatin1String("events"));
    if (!events.isUndefined() && !events.isObject() && !events.isArray())
        return Status::failure(QStringLiteral("Invalid events value"));
    const QJsonValue children = changes.value(QLatin1String("children"));
    if (!children.isUndefined() && !children.isArray())
        return Status::failure(QStringLiteral("Invalid children value"));
    return {};
}

// Works in two phases: validation and the building of children can fail and leave this object
// untouched; after them come only writes. A new check that can fail belongs in the first phase, or
// a rejected update would leave half of its changes behind.
Status BaseGraphic::update(const QJsonObject &changes, const GraphicFactory *factory)
{
    if (Status valid = validateUpdate(changes); !valid)
        return valid;

    // Children are built before anything changes, so a bad child rejects the whole update.
    std::optional<std::vector<GraphicPtr>> newChildren;
    if (changes.contains(QLatin1String("children"))) {
        if (!factory)
            return Status::failure(QStringLiteral("Children can't be built without a graphic factory"));
        const GraphicFactory &f = *factory;
        std::vector<GraphicPtr> built;
        QStringList nestedProblems;
        // New children start at depth 1, directly below this graphic, with its id as their only
        // ancestor, so a child record that leads back to this id can be found as a cycle.
        for (const QJsonValue &child : changes.value(QLatin1String("children")).toArray()) {
            Result<GraphicPtr> created = child.isObject()
                                             ? f.createChildFromJSON(child.toObject(), 1, {m_id}, &nestedProblems)
                                             : Result<GraphicPtr>::failure(QStringLiteral("Invalid child record"));
            if (!created)
                return Status::failure(created.error());
            built.push_back(created.takeValue());
        }
        // Problems from deeper levels are collected apart from the direct child's own result. Here
        // they reject the update, whereas loadRecord() keeps the graphic and leaves out the
        // children that failed.
        if (!nestedProblems.isEmpty())
            return Status::failure(nestedProblems.join(QLatin1Char('\n')));
        newChildren = std::move(built);
    }

    if (changes.contains(QLatin1String("config"))) {
        // Config is applied first, so the separate members below win over the same keys inside it:
        // {config: {visible: false}, visible: true} ends up visible.
        QJsonObject partial = changes.value(QLatin1String("config")).toObject();
        // The identity is changed through setId/setType only.
        partial.remove(QStringLiteral("id"));
        partial.remove(QStringLiteral("type"));
        // A geometry inside config replaces the stored one as a whole, so it is rounded against an
        // empty old record. The separate geometry member is merged with the current geometry
        // instead.
        if (partial.contains(kGeometry))
            partial.insert(kGeometry, roundedGeometry({}, partial.value(kGeometry).toObject()));
        m_config = mergedShallow(m_config, partial);
    }
    if (changes.contains(kGeometry))
        m_config.insert(kGeometry, roundedGeometry(geometryRecord(), changes.value(kGeometry).toObject()));
    if (changes.contains(QLatin1String("style")))
        m_config.insert(QStringLiteral("style"),
                        mergedShallow(getStyle(), changes.value(QLatin1String("style")).toObject()));
    for (const char *key : {"visible", "locked", "zIndex"}) {
        const QString k = QLatin1String(key);
        if (changes.contains(k))
            m_config.insert(k, changes.value(k));
    }
    // The change is called "properties" but is stored under customProps. Keys that are not named
    // in it keep their values.
    if (changes.contains(QLatin1String("properties"))) {
        m_config.insert(QStringLiteral("customProps"),
                        mergedShallow(m_config.value(QLatin1String("customProps")).toObject(),
                                      changes.value(QLatin1String("properties")).toObject()));
    }
    if (changes.contains(QLatin1String("events"))) {
        const QJsonValue events = changes.value(QLatin1String("events"));
        QJsonObject record = m_events.value_or(defaultEvents());
        // The array replaces the whole eventHandlers map, while other members of the events record
        // stay. Handlers without an id are skipped, and of two with the same id the later one is
        // kept.
        if (events.isArray()) {
            QJsonObject handlers;
            for (const QJsonValue &handler : events.toArray()) {
                const QString handlerId = handler.toObject().value(QLatin1String("id")).toString();
                if (!handlerId.isEmpty())
                    handlers.insert(handlerId, handler);
            }
            record.insert(QStringLiteral("eventHandlers"), handlers);
        } else {
            record = mergedShallow(record, events.toObject());
        }
        m_events = record;
    }
    if (changes.contains(QLatin1String("dataSource"))) {
        // A graphic without a data source starts from the defaults, so a partial change still
        // gives a full record.
        m_dataSource =
            mergedShallow(m_dataSource.value_or(defaultDataSource()),
                          json_path::stripObjectTargets(changes.value(QLatin1String("dataSource"))).toObject());
    }
    // An animation change is merged only into an existing animation record; a graphic that has
    // none ignores it.
    if (changes.contains(QLatin1String("animation")) && m_animation)
        m_animation = mergedShallow(*m_animation, changes.value(QLatin1String("animation")).toObject());
    // newChildren is set only when the update names children, so an empty array removes them all
    // and a missing key keeps the present ones.
    if (newChildren)
        m_children = std::move(*newChildren);
    // One bump after the last write covers the whole update, so cached reads are not refilled from
    // a half-applied state.
    bumpVersion();
    return {};
}

QJsonObject BaseGraphic::recordedConfigMembers(const QJsonObject &stored)
{
    static const QSet<QString> writtenKeys = {QStringLiteral("id"),          QStringLiteral("type"),
                                              QStringLiteral("name"),        QStringLiteral("geometry"),
                                              QStringLiteral("style"),       QStringLiteral("isGroup"),
                                              QStringLiteral("groupId"),     QStringLiteral("groupMembers"),
                                              QStringLiteral("customProps"), QStringLiteral("locked"),
                                              QStringLiteral("visible"),     QStringLiteral("disabled"),
                                              QStringLiteral("zIndex"),      QStringLiteral("createdAt"),
                                              QStringLiteral("updatedAt")};
    // Start from the stored config (shared, not copied) and drop what is not part of the record.
    QJsonObject config = stored;
    // The loop walks stored while removing from config, because removing from the object being
    // walked would invalidate the iterator.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (!writtenKeys.contains(it.key()))
            config.remove(it.key());
    }
    // The record carries groupMembers as an array in every case, even when the stored value is
    // missing or of another type.
    if (!config.value(QLatin1String("groupMembers")).isArray())
        config.insert(QStringLiteral("groupMembers"), QJsonArray());
    return config;
}

// Builds the record from the filtered config and puts the separately held members back inside it,
// where placed() finds them on load. Children are written recursively, and a graphic without any
// has no children key.
QJsonObject BaseGraphic::toJSON() const
{
    QJsonObject config = recordedConfigMembers(m_config);
    if (m_events)
        config.insert(QStringLiteral("events"), json_path::stripObjectTargets(*m_events));
    if (m_dataSource)
        config.insert(QStringLiteral("dataSource"), json_path::stripObjectTargets(*m_dataSource));
    if (m_animation)
        config.insert(QStringLiteral("animation"), json_path::stripObjectTargets(*m_animation));
    if (!m_children.empty()) {
        QJsonArray children;
        for (const GraphicPtr &child : m_children)
            children.append(child->toJSON());
        config.insert(QStringLiteral("children"), children);
    }
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("type"), m_type},
            {QStringLiteral("version"), m_version.isEmpty() ? QStringLiteral("1.0") : m_version},
            {QStringLiteral("config"), config}};
}

Status BaseGraphic::fromJSON(const QJsonObject &record, const GraphicFactory &factory)
{
    return loadRecord(record, factory, 0, {});
}

// Loads in an order that matters: config first, then the id, which the children need for their
// lineage, then the members and children, and last the identity fields. Failed children don't stop
// the load; their problems are gathered and returned at the end.
Status BaseGraphic::loadRecord(const QJsonObject &record, const GraphicFactory &factory, int depth,
                               const QStringList &ancestorIds)
{
    // A version that is missing or not a string leaves the present one in place.
    if (const QJsonValue version = record.value(QLatin1String("version")); version.isString())
        m_version = version.toString();

    const QJsonValue configValue = record.value(QLatin1String("config"));
    const bool hasConfig = configValue.isObject();
    if (hasConfig)
        m_config = configValue.toObject();
    // A record without config still names its graphic.
    const QString configId = m_config.value(QLatin1String("id")).toString();
    // The id comes from the record, else from config, else the graphic keeps its own. A record
    // with id "a" and config.id "b" loads as "a", and config.id is rewritten to match.
    QString id = record.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = configId;
    if (id.isEmpty())
        id = m_id;
    if (configId != id)
        m_config.insert(QStringLiteral("id"), id);
    // A new config without a usable type takes the record's type, else the present one, so that
    // m_type can be read from config at the end.
    if (hasConfig) {
        if (const QJsonValue type = m_config.value(QLatin1String("type"));
            !type.isString() || type.toString().isEmpty()) {
            const QString recordType = record.value(QLatin1String("type")).toString();
            m_config.insert(QStringLiteral("type"), recordType.isEmpty() ? m_type : recordType);
        }
    }

    // Loading replaces and doesn't merge: a member the record lacks is reset, so nothing of an
    // earlier record stays behind.
    auto loadMember = [&](const char *key, std::optional<QJsonObject> &member) {
        const QJsonValue value = placed(record, QLatin1String(key));
        if (value.isObject()) {
            QJsonObject copy = json_path::stripObjectTargets(value).toObject();
            copy.remove(QStringLiteral("target"));
            member = copy;
        } else {
            member.reset();
        }
    };
    loadMember("events", m_events);
    loadMember("dataSource", m_dataSource);
    const QJsonValue animation = placed(record, QStringLiteral("animation"));
    // The animation is kept as given; toJSON() runs stripObjectTargets() on it when writing.
    m_animation = animation.isObject() ? std::optional<QJsonObject>(animation.toObject()) : std::nullopt;

    QStringList problems;
    std::vector<GraphicPtr> children;
    const QJsonArray childRecords = placed(record, QStringLiteral("children")).toArray();
    // The lineage uses the id just resolved, since m_id still holds the old one at this point. It
    // is built only when there are children to check.
    const QStringList lineage = childRecords.isEmpty() ? QStringList() : ancestorIds + QStringList{id};
    for (const QJsonValue &child : childRecords) {
        const QJsonObject childRecord = child.toObject();
        // Problems from deeper levels go straight into the shared list, while this child's own
        // failure comes back in the result and is added below. The remaining siblings are still
        // loaded.
        Result<GraphicPtr> created = child.isObject()
                                         ? factory.createChildFromJSON(childRecord, depth + 1, lineage, &problems)
                                         : Result<GraphicPtr>::failure(QStringLiteral("Invalid child record"));
        if (created) {
            children.push_back(created.takeValue());
            continue;
        }
        QString childType = childRecord.value(QLatin1String("type")).toString();
        if (childType.isEmpty())
            childType = QStringLiteral("unknown");
        const QString problem = QLatin1String("Failed to create child graphic type \"") + childType
                                + QLatin1String("\": ") + created.error();
        qWarning().noquote() << log_prefix::BaseGraphicFromJson << problem;
        problems.append(problem);
    }
    m_children = std::move(children);

    // Members of the older records live beside config; keep one copy of each.
    for (const char *key : {"events", "dataSource", "animation", "children"})
        m_config.remove(QLatin1String(key));
    m_id = id; // config.id says the same by now
    m_type = m_config.value(QLatin1String("type")).toString(m_type);
    // Comes before the failure return, because the rest of the record has been loaded even when a
    // child was left out.
    bumpVersion();
    if (!problems.isEmpty())
        return Status::failure(problems.join(QLatin1Char('\n')));
    return {};
}

} // namespace velmora
