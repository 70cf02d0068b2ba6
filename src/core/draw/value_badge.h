#pragma once

#include <QJsonValue>
#include <QRectF>
#include <QString>

namespace velmora {

// The live-value badge shown above a bound graphic while the value overlay is on.
struct ValueBadge
{
    QString graphicId;
    double x = 0;
    double y = 0;
    double width = 0;
    QString tagName;
    QString valueText;
    QString quality;
    QString qualitySign;

    static ValueBadge make(const QString &graphicId, double x, double y, double width, const QString &tagName,
                           const QJsonValue &value, const QString &quality);
    // "--" for no value, "true"/"false", integers as they are, other numbers
    // with two decimals, long texts cut to 20 characters and "…".
    static QString formatValue(const QJsonValue &value);
    // good "✓", uncertain "?", bad "✗", stale "~", disconnected "--", else "?".
    static QString signFor(const QString &quality);
    // Where the badge sits over a page shown at `zoom`.
    QRectF rectAt(double zoom, double height = 22) const;
};

} // namespace velmora
