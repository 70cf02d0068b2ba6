#include "editor/tools/canvas_binding/interaction_overlay_widget.h"

#include "core/draw/color_utils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

namespace {
const QColor kFrameColor(0x40, 0x9e, 0xff);
const QColor kAlignColor(0x00, 0xff, 0x00, 204);
const QColor kGuideColor(0x40, 0x9e, 0xff);
constexpr float kGuideOpacity = 0.8f;
} // namespace

InteractionOverlayWidget::InteractionOverlayWidget(PageToWidget pageToWidget, QWidget *parent) :
    QWidget(parent),
    m_pageToWidget(std::move(pageToWidget))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void InteractionOverlayWidget::setOverlay(InteractionOverlay overlay, double zoom)
{
    const QRegion before = regionOf(m_overlay);
    const double newZoom = zoom > 0 ? zoom : 1;
    const bool zoomChanged = newZoom != m_zoom;
    m_overlay = std::move(overlay);
    m_zoom = newZoom;
    if (zoomChanged)
        update();
    else
        update(before.united(regionOf(m_overlay)));
}

std::vector<std::pair<bool, double>> InteractionOverlayWidget::lineKeys(const InteractionOverlay &overlay) const
{
    std::vector<std::pair<bool, double>> keys;
    keys.reserve(overlay.alignTargets.size());
    for (const AlignTarget &target : overlay.alignTargets)
        keys.emplace_back(target.isVertical(), target.value);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QRegion InteractionOverlayWidget::regionOf(const InteractionOverlay &overlay) const
{
    constexpr int PEN_MARGIN = 3;
    QRegion region;
    const auto pageRect = [this](const QRectF &r) {
        return QRectF(m_pageToWidget(r.topLeft()), m_pageToWidget(r.bottomRight())).normalized();
    };
    const auto addLine = [&](bool vertical, double value) {
        const QPointF at = m_pageToWidget({value, value});
        region += vertical ? QRect(int(at.x()) - PEN_MARGIN, 0, 2 * PEN_MARGIN + 1, height())
                           : QRect(0, int(at.y()) - PEN_MARGIN, width(), 2 * PEN_MARGIN + 1);
    };
    for (const auto &[vertical, value] : lineKeys(overlay))
        addLine(vertical, value);
    for (const GuideLine &guide : overlay.guides)
        addLine(guide.isVertical(), guide.position);
    for (const SnapIndicator &indicator : overlay.snapIndicators) {
        const QPointF at = m_pageToWidget(indicator.at);
        region += QRect(int(at.x()) - 12, int(at.y()) - 12, 25, 25);
    }
    if (overlay.rubberBand)
        region +=
            pageRect(*overlay.rubberBand).toAlignedRect().adjusted(-PEN_MARGIN, -PEN_MARGIN, PEN_MARGIN, PEN_MARGIN);
    if (overlay.frame && overlay.frame->visible()) {
        // Turned about its centre, with handles and the rotation knob up to
        // their screen offset outside the box in any direction.
        const SelectionFrame &frame = *overlay.frame;
        QTransform turn;
        turn.translate(frame.rect.center().x(), frame.rect.center().y());
        turn.rotate(frame.rotation);
        turn.translate(-frame.rect.center().x(), -frame.rect.center().y());
        const int reach = int(SelectionFrame::ROTATION_HANDLE_SCREEN_OFFSET + SelectionFrame::HANDLE_SCREEN_SIZE)
                          + PEN_MARGIN;
        region += pageRect(turn.mapRect(frame.rect)).toAlignedRect().adjusted(-reach, -reach, reach, reach);
        if (!overlay.rotationLabel.isEmpty()) {
            const QPointF label = m_pageToWidget(frame.rotationHandleCentre(m_zoom));
            region += QRect(int(label.x()) - reach, int(label.y()) - reach, 200 + 2 * reach, 2 * reach);
        }
    }
    for (const QPointF &point : overlay.controlPoints) {
        const QPointF at = m_pageToWidget(point);
        region += QRect(int(at.x()) - 10, int(at.y()) - 10, 21, 21);
    }
    for (const LayoutRegion &locked : overlay.lockedRegions)
        region += pageRect(locked.rect).toAlignedRect().adjusted(-PEN_MARGIN, -PEN_MARGIN, PEN_MARGIN, PEN_MARGIN);
    return region;
}

void InteractionOverlayWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRegions(painter);
    paintLines(painter, event->rect());
    paintSnapIndicators(painter);
    if (m_overlay.rubberBand) {
        const QRectF band(m_pageToWidget(m_overlay.rubberBand->topLeft()),
                          m_pageToWidget(m_overlay.rubberBand->bottomRight()));
        painter.setPen(QPen(kFrameColor, 1, Qt::DashLine));
        painter.setBrush(QColor(0x40, 0x9e, 0xff, 30));
        painter.drawRect(band);
    }
    if (m_overlay.frame && m_overlay.frame->visible())
        paintFrame(painter, *m_overlay.frame);
    paintControlPoints(painter);
}

