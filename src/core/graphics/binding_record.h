#pragma once

#include <QJsonArray>
#include <QStringList>
#include <QJsonObject>
#include <QString>

namespace velmora {

struct PanelSchema;

// The binding record a graphic stores in its `dataSource` field: which data
// source of the page it follows, where the value goes and which scripts run.
struct BindingRecord
{
    static constexpr char DEFAULT_PROPERTY_PATH[] = "config.customProps.text";
    // The tag source a graphic can name when its page declares none; the running page adds it.
    static constexpr char DEVICE_TAG_SOURCE[] = "device-tags";

    bool enabled = false;
    QString type;
    QString dataSource;
    QString propertyPath; // empty: DEFAULT_PROPERTY_PATH
    QString filterScript;
    QString driverScript;
    QString dataField;
    QString displayField;
    QJsonArray dataMapping;
    QJsonObject validation;
    QJsonObject payload;
    double timestamp = 0;

    static BindingRecord fromJson(const QJsonObject &json);
    // The stored form; optional texts are written only when set.
    QJsonObject toJson() const;
    QString effectivePropertyPath() const;
    bool isBound() const { return enabled && !dataSource.isEmpty(); }

    friend bool operator==(const BindingRecord &, const BindingRecord &) = default;
};

// The property paths a graphic of this schema can be bound to: every field
// marked data-bindable as "config.<propsPath>.<name>", plus `current` when it
// is set and not among them (a path bound earlier stays choosable).
QStringList bindablePropertyPaths(const PanelSchema &schema, const QString &current = {});

} // namespace velmora
