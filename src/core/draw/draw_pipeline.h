#pragma once

#include "core/draw/animation_hooks.h"
#include "core/draw/paint_context.h"

#include <QString>

namespace velmora {

// The part of a graphic the transform pipeline needs.
struct GraphicFrame
{
    QString id;
    QString type;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0; // degrees about the centre
    bool visible = true;
};

// The transform pipeline around every canvas-drawn graphic, and the small
// drawing helpers shared by graphic types.
class DrawPipeline
{
public:
    // False (and nothing changed) for an invisible graphic; otherwise the origin
    // is the graphic's top-left corner in its rotated, animated frame.
    static bool begin(PaintContext &ctx, const GraphicFrame &graphic, EnterAnimationSource *enter = nullptr);
    // Undoes exactly what the matching begin did, even when the animation moved on.
    static void end(PaintContext &ctx, const GraphicFrame &graphic, EnterAnimationSource *enter = nullptr);

    static QPainterPath roundedRectPath(const QRectF &rect, double radius);
    static void fillRoundedRect(PaintContext &ctx, const QString &color, double width, double height, double radius);
    static void strokeRoundedRect(PaintContext &ctx, const QString &color, double lineWidth, double width,
                                  double height, double radius, const QString &style = QStringLiteral("solid"));
    static void applyShadow(PaintContext &ctx, const QString &color, double blur, double offsetX, double offsetY);
    static void drawText(PaintContext &ctx, const QString &text, const QString &color, const QString &font,
                         const QString &align, const QString &baseline, double x, double y);
    static void drawMultilineText(PaintContext &ctx, const QString &text, const QString &color, double fontSize,
                                  const QString &fontWeight, const QString &fontStyle, const QString &align,
                                  const QString &baseline, double width, double lineHeight, int maxLines,
                                  double xOffset);
    static QString fontString(double size, const QString &weight, const QString &style, const QString &family);
    // The dash of a border style: 5-5 dashed, 2-2 dotted, none otherwise.
    static std::vector<qreal> dashFor(const QString &borderStyle);
};

} // namespace velmora
