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
// System types open with the theme property.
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
    QString category = QStringLiteral("basic");
    // Shows one bound tag: the tag's fields are added to the properties and their labels to the tables.
    bool boundToTag = false;
    // Labels shared with other types ({"properties": ..., "groups": ...}); the type's own win.
    QJsonObject sharedEnUS = {};
    QJsonObject sharedZhCN = {};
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

// The bound tag's fields (projectId ... dataType) a tag display carries, and their labels in one locale.
std::vector<PropertySpec> tagFieldProperties();
QJsonObject tagFieldLabels(const QString &locale);
// Merges shared labels ({"properties": ..., "groups": ..., "options": ...}) into
// the plug-in's own table; the plug-in's own entries win.
QJsonObject withSharedLabels(QJsonObject table, const QString &pluginKey, const QJsonObject &shared);

// The plug-in definition of a built-in type: descriptor, schema, defaults,
// messages and metadata, all from one setup.
PluginDefinition makeDefinition(const TypeSetup &setup);

} // namespace velmora::plugins
