#pragma once

#include "core/base/qt_clock.h"
#include "core/draw/animation_hooks.h"
#include "core/draw/graphic_frame_cache.h"
#include "core/draw/graphic_painter.h"
#include "core/draw/graphic_picture_cache.h"
#include "core/draw/grid_spatial_index.h"
#include "core/graphics/base_graphic.h"
#include "editor/canvas/draw_request_coalescer.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <functional>
#include <vector>

namespace velmora {

class BackgroundImageLoader;
class PaintContext;

struct CullingOptions
{
    bool enabled = true;
    double bufferRatio = 0.05;
};

struct CullingStats
{
    int total = 0;
    int visible = 0;
    double culledRatio = 0;
};

// What the last draw did, for the performance monitor.
struct CanvasDrawRecord
{
    bool full = true;
    int drawnGraphics = 0;
    qint64 elapsedNs = 0;
    QRectF area; // page space
};

// The editor's on-demand page painter. It owns the page picture (page size ×
// device scale) and repaints it fully or only inside a dirty rectangle when a
// frame comes; requests in between are coalesced. Graphics are painted
// z-sorted in passes (canvas, component, SVG, HTML, 3D) and, from
// CULLING_THRESHOLD graphics on, only those near the viewport.
class CanvasRenderer
{
public:
    static constexpr int CULLING_THRESHOLD = 200;
    static constexpr double SHADOW_MARGIN = 24; // page pixels a graphic may paint beyond its box
    // Draws one graphic instead of its own painting (editor decorations).
    using Decorator = std::function<void(PaintContext &ctx, BaseGraphic &graphic)>;
    using GraphicsSource = std::function<std::vector<GraphicPtr>()>;

    explicit CanvasRenderer(GraphicPainter painter = GraphicPainter());

    void setGraphicsSource(GraphicsSource source);
    // Forgets the sorted graphics (a graphic was added or removed, its z-index
    // changed, or the page switched).
    void invalidateGraphics();
    // One graphic changed without changing its place in the stacking order:
    // only its entry is refreshed. Answers the page area to repaint (where it
    // was drawn and where it is now), or none when the whole page needs it.
    std::optional<QRectF> graphicChanged(const QString &id);
    void setPageSize(const QSizeF &size);
    QSizeF pageSize() const { return m_pageSize; }
    void setDeviceScale(qreal scale);
    qreal deviceScale() const { return m_deviceScale; }
    void setBackgroundColor(const QString &color);
    void setBackgroundImageLoader(BackgroundImageLoader *loader) { m_background = loader; }
    void setAnimationHooks(const AnimationHooks &hooks) { m_hooks = hooks; }
    void setDecorator(const QString &graphicId, Decorator decorator);
    void clearDecorators() { m_decorators.clear(); }
    // Times the draws for the statistics; the process clock unless set.
    void setClock(const Clock &clock) { m_clock = &clock; }

    // Asks for a draw at the next frame; ignored while a draw runs. Returns
    // true when the caller should schedule a frame (none was pending).
    bool drawCanvas(bool partial = false, std::optional<QRectF> dirtyRect = {});
    bool hasPendingDraw() const { return m_requests.hasPending(); }
    // Runs the pending draw now (the frame callback). Returns the page area repainted.
    std::optional<QRectF> flush();

    void setManipulationState(bool manipulating) { m_manipulating = manipulating; }
    bool manipulating() const { return m_manipulating; }
    void setViewport(std::optional<QRectF> viewport);
    std::optional<QRectF> getViewport() const { return m_viewport; }
    void setViewportCulling(const CullingOptions &options);
    CullingStats getCullingStats() const { return m_cullingStats; }
    const CanvasDrawRecord &lastDraw() const { return m_lastDraw; }

    const QImage &image() const { return m_image; }
    // Graphics in paint order (sorted, culled), as the last full draw saw them.
    std::vector<GraphicPtr> sortedGraphics();
    // A graphic of the sorted list by id; null when it holds none.
    GraphicPtr sortedGraphic(const QString &id);
    // The page area a graphic covers, margins for shadows and strokes included.
    static QRectF dirtyRectFor(const BaseGraphic &graphic);

private:
    void ensureSorted();
    void ensureImage();
    std::vector<int> graphicsToDraw(const std::optional<QRectF> &area);
    int paintGraphics(PaintContext &ctx, const std::vector<int> &indices);
    void paintBackground(QPainter &painter, const QRectF &area);

    GraphicPictureCache m_pictures;
    GraphicFrameCache m_frames;
    GraphicPainter m_painter;
    GraphicsSource m_source;
    std::vector<GraphicPtr> m_sorted;
    std::vector<PaintPass> m_passes;
    QHash<QString, int> m_positions;  // id -> index in m_sorted
    std::vector<QRectF> m_drawnAreas; // by index in m_sorted: where each graphic was last put
    bool m_sortedValid = false;
    GridSpatialIndex m_index;
    bool m_indexValid = false;

    QSizeF m_pageSize{1920, 1080};
    qreal m_deviceScale = 1;
    QColor m_backgroundColor{Qt::white};
    BackgroundImageLoader *m_background = nullptr;
    AnimationHooks m_hooks;
    QHash<QString, Decorator> m_decorators;
    const Clock *m_clock = &QtClock::shared();

    DrawRequestCoalescer m_requests;
    bool m_drawing = false;
    bool m_manipulating = false;
    std::optional<QRectF> m_viewport;
    CullingOptions m_culling;
    CullingStats m_cullingStats;
    CanvasDrawRecord m_lastDraw;
    QImage m_image;
};

} // namespace velmora
