/*
 * Carries out the editor's operations on graphics, mainly for the current page. Lookups and
 * content changes go to the BasePage from the page store, while work on the selection goes through
 * the matching PageEditState from the selection store. The store itself keeps a cached sorted
 * list, a graphic clipboard and a style clipboard, which outlast a change of page. copy() and
 * cut() fill the graphic clipboard and paste() reads it, counting pastes to shift each one
 * further. Incoming data takes a separate path: it sets live values on the graphics and emits
 * liveValueChanged instead of calling updateGraphic().
 */
#include "stores/graphic_store.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/graphic_types.h"
#include "core/graphics/json_path.h"
#include "core/page/base_page.h"
#include "core/page/page_layout.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"
#include "core/page/page_bindings.h"
#include "core/page/page_groups.h"

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// Unnamed graphics are left out, so the result can be shorter than the input and its indexes do
// not match.
QStringList namesOf(const std::vector<GraphicPtr> &graphics)
{
    QStringList names;
    for (const GraphicPtr &g : graphics) {
        const QString name = g->config().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Names the group made by a paste. "Pump" becomes "Pump Copy"; paste() stores that name, so paste
// 2 gives "Pump Copy (Copy 2)" and paste 3 gives "Pump Copy (Copy 3)".
QString pastedGroupName(const QString &name, int pasteNumber)
{
    if (!name.contains(QStringLiteral("Copy")))
        return name + QStringLiteral(" Copy");
    // Only a numbered suffix at the very end is removed, which keeps repeated pastes from piling
    // up suffixes.
    static const QRegularExpression suffix(QStringLiteral(" \\(Copy \\d+\\)$"));
    QString base = name;
    base.remove(suffix);
    return QStringLiteral("%1 (Copy %2)").arg(base).arg(pasteNumber);
}

} // namespace

// Only references are kept, so both stores and the factory must outlive this object.
GraphicStore::GraphicStore(PageStore &pages, SelectionStore &selections, const GraphicFactory &factory,
                           QObject *parent) :
    QObject(parent),
    m_pages(pages),
    m_selections(selections),
    m_factory(factory)
{
}

BasePage *GraphicStore::currentPage() const
{
    return m_pages.currentPage();
}

PageEditState *GraphicStore::currentEditState() const
{
    return m_selections.current();
}

GraphicPtr GraphicStore::getGraphicById(const QString &id) const
{
    const BasePage *page = currentPage();
    return page ? page->findGraphicById(id) : nullptr;
}

std::vector<GraphicPtr> GraphicStore::graphics() const
{
    const BasePage *page = currentPage();
    return page ? page->graphics() : std::vector<GraphicPtr>();
}

// The list is rebuilt when the current page or its change revision differs from what was cached.
// The reference points at the cache itself, so a later call can change its contents; copy the list
// to hold on to it.
const std::vector<GraphicPtr> &GraphicStore::sortedGraphics() const
{
    const BasePage *page = currentPage();
    const quint64 revision = page ? page->changeRevision() : 0;
    const bool stale = page != m_cachePage || revision != m_cacheRevision;
    // Inside a store batch the last list stands until the batch ends, unless the page itself changed.
    if (stale && (m_batchDepth == 0 || page != m_cachePage)) {
        m_sortedCache = page ? page->getSortedGraphics() : std::vector<GraphicPtr>();
        m_cachePage = page;
        m_cacheRevision = revision;
    }
    return m_sortedCache;
}

GraphicPtr GraphicStore::selectedGraphic() const
{
    const PageEditState *edit = currentEditState();
    return edit ? edit->page().findGraphicById(edit->selectedGraphicId()) : nullptr;
}

// The result follows the page's order, not the order in which graphics were selected.
std::vector<GraphicPtr> GraphicStore::selectedGraphics() const
{
    std::vector<GraphicPtr> selected;
    const PageEditState *edit = currentEditState();
    if (!edit)
        return selected;
    for (const GraphicPtr &g : edit->page().graphics()) {
        if (edit->selection().contains(g->id()))
            selected.push_back(g);
    }
    return selected;
}

Result<GraphicPtr> GraphicStore::addGraphic(const QString &type, double x, double y, double width, double height)
{
    BasePage *page = currentPage();
    if (!page)
        return Result<GraphicPtr>::failure(QStringLiteral("No current page"));
    Result<GraphicPtr> created = m_factory.createGraphic(type, x, y, width, height);
    if (!created)
        return created;
    GraphicPtr graphic = created.value();
    // The name is chosen before the graphic joins the page, so its own initial name does not count
    // as taken.
    graphic->setProperty(QStringLiteral("config.name"), nextNameOn(*page, type));
    page->addGraphic(graphic);
    // Without an edit state the graphic is still added, just not selected.
    if (PageEditState *edit = m_selections.of(page))
        edit->selectGraphic(graphic->id());
    invalidate();
    return graphic;
}

void GraphicStore::removeGraphic(const QString &id)
{
    if (BasePage *page = currentPage()) {
        page->removeGraphic(id);
        invalidate();
    }
}

Status GraphicStore::updateGraphic(const QString &id, const QJsonObject &changes)
{
    BasePage *page = currentPage();
    if (!page)
        return Status::failure(QStringLiteral("No current page"));
    return page->updateGraphic(id, changes);
}

void GraphicStore::toggleSelection(const QString &id)
{
    if (PageEditState *edit = currentEditState())
        edit->toggleSelection(id);
}

// True means that both pages were found and differ, not that each record was copied: records the
// factory cannot build are skipped.
bool GraphicStore::copyPageGraphics(const QString &sourcePageId, const QString &targetPageId)
{
    BasePage *source = m_pages.page(sourcePageId);
    BasePage *target = m_pages.page(targetPageId);
    if (!source || !target || source == target)
        return false;
    const QJsonArray records = source->exportGraphics();
    // The batch groups all additions into one history step on the target page.
    target->startBatch(QStringLiteral("history.batchOperation"));
    for (const QJsonValue &record : records) {
        Result<GraphicPtr> created = m_factory.createGraphicFromJSON(record.toObject());
        if (!created)
            continue;
        GraphicPtr copy = created.takeValue();
        const QPointF p = copy->getPosition();
        copy->setPosition(p.x() + PASTE_OFFSET, p.y() + PASTE_OFFSET);
        target->addGraphic(copy); // gives a fresh id when the id is taken there
    }
    target->endBatch();
    invalidate();
    return true;
}

void GraphicStore::removePageGraphics(const QString &pageId)
{
    BasePage *page = m_pages.page(pageId);
    if (!page)
        return;
    PageEditState *edit = m_selections.of(page);
    if (!edit)
        return;
    // Deletion works on the selection, so the whole page is selected first. This replaces whatever
    // the user had selected there.
    edit->selectMultipleGraphics([&] {
        QStringList ids;
        for (const GraphicPtr &g : page->graphics())
            ids << g->id();
        return ids;
    }());
    edit->deleteSelectedGraphics();
    invalidate();
}

void GraphicStore::adjustSpacing(double spacing, const QString &direction)
{
    if (PageEditState *edit = currentEditState())
        page_layout::adjustSpacing(edit->page(), edit->selectedGraphicIds(), spacing, direction);
}

Status GraphicStore::batchEdit(const QJsonObject &changes)
{
    PageEditState *edit = currentEditState();
    return edit ? page_layout::batchEdit(edit->page(), edit->selectedGraphicIds(), changes)
                : Status::failure(QStringLiteral("No current page"));
}

QString GraphicStore::nextNameOn(const BasePage &page, const QString &type)
{
    return getNextGraphicName(type, namesOf(page.graphics()));
}

void GraphicStore::copy()
{
    const PageEditState *edit = currentEditState();
    const std::vector<GraphicPtr> selected = selectedGraphics();
    // With nothing selected the clipboard keeps its earlier content.
    if (!edit || selected.empty())
        return;
    const BasePage *page = &edit->page();
    // Clearing also sets pasteCount to 0, so the first paste of the new copy is shifted by a
    // single offset again.
    m_clipboard.clear();
    for (const GraphicPtr &g : selected) {
        m_clipboard.records.append(g->toJSON());
        m_clipboard.sourceIds << g->id();
    }
    m_clipboard.mode = QStringLiteral("copy");
    m_clipboard.sourcePageId = page->id();
    const GroupManager &groups = page->groupManager();
    const QString groupId = groups.getGroupForGraphic(edit->selectedGraphicId());
    const QStringList members = groups.getGroupMembers(groupId);
    // True when each selected graphic belongs to the group of the primary one; it does not ask
    // that all members are selected. One graphic from outside the group makes this a plain copy.
    const bool wholeGroup = !groupId.isEmpty()
                            && std::all_of(selected.begin(), selected.end(),
                                           [&](const GraphicPtr &g) { return members.contains(g->id()); });
    if (wholeGroup) {
        m_clipboard.isGroupCopy = true;
        m_clipboard.sourceGroupId = groupId;
        m_clipboard.groupName = groups.getGroup(groupId)->value(QStringLiteral("name")).toString();
    }
}

void GraphicStore::cut()
{
    PageEditState *edit = currentEditState();
    if (!edit || edit->selection().isEmpty())
        return;
    // The records are taken from the live graphics, so this has to run before the deletion below.
    copy();
    m_clipboard.mode = QStringLiteral("cut");
    edit->deleteSelectedGraphics();
    invalidate();
}

// Adds the clipboard's graphics to the current page, selects them and returns them. The records
// keep their original positions, so the offset is multiplied: with an offset of 20, the first
// paste moves by 20, the second by 40.
std::vector<GraphicPtr> GraphicStore::paste(double offsetX, double offsetY)
{
    std::vector<GraphicPtr> pasted;
    PageEditState *edit = currentEditState();
    if (!edit || m_clipboard.isEmpty())
        return pasted;
    BasePage *page = &edit->page();
    const int n = m_clipboard.pasteCount;
    // One namer serves the whole paste. It starts from the names already on the page, because the
    // new graphics are not added until all of them are built.
    GraphicNamer names(namesOf(page->graphics()));
    for (const QJsonValue &record : m_clipboard.records) {
        Result<GraphicPtr> created = page->copyGraphicFromRecord(record.toObject());
        if (!created)
            continue;
        GraphicPtr g = created.takeValue();
        g->setProperty(QStringLiteral("config.name"), names.next(g->type()));
        // Detaches the copy from the source's group; a group copy gets a new group further down.
        g->setProperty(QStringLiteral("config.groupId"), QJsonValue::Null);
        const QPointF p = g->getPosition();
        g->setPosition(p.x() + offsetX * (n + 1), p.y() + offsetY * (n + 1));
        pasted.push_back(g);
    }
    // Leaving before the batch opens means that a paste with no usable record makes no history
    // step and does not raise the paste count.
    if (pasted.empty())
        return pasted;

    // One paste is one undo step, its group included.
    page->startBatch(QStringLiteral("history.addGraphic"));
    QStringList ids;
    for (const GraphicPtr &g : pasted) {
        page->addGraphic(g);
        // Read after addGraphic(), which may replace an id that is already taken on the page.
        ids << g->id();
    }
    edit->clearSelection();
    edit->selectMultipleGraphics(ids);
    // Some records may have failed, so the number actually pasted decides; a single graphic is not
    // grouped.
    if (m_clipboard.isGroupCopy && pasted.size() > 1) {
        const QString name = pastedGroupName(m_clipboard.groupName, n + 1);
        if (const auto group = edit->groupGraphics(ids, name)) {
            // The clipboard now names the new group, so the next paste derives its name from this
            // one.
            m_clipboard.groupName = name;
            m_clipboard.sourceGroupId = group->value(QStringLiteral("id")).toString();
        }
    }
    page->endBatch();
    ++m_clipboard.pasteCount;

    // A cut pasted back on its own page keeps the clipboard and can be pasted again. On another
    // page the cut is finished and the clipboard is emptied.
    if (m_clipboard.mode == QStringLiteral("cut") && m_clipboard.sourcePageId != page->id()) {
        // The source page may no longer exist. cut() has already run the deletion there, so this
        // removes graphics that are on that page still or again, for example after an undo.
        if (BasePage *source = m_pages.page(m_clipboard.sourcePageId)) {
            for (const QString &id : std::as_const(m_clipboard.sourceIds))
                source->removeGraphic(id);
        }
        // A cut pastes once; its serial stays so the system clipboard's copy of it is not taken again.
        const QString serial = m_clipboard.serial;
        m_clipboard.clear();
        m_clipboard.serial = serial;
    }
    invalidate();
    return pasted;
}

// The selection decides before `id` does: if all selected graphics belong to the first one's
// group, that group is duplicated and `id` is not used.
std::optional<DuplicateOutcome> GraphicStore::duplicateGraphic(const QString &id)
{
    PageEditState *edit = currentEditState();
    if (!edit)
        return std::nullopt;
    BasePage *page = &edit->page();
    const QStringList selection = edit->selectedGraphicIds();
    if (!selection.isEmpty()) {
        const GroupManager &groups = page->groupManager();
        const QString groupId = groups.getGroupForGraphic(selection.first());
        const QStringList members = groups.getGroupMembers(groupId);
        const bool wholeGroup = !groupId.isEmpty()
                                && std::all_of(selection.begin(), selection.end(),
                                               [&](const QString &s) { return members.contains(s); });
        if (wholeGroup)
            return duplicateGroup(groupId);
    }
    const GraphicPtr copy = page->duplicateGraphic(id);
    if (!copy)
        return std::nullopt;
    edit->clearSelection();
    edit->selectGraphic(copy->id());
    invalidate();
    // The outcome holds either a graphic or, from duplicateGroup(), a group id with a null
    // graphic, so check the flag before using the pointer.
    return DuplicateOutcome{copy, {}, false};
}

std::optional<DuplicateOutcome> GraphicStore::duplicateGroup(const QString &groupId)
{
    PageEditState *edit = currentEditState();
    if (!edit)
        return std::nullopt;
    const auto result = edit->page().duplicateGroup(groupId);
    if (!result)
        return std::nullopt;
    edit->clearSelection();
    edit->selectMultipleGraphics(result->memberIds);
    invalidate();
    return DuplicateOutcome{nullptr, result->groupId, true};
}

std::optional<QJsonObject> GraphicStore::groupGraphics(const QStringList &ids)
{
    PageEditState *edit = currentEditState();
    if (!edit)
        return std::nullopt;
    return edit->groupGraphics(ids);
}

void GraphicStore::ungroupGraphics(const QString &groupId)
{
    PageEditState *edit = currentEditState();
    if (!edit)
        return;
    BasePage *page = &edit->page();
    if (page->groupManager().isGroup(groupId)) {
        edit->ungroupGraphic(groupId);
        return;
    }
    // An older page may carry a group as a graphic of type "group".
    const GraphicPtr legacy = page->findGraphicById(groupId);
    if (!legacy || legacy->type() != QStringLiteral("group"))
        return;
    QJsonArray memberList = legacy->config().value(QStringLiteral("groupMembers")).toArray();
    // The member list in the config comes first; the child objects stand in only when that list is
    // empty.
    if (memberList.isEmpty()) {
        for (const GraphicPtr &child : legacy->children())
            memberList.append(child->id());
    }
    page->removeGraphic(groupId);
    QStringList members;
    for (const QJsonValue &v : memberList)
        members << v.toString();
    // The former members end up selected, so the user can go on working with them.
    edit->selectMultipleGraphics(members);
    invalidate();
}

void GraphicStore::removeFromGroup(const QString &graphicId)
{
    PageEditState *edit = currentEditState();
    if (edit)
        edit->removeFromGroup(graphicId);
}

void GraphicStore::addToGroup(const QString &graphicId, const QString &groupId)
{
    if (BasePage *page = currentPage())
        page_groups::addToGroup(*page, graphicId, groupId);
}

void GraphicStore::selectGroupMembers(const QString &groupId)
{
    if (PageEditState *edit = currentEditState())
        edit->selectGroupMembers(groupId);
}

// Sets a live value without updateGraphic(). The signal goes out only if the graphic exists on the
// current page and accepts the value.
bool GraphicStore::applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value)
{
    const GraphicPtr graphic = getGraphicById(graphicId);
    if (!graphic || !graphic->setLiveValue(path, value))
        return false;
    emit liveValueChanged(graphicId);
    return true;
}

