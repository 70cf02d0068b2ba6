/*
 * Chooses a paint pass for each graphic and paints it there. paintOrdered walks the passes and
 * hands each graphic to the override or to paintFramed, which serves canvas plugins from the
 * picture cache or their own draw and sends the rest to paintElement. paintElement works inside
 * the frame that DrawPipeline sets up and falls back to a placeholder when nothing could be shown.
 * An exception stays with its graphic: the painter state goes back to the mark taken before it,
 * and a placeholder is drawn.
 */
#include "core/draw/graphic_painter.h"

#include "core/draw/base_plugin.h"
#include "core/draw/draw_pipeline.h"
#include "core/draw/graphic_frame_cache.h"
#include "core/draw/graphic_picture_cache.h"
#include "core/draw/markup_renderer.h"

#include <QDebug>
#include <QPainter>

#include <exception>

namespace velmora {
namespace {

// Looks in customProps first and then at the top level of the configuration; a value that is not a
// string counts as absent in both places.
std::optional<QString> markupProperty(const BaseGraphic &graphic, const QString &key)
{
    const QJsonObject config = graphic.effectiveConfig();
    QJsonValue v = config.value(QLatin1String("customProps")).toObject().value(key);
    if (!v.isString())
        v = config.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A graphic that is not a BasePlugin gets default capabilities, so callers need no separate check.
RenderCapabilities capabilitiesOf(const BaseGraphic &graphic)
{
    const auto *plugin = dynamic_cast<const BasePlugin *>(&graphic);
    return plugin ? plugin->capabilities() : RenderCapabilities{};
}

// Matches the marker only at an end of the name: "box-css" and "css-box" qualify, "my-css-box"
// does not.
bool isCssType(const QString &type)
{
    return type.endsWith(QLatin1String("-css")) || type.startsWith(QLatin1String("css-"));
}

} // namespace

// The first match wins, so a component name outranks any template. Only capabilities and the
// component name count here; markup held in properties is considered by passFor alone.
RenderBackend GraphicPainter::backendFor(const BaseGraphic &graphic)
{
    const RenderCapabilities caps = capabilitiesOf(graphic);
    if (caps.component || !graphic.componentName().isEmpty())
        return RenderBackend::VueComponent;
    if (caps.svgTemplate)
        return RenderBackend::SvgDom;
    if (caps.htmlTemplate)
        return RenderBackend::CssDom;
    if (caps.scene3d)
        return RenderBackend::Three3D;
    return RenderBackend::Canvas2D;
}

// Tests run from the most specific claim to the canvas default. A graphic with an SVG template and
// an htmlContent property therefore lands in the Svg pass, and paintElement relies on the same
// precedence when it picks the markup.
PaintPass GraphicPainter::passFor(const BaseGraphic &graphic) const
{
    const RenderCapabilities caps = capabilitiesOf(graphic);
    if (caps.component || !graphic.componentName().isEmpty())
        return PaintPass::Component;
    if (caps.svgTemplate || markupProperty(graphic, QStringLiteral("svgContent")))
        return PaintPass::Svg;
    if (caps.htmlTemplate || markupProperty(graphic, QStringLiteral("htmlContent")) || isCssType(graphic.type()))
        return PaintPass::Html;
    if (caps.scene3d)
        return PaintPass::Scene3D;
    return PaintPass::Canvas;
}

// Mirrors the conditions under which paintFramed and paintElement avoid the placeholder. Keep them
// in step when a pass changes.
bool GraphicPainter::drawsItself(const BaseGraphic &graphic) const
{
    const bool plugin = dynamic_cast<const BasePlugin *>(&graphic) != nullptr;
    switch (passFor(graphic)) {
    case PaintPass::Canvas:
        return plugin;
    case PaintPass::Component:
        // Being registered is not enough: the component must be a PainterComponent, and the
        // graphic a plugin that can supply its props.
        return plugin && std::dynamic_pointer_cast<PainterComponent>(m_components->get(graphic.componentName()));
    case PaintPass::Svg:
    case PaintPass::Html:
        // Answers by pass alone; markup the renderer turns down still ends as a placeholder.
        return true;
    case PaintPass::Scene3D:
        break;
    }
    return false;
}

bool GraphicPainter::paint(PaintContext &ctx, BaseGraphic &graphic, const AnimationHooks &hooks) const
{
    return paintInPass(ctx, graphic, passFor(graphic), hooks);
}

bool GraphicPainter::paintInPass(PaintContext &ctx, BaseGraphic &graphic, PaintPass pass,
                                 const AnimationHooks &hooks) const
{
    // Reads the frame afresh on each call, whereas paintOrdered can pass one from its frame cache.
    return paintFramed(ctx, graphic, graphicFrame(graphic), pass, hooks);
}

namespace {

// Only graphics with a running animation skip their picture: on a page where
// a few graphics loop, the rest still blit.
bool animates(const BaseGraphic &graphic, const GraphicFrame &frame, const AnimationHooks &hooks)
{
    // Without an animation source nothing can move, so the record need not be read.
    if (!hooks.enter && !hooks.loop)
        return false;
    const auto &animation = graphic.animation();
    // Either flag is enough, even if the graphic happens to stand still in this frame.
    if (animation
        && (animation->value(QLatin1String("enabled")).toBool()
            || animation->value(QLatin1String("loopEnabled")).toBool()))
        return true;
    // A preview plays a disabled record once.
    return hooks.enter && hooks.enter->transformFor(frame.id, frame.width, frame.height).has_value();
}

} // namespace

bool GraphicPainter::paintFramed(PaintContext &ctx, BaseGraphic &graphic, const GraphicFrame &frame, PaintPass pass,
                                 const AnimationHooks &hooks) const
{
    auto *plugin = dynamic_cast<BasePlugin *>(&graphic);
    if (pass == PaintPass::Canvas && plugin) {
        // Visibility is settled before the cache is asked, so a false from the cache can only mean
        // "draw it directly".
        if (!frame.visible)
            return false;
        const bool animated = animates(graphic, frame, hooks);
        // The cache paints without hooks, so an animated graphic must not reach it: its picture
        // would show it standing still.
        if (m_pictures && !animated && m_pictures->paint(ctx, *plugin, frame))
            return true;
        plugin->draw(ctx, hooks);
        return true;
    }
    // Also takes canvas graphics that are not plugins; they have no draw to call and end as
    // placeholders.
    return paintElement(ctx, graphic, frame, pass, hooks);
}

// Every return after a successful begin passes through end. If a painter throws in between,
// paintOrdered's restoreToMark unwinds the state instead.
bool GraphicPainter::paintElement(PaintContext &ctx, BaseGraphic &graphic, const GraphicFrame &frame, PaintPass pass,
                                  const AnimationHooks &hooks) const
{
    if (!DrawPipeline::begin(ctx, frame, hooks.enter))
        return false;
    auto *plugin = dynamic_cast<BasePlugin *>(&graphic);
    const QRectF box(0, 0, frame.width, frame.height);
    bool shown = false;
    const QJsonObject data = graphic.effectiveConfig().value(QLatin1String("data")).toObject();
    switch (pass) {
    case PaintPass::Component:
        if (const auto painter = std::dynamic_pointer_cast<PainterComponent>(
                m_components->get(graphic.componentName()));
            painter && plugin) {
            DrawContext dc(ctx, box);
            painter->paint(dc, *plugin, plugin->getComponentProps());
            shown = true;
        }
        break;
    case PaintPass::Svg: {
        // A plugin's own template goes before the svgContent property; with neither, the renderer
        // gets an empty string.
        const QString markup = plugin && plugin->capabilities().svgTemplate
                                   ? plugin->getSvgTemplate(data)
                                   : markupProperty(graphic, QStringLiteral("svgContent")).value_or(QString());
        // The renderer's answer decides whether the placeholder is needed.
        shown = MarkupRenderer::paintSvg(ctx.painter(), markup, box);
        break;
    }
    case PaintPass::Html: {
        const QString markup = plugin && plugin->capabilities().htmlTemplate
                                   ? plugin->getHtmlTemplate(data)
                                   : markupProperty(graphic, QStringLiteral("htmlContent")).value_or(QString());
        shown = MarkupRenderer::paintHtml(ctx.painter(), markup, box);
        break;
    }
    // Neither pass has an element painter, so shown stays false and the placeholder appears.
    case PaintPass::Canvas:
    case PaintPass::Scene3D:
        break;
    }
    if (!shown) {
        // Placeholder drawn in the box already set up by the pipeline.
        GraphicFrame local = frame;
        // The origin is already at the graphic's corner and rotated. Keeping x = 40 would move the
        // box 40 further, and keeping the rotation would suggest it is still to be applied.
        local.x = 0;
        local.y = 0;
        local.rotation = 0;
        paintPlaceholder(ctx, local, graphic.type());
    }
    DrawPipeline::end(ctx, frame, hooks.enter);
    // A placeholder counts as drawn too; false is kept for a graphic that begin turned down.
    return true;
}

int GraphicPainter::paintOrdered(PaintContext &ctx, const std::vector<GraphicPtr> &graphics,
                                 const std::vector<PaintPass> &passes, const std::vector<int> &indices,
                                 const AnimationHooks &hooks, const QString &logPrefix, const Override &override,
                                 GraphicFrameCache *frames) const
{
    int drawn = 0;
    // The pass is the outer loop, so it outranks z order: with indices 0, 1, 2 in passes Svg,
    // Canvas, Canvas, the drawing order is 1, 2, 0.
    for (int pass = 0; pass < PAINT_PASS_COUNT; ++pass) {
        for (int i : indices) {
            if (int(passes[size_t(i)]) != pass)
                continue;
            BaseGraphic &g = *graphics[size_t(i)];
            // One mark per graphic, so that a failure cannot leak transforms or clips into the
            // next one.
            ctx.pushMark();
            QString failure;
            try {
                bool shown = override && override(ctx, g);
                // Frames are looked up by position in the full list, not in indices, so the cache
                // must belong to this same list.
                if (!shown)
                    shown = frames ? paintFramed(ctx, g, frames->frameAt(size_t(i), g), PaintPass(pass), hooks)
                                   : paintInPass(ctx, g, PaintPass(pass), hooks);
                if (shown)
                    ++drawn;
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            } catch (...) {
                failure = QStringLiteral("unknown error");
            }
            // A drawing that failed half-way may have left saves behind.
            ctx.restoreToMark();
            if (!failure.isEmpty()) {
                // Only this graphic shows the failure; the rest of the page draws on.
                qWarning().noquote() << logPrefix << "Error drawing graphic" << g.type() << g.id() << failure;
                // Drawn after the restore, in page coordinates, with a frame read again from the
                // graphic. The exception skipped the count above, so the graphic is counted once
                // here.
                paintPlaceholder(ctx, graphicFrame(g), g.type() + QStringLiteral(" ⚠"));
                ++drawn;
            }
        }
    }
    return drawn;
}

// Uses the frame's position and size but not its rotation. Sizes below 1 are raised to 1, so an
// empty graphic still leaves a visible spot.
void GraphicPainter::paintPlaceholder(PaintContext &ctx, const GraphicFrame &frame, const QString &label)
{
    QPainter &p = ctx.painter();
    p.save();
    const QRectF box(frame.x, frame.y, std::max(frame.width, 1.0), std::max(frame.height, 1.0));
    p.fillRect(box, QColor(240, 242, 245, 220));
    QPen pen(QColor(140, 150, 165), 1, Qt::DashLine);
    // A cosmetic pen stays one device pixel wide at any zoom.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont font = PaintContext::fontFromCss(QStringLiteral("12px Arial"));
    p.setFont(font);
    p.setPen(QColor(90, 100, 115));
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, label);
    p.restore();
}

} // namespace velmora
