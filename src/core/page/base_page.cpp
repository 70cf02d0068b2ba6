/*
 * Keeps a page's graphics, properties, layout, timers and edit history together, and is the place
 * where edits to them are made. The graphics live in a list, which gives their order, and in an
 * index by id; both must change together. A recorded edit changes the graphic, saves a history
 * step, tells the graphic, announces the change and marks the page dirty. insertGraphicAt,
 * restoreGraphicRecord, applyTransform and applyPageProperties do the same without saving a step,
 * so they can replay a state without adding to the history. Announcing raises the revision and
 * emits the signal that listeners follow.
 */
#include "core/page/base_page.h"

#include "core/base/ids.h"
#include "core/base/js_number.h"
#include "core/graphics/graphic_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/page_changes.h"
#include "core/page/page_context.h"

namespace velmora {
namespace {

// Page properties that updatePageProperties accepts, with the JSON kind each needs.
bool validPageProperty(const QString &key, const QJsonValue &value, QString *error)
{
    static const QStringList text = {QStringLiteral("name"),
                                     QStringLiteral("fitMode"),
                                     QStringLiteral("backgroundColor"),
                                     QStringLiteral("backgroundImage"),
                                     QStringLiteral("icon"),
                                     QStringLiteral("templateId"),
                                     QStringLiteral("templateMode"),
                                     QStringLiteral("layoutTemplateId")};
    static const QStringList positive = {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("scale")};
    static const QStringList optional = {QStringLiteral("backgroundImage"), QStringLiteral("icon"),
                                         QStringLiteral("dataSource"),      QStringLiteral("templateId"),
                                         QStringLiteral("templateMode"),    QStringLiteral("layoutTemplateId"),
                                         QStringLiteral("layoutRegions")};
    bool ok = false;
    // Null has to be tested first: it clears an optional property, though the kind checks below
    // would reject it. A null "icon" passes, while a null "name" fails as not being a string.
    if (value.isNull() && optional.contains(key))
        ok = true;
    else if (text.contains(key))
        ok = value.isString();
    else if (positive.contains(key))
        ok = value.isDouble() && value.toDouble() > 0;
    else if (key == QStringLiteral("themeColors") || key == QStringLiteral("dataSource"))
        ok = value.isObject();
    else if (key == QStringLiteral("layoutRegions"))
        ok = value.isArray();
    else {
        *error = QStringLiteral("Unknown page property: %1").arg(key);
        return false;
    }
    if (!ok)
        *error = QStringLiteral("Invalid value for page property: %1").arg(key);
    return ok;
}

// What onPropertyChanged hears about a partial update.
QJsonObject changedParts(const QJsonObject &changes)
{
    QJsonObject parts;
    const bool hasGeometry = changes.contains(QStringLiteral("geometry"));
    const bool hasStyle = changes.contains(QStringLiteral("style")) || changes.contains(QStringLiteral("styles"));
    if (hasGeometry)
        parts.insert(QStringLiteral("geometry"), changes.value(QStringLiteral("geometry")));
    // "style" wins when a change carries both spellings.
    if (hasStyle)
        parts.insert(QStringLiteral("style"), changes.value(QStringLiteral("style")).isUndefined()
                                                  ? changes.value(QStringLiteral("styles"))
                                                  : changes.value(QStringLiteral("style")));
    const QJsonObject custom =
        changes.value(QStringLiteral("config")).toObject().value(QStringLiteral("customProps")).toObject();
    // A change with neither geometry, style nor custom properties is passed on whole as
    // customProps: {"text": "A"} is heard as customProps {"text": "A"}. Next to geometry or style,
    // such loose keys are not reported.
    if (!custom.isEmpty())
        parts.insert(QStringLiteral("customProps"), custom);
    else if (!hasGeometry && !hasStyle && !changes.isEmpty())
        parts.insert(QStringLiteral("customProps"), changes);
    return parts;
}

} // namespace

// Returns the candidate itself when it is free, otherwise "x-2", "x-3" and so on. The number is
// added to the candidate, not to the last attempt, so suffixes don't pile up. The loop ends only
// when taken answers false.
QString withCounterIfTaken(const QString &candidate, const std::function<bool(const QString &)> &taken)
{
    // The random part can repeat (or be a fixed test source); a counter cannot.
    QString id = candidate;
    for (int n = 2; taken(id); ++n)
        id = candidate + QLatin1Char('-') + QString::number(n);
    return id;
}

// The factory is kept by address and used again for updates and restores, so it must outlive the
// page. The group callbacks capture this page and look up its index and groups at the time they
// are called.
BasePage::BasePage(EventBus *bus, const GraphicFactory &factory, QObject *parent) :
    QObject(parent),
    m_bus(bus),
    m_factory(&factory),
    m_id(generatePageId()),
    m_properties{{QStringLiteral("name"), QStringLiteral("New Page")}, {QStringLiteral("width"), DEFAULT_PAGE_WIDTH},
                 {QStringLiteral("height"), DEFAULT_PAGE_HEIGHT},      {QStringLiteral("scale"), DEFAULT_SCALE},
                 {QStringLiteral("fitMode"), QStringLiteral("auto")},  {QStringLiteral("backgroundColor"), QString()},
                 {QStringLiteral("themeColors"), defaultThemeColors()}},
    m_layout(freeLayout()),
    m_groups([this](const QString &id) { return m_index.contains(id); }, [this] { return newGroupId(); }),
    m_history(DEFAULT_HISTORY_LIMIT),
    m_context(std::make_unique<PageContext>(*this))
{
}

BasePage::~BasePage()
{
    dispose();
}

// Joins the clock's milliseconds and a random part. Nothing is checked for a clash here, unlike
// with graphic and group ids.
QString BasePage::generatePageId()
{
    return QStringLiteral("page-%1-%2").arg(graphic_clock::nowMs()).arg(ids::randomBase36(6));
}

// Compares with existing groups, so a repeated random part gets a counter instead of joining two
// groups under one id.
QString BasePage::newGroupId() const
{
    return withCounterIfTaken(QStringLiteral("group-%1-%2").arg(graphic_clock::nowMs()).arg(ids::randomBase36(6)),
                              [this](const QString &id) { return m_groups.isGroup(id); });
}

QJsonObject BasePage::defaultThemeColors()
{
    return {{QStringLiteral("primary"), QStringLiteral("#409EFF")},
            {QStringLiteral("secondary"), QStringLiteral("#606266")},
            {QStringLiteral("success"), QStringLiteral("#67C23A")},
            {QStringLiteral("warning"), QStringLiteral("#E6A23C")},
            {QStringLiteral("error"), QStringLiteral("#F56C6C")}};
}

QJsonObject BasePage::freeLayout()
{
    // The id is made anew on each call, so two pages with a free layout don't share a layout id.
    return {{QStringLiteral("id"), ids::uuidV4()},
            {QStringLiteral("type"), QStringLiteral("free")},
            {QStringLiteral("properties"), QJsonObject()}};
}

std::unique_ptr<BasePage> BasePage::createDefaultPage(EventBus *bus, const GraphicFactory &factory)
{
    auto page = std::make_unique<BasePage>(bus, factory);
    // Written straight into the members: setting up the default page leaves no history step, no
    // announcement and no dirty flag. The id is fixed, so default pages share it.
    page->m_id = QStringLiteral("page-1");
    page->m_properties.insert(QStringLiteral("name"), QStringLiteral("Page1"));
    page->m_properties.insert(QStringLiteral("backgroundColor"), QStringLiteral("#808080"));
    return page;
}

void BasePage::markDirty()
{
    // The signal marks the step from clean to dirty, so a run of edits emits it once.
    if (m_dirty)
        return;
    m_dirty = true;
    emit dirtyChanged(true);
}

// Replaces the whole timer list without a history step or an announcement. The parameter hides the
// method of the same name, hence the this-> in the call.
void BasePage::setTimers(const QJsonArray &timers, bool markDirty)
{
    m_timers = timers;
    if (markDirty)
        this->markDirty();
}

void BasePage::clearDirty()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    emit dirtyChanged(false);
}