bool GraphicStore::applyQualityIndicator(const QString &graphicId, const QString &quality)
{
    const GraphicPtr graphic = getGraphicById(graphicId);
    if (!graphic)
        return false;
    graphic->setQualityIndicator(quality);
    emit liveValueChanged(graphicId);
    return true;
}

// Pushes one data set into the graphics of the current page. graphics() returns its own list, so a
// listener that adds or removes graphics does not disturb this loop.
void GraphicStore::applyData(const QJsonObject &dataSet)
{
    for (const GraphicPtr &g : graphics()) {
        const QJsonObject link = g->dataSource().value_or(QJsonObject());
        const QString field = link.value(QStringLiteral("dataField")).toString();
        const QString target = dataBindingTarget(g->type());
        // A graphic takes part only with an enabled link, a field name and a type that has a
        // binding target.
        if (!link.value(QStringLiteral("enabled")).toBool() || field.isEmpty() || target.isEmpty())
            continue;
        const QJsonValue value = json_path::get(dataSet, json_path::split(field));
        // A missing or null field leaves the graphic showing its last value, so a partial data set
        // is fine.
        if (value.isNull() || value.isUndefined())
            continue;
        applyProperty(g->id(), QStringLiteral("customProps.") + target, value);
    }
}

// Writes the link with `enabled` set and the field under "dataField", the members that applyData()
// looks for.
Status GraphicStore::bindData(const QString &graphicId, const QString &dataSourceId, const QString &field)
{
    return updateGraphic(graphicId,
                         {{QStringLiteral("dataSource"), QJsonObject{{QStringLiteral("dataSource"), dataSourceId},
                                                                     {QStringLiteral("dataField"), field},
                                                                     {QStringLiteral("enabled"), true}}}});
}

