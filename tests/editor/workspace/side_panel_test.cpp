/*
 * Checks how a side panel's width and collapsed state answer to dragging, the toggle button and
 * bus events, and that the results reach the settings. Drags go through beginResize, resizeTo and
 * endResize with plain horizontal positions, so no mouse events are needed. Each test works on its
 * own in-memory ConfigStore and compares the panel's state with the values that ui() then returns.
 */
#include "workspace_fixture.h"

#include "core/graphics/event_bus.h"
#include "editor/workspace/side_panel.h"

#include <QLabel>
#include <QToolButton>
#include <QVariantMap>

namespace velmora::testing {
namespace {

using Side = SidePanel::Side;

TEST(SidePanel, DraggingTheHandleChangesTheWidthWithinTheLimits)
{
    struct Case
    {
        Side side;
        int travel;
        int width;
        const char *key;
    } cases[] = {
        {Side::Left, 1000, 600, "leftPanelWidth"},  // far right: stops at the maximum
        {Side::Left, -1000, 200, "leftPanelWidth"}, // far left: stops at the minimum
        {Side::Left, 30, 250, "leftPanelWidth"},
        {Side::Right, -50, 370, "rightPanelWidth"}, // the right panel's handle is on its left edge
        {Side::Right, 1000, 200, "rightPanelWidth"},
    };
    // The table implies starting widths of 220 on the left and 320 on the right when nothing is
    // stored. Left: 220 + 30 = 250, and 220 + 1000 is cut to 600. Right: travel counts the other
    // way, so -50 gives 320 + 50 = 370, and 1000 is cut to 200.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " dragged by " << c.travel);
        auto config = memoryConfig();
        SidePanel panel(c.side, *config, "editor.layers", new QLabel);
        panel.beginResize(500);
        EXPECT_TRUE(panel.isResizing());
        // What counts is the distance from the position given to beginResize; the 500 itself is
        // arbitrary.
        panel.resizeTo(500 + c.travel);
        panel.endResize();
        EXPECT_FALSE(panel.isResizing());
        EXPECT_EQ(panel.width(), c.width) << c.key << " " << c.travel;
        EXPECT_EQ(config->ui().value(c.key).toInt(), c.width) << "written to the settings";
    }
}

TEST(SidePanel, CollapsingShowsOnlyTheToggleAndIsRemembered)
{
    auto config = memoryConfig();
    SidePanel panel(Side::Left, *config, "editor.layers", new QLabel);
    // Children of a window that is not shown report isVisible() as false, so without this the
    // hidden checks below would pass even if collapsing hid nothing.
    panel.show();
    EXPECT_EQ(panel.width(), 220);
    EXPECT_EQ(panel.toggleButton()->text(), "‹");
    EXPECT_EQ(panel.toggleButton()->toolTip(), msg("editor.collapsePanel"));

    panel.toggleButton()->click();
    EXPECT_TRUE(config->ui().value("leftPanelCollapsed").toBool());
    EXPECT_EQ(panel.width(), 16);
    EXPECT_FALSE(panel.content()->isVisible());
    EXPECT_FALSE(panel.resizeHandle()->isVisible());
    EXPECT_EQ(panel.toggleButton()->text(), "›");
    EXPECT_EQ(panel.toggleButton()->toolTip(), msg("editor.expandPanel"));

    // A collapsed panel cannot be dragged.
    panel.beginResize(0);
    panel.resizeTo(300);
    // The stored width remains the expanded one: neither the collapsed 16 nor the ignored drag
    // overwrites it.
    EXPECT_EQ(config->ui().value("leftPanelWidth").toInt(), 220);

    // Sharing the first panel's config is what lets this one start collapsed.
    SidePanel reopened(Side::Left, *config, "editor.layers", new QLabel);
    EXPECT_TRUE(reopened.isCollapsed());
    EXPECT_EQ(reopened.width(), 16);
}

TEST(SidePanel, LayoutEventsOnTheBusResizeBothPanels)
{
    auto config = memoryConfig();
    EventBus bus;
    SidePanel left(Side::Left, *config, "editor.layers", new QLabel);
    SidePanel right(Side::Right, *config, "editor.properties", new QLabel);
    left.listenTo(bus);
    right.listenTo(bus);

    bus.emitEvent("layout-config-changed", QVariantMap{{"leftPanelDefaultWidth", 300},
                                                       {"rightPanelDefaultWidth", 400},
                                                       {"minWidth", 200},
                                                       {"maxWidth", 600},
                                                       {"collapsedWidth", 16}});
    EXPECT_EQ(left.width(), 300);
    EXPECT_EQ(right.width(), 400);
    EXPECT_EQ(config->ui().value("rightPanelWidth").toInt(), 400);

    // The layout reset stores its values first, then announces them.
    left.setCollapsed(true);
    // The reset event below has no payload, so the panels must read these values back from the
    // config. The left one also has to expand again, or it would report the collapsed width
    // instead of 220.
    config->updateUIConfig({{"leftPanelWidth", 220},
                            {"rightPanelWidth", 320},
                            {"leftPanelCollapsed", false},
                            {"collapsedPanelWidth", 24}});
    bus.emitEvent("reset-panel-layout");
    EXPECT_EQ(left.width(), 220);
    EXPECT_EQ(right.width(), 320);
    right.setCollapsed(true);
    // The collapsed width comes from the settings too: 24 has replaced 16.
    EXPECT_EQ(right.width(), 24);
}

} // namespace
} // namespace velmora::testing