void BasePage::announce(const PageChange &change)
{
    // Raised before the signal, so a slot that compares revisions already sees the new one.
    ++m_revision;
    emit changed(change);
}

void BasePage::attach(const GraphicPtr &graphic)
{
    // The graphic gets a plain pointer to a context that the page owns, so it has to be taken back
    // when the graphic leaves.
    graphic->setPageContext(m_context.get());
}

void BasePage::detach(const GraphicPtr &graphic)
{
    // A removed graphic can live on, for example in the announcement of its removal, and must not
    // keep pointing to this page's context.
    graphic->setPageContext(nullptr);
}

int BasePage::indexOf(const QString &graphicId) const
{
    // The index answers which graphic has an id but not where it stands, so the position needs a
    // scan of the list.
    for (size_t i = 0; i < m_graphics.size(); ++i) {
        if (m_graphics[i]->id() == graphicId)
            return int(i);
    }
    return -1;
}

// Unknown ids are skipped and the given order is kept, so the result can be shorter than the input
// and positions may not match it.
std::vector<GraphicPtr> BasePage::resolve(const QStringList &ids) const
{
    std::vector<GraphicPtr> graphics;
    for (const QString &id : ids) {
        if (GraphicPtr g = findGraphicById(id))
            graphics.push_back(g);
    }
    return graphics;
}

