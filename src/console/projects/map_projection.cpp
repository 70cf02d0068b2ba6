/*
 * Converts between degrees and Web Mercator world pixels, and derives tile addresses and grid
 * spacing from the zoom. World pixels start at the north-west corner, with y growing southwards.
 */
#include "console/projects/map_projection.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmora::map_projection {

namespace {
// Each zoom level doubles the side: zoom 4 gives 256 * 16 = 4096 pixels.
double worldSize(int zoom)
{
    return TILE_SIZE * std::pow(2.0, zoom);
}
} // namespace

QPointF toWorld(double longitude, double latitude, int zoom)
{
    const double size = worldSize(zoom);
    // Without the clamp the projection runs off to infinity towards the poles.
    const double lat = qDegreesToRadians(std::clamp(latitude, -MAX_LATITUDE, MAX_LATITUDE));
    const double x = (longitude + 180.0) / 360.0 * size;
    // The equator lands in the middle: y is 2048 at zoom 4.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
    return {x, y};
}

QPointF toLonLat(const QPointF &world, int zoom)
{
    const double size = worldSize(zoom);
    const double longitude = world.x() / size * 360.0 - 180.0;
    const double n = M_PI - 2.0 * M_PI * world.y() / size;
    const double latitude = qRadiansToDegrees(std::atan(std::sinh(n)));
    return {longitude, latitude};
}

QString tileUrl(const QString &urlTemplate, int zoom, int x, int y)
{
    if (urlTemplate.trimmed().isEmpty())
        return {};
    return QString(urlTemplate)
        .replace(QStringLiteral("{z}"), QString::number(zoom))
        .replace(QStringLiteral("{x}"), QString::number(x))
        .replace(QStringLiteral("{y}"), QString::number(y));
}

double gridStep(int zoom)
{
    static const double steps[] = {90, 45, 30, 15, 10, 5, 2, 1, 0.5, 0.25, 0.1, 0.05, 0.02, 0.01,
                                   0.005, 0.002, 0.001, 0.0005, 0.0002, 0.0001};
    const double degreesPerPixel = 360.0 / worldSize(zoom);
    for (double step : steps) {
        // Steps run from coarse to fine, so the first match is the widest below 200 pixels. At
        // zoom 4, 30 degrees is about 341 pixels and 15 about 171, so 15 is taken.
        if (step / degreesPerPixel < 200)
            return step;
    }
    return steps[std::size(steps) - 1];
}

} // namespace velmora::map_projection
