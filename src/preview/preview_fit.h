#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace velmora::preview {

// The preview's viewport limits.
inline constexpr double SCALE_MIN = 20;  // percent
inline constexpr double SCALE_MAX = 300; // percent
inline constexpr double WHEEL_ZOOM_IN = 1.2;
inline constexpr double WHEEL_ZOOM_OUT = 0.8;
inline constexpr int MAX_BITMAP_SIZE = 8192;
inline constexpr int DRAG_THRESHOLD = 3;
inline constexpr double MIN_ASPECT_RATIO = 1;
inline constexpr double MAX_ASPECT_RATIO = 1.5;

// "fitHeight" below aspect 1, "contain" below 1.5, else "fitWidth".
QString autoSelectFitMode(double aspectRatio);
// The scale in percent that `mode` gives content in a viewport; 100 for unknown modes.
double fitScalePercent(const QString &mode, const QSizeF &content, const QSizeF &viewport);

struct FitInput
{
    QSizeF container;
    QSizeF content; // the page's size, or the simulated device's
    QString mode;   // "auto", "contain", "fitWidth", "fitHeight", "stretch"
    double scaleMin = SCALE_MIN;
    double scaleMax = SCALE_MAX;
};

struct FitResult
{
    QString mode;         // as asked
    QString resolvedMode; // what "auto" became
    double zoom = 1;
    double zoomX = 1; // differ from zoomY only in "stretch"
    double zoomY = 1;
    QPointF pan;
    QSize bitmap;        // grows past the container when a fit overflows one axis
    bool capped = false; // the grown side would have passed MAX_BITMAP_SIZE
};

// Fits the content into the container: a pure calculation, so the preview
// canvas and its tests share it.
FitResult applyAutoFit(const FitInput &input);

struct ZoomResult
{
    double zoom = 1;
    QPointF pan;
};

// Zooms to `percent` (clamped) keeping the container centre where it is.
ZoomResult zoomAboutCentre(double percent, double oldZoom, const QPointF &oldPan, const QSizeF &container,
                           double scaleMin = SCALE_MIN, double scaleMax = SCALE_MAX);

} // namespace velmora::preview
