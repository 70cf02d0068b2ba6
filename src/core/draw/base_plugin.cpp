/*
 * Reads a graphic's drawn configuration and turns it into painter calls, with style lookups, theme
 * refresh and loop animation around the type's own render(). Control enters at draw(): it takes
 * the frame, opens the pipeline, applies the loop transform, snapshots customProps and style, and
 * then runs render(), whose helpers such as drawBackground() and drawText() fetch missing
 * arguments through getStyleProp(). The snapshot is the state they share; outside draw() the same
 * lookups rebuild the configuration on each call. An opened pipeline is closed again after
 * render(), even when that throws a std::exception.
 */
#include "core/draw/base_plugin.h"

#include "core/draw/graphic_painter.h"
#include "core/draw/theme_color_resolver.h"

#include <QDebug>

#include <cmath>
#include <exception>

namespace velmora {
namespace {

const QString CUSTOM_PROPS = QStringLiteral("customProps");
const QString STYLE = QStringLiteral("style");

double finiteOr(const QJsonValue &v, double fallback)
{
    const double d = v.toDouble(fallback);
    return std::isfinite(d) ? d : fallback;
}

} // namespace

GraphicFrame graphicFrame(const BaseGraphic &graphic)
{
    const QJsonObject config = graphic.effectiveConfig();
    const QJsonObject g = config.value(QLatin1String("geometry")).toObject();
    GraphicFrame f;
    f.id = graphic.id();
    f.type = graphic.type();
    f.x = finiteOr(g.value(QLatin1String("x")), 0);
    f.y = finiteOr(g.value(QLatin1String("y")), 0);
    // A negative size becomes an empty box: a stored width of -20 gives 0.
    f.width = std::max(0.0, finiteOr(g.value(QLatin1String("width")), 0));
    f.height = std::max(0.0, finiteOr(g.value(QLatin1String("height")), 0));
    f.rotation = finiteOr(g.value(QLatin1String("rotation")), 0);
    f.visible = config.value(QLatin1String("visible")).toBool(true);
    return f;
}

void BasePlugin::setDefaultProps(const QJsonObject &values)
{
    setProperty(QStringLiteral("config.customProps"), values);
}

QJsonObject BasePlugin::pluginProps() const
{
    return effectiveConfig().value(CUSTOM_PROPS).toObject();
}

void BasePlugin::setPluginProps(const QJsonObject &partial)
{
    for (auto it = partial.constBegin(); it != partial.constEnd(); ++it)
        setProps(it.key(), it.value());
    onPropertyChanged(QJsonObject{{CUSTOM_PROPS, partial}});
}

void BasePlugin::onThemeChanged(const QString &)
{
    const QStringList keys = themeFollowingProperties();
    if (keys.isEmpty())
        return;
    const QJsonObject props = pluginProps();
    QJsonObject again;
    // Only keys already in customProps are written back; inserting the others would turn style or
    // default values into the graphic's own properties.
    for (const QString &key : keys)
        if (props.contains(key))
            again.insert(key, props.value(key));
    if (!again.isEmpty())
        setPluginProps(again);
}

// A key that is present wins even when its value is null; the default applies only to a key
// missing from both objects.
QJsonValue BasePlugin::getStyleProp(const QString &key, const QJsonValue &defaultValue) const
{
    // During draw() the lookup order is the same but reads the snapshot, so a property changed
    // inside render() shows up here only in the next drawing.
    if (m_drawSnapshot) {
        if (const auto it = m_drawSnapshot->customProps.constFind(key); it != m_drawSnapshot->customProps.constEnd())
            return *it;
        if (const auto it = m_drawSnapshot->style.constFind(key); it != m_drawSnapshot->style.constEnd())
            return *it;
        return defaultValue;
    }
    const QJsonObject config = effectiveConfig();
    const QJsonObject props = config.value(CUSTOM_PROPS).toObject();
    if (const auto it = props.constFind(key); it != props.constEnd())
        return *it;
    const QJsonObject style = config.value(STYLE).toObject();
    if (const auto it = style.constFind(key); it != style.constEnd())
        return *it;
    return defaultValue;
}

QString BasePlugin::styleString(const QString &key, const QString &defaultValue) const
{
    const QJsonValue v = getStyleProp(key);
    if (v.isString())
        return v.toString();
    // A number is accepted as text too, so a fontWeight stored as 700 comes back as "700";
    // booleans, null and objects fall through to the default.
    if (v.isDouble())
        return QString::number(v.toDouble());
    return defaultValue;
}

double BasePlugin::styleNumber(const QString &key, double defaultValue) const
{
    const QJsonValue v = getStyleProp(key);
    if (v.isDouble())
        return finiteOr(v, defaultValue);
    if (v.isString()) {
        bool ok = false;
        // Sizes may be stored as CSS text: " 12.5px" is trimmed, loses its unit and gives 12.5,
        // while "50%" does not parse and yields the default.
        const double d = v.toString().trimmed().remove(QLatin1String("px")).toDouble(&ok);
        return ok && std::isfinite(d) ? d : defaultValue;
    }
    return defaultValue;
}

GraphicFrame BasePlugin::frame() const
{
    return graphicFrame(*this);
}

void BasePlugin::draw(PaintContext &ctx, const AnimationHooks &hooks)
{
    const GraphicFrame f = frame();
    if (!DrawPipeline::begin(ctx, f, hooks.enter))
        return;
    DrawContext dc(ctx, QRectF(0, 0, f.width, f.height), false);
    // Applied before the mark below, so the loop transform survives restoreToMark() and the
    // placeholder of a failed drawing moves with it.
    applyLoopAnimation(ctx, hooks.loop);
    const QJsonObject config = effectiveConfig();
    m_drawSnapshot = StyleSnapshot{config.value(CUSTOM_PROPS).toObject(), config.value(STYLE).toObject()};
    ctx.pushMark();
    try {
        render(dc);
        ctx.restoreToMark();
    } catch (const std::exception &e) {
        // Unwinds what the failed drawing left saved, so the next graphic draws
        // with the page's state; this one shows a labelled box instead.
        ctx.restoreToMark();
        qWarning().noquote() << "[BasePlugin] Error rendering plugin type=" + type() << "id=" + id() << e.what();
        // The pipeline has already placed the box at its origin, so position and rotation are
        // zeroed here; kept, they would be applied twice.
        GraphicFrame local = f;
        local.x = 0;
        local.y = 0;
        local.rotation = 0;
        GraphicPainter::paintPlaceholder(ctx, local, type() + QStringLiteral(" ⚠"));
    }
    // Dropped before leaving, or later lookups outside draw() would keep answering from this
    // drawing's values.
    m_drawSnapshot.reset();
    DrawPipeline::end(ctx, f, hooks.enter);
}

// Picks the loop in this order: an enabled "loop-" type, then the separate loopEnabled settings,
// then a loop already playing under this id. Its current values are then combined with the
// context's transform and alpha. For a loop named by the record, configure() runs at each drawing,
// so edited settings reach one that is already playing.
void BasePlugin::applyLoopAnimation(PaintContext &ctx, LoopAnimationSource *loop) const
{
    if (!loop)
        return;
    const auto animation = effectiveAnimation();
    if (!animation)
        return;
    const QString type = animation->value(QLatin1String("type")).toString();
    if (animation->value(QLatin1String("enabled")).toBool() && type.startsWith(QLatin1String("loop-"))) {
        if (!loop->isPlaying(id()))
            loop->start(id());
        // Here duration is in seconds: type "loop-pulse" with 1.5 passes "pulse" and 1500 ms, at
        // speed 1. The loopDuration of the other branch is already in milliseconds.
        loop->configure(id(), type.mid(5), finiteOr(animation->value(QLatin1String("duration")), 1) * 1000, 1);
    } else if (animation->value(QLatin1String("loopEnabled")).toBool()) {
        const QString loopType = animation->value(QLatin1String("loopType")).toString();
        if (loopType.isEmpty() || loopType == QLatin1String("none"))
            return;
        if (!loop->isPlaying(id()))
            loop->start(id()); // configured but never started, the requested loop would never play
        loop->configure(id(), loopType, finiteOr(animation->value(QLatin1String("loopDuration")), 1000),
                        finiteOr(animation->value(QLatin1String("loopSpeed")), 1));
    } else if (!loop->isPlaying(id())) {
        return; // otherwise an action started a loop the record does not name
    }
    const auto t = loop->transformFor(id());
    if (!t)
        return;
    ctx.translate(t->translateX.value_or(0), t->translateY.value_or(0));
    ctx.rotate(t->rotate.value_or(0));
    const double sx = t->scaleX.value_or(1), sy = t->scaleY.value_or(1);
    // A factor of 0 would collapse the matrix so that it has no inverse; 1 is used in its place.
    ctx.scale(sx == 0 ? 1 : sx, sy == 0 ? 1 : sy);
    // Multiplied rather than set, so alpha already on the context still counts: 0.5 with a loop
    // value of 0.4 gives 0.2.
    ctx.setGlobalAlpha(ctx.globalAlpha() * t->opacity.value_or(1));
}

void BasePlugin::drawBackground(DrawContext &dc, std::optional<QString> color, std::optional<double> radius) const
{
    const QString c = color.value_or(styleString(QStringLiteral("backgroundColor"), QStringLiteral("transparent")));
    // The token is resolved before the test, so a theme colour that turns out transparent is
    // skipped as well.
    const QString resolved = ThemeColorResolver::resolve(c, dc.ctx().tokenSource());
    if (resolved == QLatin1String("transparent") || resolved == QLatin1String("#00000000"))
        return;
    const QSizeF size = dc.bounds().size();
    DrawPipeline::fillRoundedRect(dc.ctx(), resolved, size.width(), size.height(),
                                  radius.value_or(styleNumber(QStringLiteral("borderRadius"), 0)));
}

void BasePlugin::drawBorder(DrawContext &dc, std::optional<QString> color, std::optional<double> width,
                            std::optional<double> radius, std::optional<QString> style) const
{
    const double w = width.value_or(styleNumber(QStringLiteral("borderWidth"), 0));
    const QString c = ThemeColorResolver::resolve(color.value_or(styleString(QStringLiteral("borderColor"),
                                                                             QStringLiteral("transparent"))),
                                                  dc.ctx().tokenSource());
    if (w <= 0 || c == QLatin1String("transparent") || c == QLatin1String("#00000000"))
        return;
    const QSizeF size = dc.bounds().size();
    DrawPipeline::strokeRoundedRect(dc.ctx(), c, w, size.width(), size.height(),
                                    radius.value_or(styleNumber(QStringLiteral("borderRadius"), 0)),
                                    style.value_or(
                                        styleString(QStringLiteral("borderStyle"), QStringLiteral("solid"))));
}

void BasePlugin::applyShadow(DrawContext &dc) const
{
    // The blur decides whether there is a shadow: with blur 0 the offsets alone have no effect.
    const double blur = styleNumber(QStringLiteral("shadowBlur"), 0);
    if (blur <= 0)
        return;
    DrawPipeline::applyShadow(dc.ctx(), styleString(QStringLiteral("shadowColor"), QStringLiteral("#000000")), blur,
                              styleNumber(QStringLiteral("shadowOffsetX"), 0),
                              styleNumber(QStringLiteral("shadowOffsetY"), 0));
}

void BasePlugin::drawText(DrawContext &dc, const QString &text, double x, double y, const PluginTextStyle &s) const
{
    // A fontStyle of "normal" becomes an empty string, so only another style such as "italic"
    // enters the font text.
    const QString font = DrawPipeline::fontString(
        s.fontSize.value_or(styleNumber(QStringLiteral("fontSize"), 14)),
        s.fontWeight.value_or(styleString(QStringLiteral("fontWeight"), QStringLiteral("normal"))),
        styleString(QStringLiteral("fontStyle"), QStringLiteral("normal")) == QLatin1String("normal")
            ? QString()
            : styleString(QStringLiteral("fontStyle"), QString()),
        s.fontFamily.value_or(styleString(QStringLiteral("fontFamily"), QStringLiteral("Arial"))));
    // The baseline has no style key behind it, unlike the other text settings: unless the caller
    // names one, "top" is used.
    DrawPipeline::drawText(dc.ctx(), text,
                           s.color.value_or(styleString(QStringLiteral("fontColor"), QStringLiteral("#000000"))), font,
                           s.align.value_or(styleString(QStringLiteral("textAlign"), QStringLiteral("left"))),
                           s.baseline.value_or(QStringLiteral("top")), x, y);
}

} // namespace velmora
