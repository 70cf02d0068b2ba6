/*
 * Builds the text, quality sign and position of a live-value badge. make() fills the fields once,
 * running the value through formatValue() and the quality through signFor(), while rectAt() later
 * scales the stored page coordinates to the zoom in use.
 */
#include "core/draw/value_badge.h"

#include "core/base/js_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr int MAX_TEXT = 20;

} // namespace

ValueBadge ValueBadge::make(const QString &graphicId, double x, double y, double width, const QString &tagName,
                            const QJsonValue &value, const QString &quality)
{
    ValueBadge b;
    b.graphicId = graphicId;
    b.x = x;
    b.y = y;
    b.width = width;
    b.tagName = tagName;
    b.valueText = formatValue(value);
    b.quality = quality.isEmpty() ? QStringLiteral("disconnected") : quality;
    // Uses b.quality rather than the argument, so an empty quality gets the disconnected sign "--"
    // and not "?".
    b.qualitySign = signFor(b.quality);
    return b;
}

QString ValueBadge::formatValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("--");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // A number without a fraction, such as 5.0, prints as 5, while 2.5 goes on to toFixed and
        // gives 2.50.
        if (std::isfinite(d) && d == std::trunc(d))
            return js::numberToString(d);
        return js::toFixed(d, 2);
    }
    case QJsonValue::String: {
        const QString s = value.toString();
        return s.size() > MAX_TEXT ? s.left(MAX_TEXT) + QStringLiteral("…") : s;
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)).left(MAX_TEXT);
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)).left(MAX_TEXT);
    }
    return QStringLiteral("--");
}

QString ValueBadge::signFor(const QString &quality)
{
    if (quality == QLatin1String("good"))
        return QStringLiteral("✓");
    if (quality == QLatin1String("bad"))
        return QStringLiteral("✗");
    if (quality == QLatin1String("stale"))
        return QStringLiteral("~");
    if (quality == QLatin1String("disconnected"))
        return QStringLiteral("--");
    return QStringLiteral("?");
}

QRectF ValueBadge::rectAt(double zoom, double height) const
{
    // Sits 28 pixels above the graphic but never above the page's top, and is at least 120 wide: y
    // 10 and width 50 at zoom 2 give top 0 and width 120.
    return QRectF(x * zoom, std::max(0.0, y * zoom - 28), std::max(120.0, width * zoom), height);
}

} // namespace velmora
