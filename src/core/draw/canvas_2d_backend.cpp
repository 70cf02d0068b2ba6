/*
 * Paints the registered graphics into one image, frame by frame. render(), update() and remove()
 * edit the id table and mark the order and index stale; the painting happens in onFrame(), where
 * renderAll() calls visibleIndices() to rebuild what is stale and then paints the chosen
 * positions. onFrame() requests the next frame itself, so the loop runs while there are graphics
 * or a background painter, and starts again when a change schedules a frame. destroy() ends it for
 * good.
 */
#include "core/draw/canvas_2d_backend.h"

#include "core/draw/base_plugin.h"
#include "core/draw/paint_context.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

namespace velmora {
namespace {

// Negative sizes are raised to 0, which gives a null image; the painting code tests for that
// before opening a QPainter.
QImage makeImage(int w, int h)
{
    QImage image(std::max(0, w), std::max(0, h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

Canvas2DBackend::Canvas2DBackend(FrameScheduler &frames, Options options) :
    m_frames(frames),
    m_backgroundPainter(std::move(options.backgroundPainter)),
    m_image(makeImage(options.width, options.height))
{
    m_painter.setPictureCache(&m_pictures);
    scheduleFrame();
}

Canvas2DBackend::~Canvas2DBackend()
{
    destroy();
}

void Canvas2DBackend::scheduleFrame()
{
    if (m_destroyed || m_frameHandle >= 0)
        return;
    m_frameHandle = m_frames.requestFrame([this](qint64 nowMs) {
        // Cleared before the frame runs, because onFrame() asks for the next one through
        // scheduleFrame(), which refuses while a handle is held.
        m_frameHandle = -1;
        onFrame(nowMs);
    });
}

void Canvas2DBackend::markChanged()
{
    m_sortedValid = false;
    m_indexDirty = true;
    scheduleFrame();
}

void Canvas2DBackend::render(const GraphicPtr &graphic)
{
    if (!graphic || m_destroyed)
        return;
    m_graphics.insert(graphic->id(), graphic);
    graphic->onMounted();
    markChanged();
}

void Canvas2DBackend::update(const GraphicPtr &graphic)
{
    if (!graphic || m_destroyed)
        return;
    m_graphics.insert(graphic->id(), graphic);
    markChanged();
}

void Canvas2DBackend::remove(const QString &id)
{
    const GraphicPtr graphic = m_graphics.take(id);
    if (!graphic)
        return;
    graphic->onUnmounted();
    markChanged();
}

void Canvas2DBackend::clear()
{
    m_graphics.clear();
    m_sorted.clear();
    m_passes.clear();
    m_frameCache.clear();
    m_index.clear();
    // An empty list is already in order, so no sort is due until a graphic is added.
    m_sortedValid = true;
    m_indexDirty = true;
}

void Canvas2DBackend::destroy()
{
    if (m_destroyed)
        return;
    // The pending callback holds this object's address, so it must be withdrawn before the object
    // goes.
    if (m_frameHandle >= 0)
        m_frames.cancelFrame(m_frameHandle);
    m_frameHandle = -1;
    clear();
    m_destroyed = true;
    m_image = QImage();
}

void Canvas2DBackend::resize(int width, int height)
{
    if (m_destroyed)
        return;
    m_image = makeImage(width, height);
    scheduleFrame();
}

void Canvas2DBackend::setScaleXY(double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0) {
        m_scaleX = x;
        m_scaleY = y;
    }
}

void Canvas2DBackend::setPan(double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y)) {
        m_panX = x;
        m_panY = y;
    }
}

void Canvas2DBackend::setViewport(std::optional<QRectF> viewport)
{
    // The index is in page space: a new viewport only changes the query.
    m_viewport = viewport;
}

void Canvas2DBackend::setViewportCulling(bool enabled)
{
    m_cullingEnabled = enabled;
}

void Canvas2DBackend::setCullingBuffer(double ratio)
{
    m_cullingBufferRatio = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.05;
}

void Canvas2DBackend::setBackgroundPainter(BackgroundPainter painter)
{
    m_backgroundPainter = std::move(painter);
    scheduleFrame();
}

void Canvas2DBackend::onFrame(qint64 nowMs)
{
    // A std::exception ends only this pass: the frame is still counted and the next one is
    // requested below, so a failing graphic does not stop the loop.
    try {
        if (!m_graphics.isEmpty()) {
            renderAll();
        } else if (m_backgroundPainter && !m_image.isNull()) {
            m_image.fill(Qt::transparent);
            QPainter painter(&m_image);
            m_backgroundPainter(painter, m_image.size());
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Canvas2DBackend] Render loop error, attempting recovery:" << e.what();
    }
    ++m_framesInPeriod;
    updateStats(nowMs);
    if (onFramePainted)
        onFramePainted();
    // Frames keep coming only while there is something to animate or paint.
    if (!m_graphics.isEmpty() || m_backgroundPainter)
        scheduleFrame();
}

std::vector<int> Canvas2DBackend::visibleIndices()
{
    // Runs only after markChanged(), so a graphic whose z-index or bounds changed must be passed
    // to update(); otherwise the old order and index stay in use.
    if (!m_sortedValid) {
        m_sorted.assign(m_graphics.cbegin(), m_graphics.cend());
        // Stable order for equal z: by id, as the hash order is arbitrary.
        std::sort(m_sorted.begin(), m_sorted.end(), [](const GraphicPtr &a, const GraphicPtr &b) {
            return a->getZIndex() != b->getZIndex() ? a->getZIndex() < b->getZIndex() : a->id() < b->id();
        });
        // m_passes[i] belongs to m_sorted[i], so both are rebuilt together.
        m_passes.clear();
        for (const GraphicPtr &g : m_sorted)
            m_passes.push_back(m_painter.passFor(*g));
        m_frameCache.clear();
        m_sortedValid = true;
        // The index stores positions in m_sorted, which may mean other graphics after a sort.
        m_indexDirty = true;
        std::vector<const BasePlugin *> shown;
        for (const GraphicPtr &g : m_sorted)
            if (const auto *plugin = dynamic_cast<const BasePlugin *>(g.get()))
                shown.push_back(plugin);
        m_pictures.retainOnly(shown);
    }
    const int count = int(m_sorted.size());
    std::vector<int> out;
    if (m_cullingEnabled && m_viewport) {
        if (m_indexDirty) {
            std::vector<GridSpatialIndex::Item> items;
            items.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                items.push_back({i, m_sorted[size_t(i)]->getBounds()});
            m_index.build(items);
            m_indexDirty = false;
        }
        const QRectF v = *m_viewport;
        // The buffer is a share of the viewport added on each side: 800 by 600 at 0.05 gains 40
        // and 30, so 880 by 660 is searched.
        const double bx = v.width() * m_cullingBufferRatio, by = v.height() * m_cullingBufferRatio;
        out = m_index.query(v.adjusted(-bx, -by, bx, by));
    } else {
        out.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            out[size_t(i)] = i;
    }
    return out;
}

void Canvas2DBackend::renderAll()
{
    if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0) {
        qWarning().noquote() << "[Canvas2DBackend] renderAllFull: invalid canvas size";
        return;
    }
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before pan and scale are set, so the background works in image pixels and does not
    // move with the page.
    if (m_backgroundPainter)
        m_backgroundPainter(painter, m_image.size());
    // Page coordinates are scaled first and then shifted by the pan in image pixels: with pan 5
    // and scale 2, page x 10 lands at 25.
    painter.translate(m_panX, m_panY);
    painter.scale(m_scaleX, m_scaleY);
    // Must come before paintOrdered(), since it refreshes m_sorted and m_passes.
    const std::vector<int> indices = visibleIndices();
    PaintContext ctx(painter, std::max(m_scaleX, m_scaleY));
    m_pictures.startFrame();
    const int drawn = m_painter.paintOrdered(ctx, m_sorted, m_passes, indices, m_hooks,
                                             QStringLiteral("[Canvas2DBackend]"), {}, &m_frameCache);
    m_drawCallsInPeriod += drawn;
    m_stats.visibleCount = int(indices.size());
    m_stats.graphicCount = int(m_sorted.size());
    m_stats.cullingEnabled = m_cullingEnabled && m_viewport.has_value();
    // Share of graphics left out: 50 chosen of 200 gives 0.75.
    m_stats.cullingRatio = m_sorted.empty() ? 0 : 1.0 - double(indices.size()) / double(m_sorted.size());
}

void Canvas2DBackend::updateStats(qint64 nowMs)
{
    if (m_periodStartMs < 0) {
        // The first frame opens the period; frames are counted after it.
        m_periodStartMs = nowMs;
        m_framesInPeriod = 0;
        m_drawCallsInPeriod = 0;
        return;
    }
    const qint64 elapsed = nowMs - m_periodStartMs;
    if (elapsed < 1000)
        return;
    // Rounded to the nearest whole number: 61 frames in 1017 ms give 59.98, reported as 60.
    m_stats.fps = int(std::floor(m_framesInPeriod * 1000.0 / double(elapsed) + 0.5));
    m_stats.drawCalls = m_drawCallsInPeriod;
    m_stats.graphicCount = int(m_graphics.size());
    // Four bytes per pixel plus 1024 per graphic: 800 by 600 with 10 graphics gives 1,930,240. The
    // qint64 cast keeps the product from overflowing int.
    m_stats.gpuMemoryEstimate = qint64(m_image.width()) * m_image.height() * 4 + qint64(m_graphics.size()) * 1024;
    m_framesInPeriod = 0;
    m_drawCallsInPeriod = 0;
    m_periodStartMs = nowMs;
}

} // namespace velmora
