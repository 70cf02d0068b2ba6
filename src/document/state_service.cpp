/*
 * Keeps the editor's projects, templates and auto-save copy as JSON in the local store and puts
 * them back into the page and graphic stores. init() supplies those stores, and the public
 * operations that use them check requireInit() first. Writes pass through writeValue() and
 * removals through removeKey(), which report storage errors in one place. Loading and importing
 * share replacePages(), which migrates and builds the new pages before it touches the open ones.
 * Auto save is a timer that re-arms itself until stopAutoSave() cancels it.
 */
#include "document/state_service.h"

#include "document/project_restore.h"
#include "core/graphics/error_service.h"
#include "core/graphics/graphic_error.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>

namespace velmora {
namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Wall-clock UTC time with milliseconds; the auto-save timestamp comes from m_clock instead.
QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

const QString StateService::NOT_INITIALIZED = QStringLiteral("StateService not initialized. Call init() first.");

StateService::StateService(LocalStore &store, Clock &clock, ErrorService *errors, QObject *parent) :
    QObject(parent),
    m_store(store),
    m_clock(clock),
    m_errors(errors)
{
}

// The pending tick holds a bare `this`, so it is cancelled before the object goes.
StateService::~StateService()
{
    stopAutoSave();
}

void StateService::init(PageStore &pages, GraphicStore &graphics, const GraphicFactory &factory, EventBus *bus)
{
    // The pointers are set before the settings are read because startAutoSave() checks
    // requireInit(). Only addresses are kept, so the stores, the factory and the bus have to
    // outlive their use here.
    m_pages = &pages;
    m_graphics = &graphics;
    m_bus = bus;
    m_factory = &factory;
    // Missing or unreadable settings parse to an empty object, which turns auto save on at
    // DEFAULT_AUTO_SAVE_MS.
    const QJsonObject settings = QJsonDocument::fromJson(
                                     m_store.getItem(key(storage_keys::EDITOR_SETTINGS)).value_or(QString()).toUtf8())
                                     .object();
    if (settings.value(u"autoSave").toBool(true))
        startAutoSave(settings.value(u"autoSaveInterval").toInt(DEFAULT_AUTO_SAVE_MS));
}

Status StateService::requireInit() const
{
    return isInitialized() ? Status() : Status::failure(NOT_INITIALIZED);
}

Status StateService::startAutoSave(int intervalMs)
{
    if (Status ready = requireInit(); !ready.ok())
        return ready;
    // Stopping first keeps a single chain of ticks; without it, a second start would leave the old
    // timer saving beside the new one.
    stopAutoSave();
    scheduleTick(std::max(intervalMs, MIN_AUTO_SAVE_MS));
    return {};
}

// Arms one tick, which saves and then arms the next, so the interval counts from the end of a
// save. The result of autoSave() is dropped: writeValue() has already reported a failure, and the
// next tick tries again.
void StateService::scheduleTick(int intervalMs)
{
    m_autoSaveTimer = m_clock.schedule(intervalMs, this, [this, intervalMs] {
        autoSave();
        scheduleTick(intervalMs);
    });
}

void StateService::stopAutoSave()
{
    if (m_autoSaveTimer)
        m_clock.cancel(*m_autoSaveTimer);
    // Cleared so that a second stop does not cancel an id that is no longer pending.
    m_autoSaveTimer.reset();
}

Status StateService::autoSave()
{
    if (Status ready = requireInit(); !ready.ok())
        return ready;
    // Outside edit mode or without a current page this answers success but writes nothing, and an
    // earlier auto-save copy stays as it is.
    if (!m_editMode || !m_pages->currentPage())
        return {};
    return writeValue(key(storage_keys::EDITOR_AUTO_SAVE),
                      QJsonObject{{QStringLiteral("pages"), currentPages()},
                                  {QStringLiteral("currentPageId"), m_pages->currentPageId()},
                                  {QStringLiteral("timestamp"), double(m_clock.nowMs())}},
                      QStringLiteral("save"));
}

QJsonArray StateService::currentPages() const
{
    QJsonArray pages;
    for (const auto &page : m_pages->pages())
        pages.append(page->toJSON());
    return pages;
}

QJsonArray StateService::readList(const QString &storageKey) const
{
    // A key never written is a normal empty list and stays silent; text that is not a JSON array
    // also gives an empty list, but with a warning.
    const std::optional<QString> text = m_store.getItem(storageKey);
    if (!text)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray()) {
        qWarning().noquote() << "[StateService] ignoring an unreadable list under" << storageKey;
        return {};
    }
    return document.array();
}

