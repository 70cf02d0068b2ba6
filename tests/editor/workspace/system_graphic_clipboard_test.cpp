/*
 * Checks the clipboard format that carries copied graphics between editor windows, and how copy,
 * cut and paste use it. The first test feeds bytes straight to decode and encode. The others run
 * SelectionCommands on the workspace of the shared fixture, with the real system clipboard in
 * between, and judge the outcome by the number and positions of the graphics on a page.
 */
#include "workspace_fixture.h"

#include "editor/workspace/selection_commands.h"
#include "editor/workspace/system_graphic_clipboard.h"
#include "stores/page_edit_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velmora::testing {
namespace {

namespace clip = system_graphic_clipboard;

TEST(SystemGraphicClipboard, OnlyWellFormedCopiesAreReadBack)
{
    const QJsonObject record{{"type", "shape"}, {"id", "r1"}};
    const struct
    {
        const char *name;
        QByteArray data;
        int records; // -1: refused
    } cases[] = {
        {"not JSON", "graphics!", -1},
        {"another version", R"({"version":2,"records":[{"type":"shape"}]})", -1},
        {"no records", R"({"version":1,"records":[]})", -1},
        {"records without a type are dropped", R"({"version":1,"records":[{"id":"x"},{"type":"shape"},7]})", 1},
        {"a cut arrives as a copy", R"({"version":1,"mode":"cut","records":[{"type":"shape"},{"type":"label"}]})", 2},
    };
    // In the fourth row, one record has no type and the 7 is not an object, so one of three is
    // left. Input with no usable record is refused as a whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = clip::decode(c.data);
        ASSERT_EQ(decoded.has_value(), c.records >= 0);
        if (decoded) {
            EXPECT_EQ(decoded->records.size(), c.records);
            // Checked for each accepted row, so the one whose data says "cut" shows that decode
            // replaces the mode.
            EXPECT_EQ(decoded->mode, "copy");
        }
    }
    GraphicClipboard copied;
    copied.records = {record};
    copied.serial = "s1";
    copied.isGroupCopy = true;
    copied.groupName = "Pumps";
    const auto back = clip::decode(clip::encode(copied));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->records, copied.records);
    EXPECT_EQ(back->serial, "s1");
    EXPECT_TRUE(back->isGroupCopy);
    EXPECT_EQ(back->groupName, "Pumps");
}

class SystemClipboardPasteTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        // The base builds the workspace whose session the commands need, so it has to run first.
        WorkspaceTest::SetUp();
        // The system clipboard outlives a test, and a graphic left there by an earlier one could
        // be pasted here.
        QGuiApplication::clipboard()->clear();
        commands = std::make_unique<SelectionCommands>(workspace->session());
    }
    void select(const QString &pageName, const QStringList &ids)
    {
        workspace->store().setCurrentPage("id-" + pageName);
        workspace->session().selections().of(page(pageName))->selectMultipleGraphics(ids);
    }
    // Positions follow the page's own order, so the graphic that was there first comes at index 0
    // and pasted ones after it.
    std::vector<QPointF> positions(const QString &pageName)
    {
        std::vector<QPointF> result;
        for (const GraphicPtr &g : page(pageName)->graphics())
            result.push_back(g->getPosition());
        return result;
    }
    // What another editor window puts there when it copies r1 moved to (500, 300).
    void copyInAnotherWindow()
    {
        const GraphicPtr r1 = page("A")->findGraphicById("r1");
        r1->setPosition(500, 300);
        GraphicClipboard other;
        other.records = {r1->toJSON()};
        other.serial = "another-window";
        // r1 was moved just long enough to be serialised; putting it back at the fixture's (10,
        // 20) keeps this window's page as it was loaded.
        r1->setPosition(10, 20);
        auto *mime = new QMimeData;
        mime->setData(clip::MIME_TYPE, clip::encode(other));
        // The clipboard takes ownership of the mime data, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    // Declared in the derived class and therefore destroyed before the base's workspace, whose
    // session it was built on.
    std::unique_ptr<SelectionCommands> commands;
};

TEST_F(SystemClipboardPasteTest, ACopyGoesOnTheSystemClipboardWithItsTextForOtherPrograms)
{
    select("A", {"r1"});
    commands->copy();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime && mime->hasFormat(clip::MIME_TYPE));
    EXPECT_TRUE(mime->text().contains("\"r1\""));
    commands->paste();
    commands->paste();
    EXPECT_EQ(positions("A").size(), 3u);
    // Each paste lands 20 further along both axes: (10, 20), then (30, 40), then (50, 60). If the
    // second paste treated the clipboard as new content, the count would restart and it would land
    // on (30, 40) again.
    EXPECT_EQ(positions("A").back(), QPointF(50, 60)) << "our own copy keeps counting its pastes";
}

TEST_F(SystemClipboardPasteTest, AnotherWindowsNewerCopyIsPastedAndThenCountedLikeOurs)
{
    select("A", {"r1"});
    commands->copy();
    copyInAnotherWindow();
    ASSERT_TRUE(commands->canPaste());
    commands->paste();
    commands->paste();
    const std::vector<QPointF> at = positions("A");
    ASSERT_EQ(at.size(), 3u);
    // The offset starts from the copied position (500, 300), not from r1 at (10, 20), which shows
    // that the other window's newer copy won over the one made here.
    EXPECT_EQ(at[1], QPointF(520, 320));
    EXPECT_EQ(at[2], QPointF(540, 340));
}

TEST_F(SystemClipboardPasteTest, ACutPastedOnAnotherPagePastesOnce)
{
    // SetUp waits for the first page alone, so B must be read before anything is pasted on it.
    loadPage("B");
    select("A", {"r1"});
    commands->cut();
    // The empty selection matters less than the switch: it makes B the current page, where the
    // paste goes.
    select("B", {});
    commands->paste();
    commands->paste();
    // Every page of the fixture starts with one graphic, so 1 + 1 = 2. The first paste uses up the
    // cut and the second adds nothing.
    EXPECT_EQ(positions("B").size(), 2u) << "B's own r1 and one pasted";
    EXPECT_FALSE(commands->canPaste());
}

} // namespace
} // namespace velmora::testing
