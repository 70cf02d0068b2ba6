#pragma once

#include "core/graphics/plugin_definition.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::plugins {

inline constexpr const char *BUILTIN_VERSION = "0.1.0";

// One property descriptor whose panel field is labelled "<pluginKey>.properties.<name>".
struct PropertySpec
{
    QString name;
    QString kind; // number, text, color, boolean, enum, image
    QJsonValue defaultValue;
    QString group;
    QStringList options = {}; // enum values, labelled "<pluginKey>.options.<value>"
    QJsonObject extra = {};   // valueSchema bounds, ui overrides, drivableBy ...
};

QJsonObject describeProperty(const QString &pluginKey, const PropertySpec &entry);
QJsonObject describeType(const QString &type, const QString &category, const QString &pluginKey,
                         const std::vector<PropertySpec> &properties);

// Where plug-in labels are looked up at call time (the application's message
// tables); without one, the plug-in's own English text is used.
void setMessageLookup(MessageLookup lookup);
QString message(const QString &key, const QString &fallback);

// Parses a locale table written in the plug-in source; empty on a typo.
QJsonObject localeTable(const char *json);

// What a built-in type states for itself: its properties and its message
// tables (JSON keyed by the message key), English and Chinese.
struct TypeContent
{
    std::vector<PropertySpec> properties;
    const char *enUS;
    const char *zhCN;
};

struct TypeSetup
{
    QString type;
    QString pluginKey; // message key of the plug-in ("button", "naiveButton")
    QString category = QStringLiteral("basic");
    GraphicConstructor constructor;
    std::vector<PropertySpec> properties;
    QJsonObject enUS;
    QJsonObject zhCN;
    double defaultWidth = 100;
    double defaultHeight = 100;
};

// The plug-in definition of a built-in type: descriptor, schema, defaults,
// messages and metadata, all from one setup.
PluginDefinition makeDefinition(const TypeSetup &setup);

} // namespace velmora::plugins
