/*
 * Renders a selection or a whole page to a bitmap or to SVG. The selection functions filter and
 * sort the graphics, measure their padded box and refuse an empty result; the page functions use
 * the page rectangle and paint its background first. Both pairs share bitmapOf and svgOf, which
 * set up a painter in page units and run the given paint callback before returning.
 */
#include "document/graphics_export.h"

#include "core/draw/graphic_painter.h"
#include "core/page/base_page.h"
#include "document/page_picture.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace velmora::graphics_export {
namespace {

const QString kUnsupported = QStringLiteral("editor.exportImageUnsupported");
const QString kTooLarge = QStringLiteral("editor.exportImageTooLarge");
const QString kFailed = QStringLiteral("editor.exportImageFailed");
const QString kLogPrefix = QStringLiteral("[useCanvasExport]");

// Only graphics that draw themselves take part: a placeholder box is no picture of a graphic.
std::vector<GraphicPtr> drawableSorted(std::vector<GraphicPtr> graphics, const GraphicPainter &painter)
{
    std::erase_if(graphics, [&](const GraphicPtr &g) { return !painter.drawsItself(*g); });
    // Stable, so graphics with equal z-index keep the order the caller gave them.
    std::stable_sort(graphics.begin(), graphics.end(),
                     [](const GraphicPtr &a, const GraphicPtr &b) { return a->getZIndex() < b->getZIndex(); });
    return graphics;
}

// One graphic at (10, 20) of size 100 x 50 gives a box at (6, 16) of size 108 x 58, which becomes
// 216 x 116 pixels at SCALE.
QRectF paddedBounds(const std::vector<GraphicPtr> &graphics)
{
    QRectF bounds;
    for (const GraphicPtr &g : graphics)
        bounds = bounds.united(QRectF(g->getPosition(), g->getSize()));
    bounds.adjust(-PADDING, -PADDING, PADDING, PADDING);
    return QRectF(bounds.topLeft(), bounds.size().expandedTo(QSizeF(1, 1)));
}

// Each side is rounded and is at least one pixel. The limit applies after scaling: at scale 2 a
// width of 4096 units gives 8192 pixels and passes, while 4097 gives 8194 and fails.
Result<QSize> bitmapSize(const QSizeF &area, double scale)
{
    const QSize size(std::max(1, int(std::lround(area.width() * scale))),
                     std::max(1, int(std::lround(area.height() * scale))));
    if (size.width() > MAX_SIDE || size.height() > MAX_SIDE)
        return Result<QSize>::failure(kTooLarge);
    return size;
}

// Paints with `paint` into an SVG document of `area`.
template<typename Paint>
QByteArray svgOf(const QRectF &area, const Paint &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(area.size().toSize());
    // The view box starts at the origin, so the painter is shifted by the area's top-left corner
    // to match it.
    svg.setViewBox(QRectF(QPointF(0, 0), area.size()));
    QPainter qp(&svg);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.translate(-area.topLeft());
    paint(qp);
    // The painter must end before the bytes are returned, since the generator completes the
    // document only then.
    qp.end();
    return bytes;
}

// Paints with `paint` (in page units) onto a transparent bitmap of `area` at `scale`.
template<typename Paint>
Result<QImage> bitmapOf(const QRectF &area, double scale, const Paint &paint)
{
    // Checked before the image is allocated, so an oversized area costs no memory.
    const Result<QSize> size = bitmapSize(area.size(), scale);
    if (!size)
        return Result<QImage>::failure(size.error());
    QImage image(size.value(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Result<QImage>::failure(kFailed);
    image.fill(Qt::transparent);
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter applies the translation to a point first and the scale second: with top-left (6,
    // 16) and scale 2, the point (10, 20) lands on pixel (8, 8).
    qp.scale(scale, scale);
    qp.translate(-area.topLeft());
    paint(qp);
    qp.end();
    return image;
}

} // namespace

Result<QImage> selectionImage(const std::vector<GraphicPtr> &selection, const GraphicPainter &painter)
{
    const std::vector<GraphicPtr> graphics = drawableSorted(selection, painter);
    if (graphics.empty())
        return Result<QImage>::failure(kUnsupported);
    int drawn = 0;
    Result<QImage> image = bitmapOf(paddedBounds(graphics), SCALE, [&](QPainter &qp) {
        drawn = paintGraphics(qp, graphics, painter, SCALE, kLogPrefix);
    });
    // A size or allocation failure keeps its own error; only a finished bitmap with nothing drawn
    // on it is reported as unsupported.
    if (image && drawn == 0)
        return Result<QImage>::failure(kUnsupported);
    return image;
}

Result<QByteArray> selectionSvg(const std::vector<GraphicPtr> &selection, const GraphicPainter &painter)
{
    const std::vector<GraphicPtr> graphics = drawableSorted(selection, painter);
    if (graphics.empty())
        return Result<QByteArray>::failure(kUnsupported);
    int drawn = 0;
    const QByteArray svg = svgOf(paddedBounds(graphics),
                                 [&](QPainter &qp) { drawn = paintGraphics(qp, graphics, painter, 1, kLogPrefix); });
    if (drawn == 0)
        return Result<QByteArray>::failure(kUnsupported);
    return svg;
}

// An empty page still succeeds and shows just its background. The bitmap size limit holds here
// too, at one pixel per unit.
Result<QImage> pageImage(const BasePage &page, const GraphicPainter &painter)
{
    const QRectF area(0, 0, std::max(1.0, page.width()), std::max(1.0, page.height()));
    return bitmapOf(area, 1, [&](QPainter &qp) {
        paintPageBackground(qp, page, area);
        paintGraphics(qp, page.getSortedGraphics(), painter, 1, kLogPrefix);
    });
}

Result<QByteArray> pageSvg(const BasePage &page, const GraphicPainter &painter)
{
    const QRectF area(0, 0, std::max(1.0, page.width()), std::max(1.0, page.height()));
    return svgOf(area, [&](QPainter &qp) {
        paintPageBackground(qp, page, area);
        paintGraphics(qp, page.getSortedGraphics(), painter, 1, kLogPrefix);
    });
}

// An image that cannot be encoded, such as a null one, gives an empty array.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString safeFileName(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f\x7f])"));
    QString safe = name;
    // Replacing comes before stripping dots: "../plan" becomes ".._plan" and then "_plan".
    safe.replace(unsafe, QStringLiteral("_"));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    safe = safe.trimmed().left(120);
    // Tested last, because the steps above can use up the whole name: "..." ends as "export".
    return safe.isEmpty() ? QStringLiteral("export") : safe;
}

} // namespace velmora::graphics_export
