/*
 * Checks the geometry behind moving, resizing and turning a selection, with figures that can be
 * worked out by hand. The free functions take the state at the start of a gesture plus the
 * pointer's travel and return the new box or angle. SelectionFrame works the other way, telling
 * which handle lies under a point at a given zoom and rotation. Coordinates are page units with y
 * growing downwards, and nothing here needs a page or a widget.
 */
#include "editor/tools/selection/selection_frame.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(ResizeRect, EveryHandleMovesItsEdgesAndKeepsTheOppositeOnesWhenClamped)
{
    // Spans x 100 to 150 and y 100 to 140. Dragging TOP_LEFT by (10, 5) moves two edges to 110 and
    // 105, leaving 40 x 35. Dragging LEFT by 500 stops 10 short of the fixed right edge: 150 - 10
    // = 140.
    const QRectF start(100, 100, 50, 40);
    const struct
    {
        ResizeHandle handle;
        QPointF delta;
        QRectF expected;
    } cases[] = {
        {ResizeHandle::TOP_LEFT, {10, 5}, {110, 105, 40, 35}},
        {ResizeHandle::TOP_RIGHT, {10, 5}, {100, 105, 60, 35}},
        {ResizeHandle::BOTTOM_LEFT, {10, 5}, {110, 100, 40, 45}},
        {ResizeHandle::BOTTOM_RIGHT, {10, 5}, {100, 100, 60, 45}},
        {ResizeHandle::LEFT, {10, 5}, {110, 100, 40, 40}},
        {ResizeHandle::RIGHT, {10, 5}, {100, 100, 60, 40}},
        {ResizeHandle::TOP, {10, 5}, {100, 105, 50, 35}},
        {ResizeHandle::BOTTOM, {10, 5}, {100, 100, 50, 45}},
        // Far past the opposite corner: a 10 x 10 box whose bottom-right corner stays.
        {ResizeHandle::TOP_LEFT, {500, 500}, {140, 130, 10, 10}},
        {ResizeHandle::BOTTOM_RIGHT, {-500, -500}, {100, 100, 10, 10}},
        {ResizeHandle::LEFT, {500, 0}, {140, 100, 10, 40}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resizeRect(start, c.handle, c.delta.x(), c.delta.y()), c.expected)
            << resizeHandleName(c.handle).toStdString();
}

TEST(MapProportional, KeepsRelativeLayoutAndComesBackExactly)
{
    const QRectF frame(0, 0, 200, 100);
    const QRectF left(0, 0, 80, 100);
    const QRectF right(120, 20, 80, 60);
    const QRectF squeezed(0, 0, 10, 10);
    // The frame doubles in width and halves in height, so the right box goes from x 120 to 240, y
    // 20 to 10, and 80 x 60 to 160 x 30.
    EXPECT_EQ(mapProportional(left, frame, QRectF(0, 0, 400, 50)), QRectF(0, 0, 160, 50));
    EXPECT_EQ(mapProportional(right, frame, QRectF(0, 0, 400, 50)), QRectF(240, 10, 160, 30));
    // Mapped from the start frame, not step by step: a squeeze does not lose the layout.
    const QRectF tiny = mapProportional(right, frame, squeezed);
    EXPECT_GT(tiny.width(), 0);
    EXPECT_EQ(mapProportional(right, frame, frame), right);
}

TEST(RotationAfterTurn, TakesTheShortWayAndKeepsTheSign)
{
    // From 170 to -170 the raw difference is -340, which is a turn of 20 the short way. A full
    // circle is dropped from the sum, so 350 + 20 gives 10, but 10 - 30 stays -20 and is not
    // turned into 340.
    const struct
    {
        double start, from, to, expected;
    } cases[] = {
        {350, 0, 20, 10},    {10, 0, -30, -20}, {0, 170, -170, 20}, // across the atan2 seam
        {0, -170, 170, -20}, {90, 45, 45, 90},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(rotationAfterTurn(c.start, c.from, c.to), c.expected) << c.start << " " << c.to;
}

TEST(SelectionFrame, HandlesKeepTheirScreenSizeAtEveryZoom)
{
    const SelectionFrame frame{QRectF(100, 100, 200, 100), 0, true};
    for (double zoom : {0.1, 0.5, 1.0, 4.0}) {
        const QRectF h = frame.handleRect(ResizeHandle::BOTTOM_RIGHT, zoom);
        // Dividing by the zoom turns screen pixels into page units: at zoom 0.1 the probe lies 40
        // units off the corner, at zoom 4 only 1.
        EXPECT_DOUBLE_EQ(h.width() * zoom, SelectionFrame::HANDLE_SCREEN_SIZE) << zoom;
        // 4 screen pixels off the corner still grabs the handle at any zoom.
        EXPECT_EQ(frame.handleAt(QPointF(300, 100) + QPointF(4, 4) / zoom + QPointF(0, 100), zoom),
                  ResizeHandle::BOTTOM_RIGHT)
            << zoom;
    }
}

TEST(SelectionFrame, RotatedFrameHitsHandlesWhereTheyAreDrawn)
{
    const SelectionFrame frame{QRectF(0, 0, 100, 20), 90, true};
    // Turned 90 degrees about (50, 10): the top-left corner is drawn at (60, -40).
    EXPECT_EQ(frame.handleAt({60, -40}, 1), ResizeHandle::TOP_LEFT);
    // The unturned corner must no longer respond, which shows that the hit test applies the
    // rotation.
    EXPECT_FALSE(frame.handleAt({0, 0}, 1).has_value());
    // The rotation handle sits beyond the (turned) top edge, to the right.
    EXPECT_TRUE(frame.onRotationHandle({50 + 10 + 18, 10}, 1));
    // With no rotation the handle lies 18 units straight above the top edge, at the middle of its
    // width.
    const SelectionFrame several{frame.rect, 0, false};
    EXPECT_TRUE(several.onRotationHandle({50, -18}, 1)) << "several graphics turn together too";
}

TEST(SelectionFrame, LabelAndFrameOfSeveralGraphics)
{
    EXPECT_EQ(rotationLabel(44.5), QStringLiteral("↻ 45°"));
    // Rounding -0.4 must not leave a minus sign in front of the zero.
    EXPECT_EQ(rotationLabel(-0.4), QStringLiteral("↻ 0°"));
    EXPECT_FALSE(SelectionFrame::of({}).has_value());
    auto a = std::make_shared<BaseGraphic>(QStringLiteral("rect"), 0, 0, 10, 10);
    auto b = std::make_shared<BaseGraphic>(QStringLiteral("rect"), 50, 20, 10, 10);
    const auto frame = SelectionFrame::of({a, b});
    // The frame is the union of both boxes: the second ends at 50 + 10 = 60 and 20 + 10 = 30.
    EXPECT_EQ(frame->rect, QRectF(0, 0, 60, 30));
    EXPECT_FALSE(frame->single);
}

} // namespace
