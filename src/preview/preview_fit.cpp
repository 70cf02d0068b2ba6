/*
 * Computes how a page is scaled and placed in the preview, without keeping state. applyAutoFit()
 * resolves "auto" from the container's aspect ratio, gets a percentage from fitScalePercent(),
 * clamps it and then derives pan and bitmap size. zoomAboutCentre() handles later zoom steps,
 * starting from the zoom and pan in use. Percentages are used for limits and requests, factors (1
 * = 100%) in the results.
 */
#include "preview/preview_fit.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace velmora::preview {

QString autoSelectFitMode(double aspectRatio)
{
    if (aspectRatio < MIN_ASPECT_RATIO)
        return QStringLiteral("fitHeight");
    if (aspectRatio < MAX_ASPECT_RATIO)
        return QStringLiteral("contain");
    return QStringLiteral("fitWidth");
}

double fitScalePercent(const QString &mode, const QSizeF &content, const QSizeF &viewport)
{
    if (content.width() <= 0 || content.height() <= 0)
        return 100;
    const double rx = viewport.width() / content.width();
    const double ry = viewport.height() / content.height();
    if (mode == QLatin1String("contain"))
        return std::min(rx, ry) * 100;
    if (mode == QLatin1String("fitWidth"))
        return rx * 100;
    if (mode == QLatin1String("fitHeight"))
        return ry * 100;
    // One number for two scales, so it takes their mean: 0.5 across and 1.0 down give 75.
    if (mode == QLatin1String("stretch"))
        return (rx + ry) / 2 * 100;
    return 100;
}

namespace {

// Centres the scaled length on an axis, or pins it to 0 and grows the bitmap
// when it overflows; past the bitmap cap it stays centred (and overflows).
double placeOnAxis(double scaled, int container, int &bitmap, bool &capped)
{
    // With a container of 600, a length of 400 is placed at 100, while 900.2 goes to 0 with a
    // bitmap of 901. A length of 9000 is over the cap, so it is placed at -4200 and the bitmap
    // stays as it was.
    if (scaled <= container)
        return (container - scaled) / 2;
    const int grown = int(std::ceil(scaled));
    if (grown > MAX_BITMAP_SIZE) {
        capped = true;
        return (container - scaled) / 2;
    }
    bitmap = grown;
    return 0;
}

} // namespace

FitResult applyAutoFit(const FitInput &input)
{
    FitResult r;
    r.mode = input.mode.isEmpty() ? QStringLiteral("auto") : input.mode;
    // Cut to whole pixels for the bitmap, so a side below one pixel counts as empty.
    const QSize container(int(input.container.width()), int(input.container.height()));
    r.bitmap = container;
    const QSizeF content = input.content;
    // Nothing can be fitted yet: zoom stays 1, pan stays 0 and "auto" is returned unresolved.
    if (container.isEmpty() || content.width() <= 0 || content.height() <= 0) {
        r.resolvedMode = r.mode;
        return r;
    }
    // Skips the scale limits and fills both axes exactly: content of 500x500 in 1000x500 gives
    // zoomX 2 and zoomY 1. The single `zoom` carries the horizontal factor.
    if (r.mode == QLatin1String("stretch")) {
        r.resolvedMode = r.mode;
        r.zoomX = container.width() / content.width();
        r.zoomY = container.height() / content.height();
        r.zoom = r.zoomX;
        return r;
    }
    r.resolvedMode = r.mode == QLatin1String("auto")
                         ? autoSelectFitMode(double(container.width()) / container.height())
                         : r.mode;
    // The limits can override the fit: content 10000 wide in a container of 1000 needs 10%, gets
    // 20% by default and overflows.
    const double percent = std::clamp(fitScalePercent(r.resolvedMode, content, input.container), input.scaleMin,
                                      input.scaleMax);
    r.zoom = r.zoomX = r.zoomY = percent / 100;
    const double w = content.width() * r.zoom;
    const double h = content.height() * r.zoom;
    // A 1200x600 container has aspect 2, so "auto" becomes "fitWidth"; content of 600x400 scales
    // to 1200x800, and the bitmap grows to 800 high with the pan at 0.
    if (r.resolvedMode == QLatin1String("fitWidth")) {
        r.pan = {0, placeOnAxis(h, container.height(), r.bitmap.rheight(), r.capped)};
    } else if (r.resolvedMode == QLatin1String("fitHeight")) {
        r.pan = {placeOnAxis(w, container.width(), r.bitmap.rwidth(), r.capped), 0};
    } else {
        r.pan = {(container.width() - w) / 2, (container.height() - h) / 2};
    }
    if (r.capped)
        qWarning().noquote() << "[PreviewCanvas] fitted page exceeds" << MAX_BITMAP_SIZE << "pixels; centred instead";
    return r;
}

ZoomResult zoomAboutCentre(double percent, double oldZoom, const QPointF &oldPan, const QSizeF &container,
                           double scaleMin, double scaleMax)
{
    // std::clamp would let NaN through, so a non-finite request falls back to 100 first.
    const double clamped = std::clamp(std::isfinite(percent) ? percent : 100.0, scaleMin, scaleMax);
    ZoomResult r;
    r.zoom = clamped / 100;
    const QPointF centre(container.width() / 2, container.height() / 2);
    // Without a usable old zoom the ratio is 1, which leaves the pan unchanged and avoids dividing
    // by zero.
    const double ratio = oldZoom > 0 ? r.zoom / oldZoom : 1;
    // Scales the distance from pan to centre by the zoom ratio. In an 800x600 container, going
    // from 1 to 2 with pan (0, 0) gives (-400, -300), so content point (400, 300) stays at the
    // centre.
    r.pan = centre - (centre - oldPan) * ratio;
    return r;
}

} // namespace velmora::preview
