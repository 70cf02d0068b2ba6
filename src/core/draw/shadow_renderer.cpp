/*
 * Renders the blurred, coloured shadow of a path as an image with its device position. The path is
 * filled into an 8-bit mask, the mask is blurred by three box passes in each direction, and the
 * result is tinted into premultiplied pixels. Finished images are kept in a static cache limited
 * by bytes and found by shape, colour and blur, not by position.
 */
#include "core/draw/shadow_renderer.h"

#include <QCache>
#include <QCryptographicHash>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {
namespace {

constexpr int CACHE_BYTES = 32 * 1024 * 1024;

QCache<QByteArray, QImage> &cache()
{
    static QCache<QByteArray, QImage> c(CACHE_BYTES);
    return c;
}

// Box sizes whose three passes approximate a Gaussian of the given sigma.
std::array<int, 3> boxesForGauss(qreal sigma)
{
    // Picks two neighbouring odd widths and how many passes use the smaller one. For sigma 2 the
    // ideal is sqrt(17), about 4.12, so the widths are 3 and 5; mIdeal is 1.5, rounded to 2,
    // giving 3, 3, 5.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 4 * 3 * wl - 3 * 3) / (-4.0 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = i < m ? wl : wu;
    return out;
}

void boxBlurLine(const uchar *src, uchar *dst, int count, int stride, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    const int window = 2 * radius + 1;
    int sum = 0;
    auto at = [&](int i) -> int { return (i < 0 || i >= count) ? 0 : src[i * stride]; };
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        dst[i * stride] = uchar((sum + window / 2) / window);
        sum += at(i + radius + 1) - at(i - radius);
    }
}

// Coordinates are taken relative to the origin and rounded to 1/16 pixel, so a shape moved by
// whole pixels finds the same image.
QByteArray cacheKey(const QPainterPath &path, const QColor &color, qreal blur, QPointF origin)
{
    QByteArray raw;
    raw.reserve(path.elementCount() * 20 + 32);
    auto put = [&raw](double v) {
        const qint32 q = qint32(std::lround(v * 16));
        raw.append(reinterpret_cast<const char *>(&q), sizeof q);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        raw.append(char(e.type));
        put(e.x - origin.x());
        put(e.y - origin.y());
    }
    raw.append(char(path.fillRule()));
    const QRgb rgba = color.rgba();
    raw.append(reinterpret_cast<const char *>(&rgba), sizeof rgba);
    put(blur);
    return QCryptographicHash::hash(raw, QCryptographicHash::Md5);
}

} // namespace

void ShadowRenderer::blurAlpha(QImage &img, qreal sigma)
{
    if (sigma <= 0 || img.isNull())
        return;
    const int w = img.width(), h = img.height();
    QImage tmp(w, h, QImage::Format_Alpha8);
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxBlurLine(img.constScanLine(y), tmp.scanLine(y), w, 1, r);
        // Both images have the same width and format, so one stride serves for reading and
        // writing.
        const int stride = int(tmp.bytesPerLine());
        for (int x = 0; x < w; ++x)
            boxBlurLine(tmp.constBits() + x, img.bits() + x, h, stride, r);
    }
}

ShadowRenderer::Shadow ShadowRenderer::render(const QPainterPath &devicePath, const QColor &color, qreal blur)
{
    const qreal sigma = std::max<qreal>(0, blur) / 2;
    // Leaves room for three sigmas of blur on each side: a blur of 8 gives sigma 4 and a margin of
    // 13.
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QRectF bounds = devicePath.boundingRect();
    const QPoint origin(int(std::floor(bounds.left())) - margin, int(std::floor(bounds.top())) - margin);
    const QSize size(int(std::ceil(bounds.right())) - origin.x() + margin + 1,
                     int(std::ceil(bounds.bottom())) - origin.y() + margin + 1);
    // Oversized shadows return a null image, which PaintContext::paintShadowOf() skips.
    if (size.isEmpty() || qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return {};

    const QByteArray key = cacheKey(devicePath, color, blur, QPointF(origin));
    if (const QImage *hit = cache().object(key))
        return {*hit, origin};

    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The scope ends the painter before the mask is blurred.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-origin);
        p.fillPath(devicePath, Qt::black);
    }
    blurAlpha(mask, sigma);

    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    const int ca = color.alpha();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *m = mask.constScanLine(y);
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = m[x] * ca / 255;
            // The format needs channels multiplied by alpha: for half-transparent red (alpha 128)
            // under a full mask, both alpha and red are 128.
            dst[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    // The cache owns its copy, which shares pixels with the returned image, so the result stays
    // valid even if the cache drops an entry larger than its limit.
    cache().insert(key, new QImage(out), int(out.sizeInBytes()));
    return {out, origin};
}

void ShadowRenderer::clearCache()
{
    cache().clear();
}

} // namespace velmora