void InteractionOverlayWidget::paintControlPoints(QPainter &painter)
{
    constexpr double kRadius = SelectionFrame::HANDLE_SCREEN_SIZE / 2;
    painter.setPen(QPen(kFrameColor, 1.5));
    painter.setBrush(QColor(0xff, 0xf3, 0xcd));
    for (const QPointF &point : m_overlay.controlPoints)
        painter.drawEllipse(m_pageToWidget(point), kRadius, kRadius);
}

void InteractionOverlayWidget::paintFrame(QPainter &painter, const SelectionFrame &frame)
{
    // Drawn in page units turned about the frame's centre; pens and handles
    // are sized in screen pixels.
    painter.save();
    const QPointF origin = m_pageToWidget({0, 0});
    painter.translate(origin);
    painter.scale(m_zoom, m_zoom);
    const QPointF c = frame.rect.center();
    painter.translate(c);
    painter.rotate(frame.rotation);
    painter.translate(-c);
    QPen pen(kFrameColor, 1.5);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.rect);
    painter.setBrush(Qt::white);
    for (ResizeHandle handle : kAllResizeHandles)
        painter.drawRect(frame.handleRect(handle, m_zoom));
    const double unit = 1 / m_zoom;
    const QPointF top(c.x(), frame.rect.top());
    const QPointF knob = frame.toFrame(frame.rotationHandleCentre(m_zoom));
    painter.drawLine(top, knob);
    painter.drawEllipse(knob, SelectionFrame::HANDLE_SCREEN_SIZE / 2 * unit,
                        SelectionFrame::HANDLE_SCREEN_SIZE / 2 * unit);
    painter.restore();
    if (!m_overlay.rotationLabel.isEmpty()) {
        const QPointF labelAt = m_pageToWidget(frame.rotationHandleCentre(m_zoom));
        // On a light plate, so the angle stays readable over any graphic.
        const QFontMetricsF metrics(painter.font());
        const QRectF plate = metrics.boundingRect(m_overlay.rotationLabel)
                                 .adjusted(-4, -2, 4, 2)
                                 .translated(labelAt + QPointF(SelectionFrame::HANDLE_SCREEN_SIZE + 4, -4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRoundedRect(plate, 3, 3);
        painter.setPen(kFrameColor);
        painter.drawText(plate, Qt::AlignCenter, m_overlay.rotationLabel);
    }
}

void InteractionOverlayWidget::paintLines(QPainter &painter, const QRect &exposed)
{
    // Clipped to the repainted part: a line across the page is repainted in
    // strips as the marks around it change.
    auto drawLine = [&](bool vertical, double value, const QColor &color) {
        painter.setPen(QPen(color, 2));
        const QPointF at = m_pageToWidget({value, value});
        if (vertical)
            painter.drawLine(QPointF(at.x(), exposed.top()), QPointF(at.x(), exposed.bottom() + 1));
        else
            painter.drawLine(QPointF(exposed.left(), at.y()), QPointF(exposed.right() + 1, at.y()));
    };
    for (const GuideLine &guide : m_overlay.guides) {
        QColor color = storedColorOr(guide.color, kGuideColor);
        color.setAlphaF(color.alphaF() * kGuideOpacity);
        drawLine(guide.isVertical(), guide.position, color);
    }
    for (const auto &[vertical, value] : lineKeys(m_overlay))
        drawLine(vertical, value, kAlignColor);
}

void InteractionOverlayWidget::paintSnapIndicators(QPainter &painter)
{
    struct Mark
    {
        const char *type;
        QChar icon;
        QColor color;
    };
    static const Mark kMarks[] = {
        {"grid", QChar(0x229E), QColor(0x40, 0x9e, 0xff)},   // ⊞
        {"edge", QChar(0x25AC), QColor(0x67, 0xc2, 0x3a)},   // ▬
        {"center", QChar(0x25CE), QColor(0xe6, 0xa2, 0x3c)}, // ◎
    };
    constexpr double kDiameter = 16;
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const SnapIndicator &indicator : m_overlay.snapIndicators) {
        Mark mark{"", QChar(0x25CF), QColor(0x90, 0x93, 0x99)}; // ●
        for (const Mark &known : kMarks) {
            if (indicator.type == QLatin1String(known.type))
                mark = known;
        }
        const QPointF at = m_pageToWidget(indicator.at);
        const QRectF circle(at.x() - kDiameter / 2, at.y() - kDiameter / 2, kDiameter, kDiameter);
        painter.setPen(QPen(mark.color, 1.5));
        painter.setBrush(QColor(255, 255, 255, 220));
        painter.drawEllipse(circle);
        painter.drawText(circle, Qt::AlignCenter, QString(mark.icon));
    }
}

void InteractionOverlayWidget::paintRegions(QPainter &painter)
{
    for (const LayoutRegion &region : m_overlay.lockedRegions) {
        const QRectF r(m_pageToWidget(region.rect.topLeft()), m_pageToWidget(region.rect.bottomRight()));
        painter.setPen(QPen(QColor(0x90, 0x93, 0x99), 1, Qt::DashLine));
        painter.setBrush(QColor(0x90, 0x93, 0x99, 40));
        painter.drawRect(r);
        painter.setPen(QColor(0x60, 0x62, 0x66));
        painter.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("🔒 ") + region.name);
    }
}

} // namespace velmora
