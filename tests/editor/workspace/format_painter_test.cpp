/*
 * Tests the format painter on a bare page, without a workspace. The painter moves through three
 * modes: activate() starts in Paint when given a source and in Pick when given none, a click in
 * Pick takes the clicked graphic as source, and a click on nothing returns to Idle. The painted
 * graphics are read back from the page through props().
 */
#include "editor/workspace/format_painter.h"

#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/page/history_manager.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class FormatPainterTest : public ::testing::Test
{
protected:
    // Builds a graphic with given properties and style and puts it on the page under a fixed id,
    // so tests can name it later.
    GraphicPtr add(const QString &type, const QString &id, const QJsonObject &customProps,
                   const QJsonObject &style = {})
    {
        auto g = std::make_shared<BaseGraphic>(type, 0, 0, 40, 30);
        g->setId(id);
        // The update takes the values under "properties", while the stored configuration holds
        // them under "customProps", where props() reads them.
        g->update({{"properties", customProps}, {"style", style}});
        page->addGraphic(g, true, false);
        return g;
    }
    QJsonObject props(const QString &id) const
    {
        return page->findGraphicById(id)->config().value("customProps").toObject();
    }

    GraphicFactory factory;
    // Members are built in the order they are declared, so the factory must stay above the page
    // that is built with it. It also outlives the page on destruction.
    std::unique_ptr<BasePage> page = std::make_unique<BasePage>(nullptr, factory);
    FormatPainter painter;
};

// On the same type, twin gains even the stroke it lacked but keeps its own points. On another
// type, the label has its stroke replaced, keeps its text and is not given a fill.
TEST_F(FormatPainterTest, TheLookGoesWholeToTheSameTypeAndKeyByKeyToOthers)
{
    const GraphicPtr source =
        add("shape", "src", {{"fill", "#ff0000"}, {"stroke", "#00ff00"}, {"points", QJsonArray{1, 2}}},
            {{"opacity", 0.5}});
    add("shape", "twin", {{"fill", "#000000"}, {"points", QJsonArray{7, 8}}});
    add("label", "other", {{"stroke", "#111111"}, {"text", "Pump"}});
    painter.activate(source.get());
    ASSERT_EQ(painter.mode(), FormatPainter::Mode::Paint);

    ASSERT_TRUE(painter.click(*page, page->findGraphicById("twin")));
    EXPECT_EQ(props("twin").value("fill"), "#ff0000");
    EXPECT_EQ(props("twin").value("stroke"), "#00ff00");
    EXPECT_EQ(props("twin").value("points"), (QJsonArray{7, 8})) << "its shape stays its own";
    EXPECT_EQ(page->findGraphicById("twin")->config().value("style").toObject().value("opacity"), 0.5);

    ASSERT_TRUE(painter.click(*page, page->findGraphicById("other")));
    EXPECT_EQ(props("other").value("stroke"), "#00ff00");
    EXPECT_EQ(props("other").value("text"), "Pump");
    EXPECT_FALSE(props("other").contains("fill")) << "a label gets only the keys it has";
    EXPECT_EQ(painter.mode(), FormatPainter::Mode::Paint) << "it keeps painting";
}

TEST_F(FormatPainterTest, EachPaintIsOneUndoableEditAndLockedGraphicsKeepTheirLook)
{
    const GraphicPtr source = add("shape", "src", {{"fill", "#ff0000"}});
    add("shape", "target", {{"fill", "#000000"}});
    const GraphicPtr locked = add("shape", "locked", {{"fill", "#000000"}});
    // The lock is set after the graphic is on the page and before the history is measured, so it
    // cannot be mistaken for a paint.
    locked->update({{"config", QJsonObject{{"locked", true}}}});
    const int before = page->historyManager().historyLength();
    painter.activate(source.get());
    painter.click(*page, page->findGraphicById("target"));
    painter.click(*page, locked);
    // Two clicks add one entry: the one on the locked graphic leaves no trace in the history. That
    // is why the single undo below restores target.
    EXPECT_EQ(page->historyManager().historyLength(), before + 1);
    EXPECT_EQ(props("locked").value("fill"), "#000000");
    page->undo();
    EXPECT_EQ(props("target").value("fill"), "#000000");
}

TEST_F(FormatPainterTest, WithoutASelectionTheFirstClickPicksAndAClickOnNothingEnds)
{
    add("shape", "src", {{"fill", "#ff0000"}});
    add("shape", "target", {{"fill", "#000000"}});
    painter.activate(nullptr);
    EXPECT_EQ(painter.mode(), FormatPainter::Mode::Pick);
    painter.click(*page, page->findGraphicById("src"));
    EXPECT_EQ(painter.mode(), FormatPainter::Mode::Paint);
    EXPECT_EQ(props("src").value("fill"), "#ff0000") << "picking changes nothing";
    // A null graphic stands for a click on empty canvas.
    painter.click(*page, nullptr);
    EXPECT_EQ(painter.mode(), FormatPainter::Mode::Idle);
    // In Idle the painter ignores clicks, so target keeps its black fill although a source had
    // been picked before.
    painter.click(*page, page->findGraphicById("target"));
    EXPECT_EQ(props("target").value("fill"), "#000000");
}

} // namespace
} // namespace velmora::testing
