/*
 * Encodes a page capture as two PNG files, one at full size and one scaled down, and fails as a
 * whole if either cannot be made.
 */
#include "preview/preview_picture.h"

#include <QBuffer>

#include <algorithm>

namespace velmora {

namespace {

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array reports a failed save, which fromCapture checks for.
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

} // namespace

QImage PreviewPictureFiles::smallPicture(const QImage &capture)
{
    // A 1920×1080 capture gives min(1, 1/6, 2/9) = 1/6, so 320×180.
    const double ratio = std::min({1.0, double(SMALL_WIDTH) / capture.width(), double(SMALL_HEIGHT) / capture.height()});
    const int w = std::max(1, int(capture.width() * ratio));
    const int h = std::max(1, int(capture.height() * ratio));
    // The sides are already in proportion; ignoring the ratio keeps the one-pixel minimum exact.
    return capture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Result<PreviewPictureFiles> PreviewPictureFiles::fromCapture(const QImage &capture)
{
    // smallPicture divides by both sides, so empty captures stop here.
    if (capture.isNull() || capture.width() <= 0 || capture.height() <= 0)
        return Result<PreviewPictureFiles>::failure(QStringLiteral("截图生成失败"));
    PreviewPictureFiles files{png(capture), png(smallPicture(capture))};
    if (files.preview.isEmpty() || files.previewSmall.isEmpty())
        return Result<PreviewPictureFiles>::failure(QStringLiteral("截图生成失败"));
    return files;
}

} // namespace velmora
