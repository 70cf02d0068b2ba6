#include "page/mixed_page.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/workspace/library_drop.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(LibraryDrop, OnlyLibraryItemsAndRegisteredTypeNamesAreAccepted)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    struct Case
    {
        const char *format;
        QByteArray payload;
        QString expected;
    } cases[] = {
        {LIBRARY_MIME_TYPE, "rect", "rect"}, {LIBRARY_MIME_TYPE, "no-such-type", ""},
        {"text/plain", "label", "label"},    {"text/plain", "Hello from another program", ""},
        {"text/plain", " rect", ""},         {"text/html", "rect", ""},
    };
    for (const Case &c : cases) {
        QMimeData mime;
        mime.setData(QLatin1String(c.format), c.payload);
        EXPECT_EQ(droppedGraphicType(mime, factory), c.expected) << c.format << " " << c.payload.constData();
    }
}

TEST(LibraryDrop, CreatesTheGraphicAtThePointerSnappedSelectedAsOneHistoryEntry)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    BasePage page(nullptr, factory);
    PageEditState edit(page);
    page.clearDirty();
    const int historyBefore = page.historyManager().historyLength();
    const Result<QString> id = dropGraphic(edit, factory, QStringLiteral("rect"), QPointF(163, 247), 10);
    ASSERT_TRUE(id.ok());
    const GraphicPtr graphic = page.findGraphicById(id.value());
    ASSERT_NE(graphic, nullptr);
    const QSizeF size = graphic->getSize();
    EXPECT_EQ(graphic->getPosition(),
              QPointF(std::round((163 - size.width() / 2) / 10) * 10, std::round((247 - size.height() / 2) / 10) * 10));
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{id.value()});
    EXPECT_EQ(page.historyManager().historyLength(), historyBefore + 1);
    EXPECT_TRUE(page.isDirty());
    page.undo();
    EXPECT_EQ(page.findGraphicById(id.value()), nullptr) << "one undo removes the drop";

    EXPECT_FALSE(dropGraphic(edit, factory, QStringLiteral("vendor-gauge"), QPointF(), 10).ok());
}

} // namespace
} // namespace velmora::testing