Status StateService::writeValue(const QString &storageKey, const QJsonValue &value, const QString &operation)
{
    // A JSON document has an array or an object at its root, so the value's kind picks the
    // constructor. A plain string or number would be stored as an empty object.
    const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    const Status stored = m_store.setItem(storageKey, QString::fromUtf8(text));
    if (!stored.ok()) {
        // The error goes to the service given at construction, or to the shared one if there was
        // none, and the status is still returned to the caller.
        const StorageError error(stored.error(), QJsonObject{{QStringLiteral("operation"), operation},
                                                             {QStringLiteral("key"), storageKey}});
        (m_errors ? *m_errors : errorService()).handleError(error, QStringLiteral("Storage save key: ") + storageKey);
        qWarning().noquote() << "[StateService]" << error.toString();
    }
    return stored;
}

Status StateService::removeKey(const QString &storageKey)
{
    const Status removed = m_store.removeItem(storageKey);
    if (!removed.ok())
        (m_errors ? *m_errors : errorService())
            .handleError(StorageError(removed.error(),
                                      QJsonObject{{QStringLiteral("operation"), QStringLiteral("remove")},
                                                  {QStringLiteral("key"), storageKey}}),
                         QStringLiteral("Storage remove key: ") + storageKey);
    return removed;
}

QJsonArray StateService::projects() const
{
    return readList(key(storage_keys::EDITOR_PROJECTS));
}

// Appends a new entry on each call, even under a name already in the list, since entries are
// addressed by index.
Result<QJsonObject> StateService::saveProject(const QString &name)
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<QJsonObject>::failure(ready.error());
    const QString now = isoNow();
    const QJsonObject entry{{QStringLiteral("name"), name},
                            {QStringLiteral("pages"), currentPages()},
                            {QStringLiteral("createdAt"), now},
                            {QStringLiteral("updatedAt"), now}};
    QJsonArray list = projects();
    list.append(entry);
    if (Status stored = writeValue(key(storage_keys::EDITOR_PROJECTS), list, QStringLiteral("save")); !stored.ok())
        return Result<QJsonObject>::failure(stored.error());
    // The auto-save copy is dropped only after the project is stored, so a failed write keeps it.
    // A failed removal is reported but does not undo the save.
    removeKey(key(storage_keys::EDITOR_AUTO_SAVE));
    return entry;
}

bool StateService::replacePages(const QJsonArray &pages)
{
    // The bare page list is wrapped in a document because that is the form the migration takes.
    const ProjectMigrationResult migrated =
        ProjectMigration::migrateProject(QJsonObject{{QStringLiteral("pages"), pages}}, m_migrations);
    std::vector<std::unique_ptr<BasePage>> built = project_restore::pagesFromDocument(migrated.data, m_bus, *m_factory);
    // Checked before the store is touched: if no page could be built, the open pages and the
    // auto-save copy both stay.
    if (built.empty())
        return false;
    // The id is read before the vector is moved into the store.
    const QString first = built.front()->id();
    m_pages->replacePages(std::move(built), first);
    removeKey(key(storage_keys::EDITOR_AUTO_SAVE));
    return true;
}

Result<bool> StateService::loadProject(int index)
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<bool>::failure(ready.error());
    const QJsonArray list = projects();
    // An index outside the list answers false rather than a failure, as does a project whose pages
    // cannot be built; failure is kept for a missing init().
    if (index < 0 || index >= list.size())
        return false;
    return replacePages(list.at(index).toObject().value(u"pages").toArray());
}

Result<bool> StateService::deleteProject(int index)
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<bool>::failure(ready.error());
    QJsonArray list = projects();
    if (index < 0 || index >= list.size())
        return false;
    list.removeAt(index);
    // A failed write also answers false here, after writeValue() has reported the cause.
    return writeValue(key(storage_keys::EDITOR_PROJECTS), list, QStringLiteral("save")).ok();
}

Result<std::optional<QJsonObject>> StateService::saveTemplate(const QString &name)
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<std::optional<QJsonObject>>::failure(ready.error());
    QJsonArray graphics;
    for (const GraphicPtr &g : m_graphics->selectedGraphics())
        graphics.append(g->toJSON());
    // An empty selection is no error: the answer is an empty optional and the template list is not
    // written.
    if (graphics.isEmpty())
        return std::optional<QJsonObject>();
    const QJsonObject entry{{QStringLiteral("name"), name},
                            {QStringLiteral("graphics"), graphics},
                            {QStringLiteral("createdAt"), isoNow()}};
    QJsonArray list = readList(key(storage_keys::EDITOR_TEMPLATES));
    list.append(entry);
    if (Status stored = writeValue(key(storage_keys::EDITOR_TEMPLATES), list, QStringLiteral("save")); !stored.ok())
        return Result<std::optional<QJsonObject>>::failure(stored.error());
    return std::optional<QJsonObject>(entry);
}

