#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::testing {

// Loads the bundled DejaVu Sans and makes every family the graphics ask for
// ("Arial", "sans-serif", ...) resolve to it, so images don't depend on the
// fonts of the machine.
void installBundledFonts();

// A transparent premultiplied image of the given size.
QImage blankImage(int width, int height, const QColor &fill = Qt::transparent);

// Compares against `<goldenDir>/<name>.png`. A pixel differs when any channel
// is off by more than `channelTolerance`; the images match while at most
// `maxDifferingRatio` of the pixels differ (anti-aliasing and font rasterising
// vary a little between builds). With VELMORA_UPDATE_GOLDENS=1 the golden is
// (re)written instead. On a mismatch the actual image is saved beside the
// build for inspection.
::testing::AssertionResult matchesGolden(const QImage &actual, const QString &goldenDir, const QString &name,
                                         int channelTolerance = 40, double maxDifferingRatio = 0.01);

} // namespace velmora::testing
