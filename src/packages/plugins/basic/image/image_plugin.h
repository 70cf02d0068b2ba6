#pragma once

#include "packages/plugins/common/builtin_plugin.h"

#include <QImage>

namespace velmora {

class ImageSourceCache;

// A picture fitted into the graphic's box (contain, cover, fill, none,
// scale-down), scaled, rotated and filtered; a framed placeholder with the alt
// text until the picture is there.
class ImagePlugin : public BuiltinPlugin<ImagePlugin>
{
public:
    static constexpr const char *TYPE = "image";
    static constexpr const char *MESSAGE_KEY = "image";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 100;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    bool isPictureStable() const override;
    // Where an image of `imageSize` lands in a box of `boxSize` for a fit mode.
    static QRectF fitRect(const QString &fit, const QSizeF &imageSize, const QSizeF &boxSize);
    static QImage applyFilter(const QImage &image, const QString &filter);

    // Where pictures come from; the process-wide cache unless set (tests).
    static void setImageSource(ImageSourceCache *source);

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
    void drawPlaceholder(DrawContext &dc) const;
};

} // namespace velmora
