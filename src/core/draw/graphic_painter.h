#pragma once

#include "core/draw/animation_hooks.h"
#include "core/draw/draw_context.h"
#include "core/graphics/graphic_types.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace velmora {

class BaseGraphic;
class BasePlugin;
struct GraphicFrame;

// The painting passes of a page, bottom to top, standing in for the canvas
// and the element layers above it.
enum class PaintPass { Canvas, Component, Svg, Html, Scene3D };
constexpr int PAINT_PASS_COUNT = 5;

// Native stand-ins for UI drawing components, keyed like the component
// registry: category, "-", component name ("system-TagVariableGraphic").
class NativeComponentRegistry
{
public:
    // Paints the graphic in its own box (origin at its top-left corner).
    using Painter = std::function<void(DrawContext &dc, BasePlugin &graphic, const QJsonObject &props)>;

    static NativeComponentRegistry &instance();
    void registerPainter(const QString &key, Painter painter);
    const Painter *find(const QString &key) const;
    bool has(const QString &key) const { return m_painters.contains(key); }
    void clear() { m_painters.clear(); }

private:
    QHash<QString, Painter> m_painters;
};

// Decides where a graphic is painted and paints it there: canvas types
// through their draw(), markup through the sanitising renderers, components
// through their native painter, and anything that cannot be shown (3D, a type
// that is not registered) as a labelled placeholder box.
class GraphicPainter
{
public:
    explicit GraphicPainter(const NativeComponentRegistry &components = NativeComponentRegistry::instance())
        : m_components(components) {}

    static RenderBackend backendFor(const BaseGraphic &graphic);
    PaintPass passFor(const BaseGraphic &graphic) const;
    // False when the graphic is invisible and nothing was drawn.
    bool paint(PaintContext &ctx, BaseGraphic &graphic, const AnimationHooks &hooks = {}) const;
    bool paintInPass(PaintContext &ctx, BaseGraphic &graphic, PaintPass pass, const AnimationHooks &hooks) const;
    static void paintPlaceholder(PaintContext &ctx, const GraphicFrame &frame, const QString &label);

private:
    bool paintElement(PaintContext &ctx, BaseGraphic &graphic, PaintPass pass, const AnimationHooks &hooks) const;

    const NativeComponentRegistry &m_components;
};

} // namespace velmora
