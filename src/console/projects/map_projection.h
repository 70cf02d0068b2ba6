#pragma once

#include <QPointF>
#include <QString>

namespace velmora::map_projection {

constexpr int TILE_SIZE = 256;
constexpr int MIN_ZOOM = 1;
constexpr int MAX_ZOOM = 19;
constexpr double MAX_LATITUDE = 85.05112878; // where square Web Mercator tiles end
inline const QString DEFAULT_TILE_URL = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");

// Web Mercator: longitude/latitude in degrees to world pixels at `zoom`, and back.
QPointF toWorld(double longitude, double latitude, int zoom);
QPointF toLonLat(const QPointF &world, int zoom);
// The tile address from a template with {z}, {x} and {y}; empty when the template is empty.
QString tileUrl(const QString &urlTemplate, int zoom, int x, int y);
// Degrees between grid lines, so that lines stay some 80 to 200 pixels apart.
double gridStep(int zoom);

} // namespace velmora::map_projection
