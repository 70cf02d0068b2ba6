/*
 * Draws a pannable, zoomable map and lets a click place a marker. The view is a centre in world
 * pixels plus a zoom, and painting, clicks and the wheel convert through topLeft. Painting also
 * drives loading: a missing tile is requested from paintEvent, and its arrival stores it and
 * repaints. After a failed tile no more are requested and the grid stands alone until setTileUrl
 * resets that state.
 */
#include "console/projects/map_widget.h"

#include "console/projects/map_projection.h"
#include "core/i18n/message_catalog.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {
constexpr int MAX_CACHED_TILES = 256;
constexpr int MAX_PENDING_TILES = 16;
constexpr int DRAG_THRESHOLD = 4;
} // namespace

using namespace map_projection;

MapWidget::MapWidget(QNetworkAccessManager *network, QWidget *parent) : QWidget(parent), m_network(network)
{
    setObjectName(QStringLiteral("mapWidget"));
    setMinimumSize(320, 220);
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    setView(105, 35, 4);
}

// Cached tiles belong to the previous address and are keyed without it, so they must go. Clearing
// m_failed gives the new address a chance.
void MapWidget::setTileUrl(const QString &urlTemplate)
{
    m_tileUrl = urlTemplate.trimmed();
    m_tiles.clear();
    m_failed = false;
    update();
}

void MapWidget::setView(double longitude, double latitude, int zoom)
{
    m_zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    // The centre is in pixels of the current zoom, so the two must change together, and the zoom
    // is clamped first.
    m_centerWorld = toWorld(longitude, latitude, m_zoom);
    update();
}

// Does not emit markerMoved; only a click does, so a listener may call this without a loop.
void MapWidget::setMarker(double longitude, double latitude)
{
    m_marker = QPointF(longitude, std::clamp(latitude, -MAX_LATITUDE, MAX_LATITUDE));
    update();
}

QPointF MapWidget::center() const
{
    return toLonLat(m_centerWorld, m_zoom);
}

// World pixel at the widget's upper left corner. Adding a widget position gives its world
// position, subtracting this from a world position gives the widget one.
QPointF MapWidget::topLeft() const
{
    return m_centerWorld - QPointF(width() / 2.0, height() / 2.0);
}

void MapWidget::requestTile(int x, int y)
{
    const QString key = QStringLiteral("%1/%2/%3").arg(m_zoom).arg(x).arg(y);
    const QString url = tileUrl(m_tileUrl, m_zoom, x, y);
    // Repaints ask for the same tile again and again, so cached and pending ones are skipped.
    // Tiles over the pending limit are not queued; the repaint after an arrival asks for them
    // again.
    if (url.isEmpty() || !m_network || m_failed || m_tiles.contains(key) || m_pending.contains(key)
        || m_pending.size() >= MAX_PENDING_TILES)
        return;
    QNetworkRequest request{QUrl(url)};
    // Tile servers ask clients to name themselves.
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmora/1.0 (SCADA console)"));
    // A timeout ends the reply with an error, so a silent server also leads to the grid.
    request.setTransferTimeout(8000);
    m_pending.insert(key);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
        m_pending.remove(key);
        QPixmap tile;
        if (reply->error() != QNetworkReply::NoError || !tile.loadFromData(reply->readAll())) {
            // One failure switches to the grid: no storm of requests against a dead server.
            m_failed = true;
            update();
            return;
        }
        // A full cache is emptied whole; tiles still in view are fetched again by later paints.
        if (m_tiles.size() >= MAX_CACHED_TILES)
            m_tiles.clear();
        m_tiles.insert(key, tile);
        update();
    });
}

void MapWidget::drawGrid(QPainter &painter, const QPointF &origin)
{
    const double step = gridStep(m_zoom);
    const QPointF nw = toLonLat(origin, m_zoom);
    const QPointF se = toLonLat(origin + QPointF(width(), height()), m_zoom);
    // The grid is stronger when it stands alone and faint over tiles.
    painter.setPen(QPen(QColor(120, 140, 160, m_failed || m_tileUrl.isEmpty() ? 160 : 60), 1));
    QFont small = painter.font();
    small.setPixelSize(10);
    painter.setFont(small);
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step)));
    // Starts on the multiple of the step at or left of the edge: with step 15 and an edge at 97,
    // the first line is 90, outside the view.
    for (double lon = std::floor(nw.x() / step) * step; lon <= se.x(); lon += step) {
        const double x = toWorld(lon, 0, m_zoom).x() - origin.x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.drawText(QPointF(x + 2, height() - 4), QString::number(lon, 'f', decimals));
    }
    for (double lat = std::floor(se.y() / step) * step; lat <= nw.y(); lat += step) {
        const double y = toWorld(0, lat, m_zoom).y() - origin.y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.drawText(QPointF(2, y - 2), QString::number(lat, 'f', decimals));
    }
}

void MapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xe8, 0xee, 0xf2));
    const QPointF origin = topLeft();
    const int tiles = 1 << m_zoom;
    if (!m_tileUrl.isEmpty() && !m_failed) {
        const int x0 = int(std::floor(origin.x() / TILE_SIZE)), y0 = int(std::floor(origin.y() / TILE_SIZE));
        const int x1 = int(std::floor((origin.x() + width()) / TILE_SIZE));
        const int y1 = int(std::floor((origin.y() + height()) / TILE_SIZE));
        // Rows stop at the top and bottom of the world, while columns run on and wrap around.
        for (int y = std::max(0, y0); y <= std::min(tiles - 1, y1); ++y) {
            for (int x = x0; x <= x1; ++x) {
                // The remainder of a negative number is negative in C++, hence the added count: at
                // zoom 4, column -1 becomes 15 and 16 becomes 0.
                const int wrapped = ((x % tiles) + tiles) % tiles;
                const QString key = QStringLiteral("%1/%2/%3").arg(m_zoom).arg(wrapped).arg(y);
                // Uses the unwrapped column, so a repeated tile appears beside the world's edge.
                const QPointF at(x * TILE_SIZE - origin.x(), y * TILE_SIZE - origin.y());
                if (const auto it = m_tiles.constFind(key); it != m_tiles.constEnd())
                    painter.drawPixmap(at, *it);
                else
                    requestTile(wrapped, y);
            }
        }
    }
    drawGrid(painter, origin);
    if (m_marker) {
        const QPointF p = toWorld(m_marker->x(), m_marker->y(), m_zoom) - origin;
        QPainterPath pin;
        pin.moveTo(p);
        pin.lineTo(p + QPointF(-7, -14));
        // The tip is the marked place. The round head is centred 22 pixels above it, and the arc
        // sweeps clockwise over the top from lower left to lower right.
        pin.arcTo(QRectF(p.x() - 8, p.y() - 30, 16, 16), 210, -240);
        pin.closeSubpath();
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0xf5, 0x22, 0x2d));
        painter.drawPath(pin);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(p.x(), p.y() - 22), 3, 3);
    }
    if (m_failed || m_tileUrl.isEmpty()) {
        painter.setPen(QColor(80, 80, 80));
        painter.drawText(rect().adjusted(8, 6, -8, -6), Qt::AlignTop | Qt::AlignRight,
                         msg(QStringLiteral("system.projects.mapOffline")));
    }
}

void MapWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    // Kept for the whole drag, as each move is measured from the press.
    m_pressCenter = m_centerWorld;
    m_dragging = false;
}

void MapWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->position().toPoint() - m_pressPos;
    // Small jitter still counts as a click: a move of 2 and 1 stays below 4, one of 2 and 2 starts
    // a drag. Once dragging, coming back near the press does not undo it.
    if (!m_dragging && delta.manhattanLength() < DRAG_THRESHOLD)
        return;
    m_dragging = true;
    // Subtracted because pulling the map right brings the west into view.
    m_centerWorld = m_pressCenter - QPointF(delta);
    update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release that ends a drag must not place a marker.
    if (m_dragging || event->button() != Qt::LeftButton)
        return;
    const QPointF lonLat = toLonLat(topLeft() + event->position(), m_zoom);
    setMarker(lonLat.x(), lonLat.y());
    // Sends the stored marker, so listeners get the latitude as setMarker limited it.
    emit markerMoved(m_marker->x(), m_marker->y());
}

void MapWidget::wheelEvent(QWheelEvent *event)
{
    const int next = std::clamp(m_zoom + (event->angleDelta().y() > 0 ? 1 : -1), MIN_ZOOM, MAX_ZOOM);
    if (next == m_zoom)
        return;
    // Zoom around the point under the cursor.
    const QPointF under = toLonLat(topLeft() + event->position(), m_zoom);
    // The place under the cursor is read before m_zoom changes, since the centre is still in old
    // pixels. Taking the cursor's offset from its new world position keeps it in place: with the
    // cursor 100 pixels right of the middle, the new centre lies 100 pixels left of that point.
    const QPointF offset = event->position() - QPointF(width() / 2.0, height() / 2.0);
    m_zoom = next;
    m_centerWorld = toWorld(under.x(), under.y(), m_zoom) - offset;
    update();
}

} // namespace velmora