QString BasePage::uniqueGraphicId(const QString &type) const
{
    return withCounterIfTaken(generateGraphicId(type), [this](const QString &id) { return m_index.contains(id); });
}

// Makes a new graphic from the record but does not add it to the page. Its fresh id lets a record
// of a graphic that is still on the page serve as the source. Two copies made before either is
// added are not checked against each other; addGraphic checks the id again.
Result<GraphicPtr> BasePage::copyGraphicFromRecord(const QJsonObject &record)
{
    Result<GraphicPtr> created = m_factory->createGraphicFromJSON(record);
    if (!created)
        return created;
    GraphicPtr copy = created.takeValue();
    copy->setId(uniqueGraphicId(copy->type()));
    return copy;
}

void BasePage::addGraphic(const GraphicPtr &graphic, bool autoZIndex, bool recordHistory)
{
    if (!graphic || m_disposed)
        return;
    // Two graphics under one id would make every later lookup ambiguous.
    if (m_index.contains(graphic->id()))
        graphic->setId(uniqueGraphicId(graphic->type()));
    // The count is taken before the graphic joins the list: on a page with three graphics the new
    // one gets 3, above the 0, 1 and 2 that earlier additions received.
    if (autoZIndex)
        graphic->setZIndex(double(m_graphics.size()));
    // The context is set before onMounted runs, so the graphic can reach its page from there. The
    // id must be final by now, because the index and the history step use it.
    attach(graphic);
    m_graphics.push_back(graphic);
    m_index.insert(graphic->id(), graphic);
    // The step stores the list position, which is the last index after the push.
    if (recordHistory)
        m_history.saveChange(std::make_unique<AddGraphicChange>(*this, graphic, int(m_graphics.size()) - 1));
    graphic->onMounted();
    announce(PageChange(PageChange::Kind::GraphicsAdded, {graphic->id()}));
    markDirty();
}

// Puts a graphic at a given place with its id and z-index untouched. A taken id is refused here
// rather than replaced as in addGraphic, since a history step that knows the graphic by its id
// would otherwise lose it.
void BasePage::insertGraphicAt(const GraphicPtr &graphic, int listIndex)
{
    if (!graphic || m_index.contains(graphic->id()))
        return;
    // A position past the end is brought back into the list: 9 on a page with three graphics
    // inserts at 3, the end.
    const int at = std::clamp(listIndex, 0, int(m_graphics.size()));
    attach(graphic);
    m_graphics.insert(m_graphics.begin() + at, graphic);
    m_index.insert(graphic->id(), graphic);
    graphic->onMounted();
    announce(PageChange(PageChange::Kind::GraphicsAdded, {graphic->id()}));
    markDirty();
}

