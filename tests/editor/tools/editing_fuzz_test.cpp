/*
 * Runs a long random mix of edits, undos and redos on one page, then replays only the edits still
 * in effect on a fresh page and compares both as text. Each Edit carries its random choices, so
 * the replay draws no numbers, and an Editor turns it into calls on the page and the tool
 * controllers. Group ids differ between the runs and are translated from the recorded id to the
 * replayed one. Snapshots check the page after each undo and redo along the way, and undoing
 * everything at the end must give the starting page.
 */
#include "tools_fixture.h"

#include "core/base/virtual_clock.h"
#include "core/graphics/graphic_clock.h"

#include "editor/tools/interaction/move_controller.h"
#include "editor/tools/interaction/resize_controller.h"
#include "editor/tools/interaction/rotate_controller.h"
#include "core/page/page_zorder.h"
#include "core/page/page_groups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace velmora;
using velmora::testing::PageFixture;

namespace {

// The test draws a kind with pick(9), so that number has to follow the length of this list.
// Reordering the list changes which edits a given seed produces.
enum class Kind { Add, Delete, Move, Resize, Rotate, Group, Ungroup, Reorder, Lock };

// One edit, with every random choice made up front so it can be replayed.
struct Edit
{
    Kind kind;
    // Ids of graphics, which are the same in both runs because they come from counters. Empty for
    // Add and Ungroup.
    QStringList ids;
    // A position for Add, a drag distance for Move and Resize, and the pointer's offset from the
    // frame centre for Rotate.
    QPointF delta;
    int number = 0; // handle, list index or a counter for new ids
};

// The page as a comparable text: graphics in list order and groups by what
// they hold (group ids are random and differ between runs).
QString canonical(const BasePage &page)
{
    // The order of the list goes into the text, so two pages holding equal graphics in a different
    // order count as different.
    QJsonArray graphics;
    for (const GraphicPtr &g : page.graphics())
        graphics.append(g->toJSON());
    QMap<QString, QString> groupKey;
    const GroupManager &groups = page.groupManager();
    // Needs a named std::function because it calls itself for groups inside groups. A group "grp5"
    // holding g1 and g2 becomes {grp5:g1,g2}, with no id of its own in the text.
    std::function<QString(const QString &)> keyOf = [&](const QString &id) -> QString {
        if (!groups.isGroup(id))
            return id;
        QStringList children;
        for (const QJsonValue &c : groups.getGroup(id)->value("children").toArray())
            children << keyOf(c.toString());
        return QStringLiteral("{") + groups.getGroup(id)->value("name").toString() + QLatin1Char(':')
               + children.join(',') + QLatin1Char('}');
    };
    QStringList groupTexts;
    for (const QString &id : groups.groupIds())
        groupTexts << keyOf(id);
    // The order of the ids says nothing across runs, so the texts are sorted before joining.
    groupTexts.sort();
    return QString::fromUtf8(QJsonDocument(graphics).toJson(QJsonDocument::Compact)) + groupTexts.join('|');
}

// Applies edits to one page through the same tools the canvas uses.
struct Editor
{
    // Creation stamps must not differ between the two runs.
    VirtualClock clock{1700000000000};
    // Members are set up in declaration order, so this has to stay after the clock it is given and
    // before the fixture. The starting graphics are then created under the fixed time.
    graphic_clock::ScopedClockOverride fixedStamps{clock};
    PageFixture fixture;
    std::map<QString, QString> groupIdOf; // group id of the recording run -> this run's

    Editor()
    {
        // Far more than the 2000 steps can fill, so no old entry is dropped. The cursor and the
        // final undo back to the start both rely on the full history.
        fixture.page->historyManager().setMaxHistoryLength(100000);
        // Neighbours overlap, being 40 x 30 but only 30 and 20 apart. The "g" prefix keeps these
        // ids apart from the "n" ids that Add hands out.
        for (int i = 0; i < 12; ++i)
            fixture.add(QStringLiteral("rect"), i * 30, i * 20, 40, 30, QStringLiteral("g%1").arg(i));
        // The starting graphics must not be undoable, or an undo could go below cursor 0.
        fixture.page->historyManager().clearHistory();
    }
    BasePage &page() { return *fixture.page; }

