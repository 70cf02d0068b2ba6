// The page record: saving, loading, importing and releasing a page.
#include "core/page/base_page.h"

#include "core/graphics/graphic_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace velmora {
namespace {

// Bounds for untrusted page records.
constexpr int MAX_GRAPHICS_PER_PAGE = 100000;

const QString kGraphics = QStringLiteral("graphics");
const QString kGroups = QStringLiteral("groups");
const QString kTimers = QStringLiteral("timers");
const QString kGuideLines = QStringLiteral("guideLines");
const QString kLayout = QStringLiteral("layout");

// Only strings and objects are tested for being empty. Zero, false and an empty array count as
// present; null and undefined do not.
bool isNonEmpty(const QJsonValue &value)
{
    if (value.isString())
        return !value.toString().isEmpty();
    if (value.isObject())
        return !value.toObject().isEmpty();
    return !value.isNull() && !value.isUndefined();
}

} // namespace

QJsonObject BasePage::toJSON() const
{
    // Starts from the page's properties, and the inserts below replace any property with the same
    // key.
    QJsonObject record = m_properties;
    record.insert(QStringLiteral("id"), m_id);
    record.insert(kLayout, m_layout);
    QJsonArray graphics;
    for (const GraphicPtr &g : m_graphics)
        graphics.append(g->toJSON());
    record.insert(kGraphics, graphics);
    record.insert(kGroups, m_groups.toJSON());
    record.insert(kTimers, m_timers);
    record.insert(kGuideLines, m_guideLines.toJSON());
    return record;
}

PageLoadReport BasePage::fromJSON(const QJsonObject &record)
{
    PageLoadReport report = loadRecord(record);
    // Nothing was loaded from an empty record or into a disposed page, so nothing is announced.
    if (!record.isEmpty() && !m_disposed)
        announce(PageChange(PageChange::Kind::Loaded));
    return report;
}

PageLoadReport BasePage::importRecord(const QJsonObject &record)
{
    PageLoadReport report = loadRecord(record);
    // Has to follow loadRecord, which leaves a clean page clean; marking it earlier would make the
    // mark look like older unsaved work.
    markDirty();
    announce(PageChange(PageChange::Kind::Imported));
    return report;
}

// Shared by loading and importing, and leaves the announcement to them. Fields are taken one at a
// time: a value of the wrong type is passed over, and trouble with graphics, groups or guide lines
// becomes a warning while the rest still loads.
PageLoadReport BasePage::loadRecord(const QJsonObject &record)
{
    PageLoadReport report;
    if (record.isEmpty() || m_disposed)
        return report;

    if (record.value(QStringLiteral("id")).isString() && isNonEmpty(record.value(QStringLiteral("id"))))
        m_id = record.value(QStringLiteral("id")).toString();
    // A missing, empty or non-string value keeps what the page already has, unlike the group of
    // keys further down.
    for (const char *key : {"name", "fitMode", "backgroundColor", "backgroundImage"}) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (value.isString() && isNonEmpty(value))
            m_properties.insert(QLatin1String(key), value);
    }
    for (const char *key : {"width", "height"}) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (value.isDouble() && value.toDouble() > 0)
            m_properties.insert(QLatin1String(key), value);
    }
    // Zero is ignored rather than clamped; other numbers, negative ones included, are brought into
    // the allowed range.
    const QJsonValue scale = record.value(QStringLiteral("scale"));
    if (scale.isDouble() && scale.toDouble() != 0)
        m_properties.insert(QStringLiteral("scale"),
                            std::clamp(scale.toDouble(), double(MIN_SCALE), double(MAX_SCALE)));
    if (record.value(QStringLiteral("themeColors")).isObject()
        && isNonEmpty(record.value(QStringLiteral("themeColors"))))
        m_properties.insert(QStringLiteral("themeColors"), record.value(QStringLiteral("themeColors")));
    // These follow the record: absent means the page has none.
    for (const char *key : {"icon", "dataSource", "templateId", "templateMode", "layoutTemplateId", "layoutRegions"}) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            m_properties.remove(QLatin1String(key));
        else
            m_properties.insert(QLatin1String(key), value);
    }
    if (record.value(kLayout).isObject())
        m_layout = record.value(kLayout).toObject();

    // Remembered because replaceGraphics marks the page dirty. Loading alone should not count as
    // an edit, but changes unsaved before the load keep their mark.
    const bool wasDirty = m_dirty;
    if (record.value(kGraphics).isArray()) {
        const PageLoadReport loaded = replaceGraphics(record.value(kGraphics).toArray());
        report.warnings << loaded.warnings;
    }
    if (record.value(kGroups).isArray()) {
        const Status groups = m_groups.fromJSON(record.value(kGroups).toArray());
        if (!groups) {
            report.warnings << groups.error();
            qWarning().noquote() << log_prefix::BasePageFromJson << groups.error();
        }
    }
    if (record.value(kTimers).isArray())
        m_timers = record.value(kTimers).toArray();
    if (record.value(kGuideLines).isArray()) {
        const QStringList problems = m_guideLines.fromJSON(record.value(kGuideLines).toArray());
        for (const QString &problem : problems)
            qWarning().noquote() << log_prefix::BasePageFromJson << problem;
        report.warnings << problems;
    }
    // The page now holds other graphics than the history's records refer to.
    m_history.clearHistory();
    if (!wasDirty)
        clearDirty();
    return report;
}

