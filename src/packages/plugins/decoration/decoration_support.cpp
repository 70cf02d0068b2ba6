/*
 * Supplies what decorations have in common: the colours resolved for painting, the property specs
 * and labels for the editor, and the text table of each type. The label and type tables are built
 * on first use and kept in statics, so later calls reuse them.
 */
#include "packages/plugins/decoration/decoration_support.h"

#include "packages/plugins/decoration/border_plugin.h"

#include <QHash>
#include <QJsonDocument>

namespace velmora::decoration {

// A missing colour falls back to a theme token before it is resolved. These fallbacks repeat the
// defaults in the property specs, so change both together. color3 is filled in for every graphic,
// even where the type does not offer it.
Palette paletteOf(DrawContext &dc, const BasePlugin &graphic)
{
    const auto color = [&](const char *key, const char *fallback) {
        return dc.ctx().resolveColor(graphic.styleString(QLatin1String(key), QLatin1String(fallback)));
    };
    // The values are positional: first, second and third colour, then the background.
    return {color("color1", "@token:primary"), color("color2", "@token:accent"), color("color3", "@token:textSecondary"),
            color("backgroundColor", "#00000000")};
}

// Returned by value, so a caller such as borderContent can append its own properties.
std::vector<plugins::PropertySpec> sharedDecorationProperties()
{
    return {{"color1", "color", "@token:primary", "style"},
            {"color2", "color", "@token:accent", "style"},
            {"backgroundColor", "color", "#00000000", "style"}};
}

QJsonObject decorationLabels(const QString &locale)
{
    // The ~ delimiter is needed because "Animation duration (s)" contains a bracket followed by a
    // quote, which would end a plain raw string there.
    static const QJsonObject en = plugins::localeTable(R"~({"properties": {"color1": "Main colour",
        "color2": "Second colour", "color3": "Third colour", "colors": "Colours", "backgroundColor": "Background",
        "dur": "Animation duration (s)", "title": "Title", "titleColor": "Title colour", "titleSize": "Title size",
        "titleWidth": "Title box width", "hexGrid": "Hex grid", "scanLine": "Scan line", "coreLines": "Core lines",
        "decoration1": "First ornament", "decoration2": "Second ornament", "animationSpeed": "Animation speed",
        "lineHeight": "Line height", "endWidth": "End width", "reverse": "Reverse", "dataset": "Text",
        "textColor": "Text colour", "textSize": "Text size"},
        "groups": {"style": "Style", "content": "Content", "motion": "Motion"}})~");
    static const QJsonObject zh = plugins::localeTable(R"~({"properties": {"color1": "主颜色",
        "color2": "辅助颜色", "color3": "第三颜色", "colors": "颜色", "backgroundColor": "背景颜色",
        "dur": "动画时长（秒）", "title": "标题", "titleColor": "标题颜色", "titleSize": "标题字号",
        "titleWidth": "标题框宽度", "hexGrid": "六边形网格", "scanLine": "扫描线", "coreLines": "核心线",
        "decoration1": "装饰一", "decoration2": "装饰二", "animationSpeed": "动画速度",
        "lineHeight": "线高", "endWidth": "末端宽度", "reverse": "反向", "dataset": "文字",
        "textColor": "文字颜色", "textSize": "文字字号"},
        "groups": {"style": "样式", "content": "内容", "motion": "动效"}})~");
    // Any locale other than exactly "zh-CN" gets the English labels.
    return locale == QLatin1String("zh-CN") ? zh : en;
}

// Builds the JSON table of one type and returns a pointer that the caller does not own.
const char *ownTable(const char *type, const QString &label, const QString &description, const QString &panelTitle)
{
    // Kept for the process: a type's definition reads its table once.
    static QHash<QString, QByteArray> tables;
    // The label is part of the key because a type has one table per language: "border03Border 03"
    // and "border03边框03" are separate entries. A repeated key returns the first table, even with
    // another description or panel title.
    const QString key = QLatin1String(type) + label;
    QByteArray &table = tables[key];
    if (table.isEmpty())
        table = QJsonDocument(QJsonObject{{QLatin1String(type), QJsonObject{{"label", label},
                                                                         {"description", description},
                                                                         {"panelTitle", panelTitle}}}})
                .toJson(QJsonDocument::Compact);
    // The pointer leads to the byte array's own buffer, which stays in place when the hash grows;
    // changing or removing an entry would leave callers with a dangling pointer.
    return table.constData();
}

// The same list serves all border numbers, so it may name a key that a type does not have: borders
// offer no "colors".
QStringList decorationThemeFollowing()
{
    return {QStringLiteral("color1"), QStringLiteral("color2"), QStringLiteral("colors")};
}

} // namespace velmora::decoration
