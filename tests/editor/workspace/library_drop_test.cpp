/*
 * Tests the two functions behind a drop from the library. droppedGraphicType() turns the dragged
 * data into a type name, or an empty string when the drop is refused, and dropGraphic() creates
 * the graphic, places it, names it and selects it. Both work with a factory, and the second with a
 * page's edit state, so no window is needed.
 */
#include "page/mixed_page.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/workspace/library_drop.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The library's own format is accepted from anywhere, provided the factory knows the type. Plain
// text counts only when the drag began in this program and the text is exactly a known type name:
// " rect" with its leading space is refused. HTML is refused even with a valid name.
TEST(LibraryDrop, OnlyLibraryItemsAndOurOwnTypeNamesAreAccepted)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    struct Case
    {
        const char *format;
        QByteArray payload;
        bool fromThisProgram;
        QString expected;
    } cases[] = {
        {LIBRARY_MIME_TYPE, "rect", false, "rect"},
        {LIBRARY_MIME_TYPE, "no-such-type", true, ""},
        {"text/plain", "label", true, "label"},
        {"text/plain", "label", false, ""}, // a word dragged from another program
        {"text/plain", "Hello from another program", true, ""},
        {"text/plain", " rect", true, ""},
        {"text/html", "rect", true, ""},
    };
    for (const Case &c : cases) {
        QMimeData mime;
        mime.setData(QLatin1String(c.format), c.payload);
        EXPECT_EQ(droppedGraphicType(mime, factory, c.fromThisProgram), c.expected)
            << c.format << " " << c.payload.constData() << " " << c.fromThisProgram;
    }
}

TEST(LibraryDrop, PlacesTheCornerUpAndLeftOfThePointerSnappedNamedAndAsOneHistoryEntry)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    BasePage page(nullptr, factory);
    PageEditState edit(page);
    // Clears the mark so that the page being dirty at the end is the drop's doing.
    page.clearDirty();
    const int historyBefore = page.historyManager().historyLength();
    const Result<QString> id = dropGraphic(edit, factory, QStringLiteral("rect"), QPointF(117, 64), 20);
    ASSERT_TRUE(id.ok());
    const GraphicPtr graphic = page.findGraphicById(id.value());
    ASSERT_NE(graphic, nullptr);
    // (117, 64) less the offset is (67, 39). Each coordinate goes to the nearest multiple of 20:
    // 67 down to 60, 39 up to 40.
    EXPECT_EQ(graphic->getPosition(), QPointF(60, 40)) << "(117, 64) less (50, 25), on the 20 grid";
    EXPECT_EQ(graphic->config().value("name").toString(), "Rect_0");
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{id.value()});
    EXPECT_EQ(page.historyManager().historyLength(), historyBefore + 1);
    EXPECT_TRUE(page.isDirty());

    // A grid of 0 switches snapping off, so the offset alone decides the place.
    const Result<QString> second = dropGraphic(edit, factory, QStringLiteral("rect"), QPointF(300, 300), 0);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(page.findGraphicById(second.value())->getPosition(), QPointF(250, 275)) << "unsnapped";
    EXPECT_EQ(page.findGraphicById(second.value())->config().value("name").toString(), "Rect_1");
    // Undo runs backwards: the first call takes away Rect_1, the second Rect_0.
    page.undo();
    page.undo();
    EXPECT_EQ(page.findGraphicById(id.value()), nullptr) << "one undo removes each drop";

    // A type the factory does not know gives a failed result.
    EXPECT_FALSE(dropGraphic(edit, factory, QStringLiteral("vendor-gauge"), QPointF(), 10).ok());
}

} // namespace
} // namespace velmora::testing