    // Keeps the order of the ids and skips those no longer on the page.
    std::vector<GraphicPtr> resolve(const QStringList &ids)
    {
        std::vector<GraphicPtr> out;
        for (const QString &id : ids) {
            if (GraphicPtr g = page().findGraphicById(id))
                out.push_back(g);
        }
        return out;
    }

    // Answers the id of a group it created.
    QString apply(const Edit &e, const QString &groupIdInRecording = {})
    {
        BasePage &p = page();
        switch (e.kind) {
        case Kind::Add:
            fixture.add(QStringLiteral("rect"), e.delta.x(), e.delta.y(), 30, 30, QStringLiteral("n%1").arg(e.number));
            break;
        case Kind::Delete:
            p.removeGraphic(e.ids.first());
            break;
        case Kind::Move: {
            MoveController move;
            // An even number switches the first option on and an odd one off, so both ways get
            // used.
            move.begin(resolve(e.ids), {}, {e.number % 2 == 0, 20, nullptr});
            // A single step stands for the whole drag, and the commit then makes it one history
            // entry.
            move.step(e.delta);
            move.recorder().commit(p, QStringLiteral("move"));
            break;
        }
        case Kind::Resize: {
            const std::vector<GraphicPtr> graphics = resolve(e.ids);
            ResizeController resize;
            // Relies on a frame existing, so the ids must name at least one graphic on the page.
            // The number picks a handle by remainder: 437 % 8 = 5.
            resize.begin(*SelectionFrame::of(graphics), kAllResizeHandles[size_t(e.number % 8)], graphics);
            resize.step(e.delta);
            resize.recorder().commit(p, QStringLiteral("resize"));
            break;
        }
        case Kind::Rotate: {
            const std::vector<GraphicPtr> graphics = resolve(e.ids);
            const SelectionFrame frame = *SelectionFrame::of(graphics);
            RotateController rotate;
            // The drag starts 50 to the right of the centre, so a delta of (0, 50) swings the
            // pointer a quarter turn to straight below it.
            rotate.begin(frame, graphics, frame.rect.center() + QPointF(50, 0));
            rotate.step(frame.rect.center() + e.delta);
            rotate.recorder().commit(p, QStringLiteral("rotate"));
            break;
        }
        case Kind::Group: {
            const auto group = page_groups::groupGraphics(p, e.ids, QStringLiteral("grp%1").arg(e.number));
            // Stays empty when no group was made.
            return group ? group->value("id").toString() : QString();
        }
        case Kind::Ungroup:
            // The map is empty in the recording run, so the id is used as given. In the replay it
            // leads to the group made there.
            page_groups::ungroupGraphic(p, groupIdOf.count(groupIdInRecording) ? groupIdOf[groupIdInRecording]
                                                                               : groupIdInRecording);
            break;
        case Kind::Reorder:
            page_zorder::reorderGraphic(p, e.ids.first(), e.number);
            break;
        case Kind::Lock:
            p.toggleGraphicLock(e.ids.first());
            break;
        }
        return {};
    }
};

TEST(EditingFuzz, RandomEditsWithUndoRedoMatchAReplayWithoutTheUndoneOnes)
{
    // The fixed seed repeats the same sequence with the same standard library, so a step number in
    // a failure message can be reached again.
    std::mt19937 rng(20261215);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

    Editor recording;
    const QString original = canonical(recording.page());
    struct Done
    {
        Edit edit;
        QString groupId;
    };
    std::vector<Done> done;               // edits in history order
    size_t cursor = 0;                    // edits [0, cursor) are in effect
    // Holds one element more than the edits in effect, with snaps[cursor] being the page as it is
    // now.
    std::vector<QString> snaps{original}; // the page after each edit in effect

    for (int step = 0; step < 2000; ++step) {
        const int roll = pick(100);
        if (roll < 12 && recording.page().canUndo()) {
            recording.page().undo();
            --cursor;
            ASSERT_EQ(canonical(recording.page()), snaps[cursor]) << "undo at step " << step;
            continue;
        }
        // A low roll that found nothing to undo ends up here too, and with nothing to redo either
        // the step becomes an edit.
        if (roll < 18 && recording.page().canRedo()) {
            recording.page().redo();
            ++cursor;
            ASSERT_EQ(canonical(recording.page()), snaps[cursor]) << "redo at step " << step;
            continue;
        }
        const auto &graphics = recording.page().graphics();
        // Parts in braces are evaluated from left to right, which fixes the order of the draws.
        // All of them are drawn whatever the kind, even if replaced below.
        Edit e{Kind(pick(9)), {}, {real(-120, 120), real(-120, 120)}, pick(1000)};
        // On an empty page the other kinds would have no graphic to pick.
        if (graphics.empty())
            e.kind = Kind::Add;
        // Draws may hit the same graphic twice, so the result can be shorter than count but holds
        // at least one id.
        auto someIds = [&](int most) {
            QStringList ids;
            const int count = 1 + pick(most);
            for (int i = 0; i < count; ++i) {
                const QString id = graphics[size_t(pick(int(graphics.size())))]->id();
                if (!ids.contains(id))
                    ids << id;
            }
            return ids;
        };
        QString ungroupTarget;
        switch (e.kind) {
        // Whole units: the pointer tools only ever leave whole units behind.
        case Kind::Add:
            // The step number is unique in the run, so new ids and group names never repeat.
            e.number = step;
            e.delta = {double(pick(800)), double(pick(600))};
            break;
        case Kind::Move:
        case Kind::Resize:
            e.ids = someIds(4);
            break;
        case Kind::Group:
            e.ids = someIds(4);
            e.number = step;
            break;
        case Kind::Ungroup: {
            const QStringList groups = recording.page().groupManager().groupIds();
            // With no group to dissolve, the step turns into a lock toggle.
            if (groups.isEmpty())
                e.kind = Kind::Lock, e.ids = someIds(1);
            else
                ungroupTarget = groups[pick(int(groups.size()))];
            break;
        }
        case Kind::Reorder:
            e.ids = someIds(1);
            // Goes past the end of the list as well: with 12 graphics it gives 0 to 14, where the
            // last valid index is 11.
            e.number = pick(int(graphics.size()) + 3);
            break;
        default:
            e.ids = someIds(1);
            break;
        }
        // The length alone would miss some edits: after one undo, a new edit replaces the undone
        // entry, so the length stays while the index moves on.
        const int before = recording.page().historyManager().historyLength();
        const int indexBefore = recording.page().historyManager().currentIndex();
        const QString created = recording.apply(e, ungroupTarget);
        // Only edits that made a history entry count; the others changed nothing.
        if (recording.page().historyManager().currentIndex() == indexBefore
            && recording.page().historyManager().historyLength() == before)
            continue;
        // A new edit drops the undone ones. With 8 edits done and cursor 5, done shrinks to 5 and
        // grows to 6, cursor becomes 6, and snaps is cut to 6 and grows to 7.
        done.resize(cursor);
        done.push_back({e, e.kind == Kind::Ungroup ? ungroupTarget : created});
        cursor = done.size();
        snaps.resize(cursor);
        snaps.push_back(canonical(recording.page()));
    }

    Editor replay;
    for (size_t i = 0; i < cursor; ++i) {
        const Done &d = done[i];
        const QString created = replay.apply(d.edit, d.groupId);
        // Must be filled before a later Ungroup in the replay looks the group up.
        if (d.edit.kind == Kind::Group)
            replay.groupIdOf[d.groupId] = created;
    }
    const QString recorded = canonical(recording.page());
    const QString replayed = canonical(replay.page());
    if (recorded != replayed) {
        // Finds the first differing character, or the end of the shorter text, and shows up to 200
        // characters before it and 200 from it on.
        int at = 0;
        while (at < recorded.size() && at < replayed.size() && recorded[at] == replayed[at])
            ++at;
        ADD_FAILURE() << "first difference at " << at << ":\n  "
                      << recorded.mid(std::max(0, at - 200), 400).toStdString() << "\n  "
                      << replayed.mid(std::max(0, at - 200), 400).toStdString();
    }

    // Comes after the comparison, since it takes the recorded page away from its final state.
    while (recording.page().canUndo())
        recording.page().undo();
    EXPECT_EQ(canonical(recording.page()), original);
}

} // namespace
