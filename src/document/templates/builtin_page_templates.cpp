/*
 * Builds the fixed list of ready-made pages as JSON records on the first request and hands out
 * that same list from then on. The small helpers write graphics in the short flat form, with
 * "rect" and "text" nodes and colours under "fill"; template_graphics turns these into full
 * graphic records when a page is made. PageTemplateStore puts the list after the user's own
 * templates, and createPage() in page_templates.cpp reads pageConfig and graphics from the chosen
 * record.
 */
#include "document/templates/builtin_page_templates.h"

#include <QJsonArray>

namespace velmora {
namespace {

// The box is twice as high as the font, so size 32 gives a height of 64. normalize() renames the
// type to "label", and customPropsOf() then takes "fill" as the font colour.
QJsonObject text(const char *value, double x, double y, double width, double size, const char *colour)
{
    return {{"type", "text"}, {"text", value}, {"x", x},           {"y", y},
            {"width", width}, {"height", size * 2}, {"fontSize", size}, {"fill", colour}};
}

// A stroke of "none" becomes a transparent border of width 0 in styleOf(), since no strokeWidth is
// given here. normalize() turns "rect" into "shape".
QJsonObject panel(double x, double y, double width, double height, const char *fill)
{
    return {{"type", "rect"}, {"x", x},           {"y", y},         {"width", width},
            {"height", height}, {"fill", fill}, {"stroke", "none"}, {"cornerRadius", 8}};
}

QJsonObject pageTemplate(const char *id, const char *name, const char *category, const char *icon,
                         const char *description, QJsonObject pageConfig, QJsonArray graphics, QJsonArray tags)
{
    // Set in one place, so no page configuration below needs to name a layout; insert() would
    // replace one passed in.
    pageConfig.insert(QStringLiteral("layout"), QStringLiteral("free"));
    return {{"id", id},
            {"name", name},
            {"description", description},
            {"category", category},
            {"icon", icon},
            {"source", "builtin"},
            {"author", "Velmora"},
            {"version", "1.0.0"},
            {"pageConfig", pageConfig},
            {"graphics", graphics},
            {"tags", tags},
            {"createdAt", 0},
            {"updatedAt", 0}};
}

// A device card: a panel with its name, a value and a state lamp.
QJsonObject deviceCard(const char *name, double x, double y)
{
    // Child positions are relative to the card's corner. flatten() adds the group's x and y, so
    // for a card at (460, 140) the lamp at (300, 24) lands on (760, 164).
    return {{"type", "group"},
            {"x", x},
            {"y", y},
            {"children", QJsonArray{panel(0, 0, 360, 220, "#1f2a3a"), text(name, 20, 16, 320, 20, "#e8edf2"),
                                    text("0.0", 20, 80, 200, 36, "#4fd2dd"),
                                    QJsonObject{{"type", "rect"}, {"shapeType", "circle"}, {"x", 300}, {"y", 24},
                                                {"width", 24}, {"height", 24}, {"fill", "#43a047"}, {"stroke", "none"}}}}};
}

} // namespace

const QList<QJsonObject> &builtinPageTemplates()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Ids must stay distinct, as findTemplate() returns the first match. Positions are
    // worked out for each page size: the dashboard cards are 420 wide and 460 apart, so the last
    // one ends at 1440 + 420 = 1860, level with the wide panel's 60 + 1800.
    static const QList<QJsonObject> templates{
        pageTemplate("builtin-blank", "空白页面", "blank", "📄", "1920 × 1080",
                     {{"width", 1920}, {"height", 1080}, {"backgroundColor", "#808080"}}, {}, {"blank"}),
        pageTemplate("builtin-login", "登录页面", "login", "🔑", "Sign-in screen",
                     {{"width", 1440}, {"height", 900}, {"backgroundColor", "#0b1a2e"}, {"themeName", "tech-dark-blue"}},
                     {panel(520, 220, 400, 460, "#13253d"), text("SCADA", 560, 260, 320, 28, "#e8edf2"),
                      QJsonObject{{"type", "input"}, {"x", 560}, {"y", 360}, {"width", 320}, {"height", 40},
                                  {"placeholder", "用户名"}},
                      QJsonObject{{"type", "input"}, {"x", 560}, {"y", 420}, {"width", 320}, {"height", 40},
                                  {"placeholder", "密码"}},
                      QJsonObject{{"type", "button"}, {"x", 560}, {"y", 500}, {"width", 320}, {"height", 44},
                                  {"text", "登录"}}},
                     {"login"}),
        pageTemplate("builtin-dashboard", "仪表盘", "dashboard", "📊", "KPI cards over a dark page",
                     {{"width", 1920}, {"height", 1080}, {"backgroundColor", "#10161f"}},
                     {text("运行总览", 60, 40, 600, 32, "#e8edf2"), panel(60, 140, 420, 240, "#1c2128"),
                      panel(520, 140, 420, 240, "#1c2128"), panel(980, 140, 420, 240, "#1c2128"),
                      panel(1440, 140, 420, 240, "#1c2128"), panel(60, 420, 1800, 600, "#1c2128")},
                     {"dashboard", "kpi"}),
        pageTemplate("builtin-industrial-single", "单设备监控", "industrial", "⚙️", "One device",
                     {{"width", 1920}, {"height", 1080}, {"backgroundColor", "#102030"}},
                     {text("设备监控", 60, 40, 600, 32, "#e8edf2"), deviceCard("设备 1", 60, 140)},
                     {"industrial", "device"}),
        pageTemplate("builtin-industrial-multi", "多设备监控", "industrial", "🏭", "Several devices",
                     {{"width", 1920}, {"height", 1080}, {"backgroundColor", "#102030"}},
                     {text("多设备监控", 60, 40, 600, 32, "#e8edf2"), deviceCard("设备 1", 60, 140),
                      deviceCard("设备 2", 460, 140), deviceCard("设备 3", 860, 140), deviceCard("设备 4", 1260, 140)},
                     {"industrial", "device"}),
        pageTemplate("builtin-data-screen", "数据大屏", "data-screen", "🖥️", "Basic data screen",
                     {{"width", 1920}, {"height", 1080}, {"backgroundColor", "#050b1a"}},
                     {text("数据可视化大屏", 660, 24, 600, 36, "#4fd2dd"), panel(40, 120, 560, 920, "#0b1a33"),
                      panel(640, 120, 640, 920, "#0b1a33"), panel(1320, 120, 560, 920, "#0b1a33")},
                     {"screen", "bigscreen"}),
        pageTemplate("builtin-mobile", "移动端页面", "mobile", "📱", "375 × 812",
                     {{"width", 375}, {"height", 812}, {"backgroundColor", "#f5f5f5"}},
                     {panel(0, 0, 375, 64, "#2196f3"), text("标题", 16, 16, 343, 16, "#ffffff")},
                     {"mobile", "phone"}),
    };
    return templates;
}

} // namespace velmora
