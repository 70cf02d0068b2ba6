#pragma once

#include "core/draw/animation_hooks.h"
#include "core/draw/draw_context.h"
#include "core/draw/draw_pipeline.h"
#include "core/graphics/base_graphic.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// How a graphic type draws itself; the first of component, SVG, HTML and 3D
// that it offers wins, otherwise it paints on the canvas.
struct RenderCapabilities
{
    bool component = false;    // drawn by a registered native painter component
    bool svgTemplate = false;  // supplies SVG markup
    bool htmlTemplate = false; // supplies HTML markup
    bool scene3d = false;      // loads a 3D scene
};

// Text settings for BasePlugin::drawText; unset members come from the style.
struct PluginTextStyle
{
    std::optional<QString> color;
    std::optional<double> fontSize;
    std::optional<QString> fontWeight;
    std::optional<QString> fontFamily;
    std::optional<QString> align;
    std::optional<QString> baseline;
};

// The base of every built-in graphic type: plug-in properties kept in
// config.customProps, style lookups that prefer them over config.style, and
// the drawing operations canvas types build on.
class BasePlugin : public BaseGraphic
{
public:
    using BaseGraphic::BaseGraphic;

    // Property operations.
    void setDefaultProps(const QJsonObject &values);
    QJsonObject pluginProps() const; // as drawn: live values included
    void setPluginProps(const QJsonObject &partial);
    // customProps when the key is there, else style, else the default.
    QJsonValue getStyleProp(const QString &key, const QJsonValue &defaultValue = QJsonValue::Undefined) const;
    QString styleString(const QString &key, const QString &defaultValue) const;
    double styleNumber(const QString &key, double defaultValue) const;

    // Colour properties that may hold theme tokens; on a theme change they are
    // announced again (setPluginProps) so panels and pictures refresh.
    virtual QStringList themeFollowingProperties() const { return {}; }
    void onThemeChanged(const QString &themeName) override;

    // Drawing.
    virtual RenderCapabilities capabilities() const { return {}; }
    // Runs the transform pipeline and the loop animation around render().
    void draw(PaintContext &ctx, const AnimationHooks &hooks = {});
    // Canvas types draw their box here, origin at its top-left corner.
    virtual void render(DrawContext &dc) {}
    // Markup for the SVG and HTML layers (given config.data).
    virtual QString getSvgTemplate(const QJsonObject &data) const { return {}; }
    virtual QString getHtmlTemplate(const QJsonObject &data) const { return {}; }
    // False while the look still depends on something arriving (a picture
    // being fetched) or on the time, so painters do not keep a copy of it.
    virtual bool isPictureStable() const { return !showsTime(); }
    // Draws the current time (clocks, countdowns): views repaint it every second while shown.
    virtual bool showsTime() const { return false; }

    // What a form type does with the user at run time (never in the editor).
    // Its state changes as live values: the stored page is not edited.
    enum class RuntimeInput { None, Toggle, Text };
    virtual RuntimeInput runtimeInput() const { return RuntimeInput::None; }
    virtual void toggleAtRuntime() {}
    virtual QString runtimeText() const { return {}; }
    virtual void setRuntimeText(const QString &text) {}
    // Properties handed to the native painter component.
    virtual QJsonObject getComponentProps() const { return pluginProps(); }

    void drawBackground(DrawContext &dc, std::optional<QString> color = {}, std::optional<double> radius = {}) const;
    void drawBorder(DrawContext &dc, std::optional<QString> color = {}, std::optional<double> width = {},
                    std::optional<double> radius = {}, std::optional<QString> style = {}) const;
    void applyShadow(DrawContext &dc) const;
    void drawText(DrawContext &dc, const QString &text, double x, double y, const PluginTextStyle &style = {}) const;

    // Position, size, rotation and visibility as drawn.
    GraphicFrame frame() const;

private:
    void applyLoopAnimation(PaintContext &ctx, LoopAnimationSource *loop) const;

    // While draw() runs, style lookups read this snapshot of the drawn
    // configuration instead of rebuilding it for every key.
    struct StyleSnapshot
    {
        QJsonObject customProps;
        QJsonObject style;
    };
    mutable std::optional<StyleSnapshot> m_drawSnapshot;
};

// The frame of any graphic, whether or not it is a BasePlugin.
GraphicFrame graphicFrame(const BaseGraphic &graphic);

} // namespace velmora
