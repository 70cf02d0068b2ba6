/*
 * Turns a plug-in scaffold into the text of five files: a class module, a schema module, an index
 * module that ties the two together, and two locale tables. generate derives the class name once
 * and hands it to both the class and the index writer, so export and import agree. generateAll
 * adds the file names, which must match the import paths that indexSource writes. The API module
 * name is the only state kept between calls, and the result is text in memory; saving it is left
 * to the caller.
 */
#include "core/graphics/plugin_code_generator.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

namespace {

// A JSON literal is also a valid JavaScript literal.
QString literal(const QJsonValue &value)
{
    // QJsonDocument takes only an object or an array at the top level, so the value is wrapped in
    // an array and the two brackets are cut off again: the text tag becomes ["tag"] and then
    // "tag", quotes included.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString prettyJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject defaultsOf(const PluginScaffold &scaffold)
{
    QJsonObject defaults;
    // A field without a default still gets a key, holding null, so DEFAULT_PROPS names every
    // field. The VueComponent stub relies on this when it takes its props from
    // Object.keys(DEFAULT_PROPS).
    for (const ScaffoldField &field : scaffold.fields)
        defaults.insert(field.name, field.defaultValue.value_or(QJsonValue(QJsonValue::Null)));
    return defaults;
}

QString schemaFileStem(const QString &type)
{
    // Shared by indexSource and generateAll, so the import path and the schema's file name change
    // together. The type goes in as it stands: "tag-value" gives "tag-valuePropertySchema".
    return type + QLatin1String("PropertySchema");
}

// A comment line cannot be closed early by text from the request.
QString commentSafe(QString text)
{
    return text.replace(QLatin1String("*/"), QLatin1String("* /")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

PluginCodeGenerator::PluginCodeGenerator(QString apiModule) : m_apiModule(std::move(apiModule)) {}

QString PluginCodeGenerator::classNameFor(const QString &type)
{
    // Traced with "3d-gauge_v2": the separators vanish and raise the next letter, giving
    // "3dGaugeV2"; the leading digit then calls for a prefix, so the result is "P3dGaugeV2Plugin".
    // An empty type, or one made only of dropped characters, ends as "PPlugin".
    QString name;
    bool upper = true;
    for (const QChar c : type) {
        if (c == QLatin1Char('-') || c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        // Unlike a hyphen or underscore, a character dropped here does not start a new word:
        // "tag.value" gives "TagvaluePlugin".
        if (!c.isLetterOrNumber())
            continue; // keeps the class name a valid identifier
        name += upper ? c.toUpper() : c;
        upper = false;
    }
    if (name.isEmpty() || name.at(0).isDigit())
        name.prepend(QLatin1Char('P'));
    return name + QLatin1String("Plugin");
}

QString PluginCodeGenerator::baseClassFor(RenderBackend backend)
{
    switch (backend) {
    case RenderBackend::VueComponent:
        return QStringLiteral("UiComponentPlugin");
    case RenderBackend::Canvas2D:
        return QStringLiteral("BasePlugin");
    case RenderBackend::SvgDom:
        return QStringLiteral("SvgDomPlugin");
    case RenderBackend::CssDom:
        return QStringLiteral("CssDomPlugin");
    case RenderBackend::Three3D:
        return QStringLiteral("Three3dPlugin");
    }
    // Reached only by a backend value without a case above, which then shares the Canvas2D base
    // class.
    return QStringLiteral("BasePlugin");
}

QString PluginCodeGenerator::valueTypeFor(const QString &fieldType)
{
    // The result feeds the @property lines of the class file; schemaSource writes the field's own
    // type unchanged. A "range" field is thus documented as a number but stays "range" in the
    // schema.
    if (fieldType == QLatin1String("number") || fieldType == QLatin1String("range"))
        return QStringLiteral("number");
    if (fieldType == QLatin1String("boolean"))
        return QStringLiteral("boolean");
    return QStringLiteral("string");
}

QString PluginCodeGenerator::classSource(const PluginScaffold &s, const QString &className) const
{
    const QString base = baseClassFor(s.backend);
    const bool threeD = s.backend == RenderBackend::Three3D;
    QString out;
    out += QLatin1String("import { ") + base + QLatin1String(" } from ") + literal(m_apiModule)
           + QLatin1String(";\n\n");
    out += QLatin1String("/**\n * @typedef {Object} ") + className + QLatin1String("Props\n");
    for (const ScaffoldField &f : s.fields) {
        out += QLatin1String(" * @property {") + valueTypeFor(f.type) + QLatin1String("} ") + commentSafe(f.name)
               + QLatin1String(" ") + commentSafe(f.label) + QLatin1Char('\n');
    }
    out += QLatin1String(" */\n\nexport const DEFAULT_PROPS = ")
           + QString::fromUtf8(QJsonDocument(defaultsOf(s)).toJson(QJsonDocument::Compact)) + QLatin1String(";\n\n");
    out += QLatin1String("export class ") + className + QLatin1String(" extends ") + base + QLatin1String(" {\n");
    out += QLatin1String("  constructor(x = 0, y = 0, width = ")
           + (threeD ? QLatin1String("400") : QLatin1String("100")) + QLatin1String(", height = ")
           + (threeD ? QLatin1String("300") : QLatin1String("100")) + QLatin1String(") {\n");
    out += QLatin1String("    super(") + literal(s.type) + QLatin1String(", x, y, width, height);\n");
    // The spread passes a new top-level object for each instance, so the exported DEFAULT_PROPS is
    // not itself handed to the base class.
    out += QLatin1String("    this.setDefaultProps({ ...DEFAULT_PROPS });\n  }\n\n");
    // Each stub is the method that goes with the base class chosen by baseClassFor, so a new
    // backend needs a case in both switches. Without one here, the class would have only its
    // constructor.
    switch (s.backend) {
    case RenderBackend::Canvas2D:
        out += QLatin1String("  render(ctx) {\n    // Draw inside ctx.bounds (the graphic's own box).\n  }\n");
        break;
    case RenderBackend::SvgDom:
        out += QLatin1String("  getSvgTemplate(props) {\n    const { width, height } = this.getSize();\n"
                             "    return `<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ${width} ${height}\" "
                             "width=\"100%\" height=\"100%\"></svg>`;\n  }\n");
        break;
    case RenderBackend::CssDom:
        out += QLatin1String("  getHtmlTemplate(props) {\n"
                             "    return '<div style=\"width:100%;height:100%;box-sizing:border-box\"></div>';\n  }\n");
        break;
    case RenderBackend::VueComponent:
        out += QLatin1String("  getComponent() {\n    return { props: Object.keys(DEFAULT_PROPS) };\n  }\n");
        break;
    case RenderBackend::Three3D:
        out += QLatin1String("  async loadScene(THREE, scene, camera) {\n    // Add objects to the scene here.\n  }\n");
        break;
    }
    out += QLatin1String("}\n");
    return out;
}

QString PluginCodeGenerator::schemaSource(const PluginScaffold &s) const
{
    QJsonArray fields;
    for (const ScaffoldField &f : s.fields) {
        QJsonObject field{{QStringLiteral("name"), f.name},
                          {QStringLiteral("type"), f.type},
                          {QStringLiteral("label"), f.label}};
        // A field without a default leaves the key out here, whereas DEFAULT_PROPS holds null for
        // it.
        if (f.defaultValue)
            field.insert(QStringLiteral("defaultValue"), *f.defaultValue);
        if (f.required)
            field.insert(QStringLiteral("required"), true);
        // This tests whether the optional is set, not the number inside it, so a minimum of 0 is
        // still written.
        if (f.min)
            field.insert(QStringLiteral("min"), *f.min);
        if (f.max)
            field.insert(QStringLiteral("max"), *f.max);
        if (!f.group.isEmpty())
            field.insert(QStringLiteral("group"), f.group);
        if (!f.options.isEmpty())
            field.insert(QStringLiteral("options"), f.options);
        fields.append(field);
    }
    // Indented toJson output ends with a line break; trimmed() removes it so that the semicolon
    // follows the closing brace directly.
    return QLatin1String("export const schema = ") + prettyJson({{QStringLiteral("fields"), fields}}).trimmed()
           + QLatin1String(";\n\nexport default schema;\n");
}

QString PluginCodeGenerator::indexSource(const PluginScaffold &s, const QString &className) const
{
    QString out;
    out += QLatin1String("import { createPlugin } from ") + literal(m_apiModule) + QLatin1String(";\n");
    // The class name goes in bare because an import needs an identifier, not a string;
    // classNameFor has already reduced it to letters and digits.
    out += QLatin1String("import { ") + className + QLatin1String(" } from ")
           + literal(QString(QLatin1String("./") + className + SOURCE_EXTENSION)) + QLatin1String(";\n");
    out += QLatin1String("import { schema } from ")
           + literal(QString(QLatin1String("./") + schemaFileStem(s.type) + SOURCE_EXTENSION)) + QLatin1String(";\n\n");
    out += QLatin1String("export { ") + className + QLatin1String(", schema };\n\n");
    out += QLatin1String("export default createPlugin({\n");
    out += QLatin1String("  type: ") + literal(s.type) + QLatin1String(",\n");
    out += QLatin1String("  category: ") + literal(s.category) + QLatin1String(",\n");
    out += QLatin1String("  label: ") + literal(s.label) + QLatin1String(",\n");
    out += QLatin1String("  plugin: ") + className + QLatin1String(",\n");
    out += QLatin1String("  schema,\n  defaultWidth: 100,\n  defaultHeight: 100,\n});\n");
    return out;
}

GeneratedPlugin PluginCodeGenerator::generate(const PluginScaffold &s) const
{
    GeneratedPlugin out;
    out.className = classNameFor(s.type);
    out.classSource = classSource(s, out.className);
    out.schemaSource = schemaSource(s);
    out.indexSource = indexSource(s, out.className);
    QJsonObject zh, en;
    // The labels themselves are the message keys. A label "Size" maps to "Size" in the Chinese
    // table and to "[Size]" in the English one; fields with the same label share one entry.
    for (const ScaffoldField &f : s.fields) {
        zh.insert(f.label, f.label);
        en.insert(f.label, QString(QLatin1Char('[') + f.label + QLatin1Char(']')));
    }
    out.localeZh = prettyJson(zh);
    out.localeEn = prettyJson(en);
    return out;
}

std::map<QString, QString> PluginCodeGenerator::generateAll(const PluginScaffold &s) const
{
    GeneratedPlugin g = generate(s);
    return {
        {g.className + SOURCE_EXTENSION, g.classSource},
        {schemaFileStem(s.type) + SOURCE_EXTENSION, g.schemaSource},
        {QLatin1String("index") + SOURCE_EXTENSION, g.indexSource},
        {QStringLiteral("locales/zh-CN.json"), g.localeZh},
        {QStringLiteral("locales/en-US.json"), g.localeEn},
    };
}

} // namespace velmora
