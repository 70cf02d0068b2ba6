#pragma once

#include "core/base/result.h"
#include "core/graphics/base_graphic.h"
#include "core/page/group_manager.h"
#include "core/page/guide_lines.h"
#include "core/page/history_manager.h"
#include "core/page/page_change.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class EventBus;
class GraphicFactory;
class PageContext;
struct TransformSnapshot;

// `candidate`, or `candidate-2`, `-3`, ... when it is taken.
QString withCounterIfTaken(const QString &candidate, const std::function<bool(const QString &)> &taken);

// What loading a page record left out; the rest of the page loaded.
struct PageLoadReport
{
    QStringList warnings;
    bool ok() const { return warnings.isEmpty(); }
};

// Result of duplicating a group.
struct DuplicateGroupResult
{
    QString groupId; // empty when the copies could not be grouped
    QStringList memberIds;
};

// One HMI screen: its properties, its graphics in list order, its groups, and
// the undo history. Every edit goes through one of the operations below, each
// of which records history, announces itself once through changed() and marks
// the page dirty, so the three never disagree.
class BasePage : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_PAGE_WIDTH = 1920;
    static constexpr int DEFAULT_PAGE_HEIGHT = 1080;
    static constexpr int DEFAULT_SCALE = 100;
    static constexpr int MIN_SCALE = 10;
    static constexpr int MAX_SCALE = 200;
    static constexpr int DEFAULT_HISTORY_LIMIT = 50;
    static constexpr int DUPLICATE_OFFSET = 20;

    // The gateway's in-place change of several graphics; a failure undoes it.
    using Mutator = std::function<Status(const std::vector<GraphicPtr> &graphics)>;

    BasePage(EventBus *bus, const GraphicFactory &factory, QObject *parent = nullptr);
    ~BasePage() override;

    // "page-" + milliseconds + "-" + six random base-36 characters, so two pages
    // made in the same millisecond differ.
    static QString generatePageId();
    static QJsonObject defaultThemeColors();
    static QJsonObject freeLayout();
    // The page a fresh editor starts with.
    static std::unique_ptr<BasePage> createDefaultPage(EventBus *bus, const GraphicFactory &factory);

    // Properties.
    const QString &id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString name() const { return m_properties.value(QStringLiteral("name")).toString(); }
    double width() const { return m_properties.value(QStringLiteral("width")).toDouble(); }
    double height() const { return m_properties.value(QStringLiteral("height")).toDouble(); }
    double scale() const { return m_properties.value(QStringLiteral("scale")).toDouble(); }
    QString fitMode() const { return m_properties.value(QStringLiteral("fitMode")).toString(); }
    QString backgroundColor() const { return m_properties.value(QStringLiteral("backgroundColor")).toString(); }
    // Any page property of the record ("icon", "dataSource", ...); Undefined when absent.
    QJsonValue property(const QString &key) const { return m_properties.value(key); }
    const QJsonObject &layout() const { return m_layout; }

    bool isDirty() const { return m_dirty; }
    // Grows with every announced change; caches of derived lists compare it.
    quint64 changeRevision() const { return m_revision; }
    void markDirty();
    void clearDirty();

    // Record.
    QJsonObject toJSON() const;
    PageLoadReport fromJSON(const QJsonObject &record);
    // Loads an imported page file over this page: announced as an import, marks the page dirty.
    PageLoadReport importRecord(const QJsonObject &record);
    void dispose();
    bool disposed() const { return m_disposed; }

    // Lookup.
    GraphicPtr findGraphicById(const QString &id) const { return m_index.value(id); }
    const std::vector<GraphicPtr> &graphics() const { return m_graphics; }
    // Ascending z-index, ties in list order.
    std::vector<GraphicPtr> getSortedGraphics() const;
    int indexOf(const QString &graphicId) const;

    // Graphic changes.
    void addGraphic(const GraphicPtr &graphic, bool autoZIndex = true, bool recordHistory = true);
    void removeGraphic(const QString &id, bool recordHistory = true);
    // Removes the graphics as one history entry.
    void removeGraphics(const QStringList &ids);
    // A rejected update changes and records nothing and says why.
    Status updateGraphic(const QString &id, const QJsonObject &changes, int mergeId = -1);
    Status updatePageProperties(const QJsonObject &properties);
    // Records an edit already made to the page (a gesture's release) and announces it.
    void applyChange(HistoryChangePtr change, const PageChange &announced);
    // A gesture step: runs `step`, which changes the graphics `ids`, and announces
    // it as live-only. Nothing is recorded and the page stays as dirty as it was.
    void changeLive(const QStringList &ids, PageChange::Flags flags, const std::function<void()> &step);
    // Changes the graphics `ids` in place as one entry. Announced as the changed
    // graphics with `announced`'s kind; a group transform is announced even when nothing moved.
    Status mutate(const QStringList &ids, const Mutator &mutator,
                  const QString &description = QStringLiteral("history.batchOperation"), PageChange announced = {});
    // Like mutate, for changes of position, size and rotation only: each changed graphic records its
    // transform instead of its whole record, so arranging many graphics stays cheap.
    Status mutateTransforms(const QStringList &ids, const Mutator &mutator, const QString &description);
    // Steps sharing a merge id (one drag) fold into one history entry.
    void moveGraphic(const QString &id, double x, double y, int mergeId = -1);
    void resizeGraphic(const QString &id, double width, double height, int mergeId = -1);
    GraphicPtr duplicateGraphic(const QString &id);
    std::optional<DuplicateGroupResult> duplicateGroup(const QString &groupId);
    void setGraphicLocked(const QString &id, bool locked);
    void toggleGraphicLock(const QString &id);
    void setGraphicVisible(const QString &id, bool visible);
    void toggleGraphicVisibility(const QString &id);
    // Replaces every graphic; clears the history, whose records refer to the old ones.
    PageLoadReport importGraphics(const QJsonArray &records);
    QJsonArray exportGraphics() const;

    // Re-creates a graphic from its record with an id unused on this page.
    Result<GraphicPtr> copyGraphicFromRecord(const QJsonObject &record);
    QString uniqueGraphicId(const QString &type) const;

    // Timer records, run by the runtime's TimerManager and saved with the page.
    // An edit marks the page dirty; run counts and last run times
    // (`markDirty` false) are saved along but are no edit.
    const QJsonArray &timers() const { return m_timers; }
    void setTimers(const QJsonArray &timers, bool markDirty = true);

    // Groups (operations in page_groups).
    GroupManager &groupManager() { return m_groups; }
    const GroupManager &groupManager() const { return m_groups; }
    // Records a change of the groups as one entry and announces what `change`
    // answers; nothing is recorded when it answers none or changes nothing.
    bool changeGroups(bool isGrouping, const std::function<std::optional<PageChange>(GroupManager &)> &change,
                      const QString &description = {});

    // Guide lines (operations in page_guides). Saved with the page but outside the history:
    // a change that `change` reports is announced and marks the page dirty.
    const GuideLineSet &guideLines() const { return m_guideLines; }
    std::vector<GuideLine> getAllGuideLines() const { return m_guideLines.all(); }
    std::optional<GuideLine> getGuideLine(const QString &id) const { return m_guideLines.find(id); }
    bool changeGuides(const std::function<bool(GuideLineSet &)> &change);

    // Stacking order (operations in page_zorder): `reorder` rearranges the graphics sorted
    // by z-index, which are then numbered 0..n-1; one entry, none when nothing moved.
    void restack(const QString &description, const std::function<void(std::vector<GraphicPtr> &sorted)> &reorder);

    // History.
    HistoryManager &historyManager() { return m_history; }
    const HistoryManager &historyManager() const { return m_history; }
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void startBatch(const QString &description = QStringLiteral("history.batchOperation"));
    void endBatch();
    void jumpToHistory(int index);

    PageContext &context() { return *m_context; }
    EventBus *eventBus() const { return m_bus; }
    const GraphicFactory &factory() const { return *m_factory; }

    // Used by history records: change the page without recording.
    void insertGraphicAt(const GraphicPtr &graphic, int listIndex);
    void restoreGraphicRecord(const QString &id, const QJsonObject &record);
    void applyTransform(const QString &id, const TransformSnapshot &target, const TransformSnapshot &other);
    void applyZIndexes(const QList<QPair<QString, double>> &snapshot);
    void applyPageProperties(const QJsonObject &properties);
    void restoreGroups(const QJsonArray &groups);