// Replaces only the graphics, leaving the page's properties, timers and guide lines alone. Unlike
// fromJSON it keeps the dirty mark that replaceGraphics sets.
PageLoadReport BasePage::importGraphics(const QJsonArray &records)
{
    PageLoadReport report = replaceGraphics(records);
    if (!m_disposed)
        announce(PageChange(PageChange::Kind::Loaded));
    return report;
}

// Builds the complete new list before touching the old graphics. A record the factory refuses is
// skipped with a warning, so one bad graphic does not stop the others.
PageLoadReport BasePage::replaceGraphics(const QJsonArray &records)
{
    PageLoadReport report;
    if (m_disposed)
        return report;
    std::vector<GraphicPtr> created;
    QSet<QString> ids;
    // Capped so that an oversized array cannot reserve more than the page may hold.
    created.reserve(size_t(std::min<qsizetype>(records.size(), MAX_GRAPHICS_PER_PAGE)));
    ids.reserve(qsizetype(created.capacity()));
    for (const QJsonValue &value : records) {
        // Counts graphics created, so refused records do not use up the limit.
        if (int(created.size()) >= MAX_GRAPHICS_PER_PAGE) {
            report.warnings << QStringLiteral("more than %1 graphics; the rest is left out").arg(MAX_GRAPHICS_PER_PAGE);
            break;
        }
        const QJsonObject record = value.toObject();
        Result<GraphicPtr> graphic = m_factory->createGraphicFromJSON(record);
        if (!graphic) {
            QString type = record.value(QStringLiteral("type")).toString();
            if (type.isEmpty())
                type = QStringLiteral("unknown");
            const QString warning =
                QStringLiteral("Failed to create graphic type \"%1\": %2").arg(type, graphic.error());
            qWarning().noquote() << log_prefix::BasePageFromJson << warning;
            report.warnings << warning;
            continue;
        }
        GraphicPtr g = graphic.takeValue();
        if (ids.contains(g->id())) {
            // A second graphic under a used id would shadow the first in every lookup.
            const QString fresh = withCounterIfTaken(generateGraphicId(g->type()),
                                                     [&ids](const QString &id) { return ids.contains(id); });
            report.warnings << QStringLiteral("duplicate graphic id \"%1\" renamed to \"%2\"").arg(g->id(), fresh);
            // Set before the id enters the set and, later, the index, so both hold the new one.
            // The first graphic with the id keeps it.
            g->setId(fresh);
        }
        ids.insert(g->id());
        created.push_back(std::move(g));
    }

    // The old graphics are unmounted and detached while the page still holds them, before the list
    // is overwritten.
    for (const GraphicPtr &g : m_graphics) {
        g->onUnmounted();
        detach(g);
    }
    m_graphics = std::move(created);
    m_index.clear();
    m_index.reserve(qsizetype(m_graphics.size()));
    // Each graphic is indexed and attached before onMounted runs, so it can already be found by
    // id; those later in the list cannot yet.
    for (const GraphicPtr &g : m_graphics) {
        m_index.insert(g->id(), g);
        attach(g);
        g->onMounted();
    }
    m_groups.fromJSON(m_groups.toJSON());
    m_history.clearHistory();
    markDirty();
    return report;
}

QJsonArray BasePage::exportGraphics() const
{
    QJsonArray records;
    for (const GraphicPtr &g : m_graphics)
        records.append(g->toJSON());
    return records;
}

void BasePage::dispose()
{
    if (m_disposed)
        return;
    // Set before the graphics are released, so a load started from onUnmounted returns without
    // effect and a second dispose does nothing.
    m_disposed = true;
    for (const GraphicPtr &g : m_graphics) {
        g->onUnmounted();
        detach(g);
    }
    m_graphics.clear();
    m_index.clear();
    m_history.clearHistory();
}

} // namespace velmora
