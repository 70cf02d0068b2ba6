/*
 * Paints a page into an offscreen image and packs it as the two PNG previews. renderPagePicture
 * picks the size, then lays down colour, inline image and graphics in that order through
 * paintPageBackground and paintGraphics, which also work on any other painter.
 * PreviewPictures::fromPicture takes the finished image and encodes it at full and small size.
 */
#include "document/page_picture.h"

#include "document/page_background.h"
#include "core/draw/color_utils.h"
#include "core/draw/graphic_painter.h"
#include "core/draw/paint_context.h"
#include "core/page/base_page.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace velmora {
namespace {

// zlib level 1: the pictures are made on every save, on the interface thread,
// and the default level costs several times as long for a slightly smaller file.
constexpr int FAST_PNG_QUALITY = 80;

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", FAST_PNG_QUALITY);
    return bytes;
}

// dataUrlBytes answers only for data URLs, so a file name or web address draws nothing here, and
// neither do bytes that are not a readable image. The picture is stretched to fill `area`.
void paintBackgroundImage(QPainter &painter, const BasePage &page, const QRectF &area)
{
    const std::optional<QByteArray> bytes = page_background::dataUrlBytes(
        page.property(QStringLiteral("backgroundImage")).toString());
    QImage image;
    if (bytes && image.loadFromData(*bytes))
        painter.drawImage(area, image);
}

} // namespace

// A null picture gives two empty arrays, which isEmpty() reports. A picture within both limits is
// encoded unscaled for the small one too; 1000 × 1000 is reduced to 240 × 240, as the height limit
// is the tighter.
PreviewPictures PreviewPictures::fromPicture(const QImage &picture)
{
    PreviewPictures pictures;
    if (picture.isNull())
        return pictures;
    pictures.preview = pngOf(picture);
    const bool fits = picture.width() <= SMALL_MAX_WIDTH && picture.height() <= SMALL_MAX_HEIGHT;
    pictures.previewSmall = pngOf(
        fits ? picture
             : picture.scaled(SMALL_MAX_WIDTH, SMALL_MAX_HEIGHT, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return pictures;
}

QImage renderPagePicture(const BasePage &page)
{
    return renderPagePicture(page, GraphicPainter());
}

QImage renderPagePicture(const BasePage &page, const GraphicPainter &painter)
{
    // A size of zero or less falls back to the default page size, and a fraction below 1 is raised
    // to 1.
    const double width = std::max(1.0, page.width() > 0 ? page.width() : double(BasePage::DEFAULT_PAGE_WIDTH));
    const double height = std::max(1.0, page.height() > 0 ? page.height() : double(BasePage::DEFAULT_PAGE_HEIGHT));
    // The longer side decides: 8192 × 2000 gives 0.5 and an image of 4096 × 1000. Smaller pages
    // keep factor 1. The lower bound of 1 below keeps a very thin page from rounding down to an
    // empty image.
    const double factor = std::min(1.0, PreviewPictures::MAX_PICTURE_SIDE / std::max(width, height));
    QImage image(QSize(std::max(1, int(width * factor)), std::max(1, int(height * factor))),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setRenderHint(QPainter::SmoothPixmapTransform);
    // From here on drawing uses page coordinates, whatever the size of the image.
    qp.scale(factor, factor);
    paintPageBackground(qp, page, QRectF(0, 0, width, height));

    paintGraphics(qp, page.getSortedGraphics(), painter, factor, QStringLiteral("[projectSaveService]"));
    qp.end();
    return image;
}

// Does not sort: the caller must pass the graphics in z-order. `passes` runs parallel to `sorted`,
// and the index list 0, 1, 2… selects every graphic.
int paintGraphics(QPainter &qp, const std::vector<GraphicPtr> &sorted, const GraphicPainter &painter,
                  double deviceScale, const QString &logPrefix)
{
    std::vector<PaintPass> passes;
    passes.reserve(sorted.size());
    for (const GraphicPtr &g : sorted)
        passes.push_back(painter.passFor(*g));
    std::vector<int> indices(sorted.size());
    std::iota(indices.begin(), indices.end(), 0);
    PaintContext ctx(qp, deviceScale);
    return painter.paintOrdered(ctx, sorted, passes, indices, {}, logPrefix);
}

void paintPageBackground(QPainter &qp, const BasePage &page, const QRectF &area)
{
    qp.fillRect(area, storedColorOr(page.backgroundColor(), Qt::white));
    paintBackgroundImage(qp, page, area);
}

} // namespace velmora