void BasePage::removeFromList(const QString &id)
{
    // The position must be found while the graphic is still in the list. An id that is not there
    // leaves both structures as they are.
    const int at = indexOf(id);
    if (at >= 0)
        m_graphics.erase(m_graphics.begin() + at);
    m_index.remove(id);
}

void BasePage::removeGraphic(const QString &id, bool recordHistory)
{
    const GraphicPtr graphic = findGraphicById(id);
    if (!graphic)
        return;
    // Read before the removal, because the history step needs the old position to put the graphic
    // back in its place.
    const int listIndex = indexOf(id);
    // The graphic is told while it still has its context, and loses the context afterwards.
    graphic->onUnmounted();
    detach(graphic);
    removeFromList(id);
    if (recordHistory)
        m_history.saveChange(std::make_unique<RemoveGraphicChange>(*this, graphic, listIndex));
    PageChange removal(PageChange::Kind::GraphicsRemoved, {id});
    // At this point a lookup by id finds nothing, so listeners get the graphic itself with the
    // announcement.
    removal.removed = {graphic};
    announce(removal);
    markDirty();
}

void BasePage::removeGraphics(const QStringList &ids)
{
    // The single removals go into one batch, so they count as one step under this description. Ids
    // that are not on the page are passed over.
    m_history.withBatch(QStringLiteral("history.batchDelete"), [&] {
        for (const QString &id : ids)
            removeGraphic(id, true);
    });
}

Status BasePage::updateGraphic(const QString &id, const QJsonObject &changes, int mergeId)
{
    const GraphicPtr graphic = findGraphicById(id);
    if (!graphic)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(id));
    // Full records are taken before and after, and they serve three ends: spotting an update that
    // changed nothing, filling the history step and working out the change flags.
    const QJsonObject before = graphic->toJSON();
    const Status status = graphic->update(changes, m_factory);
    if (!status)
        return status;
    const QJsonObject after = graphic->toJSON();
    // Success without an effect: no history step, no announcement and no dirty flag.
    if (after == before)
        return status;
    m_history.saveChange(std::make_unique<UpdateGraphicChange>(*this, id, before, after, mergeId));
    const QJsonObject parts = changedParts(changes);
    if (!parts.isEmpty())
        graphic->onPropertyChanged(parts);
    // The flags come from what really differs between the records, while the values are the
    // changes as they were requested.
    announce(PageChange(PageChange::Kind::GraphicsChanged, {id}, PageChange::flagsBetween(before, after))
                 .withValues(changes));
    markDirty();
    return status;
}

void BasePage::restoreGraphicRecord(const QString &id, const QJsonObject &record)
{
    const GraphicPtr graphic = findGraphicById(id);
    if (!graphic)
        return;
    const QJsonObject before = graphic->toJSON();
    graphic->fromJSON(record, *m_factory);
    // The context is set again after the record has been loaded, so it is in place when the
    // graphic hears of the change below.
    attach(graphic);
    const QJsonObject config = graphic->config();
    // Geometry and style are both reported, whether or not they differ, because the record
    // replaces the graphic's state as a whole.
    graphic->onPropertyChanged({{QStringLiteral("geometry"), config.value(QStringLiteral("geometry"))},
                                {QStringLiteral("style"), config.value(QStringLiteral("style"))}});
    announce(PageChange(PageChange::Kind::GraphicsChanged, {id}, PageChange::flagsBetween(before, graphic->toJSON()))
                 .withValues(config));
    markDirty();
}

Status BasePage::updatePageProperties(const QJsonObject &properties)
{
    QJsonObject before;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        QString error;
        // The whole set is checked before anything is applied, so one bad key leaves the page
        // unchanged.
        if (!validPageProperty(it.key(), it.value(), &error))
            return Status::failure(error);
        const QJsonValue current = m_properties.value(it.key());
        // A property the page lacks is recorded as null, and applyPageProperties removes a key on
        // null. Setting "icon" on a page without one records {"icon": null}, and applying that
        // takes the icon away again.
        before.insert(it.key(), current.isUndefined() ? QJsonValue(QJsonValue::Null) : current);
    }
    // Clearing a property that isn't set also ends here, as null equals null, and counts as
    // success without a step.
    if (before == properties)
        return {};
    applyPageProperties(properties);
    m_history.saveChange(std::make_unique<UpdatePageChange>(*this, before, properties));
    return {};
}

