/*
 * Builds a demo page that shows each listed graphic type in a grid, with the type's name above its
 * sample. page() walks types() in order, places the cells and collects a tag field for each type
 * found in FOLLOWS. The page height and the tag bindings are added last, as they depend on the
 * finished grid and on the page's id.
 */
#include "scada-server/core/seed/demo_gallery.h"

#include "scada-server/core/seed/demo_page_parts.h"

#include <QJsonArray>

namespace velmora::server {

using namespace demo_parts;

namespace {

constexpr int COLUMNS = 6;
constexpr int CELL_WIDTH = 300;
constexpr int CELL_HEIGHT = 240;
constexpr int LEFT = 40;
constexpr int TOP = 110;

// The tags the live types follow.
struct Follows
{
    const char *type;
    const char *tagId;
    const char *tagName;
    const char *dataType;
};
// Types missing here are drawn without a tag. An entry works only if its type is also in types()
// and its tag id is one the demo devices have.
const Follows FOLLOWS[] = {
    {"tag-variable", "tank1.level", "Level", "float"},   {"tag-value", "pump1.flow", "Flow", "float"},
    {"tag-gauge", "pump1.pressure", "Outlet pressure", "float"}, {"tag-waterpolo", "tank1.level", "Level", "float"},
    {"tag-progress", "tank1.level", "Level", "float"},   {"state-variable", "pump1.running", "Running", "bool"},
};

} // namespace

// The order decides the position in the grid, so inserting a type moves all those after it.
const QStringList &DemoGallery::types()
{
    static const QStringList list{
        // basic and form
        "label", "button", "naive-button", "shape", "image", "textbox", "datetime", "checkbox", "input",
        // system
        "tag-variable", "tag-value", "tag-gauge", "tag-waterpolo", "tag-progress", "state-variable",
        "navigation-button",
        // charts
        "chart", "chart-bar", "chart-pie", "chart-gauge", "multi-chart", "trend-chart",
        // other decorations
        "clock", "countdown", "flipper-number", "number", "time-common",
        // heads and borders
        "head01", "head02", "head03", "head04", "head05", "head06", "border01", "border02", "border03", "border04",
        "border05", "border06", "border07", "border08", "border09", "border10", "border11", "border12", "border13",
        "border14", "border15", "border16", "border17", "border18", "border19"};
    return list;
}

QJsonObject DemoGallery::page(qint64 now, const QString &tagSourceId)
{
    QJsonArray graphics{graphic(QStringLiteral("label"), QStringLiteral("Heading"), {LEFT, 30, 800, 50},
                                label(QStringLiteral("Every graphic type"), 28), 0, now)};
    QList<TagField> fields;
    int z = 1;
    for (qsizetype i = 0; i < types().size(); ++i) {
        const QString &type = types()[i];
        // Fills rows from left to right. Index 7 is column 1 of row 1: x = 40 + 300 = 340 and y =
        // 110 + 240 = 350.
        const int x = LEFT + int(i % COLUMNS) * CELL_WIDTH;
        const int y = TOP + int(i / COLUMNS) * CELL_HEIGHT;
        graphics.append(graphic(QStringLiteral("label"), type + QStringLiteral(" name"), {x, y, CELL_WIDTH - 20, 28},
                                label(type, 14), z++, now));
        // A fixed id instead of a random one, so that the tag field below can point to this
        // graphic.
        const QString id = QStringLiteral("gallery-") + type;
        graphics.append(graphic(type, type, {x, y + 32, CELL_WIDTH - 40, CELL_HEIGHT - 60}, {}, z++, now, id));
        for (const Follows &f : FOLLOWS) {
            if (type == QLatin1String(f.type))
                fields.append({id, type, type, QLatin1String(f.tagId), QLatin1String(f.tagName),
                               QLatin1String(f.dataType)});
        }
    }
    // Rounds up so a partly filled last row counts: 52 types give (52 + 5) / 6 = 9 rows, and a
    // height of 110 + 9 * 240 + 40 = 2310.
    const int rows = int((types().size() + COLUMNS - 1) / COLUMNS);
    // The namespace is needed here, because plain `page` would find this member function.
    QJsonObject gallery = demo_parts::page(QString::fromLatin1(PAGE_NAME), now + 5, QStringLiteral("#1e1e2e"),
                                           graphics);
    gallery.insert(QStringLiteral("height"), TOP + rows * CELL_HEIGHT + 40);
    // The id is read back from the page just built, so bindings and page cannot disagree.
    gallery.insert(QStringLiteral("dataSource"),
                   tagBindings(gallery.value(QStringLiteral("id")).toString(), tagSourceId, fields));
    return gallery;
}

} // namespace velmora::server
