/*
 * Implements canvas-style drawing on top of a QPainter. Colours, line settings, font and shadow
 * live in a state struct, while transform, clip and opacity live in the painter, so save() and
 * restore() must move both stacks together. Fills, strokes, text and images first paint a shadow
 * if one is set: the shape is mapped to device pixels, blurred by ShadowRenderer and drawn with
 * the transform reset, then the shape itself goes on top. Parsed fonts and shaped text are kept in
 * static caches shared by all contexts.
 */
#include "core/draw/paint_context.h"

#include "core/draw/color_utils.h"
#include "core/draw/shadow_renderer.h"
#include "core/draw/theme_color_resolver.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QStaticText>

#include <cmath>

namespace velmora {
namespace {

// Shaping text is the costliest part of a frame; pages repeat the same
// captions in the same fonts, so shaped text and its width are kept.
struct ShapedText
{
    QStaticText text;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

// The reference points into the cache, so a later call that inserts or clears may invalidate it;
// use it before shaping other text. The separator character keeps the font key and the text from
// running together. The cache is emptied as a whole once it holds more than 4096 entries.
const ShapedText &shaped(const QString &text, const QFont &font)
{
    static QHash<QString, ShapedText> cache;
    const QString key = font.key() + QChar(0x1F) + text;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (cache.size() > 4096)
        cache.clear();
    const QFontMetricsF fm(font);
    ShapedText entry;
    entry.text = QStaticText(text);
    entry.text.setTextFormat(Qt::PlainText);
    entry.text.setPerformanceHint(QStaticText::AggressiveCaching);
    entry.text.prepare(QTransform(), font);
    entry.width = fm.horizontalAdvance(text);
    entry.ascent = fm.ascent();
    entry.descent = fm.descent();
    return *cache.insert(key, entry);
}

} // namespace

TextAlign textAlignFromString(const QString &align)
{
    if (align == QLatin1String("center"))
        return TextAlign::Center;
    // "start", "left" and unknown words all fall through to Left.
    if (align == QLatin1String("right") || align == QLatin1String("end"))
        return TextAlign::Right;
    return TextAlign::Left;
}

TextBaseline textBaselineFromString(const QString &baseline)
{
    if (baseline == QLatin1String("top") || baseline == QLatin1String("hanging"))
        return TextBaseline::Top;
    if (baseline == QLatin1String("middle"))
        return TextBaseline::Middle;
    if (baseline == QLatin1String("bottom") || baseline == QLatin1String("ideographic"))
        return TextBaseline::Bottom;
    return TextBaseline::Alphabetic;
}

PaintContext::PaintContext(QPainter &painter, qreal deviceScale) : m_painter(painter), m_deviceScale(deviceScale)
{
    m_state.font = fontFromCss(QStringLiteral("10px sans-serif"));
}

PaintContext::~PaintContext()
{
    // Leave the painter as it was handed over, whatever a graphic forgot to restore.
    while (!m_stack.empty())
        restore();
}

void PaintContext::save()
{
    // Opacity, transform and clip are saved by the painter and the rest by the state copy, so
    // calling save() directly on the painter would bypass m_stack.
    m_painter.save();
    m_stack.push_back(m_state);
}

void PaintContext::restore()
{
    // A surplus restore() is ignored, so it cannot pop a painter state that was saved before this
    // context existed.
    if (m_stack.empty())
        return;
    m_painter.restore();
    m_state = std::move(m_stack.back());
    m_stack.pop_back();
}

void PaintContext::restoreToMark()
{
    if (m_marks.empty())
        return;
    // If the mark was set at depth 2 and the depth is now 5, three restores follow. If the depth
    // has already fallen to 2 or below, nothing is restored, but the mark is still used up.
    const int depth = m_marks.back();
    m_marks.pop_back();
    while (saveDepth() > depth)
        restore();
}

void PaintContext::translate(qreal dx, qreal dy)
{
    m_painter.translate(dx, dy);
}
void PaintContext::rotate(qreal radians)
{
    // QPainter takes degrees, so pi/2 becomes 90.
    m_painter.rotate(radians * 180.0 / M_PI);
}
void PaintContext::scale(qreal sx, qreal sy)
{
    m_painter.scale(sx, sy);
}
void PaintContext::shear(qreal sh, qreal sv)
{
    m_painter.shear(sh, sv);
}
void PaintContext::clip(const QPainterPath &path)
{
    m_painter.setClipPath(path, Qt::IntersectClip);
}
void PaintContext::clipRect(const QRectF &rect)
{
    m_painter.setClipRect(rect, Qt::IntersectClip);
}

void PaintContext::setFillColor(const QString &storedColor)
{
    m_state.fill = QBrush(resolveColor(storedColor));
}
void PaintContext::setStrokeColor(const QString &storedColor)
{
    m_state.stroke = QBrush(resolveColor(storedColor));
}

void PaintContext::setGlobalAlpha(qreal alpha)
{
    // A non-finite alpha leaves the present opacity as it is, while finite values are clamped to
    // 0..1.
    if (std::isfinite(alpha))
        m_painter.setOpacity(std::clamp<qreal>(alpha, 0, 1));
}

qreal PaintContext::globalAlpha() const
{
    return m_painter.opacity();
}

void PaintContext::setShadow(const QColor &color, qreal blur, qreal offsetX, qreal offsetY)
{
    m_state.shadowColor = color;
    m_state.shadowBlur = std::isfinite(blur) ? std::max<qreal>(0, blur) : 0;
    m_state.shadowOffsetX = std::isfinite(offsetX) ? offsetX : 0;
    m_state.shadowOffsetY = std::isfinite(offsetY) ? offsetY : 0;
}

void PaintContext::clearShadow()
{
    setShadow(QColor(0, 0, 0, 0), 0, 0, 0);
}

bool PaintContext::hasShadow() const
{
    // With neither blur nor offset the shadow would lie exactly under the shape, so it counts as
    // no shadow.
    return m_state.shadowColor.alpha() > 0
           && (m_state.shadowBlur > 0 || m_state.shadowOffsetX != 0 || m_state.shadowOffsetY != 0);
}

void PaintContext::setFont(const QString &cssFont)
{
    m_state.font = fontFromCss(cssFont);
}

QPen PaintContext::currentPen() const
{
    QPen pen(m_state.stroke, m_state.lineWidth, Qt::SolidLine, m_state.cap, m_state.join);
    if (!m_state.dash.empty() && m_state.lineWidth > 0) {
        // Canvas dashes are in user units; QPen's are in multiples of the width.
        QList<qreal> pattern;
        // With width 2, a dash list of [5] becomes [2.5], then [2.5, 2.5] below, because QPen
        // needs dash and gap in pairs. The 0.01 floor keeps zero or negative lengths out of the
        // pattern.
        for (qreal d : m_state.dash)
            pattern.append(std::max<qreal>(d, 0.01) / m_state.lineWidth);
        if (pattern.size() % 2)
            pattern += pattern;
        pen.setDashPattern(pattern);
    }
    return pen;
}

void PaintContext::paintShadowOf(const QPainterPath &devicePath)
{
    // Takes a path already in device pixels. At device scale 2 a blur of 8 becomes 16 and an
    // offset of 3 becomes 6.
    const auto shadow = ShadowRenderer::render(devicePath, m_state.shadowColor, m_state.shadowBlur * m_deviceScale);
    if (shadow.image.isNull())
        return;
    m_painter.save();
    // The shadow image is already placed in device pixels, so the transform must not apply a
    // second time. The clip and opacity stay in force.
    m_painter.resetTransform();
    const QPointF offset(m_state.shadowOffsetX * m_deviceScale, m_state.shadowOffsetY * m_deviceScale);
    m_painter.drawImage(QPointF(shadow.topLeft) + offset, shadow.image);
    m_painter.restore();
}

void PaintContext::fillPath(const QPainterPath &path)
{
    if (hasShadow())
        paintShadowOf(m_painter.worldTransform().map(path));
    m_painter.fillPath(path, m_state.fill);
}

void PaintContext::strokePath(const QPainterPath &path)
{
    // QPen treats width 0 as a one-pixel cosmetic line, so this return is what makes zero width
    // draw nothing.
    if (m_state.lineWidth <= 0)
        return;
    const QPen pen = currentPen();
    if (hasShadow()) {
        // The stroke is turned into an outline in user units before mapping, so its shadow is
        // scaled and rotated along with the line.
        QPainterPathStroker stroker(pen);
        paintShadowOf(m_painter.worldTransform().map(stroker.createStroke(path)));
    }
    m_painter.strokePath(path, pen);
}

void PaintContext::fillRect(const QRectF &rect)
{
    QPainterPath p;
    p.addRect(rect);
    fillPath(p);
}

void PaintContext::strokeRect(const QRectF &rect)
{
    QPainterPath p;
    p.addRect(rect);
    strokePath(p);
}

void PaintContext::clearRect(const QRectF &rect)
{
    const auto mode = m_painter.compositionMode();
    // Clear mode writes transparent pixels whatever the source colour is; the old mode must come
    // back or later drawing would erase too.
    m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter.fillRect(rect, Qt::transparent);
    m_painter.setCompositionMode(mode);
}

QPointF PaintContext::textOrigin(const QString &text, qreal x, qreal y) const
{
    const ShapedText &t = shaped(text, m_state.font);
    qreal dx = 0;
    if (m_state.align == TextAlign::Center)
        dx = -t.width / 2;
    else if (m_state.align == TextAlign::Right)
        dx = -t.width;
    // dy moves the given y to the alphabetic baseline. With ascent 12 and descent 4, Top gives 12,
    // Middle gives 4 and Bottom gives -4.
    qreal dy = 0;
    switch (m_state.baseline) {
    case TextBaseline::Top:
        dy = t.ascent;
        break;
    case TextBaseline::Middle:
        dy = (t.ascent - t.descent) / 2;
        break;
    case TextBaseline::Bottom:
        dy = -t.descent;
        break;
    case TextBaseline::Alphabetic:
        break;
    }
    return {x + dx, y + dy};
}

void PaintContext::fillText(const QString &text, qreal x, qreal y)
{
    if (text.isEmpty())
        return;
    const QPointF origin = textOrigin(text, x, y);
    if (hasShadow()) {
        QPainterPath path;
        path.addText(origin, m_state.font, text);
        paintShadowOf(m_painter.worldTransform().map(path));
    }
    m_painter.setFont(m_state.font);
    // Text is drawn with the pen, so the fill brush has to be passed through it.
    m_painter.setPen(QPen(m_state.fill, 0));
    const ShapedText &t = shaped(text, m_state.font);
    // Static text is placed by its top-left corner, the baseline one ascent lower.
    m_painter.drawStaticText(QPointF(origin.x(), origin.y() - t.ascent), t.text);
}

qreal PaintContext::measureText(const QString &text) const
{
    return shaped(text, m_state.font).width;
}

void PaintContext::drawImage(const QImage &image, const QRectF &target)
{
    if (hasShadow()) {
        QPainterPath p;
        p.addRect(target);
        // The shadow follows the target rectangle, not the alpha of the picture, so transparent
        // areas cast it too.
        paintShadowOf(m_painter.worldTransform().map(p));
    }
    m_painter.drawImage(target, image);
}

const ThemeTokenSource *PaintContext::tokenSource() const
{
    return m_tokenSource ? m_tokenSource : ThemeColorResolver::applicationSource();
}

QColor PaintContext::resolveColor(const QString &stored, const QColor &fallback) const
{
    return storedColorOr(ThemeColorResolver::resolve(stored, tokenSource()), fallback);
}

QFont PaintContext::fontFromCss(const QString &css)
{
    // Graphics ask for the same few fonts every frame; parse each text once.
    static QHash<QString, QFont> cache;
    if (const auto it = cache.constFind(css); it != cache.constEnd())
        return *it;
    if (cache.size() > 512)
        cache.clear();
    return *cache.insert(css, parseCssFont(css));
}

// Reads words from the left until one looks like a size; the rest is the family list. For "italic
// bold 12pt 'Open Sans', Arial" the style and weight are set, 12 * 4/3 gives 16 pixels, and the
// families are Open Sans and Arial. Unknown words are skipped, and without a size the result is 10
// pixels sans-serif.
QFont PaintContext::parseCssFont(const QString &css)
{
    static const QRegularExpression sizeRe(QStringLiteral(R"(^(\d*\.?\d+)(px|pt)?(?:/\S+)?$)"));
    QFont font;
    font.setHintingPreference(QFont::PreferNoHinting);
    QFont::Weight weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;
    qreal pixelSize = 10;
    QString family = QStringLiteral("sans-serif");
    const QStringList parts = css.simplified().split(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part == QLatin1String("italic") || part == QLatin1String("oblique")) {
            style = QFont::StyleItalic;
        } else if (part == QLatin1String("bold") || part == QLatin1String("bolder")) {
            weight = QFont::Bold;
        } else if (part == QLatin1String("lighter")) {
            weight = QFont::Light;
        } else if (part == QLatin1String("normal") || part == QLatin1String("small-caps")) {
            continue;
        } else if (bool isNumber = false;
                   (part.toInt(&isNumber), isNumber) && part.toInt() >= 100 && part.toInt() <= 900) {
            weight = QFont::Weight(part.toInt());
        } else if (const auto m = sizeRe.match(part); m.hasMatch()) {
            pixelSize = m.captured(1).toDouble() * (m.captured(2) == QLatin1String("pt") ? 4.0 / 3.0 : 1.0);
            family = parts.mid(i + 1).join(QLatin1Char(' '));
            break;
        }
    }
    QStringList families;
    for (QString f : family.split(QLatin1Char(','))) {
        f = f.trimmed();
        f.remove(QLatin1Char('"'));
        f.remove(QLatin1Char('\''));
        if (!f.isEmpty())
            families.append(f);
    }
    if (families.isEmpty())
        families.append(QStringLiteral("sans-serif"));
    font.setFamilies(families);
    // Clamping before rounding keeps the pixel size between 1 and 4096, since QFont does not
    // accept zero.
    font.setPixelSize(std::max(1, int(std::lround(std::clamp<qreal>(pixelSize, 1, 4096)))));
    font.setWeight(weight);
    font.setStyle(style);
    return font;
}

} // namespace velmora