std::optional<BindingRecord> GraphicStore::bindingRecord(const QString &graphicId) const
{
    const BasePage *page = currentPage();
    return page ? page_bindings::bindingRecord(*page, graphicId) : std::nullopt;
}

Status GraphicStore::setBindingRecord(const QString &graphicId, const BindingRecord &record)
{
    BasePage *page = currentPage();
    if (!page)
        return Status::failure(QStringLiteral("No current page"));
    return page_bindings::setBindingRecord(*page, graphicId, record);
}

Status GraphicStore::applyStyle(const QString &graphicId, const QJsonObject &values)
{
    return updateGraphic(graphicId, {{QStringLiteral("properties"), values}});
}

bool GraphicStore::copyStyle(const QString &graphicId)
{
    const GraphicPtr graphic = getGraphicById(graphicId);
    if (!graphic)
        return false;
    // A graphic without customProps stores an empty object, which still counts as a copied style
    // for pasteStyle().
    m_styleClipboard = graphic->config().value(QStringLiteral("customProps")).toObject();
    return true;
}

// Needs an earlier copyStyle() and a target on the current page. The copied style is kept, so it
// can be pasted many times.
bool GraphicStore::pasteStyle(const QString &graphicId)
{
    if (!m_styleClipboard || !getGraphicById(graphicId))
        return false;
    return bool(applyStyle(graphicId, *m_styleClipboard));
}

