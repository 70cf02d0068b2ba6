/*
 * Pins down the fonts that test drawings use, makes filled images to draw on, and compares a
 * finished image with a stored PNG. Fonts have to be set up before any text is drawn, since a
 * substitution acts when a family name is resolved. The comparison brings both images into one
 * 32-bit format, counts the pixels that differ and judges their share of the whole; an environment
 * variable turns it from comparing into writing.
 */
#include "golden_image.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdlib>

namespace velmora::testing {

void installBundledFonts()
{
    // Application fonts, substitutions and the default font belong to the whole process, so later
    // calls return at once and a fixture can call this before each test.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dir = QStringLiteral(VELMORA_TEST_FONT_DIR);
    QStringList families;
    for (const char *file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + QLatin1String(file));
        // addApplicationFont returns -1 for a file it can't load. If neither loads, the name
        // "DejaVu Sans" is used and the system has to resolve it.
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    const QString family = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    for (const char *name : {"Arial", "sans-serif", "Helvetica", "Microsoft YaHei", "serif", "monospace"})
        QFont::insertSubstitution(QLatin1String(name), family);
    QFont base(family);
    base.setPixelSize(12);
    QGuiApplication::setFont(base);
}

QImage blankImage(int width, int height, const QColor &fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

::testing::AssertionResult matchesGolden(const QImage &actualIn, const QString &goldenDir, const QString &name,
                                         int channelTolerance, double maxDifferingRatio)
{
    const QString path = goldenDir + QLatin1Char('/') + name + QStringLiteral(".png");
    // Both sides end up as unpremultiplied ARGB32, so their rows can be read as QRgb below
    // whatever format the PNG was loaded in.
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariable("VELMORA_UPDATE_GOLDENS") == QLatin1String("1")) {
        QDir().mkpath(goldenDir);
        if (!actual.save(path))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // A missing or unreadable PNG gives a null image, and converting that gives null again.
    if (golden.isNull())
        return ::testing::AssertionFailure()
               << "no golden " << path.toStdString() << " (run with VELMORA_UPDATE_GOLDENS=1 to create it)";
    // The loop below indexes the golden's rows with the actual image's bounds, so the sizes must
    // be equal first.
    if (golden.size() != actual.size())
        return ::testing::AssertionFailure() << name.toStdString() << ": size differs";
    qint64 differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *g = reinterpret_cast<const QRgb *>(golden.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(g[x])) > channelTolerance
                || std::abs(qGreen(a[x]) - qGreen(g[x])) > channelTolerance
                || std::abs(qBlue(a[x]) - qBlue(g[x])) > channelTolerance
                || std::abs(qAlpha(a[x]) - qAlpha(g[x])) > channelTolerance)
                ++differing;
        }
    }
    // For a 140 by 100 image and a limit of 0.01, up to 140 of the 14000 pixels may differ.
    const double ratio = double(differing) / (qint64(actual.width()) * actual.height());
    if (ratio <= maxDifferingRatio)
        return ::testing::AssertionSuccess();
    const QString out = QDir::tempPath() + QStringLiteral("/velmora-golden-") + name + QStringLiteral("-actual.png");
    actual.save(out);
    return ::testing::AssertionFailure() << name.toStdString() << ": " << differing << " pixels differ (" << ratio * 100
                                         << "%); actual saved to " << out.toStdString();
}

} // namespace velmora::testing
