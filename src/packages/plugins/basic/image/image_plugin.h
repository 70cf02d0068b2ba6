#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

#include <QImage>

namespace velmora {

class ImageSourceCache;

// A picture fitted into the graphic's box (contain, cover, fill, none,
// scale-down), scaled, rotated and filtered; a framed placeholder with the alt
// text until the picture is there.
class ImagePlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "image";
    ImagePlugin(double x = 0, double y = 0, double width = 100, double height = 100);

    static const PluginDefinition &definition();
    void render(DrawContext &dc) override;
    bool isPictureStable() const override;
    // Where an image of `imageSize` lands in a box of `boxSize` for a fit mode.
    static QRectF fitRect(const QString &fit, const QSizeF &imageSize, const QSizeF &boxSize);
    static QImage applyFilter(const QImage &image, const QString &filter);

    // Where pictures come from; the process-wide cache unless set (tests).
    static void setImageSource(ImageSourceCache *source);

private:
    void drawPlaceholder(DrawContext &dc) const;
};

} // namespace velmora
