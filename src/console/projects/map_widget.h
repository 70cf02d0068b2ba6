#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

// A small slippy map: tiles from a configurable address when a tile server
// answers, otherwise (or with no address) a coordinate grid. A click places
// the marker, a drag pans, the wheel zooms.
class MapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MapWidget(QNetworkAccessManager *network, QWidget *parent = nullptr);

    // Empty: no tiles, grid only.
    void setTileUrl(const QString &urlTemplate);
    void setView(double longitude, double latitude, int zoom);
    void setMarker(double longitude, double latitude);
    // longitude (x), latitude (y)
    std::optional<QPointF> marker() const { return m_marker; }
    int zoom() const { return m_zoom; }
    QPointF center() const;
    bool tilesFailing() const { return m_failed; }

signals:
    void markerMoved(double longitude, double latitude);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QSize sizeHint() const override { return {560, 360}; }

private:
    QPointF topLeft() const;
    void requestTile(int x, int y);
    void drawGrid(QPainter &painter, const QPointF &origin);

    QNetworkAccessManager *m_network;
    QString m_tileUrl;
    QPointF m_centerWorld;
    int m_zoom = 4;
    std::optional<QPointF> m_marker;
    QHash<QString, QPixmap> m_tiles; // "z/x/y"
    QSet<QString> m_pending;
    bool m_failed = false;
    QPoint m_pressPos;
    QPointF m_pressCenter;
    bool m_dragging = false;
};

} // namespace velmora
