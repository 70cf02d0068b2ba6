#pragma once

#include "core/draw/base_plugin.h"
#include "packages/plugins/common/plugin_support.h"

#include <QJsonValue>
#include <QString>

namespace velmora::plugins {

// What a tag display shows of its tag. A binding writes the live value to
// `text` by default (and a value map its replacement text there), or to `value`;
// a non-empty `text` wins.
struct TagReading
{
    QJsonValue value;
    double number = 0; // NaN when the value is not a number
    QString text;      // "--" when there is no value
    bool hasNumber() const;
};

// Decimal places held to 0..6 whatever was stored.
int decimalPlaces(const BasePlugin &graphic, int fallback = 2);
// "--" for a missing or empty value, "true"/"false", a number with the decimals, else the text.
QString formatTagValue(const QJsonValue &value, int decimals);
TagReading readTag(const BasePlugin &graphic, int fallbackDecimals = 2);

// The `value` property a tag display is bound through (offered to the binding editor).
PropertySpec valueProperty(const char *kind = "text", QJsonValue defaultValue = QString());
// `decimalPlaces`, offered 0..6 in the panel.
PropertySpec decimalsProperty(int defaultValue);
// What a level display (bar, tank, ball, dial) starts with: a numeric value,
// unit, decimals and the range it is shown against.
std::vector<PropertySpec> levelProperties(const char *unit, int decimals = 1);
// Where a reading sits between min and max, 0..1 (0 without a number).
double fraction(const TagReading &reading, double min, double max);

// A colour property resolved against the theme.
QString colorProp(DrawContext &dc, const BasePlugin &graphic, const QString &key, const QString &fallback);

// The data-quality look of a bound display: while the quality is not good the
// graphic is dimmed by the quality's opacity and framed in its colour and dash.
class QualityLook
{
public:
    QualityLook(DrawContext &dc, const BasePlugin &graphic);
    ~QualityLook();
    QualityLook(const QualityLook &) = delete;
    QualityLook &operator=(const QualityLook &) = delete;

private:
    DrawContext &m_dc;
    QString m_color;
    QString m_dash;
};

} // namespace velmora::plugins
