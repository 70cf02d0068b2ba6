/*
 * Gathers edited values by path and turns them into a single page update. stage() fills m_staged
 * and starts the timer; the timer, a change of target, commitNow() or the destructor then calls
 * flush(), which hands the values to write(). That picks between page properties, one graphic and
 * a batch over a selection, with graphicChanges() sorting the paths into the members the page's
 * update takes. Staged values belong to the current target, so they have to be written before the
 * target changes.
 */
#include "editor/properties/property_committer.h"

#include "core/page/base_page.h"

namespace velmora {

namespace {

// Members the graphic's update merges key by key; everything else of the configuration goes
// under "config", where a nested object is replaced whole.
const QString kGeometry = QStringLiteral("geometry");
const QString kStyle = QStringLiteral("style");
const QString kCustomProps = QStringLiteral("customProps");
const QString kAnimation = QStringLiteral("animation");

bool isTopLevelFlag(const QString &key)
{
    return key == QLatin1String("zIndex") || key == QLatin1String("locked") || key == QLatin1String("visible");
}

// QJsonObject returns nested objects as copies, so the inner one is taken out, extended and put
// back. A missing member starts as an empty object.
void insertInto(QJsonObject &changes, const QString &member, const QString &key, const QJsonValue &value)
{
    QJsonObject inner = changes.value(member).toObject();
    inner.insert(key, value);
    changes.insert(member, inner);
}

} // namespace

PropertyCommitter::PropertyCommitter(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock), m_timer(clock) {}

// If the page was deleted first, m_page is null and write() drops the staged values without a
// signal.
PropertyCommitter::~PropertyCommitter()
{
    flush();
}

void PropertyCommitter::setTarget(BasePage *page, const QString &graphicId, const QStringList &alsoEdited)
{
    if (page == m_page && graphicId == m_graphicId && alsoEdited == m_alsoEdited)
        return;
    flush();
    m_page = page;
    m_graphicId = graphicId;
    m_alsoEdited = graphicId.isEmpty() ? QStringList() : alsoEdited;
    // The list may name the edited graphic itself; left in, it would be written twice, and a
    // selection of one would run as a batch.
    m_alsoEdited.removeAll(graphicId);
}

void PropertyCommitter::stage(const QString &path, const QJsonValue &value)
{
    if (!m_page)
        return;
    // A later value for the same path replaces the earlier one. Edits at 0, 100 and 200 ms are
    // written together at 350 ms.
    m_staged.insert(path, value);
    m_timer.start(COMMIT_DELAY_MS, [this] { flush(); });
}

QJsonValue PropertyCommitter::pendingOr(const QString &path, const QJsonValue &stored) const
{
    // Asks contains(), so that a staged null still counts as an edit.
    return m_staged.contains(path) ? m_staged.value(path) : stored;
}

Status PropertyCommitter::flush()
{
    m_timer.stop();
    if (m_staged.isEmpty())
        return {};
    // Emptied before the write, so that a slot that calls flush() in answer to it does not write
    // the same values again, and values staged meanwhile are kept for the next write.
    const QJsonObject staged = std::exchange(m_staged, {});
    return write(staged);
}

// `changes` is already in the shape the update takes and goes only to the target graphic, not to
// the rest of the selection. The flush comes first so that older typed values cannot overwrite it
// later.
Status PropertyCommitter::commitNow(const QJsonObject &changes)
{
    flush();
    if (!m_page || m_graphicId.isEmpty())
        return Status::failure(QStringLiteral("Nothing is selected"));
    const Status status = m_page->updateGraphic(m_graphicId, changes);
    emit committed(status);
    return status;
}

// For example, geometry.width = 80, customProps.fillColor = "red" and name = "A" become geometry
// {width: 80}, properties {fillColor: "red"} and config {name: "A"}.
QJsonObject PropertyCommitter::graphicChanges(const QJsonObject &staged, const QJsonObject &config)
{
    QJsonObject changes;
    QJsonObject configChanges;
    for (auto it = staged.constBegin(); it != staged.constEnd(); ++it) {
        const QString &path = it.key();
        // Only the first dot splits the path: "a.b.c" gives member "a" and key "b.c".
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            if (isTopLevelFlag(path))
                changes.insert(path, it.value());
            else
                configChanges.insert(path, it.value());
            continue;
        }
        const QString member = path.left(dot);
        const QString key = path.mid(dot + 1);
        if (member == kGeometry || member == kStyle || member == kAnimation)
            insertInto(changes, member, key, it.value());
        else if (member == kCustomProps)
            insertInto(changes, QStringLiteral("properties"), key, it.value());
        else {
            // Other nested members are replaced whole by the update: start from the stored one.
            QJsonObject inner = configChanges.contains(member) ? configChanges.value(member).toObject()
                                                               : config.value(member).toObject();
            // A second staged key of the same member builds on the object already in
            // configChanges; starting from the stored one again would lose the first.
            inner.insert(key, it.value());
            configChanges.insert(member, inner);
        }
    }
    if (!configChanges.isEmpty())
        changes.insert(QStringLiteral("config"), configChanges);
    return changes;
}

// The result may be empty, for instance when only the name was edited; write() then skips that
// graphic.
QJsonObject PropertyCommitter::sharedEdit(const QJsonObject &staged, bool sameType)
{
    QJsonObject shared;
    for (auto it = staged.constBegin(); it != staged.constEnd(); ++it) {
        // Names stay apart; another type's settings would be foreign keys.
        if (it.key() == QLatin1String("name") || (!sameType && it.key().startsWith(kCustomProps + QLatin1Char('.'))))
            continue;
        shared.insert(it.key(), it.value());
    }
    return shared;
}

Status PropertyCommitter::writeGraphic(const QString &graphicId, const QJsonObject &staged)
{
    const GraphicPtr graphic = m_page->findGraphicById(graphicId);
    if (!graphic)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(graphicId));
    QJsonObject changes = graphicChanges(staged, graphic->config());
    // Added to the config keys already gathered, not put in their place. An edit of geometry alone
    // has no config yet and gets one just for the time.
    QJsonObject config = changes.value(QLatin1String("config")).toObject();
    config.insert(QStringLiteral("updatedAt"), m_clock.nowMs());
    changes.insert(QStringLiteral("config"), config);
    return m_page->updateGraphic(graphicId, changes);
}

Status PropertyCommitter::write(const QJsonObject &staged)
{
    if (!m_page)
        return {};
    Status status;
    if (m_graphicId.isEmpty()) {
        status = m_page->updatePageProperties(staged);
    } else if (m_alsoEdited.isEmpty()) {
        status = writeGraphic(m_graphicId, staged);
    } else {
        // May be null; the other graphics are then treated as being of another type and get no
        // customProps keys. The status reported is that of the edited graphic.
        const GraphicPtr edited = m_page->findGraphicById(m_graphicId);
        m_page->startBatch(QStringLiteral("history.batchEdit"));
        status = writeGraphic(m_graphicId, staged);
        for (const QString &id : std::as_const(m_alsoEdited)) {
            const GraphicPtr other = m_page->findGraphicById(id);
            const QJsonObject shared = other ? sharedEdit(staged, edited && other->type() == edited->type())
                                             : QJsonObject();
            // A graphic deleted meanwhile is passed over; the others still change.
            if (!shared.isEmpty())
                writeGraphic(id, shared);
        }
        // Nothing after startBatch() returns early, so the batch is closed even when a write is
        // refused.
        m_page->endBatch();
    }
    emit committed(status);
    return status;
}

} // namespace velmora
