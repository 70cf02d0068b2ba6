#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

struct FieldOption
{
    QJsonValue value{};
    QString label{};
    QString labelKey{};

    QJsonObject toJSON() const;
};

using OptionsFunction = std::function<std::vector<FieldOption>()>;

// Where a select field takes its options from at the time it is shown: the
// named source "pageStore.pages" or a function.
struct OptionsProvider
{
    QString name;
    OptionsFunction function;

    bool isSet() const { return !name.isEmpty() || bool(function); }
};

// Field types the panel renderers know.
namespace field_types {
inline const QString TEXT = QStringLiteral("text");
inline const QString STRING = QStringLiteral("string");
inline const QString TEXTAREA = QStringLiteral("textarea");
inline const QString NUMBER = QStringLiteral("number");
inline const QString RANGE = QStringLiteral("range");
inline const QString COLOR = QStringLiteral("color");
inline const QString COLOR_ARRAY = QStringLiteral("color-array");
inline const QString BOOLEAN = QStringLiteral("boolean");
inline const QString CHECKBOX = QStringLiteral("checkbox");
inline const QString SELECT = QStringLiteral("select");
inline const QString IMAGE = QStringLiteral("image");
} // namespace field_types

// SCHEMA_GROUP ids used by the built-in plug-ins.
namespace SCHEMA_GROUP {
inline const QString IDENTITY = QStringLiteral("basic");
inline const QString BEHAVIOR = QStringLiteral("behavior");
inline const QString VISUAL = QStringLiteral("visual");
inline const QString STATUS = QStringLiteral("status");
inline const QString ANIMATION = QStringLiteral("animation");
inline const QString DISPLAY = QStringLiteral("display");
inline const QString COLOR = QStringLiteral("color");
inline const QString VALUE = QStringLiteral("value");
inline const QString GAUGE = QStringLiteral("gauge");
inline const QString TICKS = QStringLiteral("ticks");
inline const QString ALARM = QStringLiteral("alarm");
inline const QString BINDING = QStringLiteral("binding");
} // namespace SCHEMA_GROUP

struct PanelField
{
    QString name{};
    QString label{};
    QString labelKey{};
    QString type{};
    QString group{};
    QString groupKey{};
    std::optional<QJsonValue> defaultValue{};
    QString placeholder{};
    std::optional<bool> dataBindable{};
    std::vector<FieldOption> options{};
    OptionsProvider optionsProvider{};
    std::optional<double> min{};
    std::optional<double> max{};
    std::optional<double> step{};
    QJsonObject followSystem{}; // empty when the field does not follow the system theme
    bool required = false;

    QJsonObject toJSON() const;
};

// PluginPropertySchema: what a property panel renders for one graphic type.
struct PanelSchema
{
    QString name;
    QString layout = QStringLiteral("grid");
    int columns = 2;
    QString propsPath = QStringLiteral("customProps");
    std::vector<PanelField> fields;
    std::function<QJsonObject()> defaultValueFactory;

    const PanelField *field(const QString &name) const;
    QJsonObject toJSON() const;
};

// For each field with a default value, that value under the field's name.
QJsonObject buildDefaultsFromSchema(const PanelSchema &schema);

// Looks a message key up in the message tables; an empty answer means "no such key".
using MessageLookup = std::function<QString(const QString &key)>;
QString translatedOr(const MessageLookup &lookup, const QString &key, const QString &fallback);

// The title of a field group: the message of its groupKey, else of
// "plugins.groups.<group>", else the group id.
QString panelGroupTitle(const QString &group, const QString &groupKey, const MessageLookup &lookup);

struct PanelFieldGroup
{
    QString group; // empty for the untitled group of fields without one
    QString groupKey;
    std::vector<const PanelField *> fields;
};

// Fields grouped by `group` in order of first appearance; fields without a group come last.
std::vector<PanelFieldGroup> groupPanelFields(const PanelSchema &schema);

// What option providers can read from the editor.
struct OptionSources
{
    std::function<QStringList()> pageNames; // names of the open pages
};

// The options a select field shows now: a provider's non-empty answer replaces the field's own.
std::vector<FieldOption> resolveFieldOptions(const PanelField &field, const OptionSources &sources);

} // namespace velmora
