#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

namespace velmora::value_map {

struct Rgba
{
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;

    friend bool operator==(const Rgba &, const Rgba &) = default;
};

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", the "#" optional; nothing otherwise.
std::optional<Rgba> parseHex(const QString &text);
// "#rrggbb" in lower case, with an alpha pair only when alpha is below 255.
QString toHex(const Rgba &rgba);
// Channel-wise blend, ratio clamped to 0..1; with one unparsable side the other
// side's text, with both unparsable the start text.
QString lerpColor(const QString &start, const QString &end, double ratio);
// The colour at `ratio` along stops [{offset, color}]; "" without stops.
QString interpolateColor(const QJsonArray &colorStops, double ratio);
// A colour as drawn: "#RRGGBBAA" loses its alpha pair; an empty or non-text
// colour gives `fallback`.
QString displayColor(const QJsonValue &color, const QString &fallback);

} // namespace velmora::value_map