Status GraphicStore::resetStyle(const QString &graphicId)
{
    const GraphicPtr graphic = getGraphicById(graphicId);
    if (!graphic)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(graphicId));
    const std::optional<QJsonObject> defaults = graphicDefaultStyle(graphic->type());
    // A type without a default style is left unchanged.
    if (!defaults)
        return {};
    return updateGraphic(graphicId,
                         {{QStringLiteral("config"), QJsonObject{{QStringLiteral("customProps"), *defaults}}}});
}

// Calls may nest: after two starts, the first end leaves the depth at 1 and the cached list in
// place, and the second brings it to 0 and refreshes.
void GraphicStore::startBatchOperation()
{
    ++m_batchDepth;
}

void GraphicStore::endBatchOperation()
{
    // The clamp keeps an extra end call from making the depth negative, which would upset the next
    // batch.
    m_batchDepth = std::max(0, m_batchDepth - 1);
    if (m_batchDepth == 0)
        invalidate();
}

// Returns the picture as a PNG data URL, or an empty array for an empty canvas. A maxWidth of 0 or
// less keeps the original size.
QByteArray GraphicStore::takeCanvasSnapshot(const QImage &canvas, int maxWidth)
{
    if (canvas.isNull() || canvas.width() <= 0 || canvas.height() <= 0)
        return {};
    QImage picture = canvas;
    if (maxWidth > 0) {
        // The factor stops at 1, so a small canvas is not enlarged. A 1920 by 1080 canvas with
        // maxWidth 480 has a factor of 0.25 and becomes 480 by 270.
        const double factor = std::min(1.0, double(maxWidth) / canvas.width());
        const int width = std::max(1, int(std::floor(canvas.width() * factor + 0.5)));
        // A very flat canvas could round down to nothing: 1000 by 1 at maxWidth 100 gives a height
        // of 0.1, which rounds to 0 and is raised to 1.
        const int height = std::max(1, int(std::floor(canvas.height() * factor + 0.5)));
        picture = canvas.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QByteArrayLiteral("data:image/png;base64,") + png.toBase64();
}

} // namespace velmora
