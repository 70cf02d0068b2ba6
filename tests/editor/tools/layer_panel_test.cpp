#include "tools_fixture.h"

#include "editor/tools/panels/group_edit_bar.h"
#include "editor/tools/panels/layer_panel.h"
#include "editor/tools/panels/layer_rows.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ToolsFixture;

namespace {

class LayerPanelTest : public ::testing::Test, public ToolsFixture
{
protected:
    static QStringList ids(const std::vector<LayerRow> &rows)
    {
        QStringList out;
        for (const LayerRow &r : rows)
            out << r.id;
        return out;
    }
};

TEST(LayerName, NameThenTypeWithItsTellingProperty)
{
    const struct { const char *type, *name, *prop, *value, *expected; } cases[] = {
        {"rect", "Tank 1", "", "", "Tank 1"},
        {"rect", "   ", "", "", "Rect shape"},
        {"button", "", "text", "Start", "button Start"},
        {"image", "", "", "", "image "},
    };
    const TypeDisplayName display = [](const QString &type) {
        return type == QLatin1String("rect") ? QStringLiteral("Rect shape") : QString();
    };
    for (const auto &c : cases) {
        BaseGraphic g(QLatin1String(c.type));
        g.setProperty(QStringLiteral("config.name"), QLatin1String(c.name));
        if (*c.prop)
            g.setProps(QLatin1String(c.prop), QLatin1String(c.value));
        EXPECT_EQ(layerName(g, display), QLatin1String(c.expected)) << c.type << c.name;
    }
}

TEST_F(LayerPanelTest, TreeListsRootGroupsThenLooseGraphicsBottomUpAndSearchIsFlat)
{
    at("a", 0, 0);
    at("b", 50, 0);
    at("c", 100, 0);
    at("d", 150, 0);
    QJsonObject record = page->toJSON();
    record["groups"] = QJsonArray{
        QJsonObject{{"id", "outer"}, {"name", "outer"}, {"children", QJsonArray{"inner", "c"}}},
        QJsonObject{{"id", "inner"}, {"name", "inner"}, {"children", QJsonArray{"a", "b"}}, {"parentId", "outer"}}};
    ASSERT_TRUE(page->fromJSON(record).ok());
    page->bringToFront("d");
    page->findGraphicById("b")->setProperty("config.name", "Pump B");

    const std::vector<LayerRow> rows = layerRows(*page, {});
    EXPECT_EQ(ids(rows), QStringList({"outer", "d"}));
    EXPECT_EQ(rows[0].descendants, 4) << "inner, its two graphics and c";
    EXPECT_EQ(ids(rows[0].children), QStringList({"inner", "c"}));
    EXPECT_EQ(ids(layerRows(*page, "pump")), QStringList({"b"}));
    EXPECT_EQ(ids(layerRows(*page, "RECT")), QStringList({"a", "b", "c", "d"})) << "type matches too";
}

TEST_F(LayerPanelTest, DropRestacksAboveOrBelowTheTarget)
{
    for (int i = 0; i < 5; ++i)
        at(QStringLiteral("g%1").arg(i), i * 10, 0);
    page->normalizeZIndex();
    const struct { const char *dragged, *target; int expected; } cases[] = {
        {"g0", "g3", 3}, {"g4", "g1", 1}, {"g2", "g2", -1}, {"g2", "missing", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reorderIndexForDrop(*page, c.dragged, c.target), c.expected) << c.dragged << c.target;
    page->setGraphicLocked("g1", true);
    EXPECT_EQ(reorderIndexForDrop(*page, "g1", "g3"), -1) << "locked rows do not move";

    LayerPanel panel;
    panel.setPage(page.get());
    panel.dropRow("g0", "g3");
    QStringList order;
    for (const GraphicPtr &g : page->getSortedGraphics())
        order << g->id();
    EXPECT_EQ(order, QStringList({"g1", "g2", "g3", "g0", "g4"}));
}

TEST_F(LayerPanelTest, SelectAllSelectsEveryListedGraphic)
{
    for (int i = 0; i < 10; ++i)
        at(QStringLiteral("g%1").arg(i), i * 10, 0);
    LayerPanel panel;
    panel.setPage(page.get());
    auto *selectAll = panel.findChild<QCheckBox *>();
    selectAll->click();
    EXPECT_EQ(page->selectedGraphicIds().size(), 10);
    EXPECT_EQ(page->selectedGraphicId(), QStringLiteral("g0"));
    EXPECT_TRUE(selectAll->isChecked());
    selectAll->click();
    EXPECT_TRUE(page->selectedGraphicIds().isEmpty());
    EXPECT_EQ(layerThumbnail(*page->findGraphicById("g0")).size(), QSize(24, 24));
}

TEST_F(LayerPanelTest, GroupEditBarShowsWhileEditingAndLeaves)
{
    at("a", 0, 0);
    at("b", 50, 0);
    const QString group = page->groupGraphics({"a", "b"}, QStringLiteral("Pumps"))->value("id").toString();
    GroupEditBar bar;
    bar.setPage(page.get());
    EXPECT_TRUE(bar.isHidden());
    page->enterGroupEditMode(group);
    bar.refresh();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.text(), QStringLiteral("Editing group: Pumps"));
    bar.findChild<QPushButton *>()->click();
    EXPECT_FALSE(page->groupEditModeActive());
    EXPECT_TRUE(bar.isHidden());
}

} // namespace
