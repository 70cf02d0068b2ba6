/*
 * Draws a picture fitted into a rounded frame, with an optional filter, scale, rotation, shadow
 * and border, or a placeholder when the source cache has no image for it. render() gets the image
 * by its src setting, takes the filtered copy from a cache shared by all image items, and places
 * it with fitRect() and a transform about the centre of the box. Nested save and restore pairs
 * decide which steps the clip, the shadow and the opacity reach, so their order matters.
 */
#include "packages/plugins/basic/image/image_plugin.h"

#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/basic/image/image_source_cache.h"
#include "packages/plugins/common/plugin_support.h"

#include <QCache>
#include <QPainter>

#include <climits>
#include <cmath>

namespace velmora {
namespace {

// Null means ImageSourceCache::instance() is used. The pointer is shared by all image items and
// never deleted here, so whoever sets it must keep the cache alive until it is replaced or set
// back to null.
ImageSourceCache *g_source = nullptr;

const char *EN_US = R"~({"image": {
  "label": "Image", "description": "Picture", "panelTitle": "Image settings",
  "properties": {"src": "Picture", "alt": "Alternative text", "opacity": "Opacity", "imageFit": "Fit", "imageScale": "Scale",
    "imageRotation": "Rotation", "imageFilter": "Filter", "borderColor": "Border colour", "borderWidth": "Border width",
    "borderStyle": "Border style", "borderRadius": "Corner radius", "shadowColor": "Shadow colour", "shadowOffsetX": "Shadow X",
    "shadowOffsetY": "Shadow Y", "shadowBlur": "Shadow blur"},
  "options": {"contain": "Contain", "cover": "Cover", "fill": "Fill", "none": "Original size", "scale-down": "Scale down",
    "grayscale": "Greyscale", "sepia": "Sepia", "invert": "Invert", "solid": "Solid", "dashed": "Dashed", "dotted": "Dotted"},
  "groups": {"basic": "Identity", "display": "Display", "style": "Style", "shadow": "Shadow"},
  "noImage": "No picture"}})~";

const char *ZH_CN = R"~({"image": {
  "label": "图片", "description": "图片", "panelTitle": "图片设置",
  "properties": {"src": "图片", "alt": "替代文本", "opacity": "不透明度", "imageFit": "填充方式", "imageScale": "缩放",
    "imageRotation": "旋转", "imageFilter": "滤镜", "borderColor": "边框颜色", "borderWidth": "边框宽度",
    "borderStyle": "边框样式", "borderRadius": "圆角", "shadowColor": "阴影颜色", "shadowOffsetX": "阴影X偏移",
    "shadowOffsetY": "阴影Y偏移", "shadowBlur": "阴影模糊"},
  "options": {"contain": "包含", "cover": "覆盖", "fill": "拉伸", "none": "原始尺寸", "scale-down": "缩小",
    "grayscale": "灰度", "sepia": "怀旧", "invert": "反色", "solid": "实线", "dashed": "虚线", "dotted": "点线"},
  "groups": {"basic": "基础", "display": "显示", "style": "样式", "shadow": "阴影"},
  "noImage": "暂无图片"}})~";

// The limit is in bytes, because render() gives each entry its image size as cost. A 1920 x 1080
// picture at 4 bytes a pixel costs 8,294,400, so about eight of them fit into the 67,108,864
// available.
QCache<QString, QImage> &filteredCache()
{
    static QCache<QString, QImage> cache(64 * 1024 * 1024);
    return cache;
}

} // namespace