Status StateService::applyTemplate(int index)
{
    if (Status ready = requireInit(); !ready.ok())
        return ready;
    const QJsonArray list = readList(key(storage_keys::EDITOR_TEMPLATES));
    BasePage *page = m_pages->currentPage();
    // A bad index and a missing current page give the same message.
    if (index < 0 || index >= list.size() || !page)
        return Status::failure(QStringLiteral("No such template"));
    m_graphics->batchUpdateSync([&] {
        for (const QJsonValue &record : list.at(index).toObject().value(u"graphics").toArray()) {
            Result<GraphicPtr> copy = page->copyGraphicFromRecord(record.toObject());
            // One unreadable graphic is skipped with a warning and the rest still go in, so the
            // call succeeds even if some were left out.
            if (!copy.ok()) {
                qWarning().noquote() << "[StateService] template graphic skipped:" << copy.error();
                continue;
            }
            const QPointF at = copy.value()->getPosition();
            // The copy is shifted by TEMPLATE_OFFSET on both axes before it is added, so it does
            // not land exactly on graphics still at the saved position.
            copy.value()->setPosition(at.x() + TEMPLATE_OFFSET, at.y() + TEMPLATE_OFFSET);
            page->addGraphic(copy.value());
        }
    });
    return {};
}

Status StateService::batchOperation(const QJsonArray &operations)
{
    if (Status ready = requireInit(); !ready.ok())
        return ready;
    static const QStringList known{QStringLiteral("add"), QStringLiteral("update"), QStringLiteral("delete"),
                                   QStringLiteral("move")};
    // Types are all checked before anything changes: an unknown type in the third operation leaves
    // the first two unapplied.
    for (const QJsonValue &op : operations)
        if (!known.contains(op.toObject().value(u"type").toString()))
            return Status::failure(
                QStringLiteral("Unknown batch operation: %1").arg(op.toObject().value(u"type").toString()));
    // From here on a failing operation does not stop the later ones or undo the earlier ones. Two
    // failures "a" and "b" come back as "a; b", with the other operations applied.
    QStringList problems;
    m_graphics->batchUpdateSync([&] {
        for (const QJsonValue &value : operations) {
            const QJsonObject op = value.toObject();
            const QString type = op.value(u"type").toString();
            const QString id = op.value(u"id").toString();
            if (type == u"add") {
                // Missing coordinates or sizes read as 0.
                Result<GraphicPtr> added = m_graphics->addGraphic(op.value(u"graphicType").toString(),
                                                                  op.value(u"x").toDouble(), op.value(u"y").toDouble(),
                                                                  op.value(u"width").toDouble(),
                                                                  op.value(u"height").toDouble());
                if (!added.ok())
                    problems << added.error();
            } else if (type == u"update") {
                if (Status updated = m_graphics->updateGraphic(id, op.value(u"properties").toObject()); !updated.ok())
                    problems << updated.error();
            } else if (type == u"delete") {
                // The result of the removal is not examined, so a delete adds nothing to the
                // problems.
                m_graphics->removeGraphic(id);
            } else if (BasePage *page = m_pages->currentPage()) {
                // Only "move" can reach this branch, since other types were refused above. Without
                // a current page it does nothing and reports no problem.
                page->moveGraphic(id, op.value(u"x").toDouble(), op.value(u"y").toDouble());
            }
        }
    });
    return problems.isEmpty() ? Status() : Status::failure(problems.join(u"; "));
}

Result<QString> StateService::exportProject() const
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<QString>::failure(ready.error());
    const QJsonObject file{{QStringLiteral("pages"), currentPages()}, {QStringLiteral("exportTime"), isoNow()}};
    return QString::fromUtf8(QJsonDocument(file).toJson(QJsonDocument::Indented));
}

Result<bool> StateService::importProject(const QString &jsonText)
{
    if (Status ready = requireInit(); !ready.ok())
        return Result<bool>::failure(ready.error());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8(), &error);
    // Text that parses but has an array at its root gives an empty object here, so it is refused
    // for lacking a pages list.
    if (error.error != QJsonParseError::NoError || !document.object().value(u"pages").isArray()) {
        qWarning().noquote() << "[StateService] import failed:"
                             << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("no pages list"));
        return false;
    }
    return replacePages(document.object().value(u"pages").toArray());
}

void StateService::registerSchemaMigrations(const QString &type, MigrationSteps steps)
{
    // replacePages() reads these steps when it runs, so they have to be registered before the load
    // or import they should apply to.
    m_migrations.insert(type, std::move(steps));
}

void StateService::cleanup()
{
    // The timer stops first because a tick reads m_pages, which is about to become null.
    stopAutoSave();
    m_pages = nullptr;
    m_graphics = nullptr;
}

} // namespace velmora
