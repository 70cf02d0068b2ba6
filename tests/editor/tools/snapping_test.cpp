/*
 * Checks the two ways a dragged graphic is pulled into place: GridSnapManager moves a point to
 * grid lines and nearby graphics, and SmartAlignManager lines a box up with other boxes and
 * guides. Grid snapping runs in two stages, and the second works from the point that the first
 * produced. Alignment is split into detecting targets and applying one of them, so a caller can
 * choose between the two. The managers are left at their default settings except where a test sets
 * a config.
 */
#include "editor/tools/snapping/grid_snap_manager.h"
#include "editor/tools/snapping/smart_align_manager.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One row of the snapping table. The order of targetKinds counts, with grid targets before edges.
struct SnapCase
{
    const char *name;
    QPointF point;
    std::vector<SnapReference> references;
    QPointF expected;
    QStringList targetKinds; // "type:position"
};

QStringList kinds(const std::vector<SnapTarget> &targets)
{
    QStringList out;
    for (const SnapTarget &t : targets)
        out << t.type + QLatin1Char(':') + t.position;
    return out;
}

TEST(GridSnapManager, SnapsToGridThenToGraphicsFromTheSnappedPoint)
{
    const SnapReference ref{QStringLiteral("r"), QRectF(100, 500, 50, 50)};
    const SnapCase cases[] = {
        {"both axes within reach", {27, 33}, {}, {20, 40}, {"grid:centerX", "grid:centerY"}},
        {"nine away from either line", {31, 29}, {}, {31, 29}, {}},
        // 146 snaps to the grid line 140 first, which is 10 from the right edge.
        {"graphics compare the grid-snapped point", {146, 0}, {ref}, {140, 0}, {"grid:centerX", "grid:centerY"}},
        {"edge within reach after the grid",
         {106, 507},
         {ref},
         {100, 500},
         {"grid:centerX", "grid:centerY", "edge:left", "edge:top"}},
    };
    GridSnapManager manager;
    for (const SnapCase &c : cases) {
        const SnapResult r = manager.snapPosition(c.point, c.references);
        EXPECT_EQ(r.point, c.expected) << c.name;
        EXPECT_EQ(kinds(r.targets), c.targetKinds) << c.name;
    }
}

TEST(GridSnapManager, DisabledMovesNothingButDetectionStillReports)
{
    GridSnapManager manager;
    GridSnapConfig config;
    config.enabled = false;
    manager.setConfig(config);
    const SnapResult r = manager.snapPosition({27, 33});
    EXPECT_EQ(r.point, QPointF(27, 33));
    EXPECT_TRUE(r.targets.empty());
    // Detection ignores the enabled flag, so the lines in reach can still be reported while the
    // point stays put.
    EXPECT_EQ(kinds(manager.detectSnapTargets({27, 33})), QStringList({"grid:centerX", "grid:centerY"}));
}

TEST(GridSnapManager, GridLinesCoverTheBoundsAndStayBounded)
{
    GridSnapManager manager;
    const GridLines lines = manager.getGridLines(QRectF(-30, 10, 70, 30));
    // The range is widened outwards to whole grid steps: -30 starts at -40 and 10 starts at 0, so
    // the lines enclose the bounds.
    EXPECT_EQ(lines.vertical, std::vector<double>({-40, -20, 0, 20, 40}));
    EXPECT_EQ(lines.horizontal, std::vector<double>({0, 20, 40}));
    GridSnapConfig tiny;
    // At this spacing the area would need about 1e12 lines in each direction. The cap keeps the
    // list from exhausting memory.
    tiny.gridSize = 1e-6;
    manager.setConfig(tiny);
    EXPECT_LE(manager.getGridLines(QRectF(0, 0, 1e6, 1e6)).vertical.size(), 10000u);
}

TEST(SmartAlignManager, GraphicTargetsComeBeforeGuideTargetsAndOnlyOneAxisMoves)
{
    SmartAlignManager manager;
    // Dragged box: left edge 5 right of the other's left edge; centre x 3 from a guide.
    const QRectF dragged(105, 300, 40, 40);
    const std::vector<GuideLine> guides{{QStringLiteral("guide-1"), 128, QStringLiteral("vertical"), {}}};
    const auto targets = manager.detectAlignTargets(QStringLiteral("d"), dragged,
                                                    {{QStringLiteral("d"), QRectF(0, 0, 10, 10)},
                                                     {QStringLiteral("o"), QRectF(100, 0, 200, 50)}},
                                                    guides);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], (AlignTarget{QStringLiteral("left"), 100, QStringLiteral("o"), {}}));
    // The dragged centre is 105 + 20 = 125, so the guide at 128 is nearer than the left edge 5
    // away. It still comes second, since graphics rank before guides whatever the distance.
    EXPECT_EQ(targets[1], (AlignTarget{QStringLiteral("centerX"), 128, {}, QStringLiteral("guide-1")}));
    EXPECT_EQ(SmartAlignManager::applyAlignment(dragged, targets[0]), QRectF(100, 300, 40, 40));
}

TEST(SmartAlignManager, ApplyAlignmentPerTargetType)
{
    const QRectF box(10, 20, 40, 60);
    const struct
    {
        const char *type;
        QPointF topLeft;
    } cases[] = {
        {"left", {100, 20}}, {"right", {60, 20}},  {"centerX", {80, 20}},
        {"top", {10, 100}},  {"bottom", {10, 40}}, {"centerY", {10, 70}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SmartAlignManager::applyAlignment(box, {QLatin1String(c.type), 100, {}, {}}).topLeft(), c.topLeft)
            << c.type;
}

} // namespace