// Applies without checking the values or saving a step; updatePageProperties does both around it.
void BasePage::applyPageProperties(const QJsonObject &properties)
{
    QJsonObject old;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        // A missing property reads as undefined, which QJsonObject does not store, so it is simply
        // absent from the old values.
        old.insert(it.key(), m_properties.value(it.key()));
        if (it.value().isNull() || it.value().isUndefined())
            m_properties.remove(it.key());
        else
            m_properties.insert(it.key(), it.value());
    }
    announce(PageChange(PageChange::Kind::PageProperties, {}, PageChange::PageProperties).withValues(properties, old));
    markDirty();
}

// Touches no graphic itself: it saves the given step, sends the given announcement and marks the
// page dirty. The announcement must therefore describe the change correctly.
void BasePage::applyChange(HistoryChangePtr change, const PageChange &announced)
{
    m_history.saveChange(std::move(change));
    announce(announced);
    markDirty();
}

void BasePage::changeLive(const QStringList &ids, PageChange::Flags flags, const std::function<void()> &step)
{
    // Runs the step without history and without the dirty flag. The revision still rises, and the
    // LiveOnly flag lets listeners tell such a change from a lasting edit.
    step();
    announce(PageChange(PageChange::Kind::GraphicsChanged, ids, flags | PageChange::LiveOnly));
}

Status BasePage::mutate(const QStringList &ids, const Mutator &mutator, const QString &description,
                        PageChange announced)
{
    // Ids that are no longer on the page drop out here, so the mutator works on existing graphics.
    return applyBatchGraphicChange(resolve(ids), description, mutator, std::move(announced));
}

void BasePage::moveGraphic(const QString &id, double x, double y, int mergeId)
{
    const GraphicPtr graphic = findGraphicById(id);
    // A locked graphic stays where it is, without an error to the caller.
    if (!graphic || graphic->getLocked())
        return;
    const TransformSnapshot before = TransformSnapshot::of(*graphic);
    graphic->setPosition(x, y);
    // Read back from the graphic, so the comparison, the history step and the announcement use the
    // position it really took. Moving it to where it already stands ends at the check below.
    const TransformSnapshot after = TransformSnapshot::of(*graphic);
    if (after == before)
        return;
    m_history.saveChange(std::make_unique<TransformGraphicChange>(*this, id, before, after, mergeId));
    graphic->onPropertyChanged(
        {{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), after.x}, {QStringLiteral("y"), after.y}}}});
    announce(PageChange(PageChange::Kind::GraphicsTransformed, {id}, PageChange::Position)
                 .withValues({{QStringLiteral("x"), after.x}, {QStringLiteral("y"), after.y}},
                             {{QStringLiteral("x"), before.x}, {QStringLiteral("y"), before.y}}));
    markDirty();
}

void BasePage::resizeGraphic(const QString &id, double width, double height, int mergeId)
{
    const GraphicPtr graphic = findGraphicById(id);
    // Negative sizes are ignored and zero is allowed. Locked graphics keep their size.
    if (!graphic || graphic->getLocked() || width < 0 || height < 0)
        return;
    const TransformSnapshot before = TransformSnapshot::of(*graphic);
    graphic->setSize(width, height);
    const TransformSnapshot after = TransformSnapshot::of(*graphic);
    if (after == before)
        return;
    m_history.saveChange(std::make_unique<TransformGraphicChange>(*this, id, before, after, mergeId));
    graphic->onPropertyChanged({{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("width"), after.width},
                                                                         {QStringLiteral("height"), after.height}}}});
    // Called after the general property notice, with the size the graphic really took rather than
    // the requested one.
    graphic->onResize(after.width, after.height);
    announce(PageChange(PageChange::Kind::GraphicsTransformed, {id}, PageChange::Size)
                 .withValues({{QStringLiteral("width"), after.width}, {QStringLiteral("height"), after.height}},
                             {{QStringLiteral("width"), before.width}, {QStringLiteral("height"), before.height}}));
    markDirty();
}

