/*
 * Paints the page into an image that it keeps between frames. drawCanvas() only records a request;
 * flush() takes the merged request, sorts the graphics if needed, sizes the image, paints the
 * background and then the chosen graphics. The sorted list and the arrays beside it share one
 * index, as does the spatial index, so they are valid only together and are rebuilt after
 * invalidateGraphics(). A single changed graphic can be refreshed in place, provided that its
 * position in the stacking order stays the same.
 */
#include "editor/canvas/canvas_renderer.h"

#include "core/draw/base_plugin.h"
#include "core/draw/color_utils.h"
#include "core/draw/paint_context.h"
#include "editor/canvas/background_image_loader.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <exception>

namespace velmora {

CanvasRenderer::CanvasRenderer(GraphicPainter painter) : m_painter(std::move(painter))
{
    m_painter.setPictureCache(&m_pictures);
}

void CanvasRenderer::setGraphicsSource(GraphicsSource source)
{
    m_source = std::move(source);
    invalidateGraphics();
}

void CanvasRenderer::invalidateGraphics()
{
    m_sortedValid = false;
    m_indexValid = false;
}

std::optional<QRectF> CanvasRenderer::graphicChanged(const QString &id)
{
    // A stale list has no reliable old area for the graphic, so the caller must repaint the whole
    // page.
    if (!m_sortedValid)
        return std::nullopt;
    const auto it = m_positions.constFind(id);
    if (it == m_positions.constEnd()) {
        // An unknown id means that the list no longer matches the page, so it is fetched again at
        // the next use.
        invalidateGraphics();
        return std::nullopt;
    }
    const size_t i = size_t(*it);
    const BaseGraphic &graphic = *m_sorted[i];
    m_passes[i] = m_painter.passFor(graphic);
    if (m_indexValid)
        m_index.update({int(i), graphic.getBounds()});
    const QRectF now = dirtyRectFor(graphic);
    // Both places are needed, or the old picture would stay behind. A 100 × 50 box moved from (0,
    // 0) to (200, 0) was drawn over x -24 to 124 and now covers 176 to 324, so x -24 to 324 is
    // repainted.
    const QRectF area = m_drawnAreas[i].united(now);
    m_drawnAreas[i] = now;
    return area;
}

GraphicPtr CanvasRenderer::sortedGraphic(const QString &id)
{
    ensureSorted();
    const auto it = m_positions.constFind(id);
    return it == m_positions.constEnd() ? nullptr : m_sorted[size_t(*it)];
}

void CanvasRenderer::setPageSize(const QSizeF &size)
{
    // A size without area is ignored and the previous one stays.
    if (size.width() > 0 && size.height() > 0)
        m_pageSize = size;
}

void CanvasRenderer::setDeviceScale(qreal scale)
{
    if (scale > 0 && std::isfinite(scale))
        m_deviceScale = scale;
}

void CanvasRenderer::setBackgroundColor(const QString &color)
{
    m_backgroundColor = storedColorOr(color.isEmpty() ? QStringLiteral("#FFFFFF") : color, Qt::white);
}

void CanvasRenderer::setDecorator(const QString &graphicId, Decorator decorator)
{
    if (decorator)
        m_decorators.insert(graphicId, std::move(decorator));
    else
        m_decorators.remove(graphicId);
}

bool CanvasRenderer::drawCanvas(bool partial, std::optional<QRectF> dirtyRect)
{
    // Requests made by the painting itself, such as from a decorator, are dropped, so a draw
    // cannot keep asking for the next one.
    if (m_drawing)
        return false;
    return m_requests.add({partial, dirtyRect});
}

void CanvasRenderer::setViewport(std::optional<QRectF> viewport)
{
    m_viewport = viewport;
}

void CanvasRenderer::setViewportCulling(const CullingOptions &options)
{
    m_culling = options;
    // The ratio is the share of the viewport added on each side, so 1 at most adds a full viewport
    // width or height per side.
    m_culling.bufferRatio = std::clamp(options.bufferRatio, 0.0, 1.0);
}

QRectF CanvasRenderer::dirtyRectFor(const BaseGraphic &graphic)
{
    return graphic.getBounds().adjusted(-SHADOW_MARGIN, -SHADOW_MARGIN, SHADOW_MARGIN, SHADOW_MARGIN);
}

std::vector<GraphicPtr> CanvasRenderer::sortedGraphics()
{
    ensureSorted();
    return m_sorted;
}

void CanvasRenderer::ensureSorted()
{
    if (m_sortedValid)
        return;
    m_sorted = m_source ? m_source() : std::vector<GraphicPtr>{};
    // Null entries are removed here, so later code dereferences the list without checking.
    m_sorted.erase(std::remove(m_sorted.begin(), m_sorted.end(), nullptr), m_sorted.end());
    // The stable sort keeps graphics with equal z-index in the order the source gave them.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const GraphicPtr &a, const GraphicPtr &b) { return a->getZIndex() < b->getZIndex(); });
    m_passes.clear();
    m_passes.reserve(m_sorted.size());
    m_frames.clear();
    m_positions.clear();
    m_positions.reserve(qsizetype(m_sorted.size()));
    m_drawnAreas.clear();
    m_drawnAreas.reserve(m_sorted.size());
    for (const GraphicPtr &g : m_sorted) {
        m_positions.insert(g->id(), int(m_passes.size()));
        m_passes.push_back(m_painter.passFor(*g));
        m_drawnAreas.push_back(dirtyRectFor(*g));
    }
    m_sortedValid = true;
    // The spatial index stores positions in the previous order; graphicsToDraw() builds it again
    // when it is needed.
    m_indexValid = false;
    std::vector<const BasePlugin *> shown;
    shown.reserve(m_sorted.size());
    for (const GraphicPtr &g : m_sorted)
        if (const auto *plugin = dynamic_cast<const BasePlugin *>(g.get()))
            shown.push_back(plugin);
    m_pictures.retainOnly(shown);
}

void CanvasRenderer::ensureImage()
{
    // Rounded up so that a fractional edge still gets a pixel, and at least 1 so that QPainter has
    // a valid image. A 1920 × 1080 page at scale 1.5 gives 2880 × 1620.
    const QSize size(std::max(1, int(std::ceil(m_pageSize.width() * m_deviceScale))),
                     std::max(1, int(std::ceil(m_pageSize.height() * m_deviceScale))));
    // A new image has undefined pixels, so a change of page size or scale has to come with a full
    // draw request.
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
}

std::vector<int> CanvasRenderer::graphicsToDraw(const std::optional<QRectF> &area)
{
    const int count = int(m_sorted.size());
    const bool culling = m_culling.enabled && m_viewport && count >= CULLING_THRESHOLD;
    // Below the threshold a plain scan is used. From 200 graphics on, the index serves viewport
    // culling and dirty areas alike, and a full draw without culling takes every graphic.
    const bool indexed = count >= CULLING_THRESHOLD && (culling || area);
    if (indexed && !m_indexValid) {
        std::vector<GridSpatialIndex::Item> items;
        items.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            items.push_back({i, m_sorted[size_t(i)]->getBounds()});
        m_index.build(items);
        m_indexValid = true;
    }
    std::optional<QRectF> region;
    if (culling) {
        const QRectF v = *m_viewport;
        const double bx = v.width() * m_culling.bufferRatio, by = v.height() * m_culling.bufferRatio;
        // A 1000 × 600 viewport with ratio 0.05 grows by 50 on the left and right and by 30 above
        // and below.
        region = v.adjusted(-bx, -by, bx, by);
    }
    std::optional<QRectF> areaWithMargin;
    // A graphic whose box ends up to 24 page pixels outside the area may still cast its shadow
    // into it, so it must be painted again.
    if (area)
        areaWithMargin = area->adjusted(-SHADOW_MARGIN, -SHADOW_MARGIN, SHADOW_MARGIN, SHADOW_MARGIN);
    std::vector<int> out;
    if (indexed) {
        // `indexed` implies culling or an area, so at least one of the two rectangles is set and
        // the last branch can dereference it.
        const QRectF q = region && areaWithMargin ? region->intersected(*areaWithMargin)
                         : region                 ? *region
                                                  : *areaWithMargin;
        out = m_index.query(q);
    } else {
        out.reserve(size_t(count));
        // Boxes without width or height, such as a level line's, never count as intersecting in
        // QRectF, so they are kept regardless.
        for (int i = 0; i < count; ++i)
            if (!areaWithMargin || m_sorted[size_t(i)]->getBounds().intersects(*areaWithMargin)
                || m_sorted[size_t(i)]->getBounds().isEmpty())
                out.push_back(i);
    }
    // Partial draws leave the statistics alone, since they would count only the dirty area. With
    // 400 graphics and 100 visible the ratio is 0.75.
    if (!area) {
        m_cullingStats.total = count;
        m_cullingStats.visible = int(out.size());
        m_cullingStats.culledRatio = count ? double(count - int(out.size())) / count : 0;
    }
    return out;
}

int CanvasRenderer::paintGraphics(PaintContext &ctx, const std::vector<int> &indices)
{
    const auto decorate = [this](PaintContext &c, BaseGraphic &g) {
        const auto decorator = m_decorators.constFind(g.id());
        if (decorator == m_decorators.constEnd())
            return false;
        (*decorator)(c, g);
        return true;
    };
    // Without decorators an empty override is passed, which saves the lookup by id for each
    // graphic.
    return m_painter.paintOrdered(ctx, m_sorted, m_passes, indices, m_hooks, QStringLiteral("[CanvasRender]"),
                                  m_decorators.isEmpty() ? GraphicPainter::Override() : decorate, &m_frames);
}

void CanvasRenderer::paintBackground(QPainter &painter, const QRectF &deviceArea)
{
    painter.save();
    // Source mode replaces the old pixels, alpha included. Blending a translucent colour would let
    // the previous frame show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(deviceArea, m_backgroundColor);
    painter.restore();
    if (!m_background)
        return;
    // Loads are not started in the middle of a drag; the next draw starts them.
    if (const QImage *img = m_background->image(!m_manipulating))
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(m_image.size())), *img);
}

