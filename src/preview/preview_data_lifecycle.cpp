/*
 * Starts and stops the live data behind one shown page. A start first stops the previous page,
 * then reads the page's data source group, adds the tags its graphics name themselves, derives
 * graphic records if the page declares none, and passes the result to the data manager, the source
 * store and the binding manager in that order. If the real-time connection is not up by then, a
 * one-shot wait resyncs the tag subscriptions later. `m_running` tells a stop whether there is
 * anything to undo. The data and binding services are required for a start, the other two may be
 * null.
 */
#include "preview/preview_data_lifecycle.h"

#include "core/graphics/binding_record.h"
#include "core/page/base_page.h"
#include "data/binding/binding_manager.h"
#include "data/manager/page_data_source_store.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/ws_store.h"

#include <QDebug>
#include <QJsonArray>

namespace velmora {

namespace {

std::optional<BindingRecord> bindingOf(const BasePage &page, const QString &graphicId)
{
    const GraphicPtr graphic = page.findGraphicById(graphicId);
    if (!graphic || !graphic->dataSource())
        return std::nullopt;
    return BindingRecord::fromJson(*graphic->dataSource());
}

// The one tag a binding record names itself, empty when it follows its whole source.
QString ownTagOf(const BindingRecord &binding)
{
    return binding.payload.value(QLatin1String("tagId")).toString();
}

// The options are filled by position, so the order of mode, expression and format must match the
// fields of Options. A key missing from the payload gives an empty string.
data::BindingManager::Options ownOptionsOf(const BindingRecord &binding)
{
    const QJsonObject &p = binding.payload;
    return {p.value(QLatin1String("bindingMode")).toString(), p.value(QLatin1String("expression")).toString(),
            p.value(QLatin1String("format")).toString()};
}

} // namespace

PreviewDataLifecycle::PreviewDataLifecycle(Services services, QObject *parent) :
    QObject(parent), m_services(services)
{
}

PreviewDataLifecycle::~PreviewDataLifecycle()
{
    // A stop calls through the raw service pointers, so the services must outlive this object
    // unless it was stopped before.
    destroyDataSourceLifecycle();
}

bool PreviewDataLifecycle::isRealProject(const QString &projectId)
{
    return !projectId.isEmpty() && projectId != QLatin1String("template-mode")
           && projectId != QLatin1String("default-project");
}

QList<data::GraphicBindingRecord> PreviewDataLifecycle::buildGraphicBindingsFromPage(const BasePage &page)
{
    QList<data::GraphicBindingRecord> records;
    for (const GraphicPtr &graphic : page.graphics()) {
        if (!graphic->dataSource())
            continue;
        const BindingRecord binding = BindingRecord::fromJson(*graphic->dataSource());
        if (!binding.isBound())
            continue;
        data::GraphicBindingRecord record;
        record.graphicId = graphic->id();
        record.dataSourceId = binding.dataSource;
        // Uses the effective path, which has the default filled in, so a derived record does not
        // depend on the completion step in initDataSourceLifecycle().
        record.propertyPath = binding.effectivePropertyPath();
        record.filterScript = binding.filterScript;
        record.driverScript = binding.driverScript;
        records.append(record);
    }
    return records;
}

void PreviewDataLifecycle::addOwnTags(const BasePage &page, data::PageDataSourceGroup &group)
{
    for (const GraphicPtr &graphic : page.graphics()) {
        if (!graphic->dataSource())
            continue;
        const BindingRecord binding = BindingRecord::fromJson(*graphic->dataSource());
        const QString tagId = ownTagOf(binding);
        // A graphic without a tag of its own is left to the variables the page declares for its
        // source.
        if (!binding.isBound() || tagId.isEmpty())
            continue;
        const bool sourceKnown = std::any_of(group.dataSources.cbegin(), group.dataSources.cend(),
                                             [&](const QJsonObject &s) {
                                                 return s.value(QLatin1String("id")).toString() == binding.dataSource;
                                             });
        // For a graphic bound to tag "t1" of source "s1" on a page that declares neither, this
        // adds source "s1", named after its id and of type "tag" if the binding gives none, and
        // the step below adds variable "t1". A second graphic with the same pair finds both and
        // adds nothing.
        if (!sourceKnown)
            group.dataSources.append({{"id", binding.dataSource},
                                      {"type", binding.type.isEmpty() ? QStringLiteral("tag") : binding.type},
                                      {"name", binding.dataSource},
                                      {"enabled", true}});
        // Tag and source are compared together, so the same tag id under two sources gives two
        // variables.
        const bool variableKnown = std::any_of(group.variables.cbegin(), group.variables.cend(),
                                               [&](const data::VariableRecord &v) {
                                                   return v.tagId == tagId && v.dataSourceId == binding.dataSource;
                                               });
        if (!variableKnown) {
            data::VariableRecord variable;
            variable.tagId = tagId;
            variable.dataSourceId = binding.dataSource;
            group.variables.append(variable);
        }
    }
}

void PreviewDataLifecycle::initDataSourceLifecycle(BasePage &page, const QString &projectId, const QString &logTag)
{
    // Comes before the service check, so even a start that fails leaves the previous page stopped.
    destroyDataSourceLifecycle();
    if (!m_services.data || !m_services.bindings) {
        qWarning().noquote() << QStringLiteral("[%1] initDataSourceLifecycle failed:").arg(logTag)
                             << "no live-data layer in this window";
        return;
    }
    // Asks for the connection before looking at the page's sources, so a page without any still
    // opens it for a real project. The connection may not be up when the tags are bound below,
    // which is what the wait at the end is for.
    realtime::WsStore *ws = m_services.realtime;
    if (ws && isRealProject(projectId) && !ws->isConnected())
        ws->connect(projectId);

    data::PageDataSourceGroup group = data::PageDataSourceGroup::fromJSON(
        page.property(QStringLiteral("dataSource")).toObject());
    if (group.pageId.isEmpty())
        group.pageId = page.id();
    addOwnTags(page, group);
    // Tested after addOwnTags(), so a page that declares no sources still starts if one of its
    // graphics names its own tag. On this return `m_running` stays false and the services have no
    // page to release.
    if (group.dataSources.isEmpty())
        return;
    // Records declared by the page take precedence; they are derived from the graphics just when
    // there are none.
    if (group.graphicBindings.isEmpty()) {
        group.graphicBindings = buildGraphicBindingsFromPage(page);
        // Kept with the shown copy only: the preview never saves its pages.
        const bool wasDirty = page.isDirty();
        // Storing the group may mark the page as changed, so a page that was clean is set clean
        // again, while one that was already dirty keeps its mark.
        page.applyPageProperties({{QStringLiteral("dataSource"), group.toJSON()}});
        if (!wasDirty)
            page.clearDirty();
    }
    // The data manager gets each record completed from its graphic's own binding.
    data::PageDataSourceGroup running = group;
    // The project id and the completed scripts go into this copy alone; the page and the source
    // store keep the group without them.
    running.projectId = projectId;
    for (data::GraphicBindingRecord &record : running.graphicBindings) {
        const std::optional<BindingRecord> own = bindingOf(page, record.graphicId);
        if (!own)
            continue;
        // Fills gaps only: a script or path set in the record is kept over the graphic's own.
        if (record.filterScript.isEmpty())
            record.filterScript = own->filterScript;
        if (record.driverScript.isEmpty())
            record.driverScript = own->driverScript;
        if (record.propertyPath.isEmpty())
            record.propertyPath = own->propertyPath;
    }
    // Set before the services are called, so that a stop from here on releases them.
    m_running = true;
    m_services.data->initPage(running);
    if (m_services.sources)
        m_services.sources->loadGroup(group);
    // Bound before the wait is set up, so the tags are already registered when the connection
    // arrives and resyncs them.
    bindTags(page, group);
    if (ws && !ws->isConnected())
        waitForConnection();
}

void PreviewDataLifecycle::bindTags(const BasePage &page, const data::PageDataSourceGroup &group)
{
    for (const data::GraphicBindingRecord &record : group.graphicBindings) {
        // A declared record may name a graphic that is no longer on the page; it is skipped.
        if (!page.findGraphicById(record.graphicId))
            continue;
        const QString source = record.dataSourceId.isEmpty() ? record.tagId : record.dataSourceId;
        const std::optional<BindingRecord> own = bindingOf(page, record.graphicId);
        // The path is chosen in order: the graphic's own, then the record's, then the default.
        QString path = own && !own->propertyPath.isEmpty() ? own->propertyPath : record.propertyPath;
        if (path.isEmpty())
            path = QString::fromLatin1(BindingRecord::DEFAULT_PROPERTY_PATH);
        // A graphic that chose its tag follows that tag alone, as the data tab showed it.
        if (const QString tagId = own ? ownTagOf(*own) : QString(); !tagId.isEmpty()) {
            m_services.bindings->bind(record.graphicId, tagId, tagId, {path}, ownOptionsOf(*own));
            continue;
        }
        // A graphic that follows its whole source is bound once per tagged variable of it, so
        // three such variables mean three bindings to the same path.
        for (const data::VariableRecord &variable : group.variables) {
            if (variable.dataSourceId == source && !variable.tagId.isEmpty())
                m_services.bindings->bind(record.graphicId, variable.tagId, variable.name(), {path});
        }
    }
}

void PreviewDataLifecycle::waitForConnection()
{
    realtime::WsStore *ws = m_services.realtime;
    m_wait = connect(ws, &realtime::WsStore::connectionStatusChanged, this, [this, ws] {
        // Other status changes leave the wait in place. The first one that finds the store
        // connected ends it, so later reconnects do not pass through here.
        if (!ws->isConnected())
            return;
        disconnect(m_wait);
        if (m_services.bindings)
            m_services.bindings->resyncTagSubscriptions();
    });
}

void PreviewDataLifecycle::destroyDataSourceLifecycle()
{
    // Dropped first, so a connection that comes up later cannot resync tags for a stopped page.
    // Disconnecting an unset connection does nothing.
    disconnect(m_wait);
    // Makes repeated stops harmless, and keeps unbindAll() from clearing the binding manager when
    // nothing was started here.
    if (!m_running)
        return;
    m_running = false;
    if (m_services.data)
        m_services.data->destroyPage();
    // The page's own tag bindings go too: nothing stays subscribed for a page no longer shown.
    if (m_services.bindings)
        m_services.bindings->unbindAll();
    if (m_services.sources)
        m_services.sources->clearGroup();
}

} // namespace velmora