plugins::TypeContent ImagePlugin::content()
{
    // The limits here describe the editor's input only. render() clamps for itself: opacity to
    // 0..1 and imageScale to 0.01..100, which is wider than the 0.1..10 offered here.
    std::vector<plugins::PropertySpec> properties = {
        {"src", "image", "", "basic"},
        {"alt", "text", "Image", "basic"},
        {"opacity",
         "number",
         1,
         "display",
         {},
         QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 1}, {"step", 0.05}}},
                     {"ui", QJsonObject{{"type", "range"}}}}},
        {"imageFit", "enum", "contain", "display", {"contain", "cover", "fill", "none", "scale-down"}},
        {"imageScale",
         "number",
         1,
         "display",
         {},
         QJsonObject{{"valueSchema", QJsonObject{{"min", 0.1}, {"max", 10}, {"step", 0.1}}}}},
        {"imageRotation",
         "number",
         0,
         "display",
         {},
         QJsonObject{{"valueSchema", QJsonObject{{"min", -360}, {"max", 360}}}}},
        {"imageFilter", "enum", "none", "display", {"none", "grayscale", "sepia", "invert"}},
        {"borderColor", "color", "#00000000", "style"},
        {"borderWidth", "number", 0, "style"},
        {"borderStyle", "enum", "solid", "style", {"solid", "dashed", "dotted"}},
        {"borderRadius", "number", 0, "style"},
        {"shadowColor", "color", "#00000033", "shadow"},
        {"shadowOffsetX", "number", 0, "shadow"},
        {"shadowOffsetY", "number", 2, "shadow"},
        {"shadowBlur", "number", 4, "shadow"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

bool ImagePlugin::isPictureStable() const
{
    // Must choose the cache the same way as render(), or the answer would be about a different
    // cache from the one that supplies the picture.
    const ImageSourceCache &source = g_source ? *g_source : ImageSourceCache::instance();
    return source.settled(styleString(QStringLiteral("src"), QString()));
}

void ImagePlugin::setImageSource(ImageSourceCache *source)
{
    g_source = source;
}

// Returns the picture's rectangle in box coordinates, before scale and rotation. For a 400 x 200
// image in a 200 x 200 box, contain gives 200 x 100 at (0, 50), cover gives 400 x 200 at (-100, 0)
// and fill gives the box itself. An unknown mode acts as contain, and an empty image or box gives
// an empty rectangle.
QRectF ImagePlugin::fitRect(const QString &fit, const QSizeF &image, const QSizeF &box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    QSizeF size = image;
    if (fit == QLatin1String("fill")) {
        size = box;
    } else if (fit == QLatin1String("cover")) {
        size = image.scaled(box, Qt::KeepAspectRatioByExpanding);
    } else if (fit == QLatin1String("none")) {
        size = image;
    } else if (fit == QLatin1String("scale-down")) {
        // Shrinks but never enlarges: a 100 x 50 image in a 200 x 200 box keeps its size and lands
        // at (50, 75).
        if (image.width() > box.width() || image.height() > box.height())
            size = image.scaled(box, Qt::KeepAspectRatio);
    } else {
        size = image.scaled(box, Qt::KeepAspectRatio);
    }
    // Centres the result. Offsets turn negative when the picture is larger than the box, and the
    // clip in render() cuts off the overhang.
    return QRectF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(), size.height());
}

QImage ImagePlugin::applyFilter(const QImage &source, const QString &filter)
{
    // Without a filter the source comes back as it is, with no conversion or pixel loop.
    if (filter.isEmpty() || filter == QLatin1String("none"))
        return source;
    // This format stores each pixel as one QRgb, which the cast below relies on, and its colours
    // are not multiplied by alpha, so the formulas work on the real channel values. An unknown
    // filter name leaves the pixels as converted.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
            if (filter == QLatin1String("grayscale")) {
                // The weights add up to 1000, so white stays 255 and no clamp is needed; pure red
                // gives 255 * 299 / 1000 = 76.
                const int v = (r * 299 + g * 587 + b * 114) / 1000;
                line[x] = qRgba(v, v, v, a);
            } else if (filter == QLatin1String("sepia")) {
                // The factors of the first two rows add up to more than 1, so bright pixels
                // overshoot: white gives 344, 306 and 238 and is stored as 255, 255, 238. Without
                // the clamp qRgba() would keep only the low 8 bits, turning 344 into 88.
                line[x] = qRgba(std::min(255, int(r * 0.393 + g * 0.769 + b * 0.189)),
                                std::min(255, int(r * 0.349 + g * 0.686 + b * 0.168)),
                                std::min(255, int(r * 0.272 + g * 0.534 + b * 0.131)), a);
            } else if (filter == QLatin1String("invert")) {
                line[x] = qRgba(255 - r, 255 - g, 255 - b, a);
            }
        }
    }
    return out;
}

