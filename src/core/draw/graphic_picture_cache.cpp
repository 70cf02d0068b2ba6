/*
 * Paints an eligible graphic once into an image at device scale, trims it to the painted pixels
 * and blits it while its stamp still matches. paint checks eligibility, compares stamps, renders
 * if needed and then blits; any false means the caller draws the graphic itself. startFrame must
 * run before each repaint, because the running cost it resets decides whether new pictures are
 * still made. The theme generation is shared by all caches.
 */
#include "core/draw/graphic_picture_cache.h"

#include "core/draw/base_plugin.h"
#include "core/draw/paint_context.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace velmora {
namespace {

std::atomic<quint64> g_themeGeneration{0};
constexpr qint64 MAX_PICTURE_PIXELS = 2048LL * 2048;

} // namespace

// The budget is held in kibibytes: the default 134217728 bytes become 131072 units.
GraphicPictureCache::GraphicPictureCache(qint64 maxBytes) : m_pictures(int(std::min<qint64>(maxBytes / 1024, INT_MAX)))
{
}

// Removes nothing: pictures carry the old generation in their stamp and are replaced when next
// painted.
void GraphicPictureCache::themeChanged()
{
    ++g_themeGeneration;
}

// Keys are only compared, never dereferenced, so those of graphics already destroyed can be
// dropped here.
void GraphicPictureCache::retainOnly(const std::vector<const BasePlugin *> &graphics)
{
    QSet<const BasePlugin *> keep;
    keep.reserve(qsizetype(graphics.size()));
    for (const BasePlugin *g : graphics)
        keep.insert(g);
    const QList<const BasePlugin *> keys = m_pictures.keys();
    for (const BasePlugin *key : keys)
        if (!keep.contains(key))
            m_pictures.remove(key);
}

// At least 1, so that even an empty picture takes up budget; 10000 bytes cost 9.
int GraphicPictureCache::costOf(qint64 bytes)
{
    return int(std::clamp<qint64>(bytes / 1024, 1, INT_MAX));
}

// Accepts translation and a uniform positive scale. Rotation, shear, mirroring or unequal scales
// would make the upright blit wrong.
bool GraphicPictureCache::eligibleTransform(const QTransform &t)
{
    return t.type() <= QTransform::TxScale && t.m11() > 0 && qFuzzyCompare(t.m11(), t.m22());
}

// Reads pixels as 32-bit premultiplied values, where a fully clear pixel is 0. With pixels set at
// (3,2) and (7,5) only, the result is 5 wide and 4 high.
QRect GraphicPictureCache::paintedArea(const QImage &image)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && line[first] == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        // Needs no lower bound, since this row is known to hold a pixel that is not clear.
        while (line[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool GraphicPictureCache::paint(PaintContext &ctx, BasePlugin &graphic, const GraphicFrame &f)
{
    QPainter &painter = ctx.painter();
    if (!f.visible || f.rotation != 0 || !graphic.isPictureStable() || !eligibleTransform(painter.worldTransform())
        || ctx.globalAlpha() != 1)
        return false;
    const double scale = painter.worldTransform().m11();
    const Stamp stamp{graphic.id(),
                      graphic.appearanceVersion(),
                      graphic.runtimeOverlay().revision(),
                      f.width,
                      f.height,
                      scale,
                      g_themeGeneration.load(),
                      ctx.tokenSource()};
    const BasePlugin *key = &graphic;
    Picture *picture = m_pictures.object(key);
    // Blur 10, offsets 4 and -6 and border 2 give a margin of 15 + 6 + 1 + 2 = 24. A box 100 wide
    // at scale 2 then needs (100 + 48) * 2 = 296 pixels.
    if (!picture || !(picture->stamp == stamp)) {
        // Room around the box for the shadow and a stroke centred on the edge.
        const double margin = std::ceil(graphic.styleNumber(QStringLiteral("shadowBlur"), 0) * 1.5
                                        + std::max(std::abs(graphic.styleNumber(QStringLiteral("shadowOffsetX"), 0)),
                                                   std::abs(graphic.styleNumber(QStringLiteral("shadowOffsetY"), 0)))
                                        + graphic.styleNumber(QStringLiteral("borderWidth"), 0) / 2 + 2);
        const QSize size(int(std::ceil((f.width + 2 * margin) * scale)),
                         int(std::ceil((f.height + 2 * margin) * scale)));
        // Judged by the untrimmed size, before any memory is taken.
        if (size.isEmpty() || qint64(size.width()) * size.height() > MAX_PICTURE_PIXELS
            || m_frameCost + costOf(qint64(size.width()) * size.height() * 4) > m_pictures.maxCost())
            return false;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            p.scale(scale, scale);
            // Puts the box's corner at (margin, margin), wherever the graphic stands on the page.
            p.translate(margin - f.x, margin - f.y);
            PaintContext pictureCtx(p, scale);
            pictureCtx.setTokenSource(ctx.tokenSource());
            graphic.draw(pictureCtx);
        }
        const QRect painted = paintedArea(image);
        picture = new Picture{stamp, painted.isEmpty() ? QImage() : image.copy(painted), margin, painted.topLeft()};
        // The cache owns the picture from here on and deletes it at once when it refuses it, so
        // the pointer must not be used after a false.
        if (!m_pictures.insert(key, picture, costOf(picture->image.sizeInBytes())))
            return false; // larger than the whole cache: draw directly
        picture = m_pictures.object(key);
    }
    m_frameCost += costOf(picture->image.sizeInBytes());
    // A graphic that painted nothing is done; false would have it drawn again.
    if (picture->image.isNull())
        return true;
    const QTransform world = painter.worldTransform();
    const QPointF device = world.map(QPointF(f.x - picture->margin, f.y - picture->margin));
    // The image is already in device pixels, so the scale must not apply twice. Whole-pixel
    // positions keep it sharp: 10.4 with offset 3 lands at 13.
    painter.setWorldTransform(QTransform());
    painter.drawImage(QPointF(std::round(device.x()), std::round(device.y())) + QPointF(picture->offset),
                      picture->image);
    painter.setWorldTransform(world);
    return true;
}

} // namespace velmora
