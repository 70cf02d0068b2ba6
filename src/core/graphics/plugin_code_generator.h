#pragma once

#include "core/graphics/graphic_types.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

struct ScaffoldField
{
    QString name{};
    QString type{}; // panel field type: "text", "number", "select", ...
    QString label{};
    std::optional<QJsonValue> defaultValue{};
    bool required = false;
    std::optional<double> min{};
    std::optional<double> max{};
    QString group{};
    QJsonArray options{};
};

struct PluginScaffold
{
    QString type{};
    QString label{};
    QString category{};
    RenderBackend backend = RenderBackend::Canvas2D;
    std::vector<ScaffoldField> fields{};
};

struct GeneratedPlugin
{
    QString className;
    QString classSource;
    QString schemaSource;
    QString indexSource;
    QString localeZh;
    QString localeEn;
};

// Writes the starting files of a new directory plug-in (an ES module for the
// plug-in realm) for the AI plug-in generator. Every name and text from the
// request is written as a quoted literal, never spliced into code.
class PluginCodeGenerator
{
public:
    static inline const QString DEFAULT_API_MODULE = QStringLiteral("@velmora/plugin-api");
    static inline const QString SOURCE_EXTENSION = QStringLiteral(".mjs");

    explicit PluginCodeGenerator(QString apiModule = DEFAULT_API_MODULE);

    GeneratedPlugin generate(const PluginScaffold &scaffold) const;
    // File name -> text: the class, the schema, "index.mjs" and the two locale files.
    std::map<QString, QString> generateAll(const PluginScaffold &scaffold) const;

    // "tag-value" -> "TagValuePlugin".
    static QString classNameFor(const QString &type);
    static QString baseClassFor(RenderBackend backend);
    // "string", "number" or "boolean".
    static QString valueTypeFor(const QString &fieldType);

private:
    QString classSource(const PluginScaffold &scaffold, const QString &className) const;
    QString schemaSource(const PluginScaffold &scaffold) const;
    QString indexSource(const PluginScaffold &scaffold, const QString &className) const;

    QString m_apiModule;
};

} // namespace velmora
