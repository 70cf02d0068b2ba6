#include "preview/preview_fit.h"

#include <gtest/gtest.h>

namespace velmora::preview {
namespace {

struct FitCase
{
    const char *name;
    QSizeF container;
    QSizeF page;
    const char *mode;
    const char *resolved;
    double zoomX;
    double zoomY;
    QPointF pan;
    QSize bitmap;
};

class FitModes : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitModes, FitsThePageToTheContainer)
{
    const FitCase &c = GetParam();
    const FitResult fit = applyAutoFit({c.container, c.page, QString::fromLatin1(c.mode)});
    EXPECT_EQ(fit.resolvedMode, QString::fromLatin1(c.resolved));
    EXPECT_NEAR(fit.zoomX, c.zoomX, 1e-9);
    EXPECT_NEAR(fit.zoomY, c.zoomY, 1e-9);
    EXPECT_NEAR(fit.pan.x(), c.pan.x(), 1e-6);
    EXPECT_NEAR(fit.pan.y(), c.pan.y(), 1e-6);
    EXPECT_EQ(fit.bitmap, c.bitmap);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitModes,
    ::testing::Values(
        // Aspect 1.78: the width is filled, the page centred vertically.
        FitCase{"WideAutoIsFitWidth", {1600, 900}, {1600, 800}, "auto", "fitWidth", 1, 1, {0, 50}, {1600, 900}},
        // Aspect 1.11: the whole page shows.
        FitCase{"SquarishAutoIsContain", {1000, 900}, {1920, 1080}, "auto", "contain", 1000.0 / 1920,
                1000.0 / 1920, {0, (900 - 1080 * 1000.0 / 1920) / 2}, {1000, 900}},
        // Portrait: the height is filled; the wider page grows the bitmap sideways.
        FitCase{"PortraitAutoIsFitHeight", {800, 1000}, {1000, 1000}, "auto", "fitHeight", 1, 1, {0, 0}, {1000, 1000}},
        // A tall page in fitWidth grows the bitmap downwards and sits at the top.
        FitCase{"FitWidthOverflowGrowsTheBitmap", {1000, 500}, {500, 1000}, "fitWidth", "fitWidth", 2, 2, {0, 0},
                {1000, 2000}},
        // Each axis on its own, no pan.
        FitCase{"StretchScalesEachAxis", {1000, 900}, {500, 300}, "stretch", "stretch", 2, 3, {0, 0}, {1000, 900}},
        // Beyond the bitmap cap the page stays centred in the container.
        FitCase{"PastTheCapStaysCentred", {400, 300}, {100, 20000}, "fitWidth", "fitWidth", 3, 3,
                {0, (300 - 60000) / 2.0}, {400, 300}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitModes, ScaleIsClampedToTheLimits)
{
    const FitResult tiny = applyAutoFit({{100, 100}, {10000, 10000}, QStringLiteral("contain")});
    EXPECT_DOUBLE_EQ(tiny.zoom, SCALE_MIN / 100);
    const FitResult huge = applyAutoFit({{1000, 1000}, {10, 10}, QStringLiteral("contain")});
    EXPECT_DOUBLE_EQ(huge.zoom, SCALE_MAX / 100);
}

TEST(FitModes, AnEmptyContainerChangesNothing)
{
    const FitResult fit = applyAutoFit({{0, 600}, {800, 600}, QStringLiteral("auto")});
    EXPECT_DOUBLE_EQ(fit.zoom, 1);
    EXPECT_EQ(fit.pan, QPointF());
}

TEST(Zoom, KeepsTheContainerCentreAndClamps)
{
    const QSizeF container(800, 600);
    const ZoomResult zoomed = zoomAboutCentre(200, 1, {100, 50}, container);
    EXPECT_DOUBLE_EQ(zoomed.zoom, 2);
    // The page point under the centre stays under it.
    const QPointF centre(400, 300);
    EXPECT_EQ((centre - QPointF(100, 50)) / 1, (centre - zoomed.pan) / 2);
    EXPECT_DOUBLE_EQ(zoomAboutCentre(5000, 1, {}, container).zoom, SCALE_MAX / 100);
    EXPECT_DOUBLE_EQ(zoomAboutCentre(1, 1, {}, container).zoom, SCALE_MIN / 100);
}

} // namespace
} // namespace velmora::preview
