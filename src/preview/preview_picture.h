#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QImage>

namespace velmora {

// The page's preview pictures for the server: the capture as PNG and a copy
// scaled to fit 320×240 (never enlarged, at least one pixel a side).
struct PreviewPictureFiles
{
    static constexpr int SMALL_WIDTH = 320;
    static constexpr int SMALL_HEIGHT = 240;

    QByteArray preview;      // "preview.png"
    QByteArray previewSmall; // "preview_small.png"

    static Result<PreviewPictureFiles> fromCapture(const QImage &capture);
    static QImage smallPicture(const QImage &capture);
};

} // namespace velmora
