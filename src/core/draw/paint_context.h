#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;

namespace velmora {

class ThemeTokenSource;

enum class TextAlign { Left, Center, Right };
enum class TextBaseline { Top, Middle, Alphabetic, Bottom };

TextAlign textAlignFromString(const QString &align);
TextBaseline textBaselineFromString(const QString &baseline);

// A 2D drawing context in the manner of a web canvas, over a QPainter: fill and
// stroke styles, global alpha, line dash, text alignment and a blurred shadow,
// all saved and restored together with the painter state.
class PaintContext
{
public:
    // `deviceScale` is how many device pixels one page pixel covers; shadow
    // offsets and blur, which ignore the transform, are scaled by it so that a
    // zoomed page looks like the unzoomed one, only larger.
    explicit PaintContext(QPainter &painter, qreal deviceScale = 1.0);
    ~PaintContext();
    PaintContext(const PaintContext &) = delete;
    PaintContext &operator=(const PaintContext &) = delete;

    QPainter &painter() { return m_painter; }
    qreal deviceScale() const { return m_deviceScale; }

    void save();
    void restore();
    int saveDepth() const { return int(m_stack.size()); }
    // Marks the current depth; the matching restoreToMark() unwinds every save
    // made since, however many that was.
    void pushMark() { m_marks.push_back(saveDepth()); }
    void restoreToMark();

    void translate(qreal dx, qreal dy);
    void rotate(qreal radians);
    void scale(qreal sx, qreal sy);
    void shear(qreal sh, qreal sv);
    void clip(const QPainterPath &path);
    void clipRect(const QRectF &rect);

    void setFillStyle(const QBrush &brush) { m_state.fill = brush; }
    void setFillColor(const QString &storedColor);
    const QBrush &fillStyle() const { return m_state.fill; }
    void setStrokeStyle(const QBrush &brush) { m_state.stroke = brush; }
    void setStrokeColor(const QString &storedColor);
    void setLineWidth(qreal width) { m_state.lineWidth = width; }
    qreal lineWidth() const { return m_state.lineWidth; }
    void setLineDash(std::vector<qreal> dash) { m_state.dash = std::move(dash); }
    const std::vector<qreal> &lineDash() const { return m_state.dash; }
    void setLineCap(Qt::PenCapStyle cap) { m_state.cap = cap; }
    void setLineJoin(Qt::PenJoinStyle join) { m_state.join = join; }
    void setGlobalAlpha(qreal alpha);
    qreal globalAlpha() const;

    void setShadow(const QColor &color, qreal blur, qreal offsetX, qreal offsetY);
    void clearShadow();
    bool hasShadow() const;

    void setFont(const QFont &font) { m_state.font = font; }
    void setFont(const QString &cssFont);
    const QFont &font() const { return m_state.font; }
    void setTextAlign(TextAlign align) { m_state.align = align; }
    void setTextBaseline(TextBaseline baseline) { m_state.baseline = baseline; }

    void fillPath(const QPainterPath &path);
    void strokePath(const QPainterPath &path);
    void fillRect(const QRectF &rect);
    void strokeRect(const QRectF &rect);
    void clearRect(const QRectF &rect);
    void fillText(const QString &text, qreal x, qreal y);
    qreal measureText(const QString &text) const;
    void drawImage(const QImage &image, const QRectF &target);

    // Where "@token:" colours come from; the application's theme unless set.
    void setTokenSource(const ThemeTokenSource *source) { m_tokenSource = source; }
    const ThemeTokenSource *tokenSource() const;
    QColor resolveColor(const QString &stored, const QColor &fallback = Qt::transparent) const;

    // Parses a CSS font text ("italic bold 14px Arial") into a font.
    static QFont fontFromCss(const QString &css);

private:
    struct State
    {
        QBrush fill{Qt::black};
        QBrush stroke{Qt::black};
        qreal lineWidth = 1;
        std::vector<qreal> dash;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        QColor shadowColor{0, 0, 0, 0};
        qreal shadowBlur = 0;
        qreal shadowOffsetX = 0;
        qreal shadowOffsetY = 0;
        QFont font;
        TextAlign align = TextAlign::Left;
        TextBaseline baseline = TextBaseline::Alphabetic;
    };

    static QFont parseCssFont(const QString &css);
    QPen currentPen() const;
    QPointF textOrigin(const QString &text, qreal x, qreal y) const;
    void paintShadowOf(const QPainterPath &devicePath);

    QPainter &m_painter;
    qreal m_deviceScale;
    State m_state;
    std::vector<State> m_stack;
    std::vector<int> m_marks;
    const ThemeTokenSource *m_tokenSource = nullptr;
};

} // namespace velmora
