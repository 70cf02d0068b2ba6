#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

namespace velmora {

// Renders the blurred shadow of a shape given in device pixels, as a canvas
// does: a Gaussian blur with sigma = blur / 2 of the shape's coverage, in the
// shadow colour. Results are cached by shape, colour and blur, so pages full of
// identical buttons pay for one blur.
class ShadowRenderer
{
public:
    struct Shadow
    {
        QImage image;   // premultiplied ARGB
        QPoint topLeft; // device position of the image before the offset
    };

    static Shadow render(const QPainterPath &devicePath, const QColor &color, qreal blur);

    // Blurs an 8-bit coverage image in place (three box passes ≈ Gaussian).
    static void blurAlpha(QImage &alpha8, qreal sigma);

    static void clearCache();
};

} // namespace velmora
