#pragma once

#include "core/draw/animation_hooks.h"
#include "core/draw/draw_context.h"
#include "core/graphics/graphic_component_registry.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_types.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class BaseGraphic;
class BasePlugin;
class GraphicFrameCache;
class GraphicPictureCache;
struct GraphicFrame;

// The painting passes of a page, bottom to top, standing in for the canvas
// and the element layers above it.
enum class PaintPass { Canvas, Component, Svg, Html, Scene3D };
constexpr int PAINT_PASS_COUNT = 5;

// A drawing component painted natively: the stand-in for a UI component of a
// component-rendered type, registered in GraphicComponentRegistry under
// category, "-", component name ("system-TagVariableGraphic").
class PainterComponent : public GraphicComponent
{
public:
    // Paints the graphic in its own box (origin at its top-left corner).
    virtual void paint(DrawContext &dc, BasePlugin &graphic, const QJsonObject &props) = 0;
};

// Decides where a graphic is painted and paints it there: canvas types
// through their draw(), markup through the sanitising renderers, components
// through their native painter, and anything that cannot be shown (3D, a type
// that is not registered) as a labelled placeholder box.
class GraphicPainter
{
public:
    explicit GraphicPainter(const GraphicComponentRegistry &components = GraphicComponentRegistry::instance()) :
        m_components(&components)
    {
    }

    // Canvas graphics are blitted from this cache when they can be (editor pages).
    void setPictureCache(GraphicPictureCache *cache) { m_pictures = cache; }

    static RenderBackend backendFor(const BaseGraphic &graphic);
    PaintPass passFor(const BaseGraphic &graphic) const;
    // Whether the graphic draws itself (its own drawing, markup or a registered
    // component) rather than showing the placeholder box.
    bool drawsItself(const BaseGraphic &graphic) const;
    // False when the graphic is invisible and nothing was drawn.
    bool paint(PaintContext &ctx, BaseGraphic &graphic, const AnimationHooks &hooks = {}) const;
    bool paintInPass(PaintContext &ctx, BaseGraphic &graphic, PaintPass pass, const AnimationHooks &hooks) const;
    static void paintPlaceholder(PaintContext &ctx, const GraphicFrame &frame, const QString &label);

    // Paints the chosen graphics of a z-sorted list pass by pass (all canvas
    // graphics first, then components, SVG, HTML, 3D), each pass in z order.
    // `passes[i]` is the pass of `graphics[i]`; `indices` ascend. A graphic that
    // fails is logged under `logPrefix` and skipped. Answers how many were drawn.
    // Painters that draw the same list again and again keep its frames in `frames`.
    using Override = std::function<bool(PaintContext &ctx, BaseGraphic &graphic)>; // true: drawn instead
    int paintOrdered(PaintContext &ctx, const std::vector<GraphicPtr> &graphics, const std::vector<PaintPass> &passes,
                     const std::vector<int> &indices, const AnimationHooks &hooks, const QString &logPrefix,
                     const Override &override = {}, GraphicFrameCache *frames = nullptr) const;

private:
    bool paintFramed(PaintContext &ctx, BaseGraphic &graphic, const GraphicFrame &frame, PaintPass pass,
                     const AnimationHooks &hooks) const;
    bool paintElement(PaintContext &ctx, BaseGraphic &graphic, const GraphicFrame &frame, PaintPass pass,
                      const AnimationHooks &hooks) const;

    const GraphicComponentRegistry *m_components;
    GraphicPictureCache *m_pictures = nullptr;
};

} // namespace velmora
