/*
 * Drives a ticker from a hand-advanced clock and collects the rectangles it asks to repaint, so
 * whole-second timing is checked without waiting. A callback offers three graphics, and only the
 * visible one that shows the time is repainted. No repaints follow once the ticker is stopped.
 */
#include "core/base/virtual_clock.h"
#include "core/draw/base_plugin.h"
#include "core/draw/time_display_ticker.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct TimeShown : BasePlugin
{
    TimeShown(double x) : BasePlugin(QStringLiteral("clocklike"), x, 10, 50, 20) {}
    bool showsTime() const override { return true; }
};

TEST(TimeDisplayTicker, RepaintsShownTimeDisplaysOnEachWholeSecondOnly)
{
    VirtualClock clock(1'000'250); // a quarter past a whole second
    auto shown = std::make_shared<TimeShown>(0);
    auto hidden = std::make_shared<TimeShown>(100);
    hidden->setVisible(false);
    auto still = std::make_shared<BasePlugin>(QStringLiteral("plain"), 200, 10, 50, 20);
    std::vector<QRectF> repainted;
    TimeDisplayTicker ticker(clock, [&] { return std::vector<GraphicPtr>{shown, hidden, still}; },
                             [&](const QRectF &r) { repainted.push_back(r); });
    EXPECT_FALSE(shown->isPictureStable()) << "a picture of the time is never kept";
    EXPECT_TRUE(still->isPictureStable());

    ticker.start();
    // The clock goes from 1'000'250 to 1'000'950 here, still short of 1'001'000; the later 3000
    // crosses three more whole seconds, giving four repaints.
    clock.advance(700);
    EXPECT_TRUE(repainted.empty());
    clock.advance(50); // the whole second
    ASSERT_EQ(repainted.size(), 1u);
    EXPECT_EQ(repainted.front(), QRectF(0, 10, 50, 20));
    clock.advance(3000);
    EXPECT_EQ(repainted.size(), 4u);
    ticker.stop();
    clock.advance(5000);
    EXPECT_EQ(repainted.size(), 4u);
}

} // namespace
} // namespace velmora
