/*
 * Paints the editing marks as a transparent layer and tries to repaint as little of it as
 * possible. setOverlay() takes a new set of marks, compares it with the stored one and invalidates
 * only the pixels where either paints something; paintEvent() then draws from the stored set.
 * Lines and other marks take separate paths: lines are kept as a sorted list that can be compared,
 * while other marks are covered by the rectangles from marksRegion(). Those rectangles must stay
 * at least as large as what the paint methods draw, or a moving mark leaves traces behind.
 */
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
// Multiplies a guide's own alpha, so an opaque guide paints at 204 of 255, the same strength as
// kAlignColor.
constexpr float kGuideOpacity = 0.8f;
// Room around a mark for its pen.
constexpr int kPenMargin = 3;
} // namespace

InteractionOverlayWidget::InteractionOverlayWidget(PageToWidget pageToWidget, QWidget *parent) :
    QWidget(parent),
    m_pageToWidget(std::move(pageToWidget))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt doesn't fill the background before paintEvent(), so whatever lies under the widget shows
    // between the marks.
    setAttribute(Qt::WA_NoSystemBackground);
}

void InteractionOverlayWidget::setOverlay(InteractionOverlay overlay, double zoom)
{
    // paintFrame() divides by the zoom, so zero or a negative value falls back to 1.
    const double newZoom = zoom > 0 ? zoom : 1;
    // A new zoom shifts almost every mark, and marksRegion() could no longer tell where the old
    // ones were painted because it uses m_zoom. The whole widget is repainted instead.
    if (newZoom != m_zoom) {
        m_overlay = std::move(overlay);
        m_zoom = newZoom;
        m_lines = linesOf(m_overlay);
        update();
        return;
    }
    // A line that stays where it was is not repainted: during a drag along a
    // column its alignment line would be a full-height strip every step.
    std::vector<Line> lines = linesOf(overlay);
    std::vector<Line> changedLines;
    // Both lists must be sorted, which linesOf() ensures. The result holds lines found in just one
    // list: a line going from 100 to 120 appears twice, so its old strip is erased and its new one
    // painted.
    std::set_symmetric_difference(m_lines.begin(), m_lines.end(), lines.begin(), lines.end(),
                                  std::back_inserter(changedLines));
    // Taken before m_overlay is replaced, because the old marks' places need repainting too.
    QRegion dirty = marksRegion(m_overlay);
    m_overlay = std::move(overlay);
    m_lines = std::move(lines);
    dirty += marksRegion(m_overlay);
    for (const Line &line : changedLines) {
        // The value is passed as both coordinates, so one call serves either direction and only
        // the matching coordinate is read.
        const QPointF at = m_pageToWidget({line.value, line.value});
        // For a line at x = 100.6 the strip covers columns 97 to 103, enough for the pen of width
        // 2 and its soft edges.
        dirty += line.vertical ? QRect(int(at.x()) - kPenMargin, 0, 2 * kPenMargin + 1, height())
                               : QRect(0, int(at.y()) - kPenMargin, width(), 2 * kPenMargin + 1);
    }
    update(dirty);
}

