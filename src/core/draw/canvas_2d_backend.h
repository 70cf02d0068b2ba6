/*
 * Keeps graphics by id and repaints them into an image that a view can show. From the id table it
 * derives a sorted list with matching paint passes and a grid index, which are rebuilt inside a
 * frame once a change has marked them stale. The setters for pan, scale, viewport and hooks store
 * values that the next frame reads, and onFramePainted then tells the view that the frame is done.
 */
#pragma once

#include "core/draw/animation_hooks.h"
#include "core/draw/frame_scheduler.h"
#include "core/draw/graphic_frame_cache.h"
#include "core/draw/graphic_painter.h"
#include "core/draw/graphic_picture_cache.h"
#include "core/draw/grid_spatial_index.h"
#include "core/graphics/base_graphic.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace velmora {

// The culling values and visibleCount are refreshed by each painted pass, while fps, drawCalls and
// the memory estimate change about once a second.
struct Canvas2DStats
{
    int fps = 0;
    // Summed over the last measuring period of at least a second, not per frame.
    int drawCalls = 0;
    int graphicCount = 0;
    int visibleCount = 0;
    bool cullingEnabled = false;
    double cullingRatio = 0;
    qint64 gpuMemoryEstimate = 0;
    QString backend = QStringLiteral("canvas");
};

// The preview's canvas: a picture repainted every display frame while there
// is something to show, with pan, scale and optional viewport culling through
// a 256-pixel grid index that is rebuilt only after changes.
class Canvas2DBackend
{
public:
    using BackgroundPainter = std::function<void(QPainter &painter, const QSize &size)>;

    struct Options
    {
        int width = 0;
        int height = 0;
        BackgroundPainter backgroundPainter;
    };

    // Starts the frame loop at once.
    Canvas2DBackend(FrameScheduler &frames, Options options);
    ~Canvas2DBackend();
    // The frame callback captures this object's address, so a copy would not be the object the
    // scheduler calls.
    Canvas2DBackend(const Canvas2DBackend &) = delete;
    Canvas2DBackend &operator=(const Canvas2DBackend &) = delete;

    void render(const GraphicPtr &graphic); // registers and mounts
    void update(const GraphicPtr &graphic);
    void remove(const QString &id); // unmounts and drops
    void clear();
    void destroy(); // stops the loop and clears
    void resize(int width, int height);
    void setScale(double scale) { setScaleXY(scale, scale); }
    void setScaleXY(double x, double y);
    void setPan(double x, double y);
    GraphicPtr getGraphic(const QString &id) const { return m_graphics.value(id); }
    // A reference to the live picture: later frames, resize() and destroy() change it, so take a
    // copy to hold on to one frame.
    const QImage &getContext() const { return m_image; }
    void setViewport(std::optional<QRectF> viewport);
    std::optional<QRectF> getViewport() const { return m_viewport; }
    void setViewportCulling(bool enabled);
    bool isViewportCullingEnabled() const { return m_cullingEnabled; }
    void setCullingBuffer(double ratio);
    QString getMode() const { return QStringLiteral("canvas"); }
    Canvas2DStats getStats() const { return m_stats; }
    // The hooks are plain pointers and not owned; the engines must outlive the painting that uses
    // them.
    void setAnimationHooks(const AnimationHooks &hooks) { m_hooks = hooks; }
    void setBackgroundPainter(BackgroundPainter painter);
    bool loopRunning() const { return m_frameHandle >= 0; }
    bool destroyed() const { return m_destroyed; }
    // Called after every painted frame (the view shows the picture).
    std::function<void()> onFramePainted;

private:
    void scheduleFrame();
    void onFrame(qint64 nowMs);
    void renderAll();
    void markChanged();
    std::vector<int> visibleIndices();
    void updateStats(qint64 nowMs);

    FrameScheduler &m_frames;
    // Declared before m_painter, which is given its address, so it is destroyed after the painter.
    GraphicPictureCache m_pictures;
    GraphicFrameCache m_frameCache;
    GraphicPainter m_painter;
    BackgroundPainter m_backgroundPainter;
    AnimationHooks m_hooks;
    QImage m_image;
    QHash<QString, GraphicPtr> m_graphics;
    std::vector<GraphicPtr> m_sorted;
    std::vector<PaintPass> m_passes;
    bool m_sortedValid = false;
    GridSpatialIndex m_index;
    bool m_indexDirty = true;
    double m_scaleX = 1, m_scaleY = 1, m_panX = 0, m_panY = 0;
    std::optional<QRectF> m_viewport;
    bool m_cullingEnabled = false;
    double m_cullingBufferRatio = 0.05;
    // -1 while no frame is requested; otherwise the handle that destroy() cancels.
    int m_frameHandle = -1;
    bool m_destroyed = false;
    Canvas2DStats m_stats;
    int m_framesInPeriod = 0;
    int m_drawCallsInPeriod = 0;
    // -1 until the first frame opens a period.
    qint64 m_periodStartMs = -1;
};

} // namespace velmora