signals:
    void dirtyChanged(bool dirty);
    // Once per operation, after the page changed.
    void changed(const PageChange &change);

private:
    void announce(const PageChange &change);
    PageLoadReport loadRecord(const QJsonObject &record);
    PageLoadReport replaceGraphics(const QJsonArray &records);
    void attach(const GraphicPtr &graphic);
    void detach(const GraphicPtr &graphic);
    void removeFromList(const QString &id);
    // Announces the changed graphics as `announced` (a group transform is announced even when
    // nothing moved).
    Status applyBatchGraphicChange(const std::vector<GraphicPtr> &graphics, const QString &description,
                                   const Mutator &mutator, PageChange announced = {});
    void setFlag(const QString &id, const QString &flag, bool value);
    std::vector<GraphicPtr> resolve(const QStringList &ids) const;
    QString newGroupId() const;

    EventBus *m_bus;
    const GraphicFactory *m_factory;
    QString m_id;
    QJsonObject m_properties; // every page record member except id, layout, graphics and the lists
    QJsonObject m_layout;
    QJsonArray m_timers;
    GuideLineSet m_guideLines;
    std::vector<GraphicPtr> m_graphics;
    QHash<QString, GraphicPtr> m_index;
    GroupManager m_groups;
    HistoryManager m_history;
    std::unique_ptr<PageContext> m_context;
    bool m_dirty = false;
    bool m_disposed = false;
    quint64 m_revision = 0;
};

} // namespace velmora