std::vector<InteractionOverlayWidget::Line> InteractionOverlayWidget::linesOf(const InteractionOverlay &overlay)
{
    std::vector<Line> lines;
    lines.reserve(overlay.guides.size() + overlay.alignTargets.size());
    for (const GuideLine &guide : overlay.guides) {
        QColor color = storedColorOr(guide.color, kGuideColor);
        color.setAlphaF(color.alphaF() * kGuideOpacity);
        lines.push_back({guide.isVertical(), guide.position, color.rgba()});
    }
    for (const AlignTarget &target : overlay.alignTargets)
        lines.push_back({target.isVertical(), target.value, kAlignColor.rgba()});
    // std::unique only merges neighbours, so the sort has to come first. Lines at the same place
    // but in different colours both remain.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

QRegion InteractionOverlayWidget::marksRegion(const InteractionOverlay &overlay) const
{
    QRegion region;
    const auto pageRect = [this](const QRectF &r) {
        return QRectF(m_pageToWidget(r.topLeft()), m_pageToWidget(r.bottomRight())).normalized();
    };
    for (const SnapIndicator &indicator : overlay.snapIndicators) {
        const QPointF at = m_pageToWidget(indicator.at);
        // A snap circle has radius 8 plus half of a 1.5 pen, so 12 pixels each way hold it.
        region += QRect(int(at.x()) - 12, int(at.y()) - 12, 25, 25);
    }
    if (overlay.rubberBand)
        region +=
            pageRect(*overlay.rubberBand).toAlignedRect().adjusted(-kPenMargin, -kPenMargin, kPenMargin, kPenMargin);
    if (overlay.frame && overlay.frame->visible()) {
        // Turned about its centre, with handles and the rotation knob up to
        // their screen offset outside the box in any direction.
        const SelectionFrame &frame = *overlay.frame;
        // The calls apply to a point in reverse: centre to zero, turn, then back. mapRect()
        // returns the upright box around the result; a rect of 100 by 20 at (0, 0) turned by 90
        // degrees gives x 40 to 60 and y -40 to 60.
        QTransform turn;
        turn.translate(frame.rect.center().x(), frame.rect.center().y());
        turn.rotate(frame.rotation);
        turn.translate(-frame.rect.center().x(), -frame.rect.center().y());
        // Added after mapping to the widget, since the handles keep their pixel size at any zoom.
        const int reach = int(SelectionFrame::ROTATION_HANDLE_SCREEN_OFFSET + SelectionFrame::HANDLE_SCREEN_SIZE)
                          + kPenMargin;
        region += pageRect(turn.mapRect(frame.rect)).toAlignedRect().adjusted(-reach, -reach, reach, reach);
        if (!overlay.rotationLabel.isEmpty()) {
            const QPointF label = m_pageToWidget(frame.rotationHandleCentre(m_zoom));
            // The label sits to the right of the knob, hence the extra 200 pixels on that side. A
            // longer label text or a larger font needs more room here.
            region += QRect(int(label.x()) - reach, int(label.y()) - reach, 200 + 2 * reach, 2 * reach);
        }
    }
    for (const QPointF &point : overlay.controlPoints) {
        const QPointF at = m_pageToWidget(point);
        region += QRect(int(at.x()) - 10, int(at.y()) - 10, 21, 21);
    }
    for (const LayoutRegion &locked : overlay.lockedRegions)
        region += pageRect(locked.rect).toAlignedRect().adjusted(-kPenMargin, -kPenMargin, kPenMargin, kPenMargin);
    return region;
}

// The order of the calls is the stacking order, with control points on top. Only paintLines()
// needs the exposed region; the other marks are drawn whole and clipped by Qt.
void InteractionOverlayWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRegions(painter);
    paintLines(painter, event->region());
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
    // Rebuilds the page mapping from the page origin and m_zoom. The frame lines up with the other
    // marks only while m_pageToWidget scales by the zoom given to setOverlay().
    const QPointF origin = m_pageToWidget({0, 0});
    painter.translate(origin);
    painter.scale(m_zoom, m_zoom);
    const QPointF c = frame.rect.center();
    painter.translate(c);
    painter.rotate(frame.rotation);
    painter.translate(-c);
    QPen pen(kFrameColor, 1.5);
    // Without this the pen would scale with the painter: 1.5 pixels would become 6 at zoom 4.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.rect);
    painter.setBrush(Qt::white);
    for (ResizeHandle handle : kAllResizeHandles)
        painter.drawRect(frame.handleRect(handle, m_zoom));
    // The page length of one screen pixel, 0.5 at zoom 2; it keeps the knob's size constant on
    // screen.
    const double unit = 1 / m_zoom;
    const QPointF top(c.x(), frame.rect.top());
    // The painter is already turned, so the knob's page position is first taken back into the
    // unturned frame.
    const QPointF knob = frame.toFrame(frame.rotationHandleCentre(m_zoom));
    painter.drawLine(top, knob);
    painter.drawEllipse(knob, SelectionFrame::HANDLE_SCREEN_SIZE / 2 * unit,
                        SelectionFrame::HANDLE_SCREEN_SIZE / 2 * unit);
    // Restored before the label, which has to stay upright and unscaled.
    painter.restore();
    if (!m_overlay.rotationLabel.isEmpty()) {
        const QPointF labelAt = m_pageToWidget(frame.rotationHandleCentre(m_zoom));
        // On a light plate, so the angle stays readable over any graphic.
        const QFontMetricsF metrics(painter.font());
        // boundingRect() is relative to the text's baseline start, so the translation places that
        // point just right of the knob.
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

void InteractionOverlayWidget::paintLines(QPainter &painter, const QRegion &exposed)
{
    // Each repainted rectangle gets its own short pieces of the lines through it.
    for (const QRect &area : exposed) {
        for (const Line &line : m_lines) {
            // fromRgba() keeps the alpha stored in the line; the QColor constructor taking a QRgb
            // would drop it.
            painter.setPen(QPen(QColor::fromRgba(line.color), 2));
            const QPointF at = m_pageToWidget({line.value, line.value});
            // The pen reaches one pixel to each side, so a line slightly outside the area still
            // paints into it. The end is bottom() + 1 because QRect::bottom() is the last row
            // inside.
            if (line.vertical && at.x() >= area.left() - 2 && at.x() <= area.right() + 2)
                painter.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom() + 1));
            else if (!line.vertical && at.y() >= area.top() - 2 && at.y() <= area.bottom() + 2)
                painter.drawLine(QPointF(area.left(), at.y()), QPointF(area.right() + 1, at.y()));
        }
    }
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
    // The font stays set on the painter, so the rotation label painted afterwards uses 10 pixels
    // as well.
    painter.setFont(font);
    for (const SnapIndicator &indicator : m_overlay.snapIndicators) {
        // Stays in use when the indicator's type matches none of the known marks.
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
        // drawText() clips to its rectangle here, so a long name stays inside the area
        // marksRegion() reports.
        painter.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("🔒 ") + region.name);
    }
}

} // namespace velmora
