/*
 * Sorts registered graphic types into the component library's two-level tree. One constant table
 * lists the secondary categories, the other says which primary tab owns which of them.
 * buildLibraryTree walks both and matches each type's category against the secondary ids, so
 * adding a category means editing the tables, not the code. The tree is a snapshot: types
 * registered later show up only after another build.
 */
#include "core/graphics/plugin_categories.h"

namespace velmora {

// Row order here sets the order of sections inside a tab, since buildLibraryTree filters this
// table instead of following secondaryIds. A new row also needs its id in one of the primary
// lists; otherwise it shows under "general".
const std::vector<SecondaryCategory> &secondaryCategories()
{
    static const std::vector<SecondaryCategory> table = {
        {QStringLiteral("basic"), true, QStringLiteral("基础组件"), QStringLiteral("Basic")},
        {QStringLiteral("system"), true, QStringLiteral("系统组件"), QStringLiteral("System")},
        {QStringLiteral("form"), true, QStringLiteral("表单组件"), QStringLiteral("Form")},
        {QStringLiteral("chart"), true, QStringLiteral("图表组件"), QStringLiteral("Chart")},
        {QStringLiteral("decorates_borders"), true, QStringLiteral("边框装饰"), QStringLiteral("Border Decor")},
        {QStringLiteral("decorates_head"), true, QStringLiteral("头部装饰"), QStringLiteral("Head Decor")},
        {QStringLiteral("decorates_other"), true, QStringLiteral("其他装饰"), QStringLiteral("Other Decor")},
        {QStringLiteral("electric"), false, QStringLiteral("电力组件"), QStringLiteral("Electric")},
        {QStringLiteral("industrial"), false, QStringLiteral("工业组件"), QStringLiteral("Industrial")},
        {QStringLiteral("mines"), false, QStringLiteral("矿产组件"), QStringLiteral("Mining")},
        {QStringLiteral("3d"), false, QStringLiteral("3D组件"), QStringLiteral("3D")},
        {QStringLiteral("svg"), false, QStringLiteral("SVG组件"), QStringLiteral("SVG")},
        {QStringLiteral("instrument"), false, QStringLiteral("工业仪表"), QStringLiteral("Instrument")},
    };
    return table;
}

// The listed ids must match the secondary ids letter for letter: the "mining" tab, for instance,
// lists "mines". Keep the rows sorted by their order number, because buildLibraryTree takes them
// as they stand.
const std::vector<PrimaryCategory> &primaryCategories()
{
    static const std::vector<PrimaryCategory> table = {
        {QStringLiteral("general"),
         QStringLiteral("通用组件"),
         QStringLiteral("General"),
         QStringLiteral("AppstoreOutlined"),
         1,
         {QStringLiteral("basic"), QStringLiteral("system"), QStringLiteral("form")}},
        {QStringLiteral("chart"),
         QStringLiteral("图表组件"),
         QStringLiteral("Charts"),
         QStringLiteral("LineChartOutlined"),
         2,
         {QStringLiteral("chart")}},
        {QStringLiteral("industrial"),
         QStringLiteral("工业组件"),
         QStringLiteral("Industrial"),
         QStringLiteral("SettingOutlined"),
         3,
         {QStringLiteral("industrial"), QStringLiteral("svg"), QStringLiteral("instrument")}},
        {QStringLiteral("decoration"),
         QStringLiteral("装饰组件"),
         QStringLiteral("Decoration"),
         QStringLiteral("BgColorsOutlined"),
         4,
         {QStringLiteral("decorates_borders"), QStringLiteral("decorates_head"), QStringLiteral("decorates_other")}},
        {QStringLiteral("3d"),
         QStringLiteral("3D组件"),
         QStringLiteral("3D"),
         QStringLiteral("CodepenOutlined"),
         5,
         {QStringLiteral("3d")}},
        {QStringLiteral("electric"),
         QStringLiteral("电力组件"),
         QStringLiteral("Electric Power"),
         QStringLiteral("ThunderboltOutlined"),
         6,
         {QStringLiteral("electric")}},
        {QStringLiteral("mining"),
         QStringLiteral("矿产组件"),
         QStringLiteral("Mining"),
         QStringLiteral("GoldOutlined"),
         7,
         {QStringLiteral("mines")}},
    };
    return table;
}

QString primaryCategoryOf(const QString &secondaryId)
{
    for (const PrimaryCategory &primary : primaryCategories()) {
        if (primary.secondaryIds.contains(secondaryId))
            return primary.id;
    }
    return QStringLiteral("general");
}

// The answer is an index into sections: with two empty sections before a filled one it is 2.
// Callers must check for -1 before indexing.
int LibraryTab::firstFilledSection() const
{
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!sections[i].types.empty())
            return int(i);
    }
    return -1;
}

std::vector<LibraryTab> buildLibraryTree(const GraphicFactory &factory)
{
    const auto types = factory.getGraphicTypes();
    std::vector<LibraryTab> tabs;
    for (const PrimaryCategory &primary : primaryCategories()) { // the table is already in `order`
        LibraryTab tab{primary.id, {}};
        for (const SecondaryCategory &secondary : secondaryCategories()) {
            // Asking primaryCategoryOf rather than testing secondaryIds gives each secondary
            // category exactly one tab, even if two lists were to name it, and brings unlisted
            // ones in under "general".
            if (primaryCategoryOf(secondary.id) != primary.id)
                continue;
            LibrarySection section{secondary.id, {}};
            for (const auto &info : types) {
                if (info->category == secondary.id)
                    section.types.push_back(info);
            }
            // Added even when no type matched, so a tab keeps all its sections and
            // firstFilledSection has to step over the empty ones.
            tab.sections.push_back(std::move(section));
        }
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

QString libraryIconPlaceholder(const QString &type)
{
    // "3d-pie" becomes "3dpie", then "3d", then "3D". A one-character type gives one character and
    // an empty type gives empty text, as left() takes what is there.
    QString compact = type;
    compact.remove(QLatin1Char('-'));
    return compact.left(2).toUpper();
}

} // namespace velmora