std::optional<QRectF> CanvasRenderer::flush()
{
    const auto request = m_requests.take();
    if (!request)
        return std::nullopt;
    m_drawing = true;
    const qint64 start = m_clock->monotonicNs();
    ensureSorted();
    ensureImage();
    // A partial request without a rectangle is treated as a full draw.
    const bool partial = request->partial && request->dirtyRect;
    const QRectF pageRect(QPointF(0, 0), m_pageSize);
    const QRectF area = partial ? request->dirtyRect->intersected(pageRect) : pageRect;

    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF deviceArea(area.x() * m_deviceScale, area.y() * m_deviceScale, area.width() * m_deviceScale,
                            area.height() * m_deviceScale);
    // Rounded outwards to whole pixels: x 11 to 21 at scale 1.5 is 16.5 to 31.5 and clips at 16 to
    // 32. The background fills this same clip, so edge pixels are cleared completely before
    // graphics are blended onto them.
    const QRect clip = deviceArea.toAlignedRect();
    if (partial)
        painter.setClipRect(clip);
    // Must precede scale(), because the background is painted in device pixels. Its picture is
    // laid over the whole image even in a partial draw, and the clip limits what changes.
    paintBackground(painter, partial ? QRectF(clip) : QRectF(m_image.rect()));
    painter.scale(m_deviceScale, m_deviceScale);
    int drawn = 0;
    m_pictures.startFrame();
    {
        // The inner scope destroys the context before painter.end(), as it works on that painter.
        PaintContext ctx(painter, m_deviceScale);
        drawn = paintGraphics(ctx, graphicsToDraw(partial ? std::optional<QRectF>(area) : std::nullopt));
    }
    painter.end();
    m_lastDraw = {!partial, drawn, m_clock->monotonicNs() - start, area};
    m_drawing = false;
    return area;
}

} // namespace velmora