// Sets a stored transform without saving a step. Unlike moveGraphic and resizeGraphic it ignores
// the lock, so a graphic locked in the meantime still takes the stored state.
void BasePage::applyTransform(const QString &id, const TransformSnapshot &target, const TransformSnapshot &other)
{
    const GraphicPtr graphic = findGraphicById(id);
    if (!graphic)
        return;
    target.restoreOnto(*graphic);
    graphic->onPropertyChanged(
        {{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), target.x},
                                                  {QStringLiteral("y"), target.y},
                                                  {QStringLiteral("width"), target.width},
                                                  {QStringLiteral("height"), target.height},
                                                  {QStringLiteral("rotation"), target.rotation}}}});
    // The values carry the full transform, but the flags come from the difference to the other
    // snapshot, so a pure move is not flagged as a resize.
    announce(PageChange(PageChange::Kind::GraphicsTransformed, {id}, target.differences(other))
                 .withValues({{QStringLiteral("x"), target.x},
                              {QStringLiteral("y"), target.y},
                              {QStringLiteral("width"), target.width},
                              {QStringLiteral("height"), target.height},
                              {QStringLiteral("rotation"), target.rotation}}));
    markDirty();
}

// Handles both switches: "visible" picks visibility, and any other name is treated as the lock, so
// callers must pass one of the two. The lock is not tested, otherwise a locked graphic could not
// be unlocked. Setting the current value again does nothing.
void BasePage::setFlag(const QString &id, const QString &flag, bool value)
{
    const GraphicPtr graphic = findGraphicById(id);
    const bool isVisible = flag == QStringLiteral("visible");
    if (!graphic || (isVisible ? graphic->getVisible() : graphic->getLocked()) == value)
        return;
    // Taken before the setter runs, or both records of the history step would be equal.
    const QJsonObject before = graphic->toJSON();
    if (isVisible)
        graphic->setVisible(value);
    else
        graphic->setLocked(value);
    m_history.saveChange(std::make_unique<UpdateGraphicChange>(*this, id, before, graphic->toJSON()));
    // Visibility has its own notice, sent before the general one; the lock has just the general
    // one.
    if (isVisible)
        graphic->onVisibilityChanged(value);
    graphic->onPropertyChanged({{flag, value}});
    announce(
        PageChange(PageChange::Kind::GraphicsChanged, {id}, PageChange::VisibilityLock).withValues({{flag, value}}));
    markDirty();
}

void BasePage::setGraphicLocked(const QString &id, bool locked)
{
    setFlag(id, QStringLiteral("locked"), locked);
}
void BasePage::setGraphicVisible(const QString &id, bool visible)
{
    setFlag(id, QStringLiteral("visible"), visible);
}

void BasePage::toggleGraphicLock(const QString &id)
{
    // Goes through the setter, so a toggle is recorded and announced like a direct change. An
    // unknown id does nothing.
    if (const GraphicPtr g = findGraphicById(id))
        setGraphicLocked(id, !g->getLocked());
}

void BasePage::toggleGraphicVisibility(const QString &id)
{
    if (const GraphicPtr g = findGraphicById(id))
        setGraphicVisible(id, !g->getVisible());
}

void BasePage::undo()
{
    m_history.undo();
    // An undo counts as an edit: the flag is set without comparing the result with the state at
    // the last clearDirty.
    markDirty();
}

void BasePage::redo()
{
    m_history.redo();
    markDirty();
}

void BasePage::startBatch(const QString &description)
{
    // Opening a batch does not mark the page dirty; endBatch does so when it closes the batch, so
    // the two calls belong together.
    m_history.startBatch(description);
}

void BasePage::endBatch()
{
    m_history.endBatch();
    markDirty();
}

void BasePage::jumpToHistory(int index)
{
    // Like undo and redo, a jump leaves the page dirty whatever state it ends in.
    m_history.jumpTo(index);
    markDirty();
}

} // namespace velmora