void ImagePlugin::drawPlaceholder(DrawContext &dc) const
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    ctx.save();
    ctx.setFillColor(QStringLiteral("#EEF1F5FF"));
    ctx.fillRect(QRectF(0, 0, w, h));
    // A small landscape sign: a sun and two hills.
    const double s = std::min(w, h) * 0.35;
    // Shapes are sized from the shorter side and set slightly above the middle, leaving room for
    // the caption. In a 100 x 80 box s is 28, the centre is (50, 34.4) and the hills span x from
    // 22 to 78, with their base at y 48.4.
    const QPointF c(w / 2, h / 2 - s * 0.2);
    ctx.setFillColor(QStringLiteral("#B8C2CFFF"));
    QPainterPath hills;
    hills.moveTo(c.x() - s, c.y() + s * 0.5);
    hills.lineTo(c.x() - s * 0.35, c.y() - s * 0.2);
    hills.lineTo(c.x() + s * 0.05, c.y() + s * 0.2);
    hills.lineTo(c.x() + s * 0.45, c.y() - s * 0.35);
    hills.lineTo(c.x() + s, c.y() + s * 0.5);
    hills.closeSubpath();
    ctx.fillPath(hills);
    QPainterPath sun;
    sun.addEllipse(QPointF(c.x() - s * 0.5, c.y() - s * 0.45), s * 0.16, s * 0.16);
    ctx.fillPath(sun);
    const QString alt = styleString(QStringLiteral("alt"), QString());
    // The caption sits 12 units below the base of the hills, so boxes of height 40 or less go
    // without it.
    if (!alt.isEmpty() && h > 40) {
        ctx.setFont(QStringLiteral("12px Arial"));
        ctx.setFillColor(QStringLiteral("#7A8594FF"));
        ctx.setTextAlign(TextAlign::Center);
        ctx.setTextBaseline(TextBaseline::Middle);
        ctx.fillText(alt, w / 2, c.y() + s * 0.5 + 12);
    }
    ctx.restore();
}

void ImagePlugin::render(DrawContext &dc)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const double radius = styleNumber(QStringLiteral("borderRadius"), 0);
    const QPainterPath frame = DrawPipeline::roundedRectPath(QRectF(0, 0, w, h), radius);
    ctx.save();
    // Multiplies the alpha already in force, so an opacity set further out still counts.
    ctx.setGlobalAlpha(ctx.globalAlpha() * std::clamp(styleNumber(QStringLiteral("opacity"), 1), 0.0, 1.0));
    ImageSourceCache &source = g_source ? *g_source : ImageSourceCache::instance();
    const QImage *image = source.get(styleString(QStringLiteral("src"), QString()));
    // The inner level holds the clip alone, so it can be dropped for the shadow and the border
    // while the opacity of the outer level stays.
    ctx.save();
    ctx.clip(frame);
    if (!image) {
        drawPlaceholder(dc);
    } else {
        const QString filter = styleString(QStringLiteral("imageFilter"), QStringLiteral("none"));
        // cacheKey() changes with the image's content, so a picture loaded anew does not pick up
        // the old filtered copy, and each filter of one picture has its own entry.
        const QString key = QString::number(image->cacheKey()) + QLatin1Char('|') + filter;
        QImage *filtered = filteredCache().object(key);
        if (!filtered) {
            filtered = new QImage(applyFilter(*image, filter));
            filteredCache().insert(key, filtered, int(std::min<qsizetype>(filtered->sizeInBytes(), INT_MAX)));
        }
        const QRectF target = fitRect(styleString(QStringLiteral("imageFit"), QStringLiteral("contain")),
                                      QSizeF(image->size()), QSizeF(w, h));
        const double scale = std::clamp(styleNumber(QStringLiteral("imageScale"), 1), 0.01, 100.0);
        QTransform placement;
        // The calls apply to a point in reverse order: move the box centre to the origin, scale,
        // rotate, move back. In a 200 x 100 box at scale 2 without rotation, (0, 0) goes to (-100,
        // -50) while the centre (100, 50) stays put.
        placement.translate(w / 2, h / 2);
        placement.rotate(styleNumber(QStringLiteral("imageRotation"), 0));
        placement.scale(scale, scale);
        placement.translate(-w / 2, -h / 2);
        // The visible part of the picture casts the shadow, outside the clip.
        ctx.restore();
        // A level of its own for the shadow settings, so that they are gone before the picture
        // itself is drawn.
        ctx.save();
        applyShadow(dc);
        QPainterPath shown;
        shown.addRect(target);
        ctx.setFillStyle(QBrush(Qt::transparent));
        // Cutting the placed outline to the frame keeps parts that overflow, as with cover or a
        // large scale, out of the shadow's shape.
        ctx.fillPath(placement.map(shown).intersected(frame));
        ctx.restore();
        // Restores the clip for the picture and leaves one inner level open, as in the placeholder
        // branch, so the restore after the if matches both.
        ctx.save();
        ctx.clip(frame);
        // The true adds the placement to the current transform; replacing it would lose the
        // position the item is drawn at.
        ctx.painter().setTransform(placement, true);
        ctx.painter().setRenderHint(QPainter::SmoothPixmapTransform);
        ctx.painter().drawImage(target, *filtered);
    }
    ctx.restore();
    // Comes after the inner restore, so the border is neither clipped by the frame nor rotated and
    // scaled with the picture, and lies on top of it.
    drawBorder(dc, ThemeColorResolver::resolve(styleString(QStringLiteral("borderColor"), QStringLiteral("#00000000")),
                                               ctx.tokenSource()));
    ctx.restore();
}

} // namespace velmora
