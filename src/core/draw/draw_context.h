/*
 * Declares the drawing surface passed to canvas graphics and the option structs for its shapes.
 * Each struct's defaults describe a complete shape, so a caller sets just the fields that differ.
 * Empty strings and unset optionals mean either a colour or size derived from another field, or a
 * part left out. DrawContext adds no drawing state of its own: it forwards to the PaintContext it
 * refers to, and its dark flag picks between theme variants.
 */
#pragma once

#include "core/draw/paint_context.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace velmora {

struct MetallicStop
{
    double offset = 0;
    // A fraction in the scale of shade's amount, despite the name: 0.25, not 25. Negative values
    // darken.
    double lightenPercent = 0;
};

struct PipeOptions
{
    QString color = QStringLiteral("#95A5A6");
    // Measured along the pipe and cut to half its length; 0 or less draws no flanges.
    double flangeWidth = 4;
    std::optional<QString> flangeColor; // default: the colour darkened by 0.15
    QString orientation = QStringLiteral("horizontal");
    double radius = 2;
};

struct FlangeOptions
{
    QString color = QStringLiteral("#7F8C8D");
    int boltCount = 4;
    std::optional<QString> boltColor;  // default: darkened by 0.3
    std::optional<double> innerRadius; // default: 0.6 × radius
};

struct MetallicOptions
{
    QString baseColor = QStringLiteral("#95A5A6");
    // The way the gradient runs; anything but "horizontal" is vertical.
    QString direction = QStringLiteral("vertical");
    // When empty, a built-in gradient goes from lighter through the base colour to darker.
    QList<MetallicStop> stops;
    double radius = 0;
    QString highlightSide; // "", "left", "right", "top", "bottom"
};

struct StatusLightOptions
{
    QString color = QStringLiteral("#2ECC71");
    bool glowing = false;
    // Scales the blur radius, not the glow's alpha, and matters only while glowing is set.
    double glowIntensity = 0.4;
    // Empty draws no border.
    QString borderColor;
};

struct GaugeArcOptions
{
    QString color = QStringLiteral("#3498DB");
    // Empty draws no track; otherwise the track is a full circle.
    QString trackColor;
    double lineWidth = 8;
};

struct NeedleOptions
{
    QString color = QStringLiteral("#E74C3C");
    double width = 2;
    double capRadius = 4;
    QString capColor; // default: the needle colour
};

struct ValveOptions
{
    QString baseColor = QStringLiteral("#7F8C8D");
    QString stemColor = QStringLiteral("#BDC3C7");
    // Turns the disc of a "butterfly" valve; at 0 no disc is drawn, and other valve types ignore
    // it.
    double opening = 0; // degrees
    QString valveType = QStringLiteral("butterfly");
};

struct TankOptions
{
    QString baseColor = QStringLiteral("#BDC3C7");
    QString liquidColor = QStringLiteral("#3498DB");
    // From 0 to 100, clamped when drawn; 0 draws no liquid.
    double liquidPercent = 0;
    QString rimColor = QStringLiteral("#34495E");
    bool showTicks = false;
    int tickCount = 5;
    QString tickColor; // default: the rim colour
};

struct IndicatorOptions
{
    QString color = QStringLiteral("#2ECC71");
    // Multiplied with the context's current alpha rather than replacing it.
    double opacity = 1;
    double radius = 4;
};

struct PipePathOptions
{
    double thickness = 10;
    QString color = QStringLiteral("#95A5A6");
    // Used only with "round" joints, and limited there to half the thickness.
    double bendRadius = 6;
    QString jointStyle = QStringLiteral("round");
    // Anything but "flange" leaves the ends bare.
    QString endStyle = QStringLiteral("flange");
};

struct TextOptions
{
    QString align = QStringLiteral("center");
    QString baseline = QStringLiteral("middle");
    QString color; // default: "#FFFFFF" on dark, "#333333" otherwise
    double fontSize = 12;
    QString fontWeight = QStringLiteral("normal");
    QString fontFamily = QStringLiteral("Arial");
};

// What a canvas graphic draws with: the context, its own box (origin at its
// top-left corner once the pipeline has run) and the industrial primitives.
// Colours are stored colour strings; "@token:" colours follow the theme.
class DrawContext
{
public:
    // Keeps a reference to the context, which must outlive this object; the bounds are copied.
    DrawContext(PaintContext &ctx, const QRectF &bounds, bool isDark = false) :
        m_ctx(ctx),
        m_bounds(bounds),
        m_isDark(isDark)
    {
    }

    PaintContext &ctx() { return m_ctx; }
    const QRectF &bounds() const { return m_bounds; }
    bool isDark() const { return m_isDark; }

    void save() { m_ctx.save(); }
    void restore() { m_ctx.restore(); }
    void translate(double dx, double dy) { m_ctx.translate(dx, dy); }
    void rotate(double radians) { m_ctx.rotate(radians); }
    void scale(double sx, double sy) { m_ctx.scale(sx, sy); }

    void fillRoundedRect(const QRectF &rect, double radius, const QString &color);
    void strokeRoundedRect(const QRectF &rect, double radius, const QString &color, double lineWidth);
    void drawText(const QString &text, double x, double y, const TextOptions &options = {});
    void drawPipe(const QRectF &rect, const PipeOptions &options = {});
    void drawFlange(const QPointF &centre, double radius, const FlangeOptions &options = {});
    void drawMetallicRect(const QRectF &rect, const MetallicOptions &options = {});
    void drawStatusLight(const QPointF &centre, double radius, const StatusLightOptions &options = {});
    // Both angles are in radians, clockwise from the x axis.
    void drawGaugeArc(const QPointF &centre, double radius, double startAngle, double endAngle,
                      const GaugeArcOptions &options = {});
    void drawNeedle(const QPointF &centre, double length, double angle, const NeedleOptions &options = {});
    void drawValveBody(const QRectF &rect, const ValveOptions &options = {});
    void drawTankBody(const QRectF &rect, const TankOptions &options = {});
    void drawIndicatorRect(const QRectF &rect, const IndicatorOptions &options = {});
    void drawPipePath(const QList<QPointF> &points, const PipePathOptions &options = {});

    // Lightens (negative: darkens) a colour by a fraction of 255 per channel,
    // keeping an eight-digit colour's alpha and following theme tokens.
    QString shade(const QString &color, double amount) const;

private:
    void fillDisc(const QPointF &centre, double radius, const QString &color);

    PaintContext &m_ctx;
    QRectF m_bounds;
    bool m_isDark;
};

} // namespace velmora
