/*
 * Holds fixed lookup tables for graphic types: render backend names, the property that takes a
 * pushed value, and the default style records. The tables do not change once built, so the
 * functions share no mutable state and need no call order. Two small helpers assemble most of the
 * style records while that table is being built. The binding and style tables are tied by property
 * name: each bound property is also a key in the same type's default style. A miss is answered
 * differently by each lookup: a default name, an empty optional or an empty string.
 */
#include "core/graphics/graphic_types.h"

namespace velmora {

namespace {
// One row pairs an enum value with its stored name. QLatin1StringView only points at the literal,
// which lets the table be constexpr and costs no allocation until a QString is built.
struct BackendName
{
    RenderBackend backend;
    QLatin1StringView name;
};
// Both directions of the conversion read this one table, so a new backend needs just one row here.
// Values and names must stay unique, because both scans stop at the first match: a second name for
// the same value could be read but would never be written.
constexpr BackendName kBackendNames[] = {
    {RenderBackend::VueComponent, QLatin1StringView("vue")}, {RenderBackend::Canvas2D, QLatin1StringView("canvas2d")},
    {RenderBackend::SvgDom, QLatin1StringView("svg-dom")},   {RenderBackend::CssDom, QLatin1StringView("css-dom")},
    {RenderBackend::Three3D, QLatin1StringView("three3d")},
};
} // namespace

// Scans the table by enum value; SvgDom, for example, passes two rows and stops at the third with
// "svg-dom".
QString renderBackendName(RenderBackend backend)
{
    for (const auto &entry : kBackendNames) {
        if (entry.backend == backend)
            return QString(entry.name);
    }
    // Reached only by a value that has no row. The text is itself a listed name, so
    // renderBackendFromName turns it back into Canvas2D rather than reporting a miss.
    return QStringLiteral("canvas2d");
}

// Scans the same table by name. The comparison is exact and case-sensitive: "vue" gives
// VueComponent, while "Vue" matches no row.
std::optional<RenderBackend> renderBackendFromName(const QString &name)
{
    for (const auto &entry : kBackendNames) {
        if (name == entry.name)
            return entry.backend;
    }
    // Unlike renderBackendName there is no default here, so the caller decides what an unknown
    // name means.
    return std::nullopt;
}

QString dataBindingTarget(const QString &type)
{
    // Built on the first call and only read afterwards; the language makes that first
    // initialisation thread-safe. A value here must be spelled like the key in
    // graphicDefaultStyle: "checkbox" maps to "checked", which its default style sets to false.
    static const QHash<QString, QString> targets = {
        {QStringLiteral("button"), QStringLiteral("text")},
        {QStringLiteral("input"), QStringLiteral("value")},
        {QStringLiteral("label"), QStringLiteral("text")},
        {QStringLiteral("checkbox"), QStringLiteral("checked")},
        {QStringLiteral("naive-button"), QStringLiteral("text")},
    };
    // QHash::value answers a default-constructed string on a miss, so a type without a row, such
    // as "image", is recognised by isEmpty().
    return targets.value(type);
}

// Builds the four box shadow members so that the style records using them stay uniform. The
// horizontal offset is fixed at 0; only colour, vertical offset and blur vary. The colour is read
// as Latin-1, so it has to be plain text such as "rgba(0, 0, 0, 0.2)".
static QJsonObject shadow(const char *color, int offsetY, int blur)
{
    return {{QStringLiteral("shadowColor"), QLatin1String(color)},
            {QStringLiteral("shadowOffsetX"), 0},
            {QStringLiteral("shadowOffsetY"), offsetY},
            {QStringLiteral("shadowBlur"), blur}};
}

// Joins two flat records. The first is taken by value, so inserting changes only the local copy,
// and a key found in both ends with the value from b. There is no recursion: a nested record in b
// would replace the one in a as a whole.
static QJsonObject with(QJsonObject a, const QJsonObject &b)
{
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

std::optional<QJsonObject> graphicDefaultStyle(const QString &type)
{
    // Built once, on the first call. For "button", ten own members and the four from shadow() give
    // a record of fourteen. "label" does not use shadow(): its shadow belongs to the text and has
    // its own textShadow keys. "checkbox" and "naive-button" carry no shadow at all. The Chinese
    // texts need QStringLiteral, since Latin-1 cannot hold them.
    static const QHash<QString, QJsonObject> styles = {
        {QStringLiteral("button"), with({{QStringLiteral("text"), QStringLiteral("按钮")},
                                         {QStringLiteral("backgroundColor"), QStringLiteral("#2196f3")},
                                         {QStringLiteral("textColor"), QStringLiteral("#ffffff")},
                                         {QStringLiteral("borderColor"), QStringLiteral("#1976d2")},
                                         {QStringLiteral("borderWidth"), 1},
                                         {QStringLiteral("borderStyle"), QStringLiteral("solid")},
                                         {QStringLiteral("borderRadius"), 4},
                                         {QStringLiteral("fontSize"), 14},
                                         {QStringLiteral("fontWeight"), QStringLiteral("normal")},
                                         {QStringLiteral("textAlign"), QStringLiteral("center")}},
                                        shadow("rgba(0, 0, 0, 0.2)", 2, 4))},
        {QStringLiteral("input"), with({{QStringLiteral("value"), QString()},
                                        {QStringLiteral("placeholder"), QStringLiteral("请输入...")},
                                        {QStringLiteral("backgroundColor"), QStringLiteral("#ffffff")},
                                        {QStringLiteral("borderColor"), QStringLiteral("#ced4da")},
                                        {QStringLiteral("borderWidth"), 1},
                                        {QStringLiteral("borderStyle"), QStringLiteral("solid")},
                                        {QStringLiteral("borderRadius"), 4},
                                        {QStringLiteral("textColor"), QStringLiteral("#333333")},
                                        {QStringLiteral("fontSize"), 14},
                                        {QStringLiteral("fontWeight"), QStringLiteral("normal")},
                                        {QStringLiteral("textAlign"), QStringLiteral("left")}},
                                       shadow("rgba(0, 0, 0, 0.1)", 1, 2))},
        {QStringLiteral("shape"), with({{QStringLiteral("shapeType"), QStringLiteral("rectangle")},
                                        {QStringLiteral("fillColor"), QStringLiteral("#e3f2fd")},
                                        {QStringLiteral("fillOpacity"), 1},
                                        {QStringLiteral("borderColor"), QStringLiteral("#2196f3")},
                                        {QStringLiteral("borderWidth"), 2},
                                        {QStringLiteral("borderStyle"), QStringLiteral("solid")},
                                        {QStringLiteral("borderRadius"), 0}},
                                       shadow("rgba(0, 0, 0, 0.2)", 2, 4))},
        {QStringLiteral("label"),
         {{QStringLiteral("text"), QStringLiteral("标签")},
          {QStringLiteral("textColor"), QStringLiteral("#333333")},
          {QStringLiteral("fontSize"), 14},
          {QStringLiteral("fontWeight"), QStringLiteral("normal")},
          {QStringLiteral("fontStyle"), QStringLiteral("normal")},
          {QStringLiteral("textDecoration"), QStringLiteral("none")},
          {QStringLiteral("textAlign"), QStringLiteral("left")},
          {QStringLiteral("verticalAlignment"), QStringLiteral("middle")},
          {QStringLiteral("lineHeight"), 1.5},
          {QStringLiteral("letterSpacing"), 0},
          {QStringLiteral("wordWrap"), true},
          {QStringLiteral("maxLines"), 0},
          {QStringLiteral("backgroundColor"), QStringLiteral("transparent")},
          {QStringLiteral("borderColor"), QStringLiteral("transparent")},
          {QStringLiteral("borderWidth"), 0},
          {QStringLiteral("borderRadius"), 0},
          {QStringLiteral("textShadowColor"), QStringLiteral("rgba(0, 0, 0, 0.2)")},
          {QStringLiteral("textShadowOffsetX"), 0},
          {QStringLiteral("textShadowOffsetY"), 1},
          {QStringLiteral("textShadowBlur"), 2}}},
        {QStringLiteral("image"), with({{QStringLiteral("src"), QString()},
                                        {QStringLiteral("alt"), QStringLiteral("图片")},
                                        {QStringLiteral("opacity"), 1},
                                        {QStringLiteral("borderColor"), QStringLiteral("transparent")},
                                        {QStringLiteral("borderWidth"), 0},
                                        {QStringLiteral("borderStyle"), QStringLiteral("solid")},
                                        {QStringLiteral("borderRadius"), 0},
                                        {QStringLiteral("imageScale"), 1},
                                        {QStringLiteral("imageRotation"), 0},
                                        {QStringLiteral("imageFilter"), QStringLiteral("none")},
                                        {QStringLiteral("imageFit"), QStringLiteral("contain")}},
                                       shadow("rgba(0, 0, 0, 0.2)", 2, 4))},
        {QStringLiteral("chart"), with({{QStringLiteral("title"), QStringLiteral("图表")},
                                        {QStringLiteral("titleColor"), QStringLiteral("#333333")},
                                        {QStringLiteral("titleFontSize"), 16},
                                        {QStringLiteral("titleFontWeight"), QStringLiteral("bold")},
                                        {QStringLiteral("backgroundColor"), QStringLiteral("#ffffff")},
                                        {QStringLiteral("borderColor"), QStringLiteral("#e0e0e0")},
                                        {QStringLiteral("borderWidth"), 1},
                                        {QStringLiteral("borderStyle"), QStringLiteral("solid")},
                                        {QStringLiteral("borderRadius"), 4},
                                        {QStringLiteral("gridColor"), QStringLiteral("#e0e0e0")},
                                        {QStringLiteral("axisColor"), QStringLiteral("#9e9e9e")}},
                                       shadow("rgba(0, 0, 0, 0.2)", 2, 4))},
        {QStringLiteral("checkbox"),
         {{QStringLiteral("checked"), false},
          {QStringLiteral("label"), QStringLiteral("Checkbox")},
          {QStringLiteral("disabled"), false},
          {QStringLiteral("indeterminate"), false},
          {QStringLiteral("color"), QStringLiteral("#2196f3")},
          {QStringLiteral("labelPosition"), QStringLiteral("right")},
          {QStringLiteral("size"), QStringLiteral("medium")}}},
        {QStringLiteral("naive-button"),
         {{QStringLiteral("text"), QStringLiteral("Naive Button")},
          {QStringLiteral("type"), QStringLiteral("primary")},
          {QStringLiteral("size"), QStringLiteral("medium")},
          {QStringLiteral("round"), false},
          {QStringLiteral("circle"), false},
          {QStringLiteral("disabled"), false},
          {QStringLiteral("loading"), false}}},
    };
    // constFind keeps an unlisted type apart from a listed one; value() would answer an empty
    // record for a miss, which a caller could take for a style with no members.
    const auto it = styles.constFind(type);
    if (it == styles.constEnd())
        return std::nullopt;
    // QJsonObject is implicitly shared, so this copy is cheap, and a caller that edits its copy
    // detaches it and leaves the table as it was.
    return *it;
}

} // namespace velmora
