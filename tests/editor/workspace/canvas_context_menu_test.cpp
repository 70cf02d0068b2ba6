/*
 * Tests the canvas context menu by building it for a given selection, finding an entry by its
 * label, triggering it and then checking the page. Dialogs are replaced by the fixture's dialogs
 * object: a test stores the answer beforehand and afterwards reads the questions or errors it
 * recorded. The menu is rebuilt on each lookup, so its entries reflect the selection and locks of
 * that moment. Page changes go through the workspace session, as does the edit state that holds
 * the selection.
 */
#include "workspace_fixture.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/canvas_context_menu.h"
#include "stores/graphic_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QMenu>

#include <memory>

namespace velmora::testing {
namespace {

// Page "A" holding "r1", "r2" and "r3"; the menu as a right click on the canvas builds it.
class CanvasContextMenuTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        for (double x : {100, 200})
            ids << workspace->session().graphics().addGraphic("rect", x, 100, 30, 30).value()->id();
        // "r1" comes from the base set-up, and putting it first makes ids[0] the graphic that
        // decides the lock label. The selection is then cleared so that each test starts with
        // nothing selected.
        ids.prepend("r1");
        edit().clearSelection();
        contextMenu = std::make_unique<CanvasContextMenu>(workspace->session(), dialogs, workspace->canvas(),
                                                          CanvasContextMenu::ShowStatus());
    }

    PageEditState &edit() { return *workspace->session().selections().of(page("A")); }
    // The fixture owns the menu, and each call destroys the one before it. A QAction obtained
    // earlier is therefore invalid after the next call to menu(), entry() or labels().
    QMenu *menu()
    {
        m_menu.reset(contextMenu->build(nullptr));
        return m_menu.get();
    }
    // Matches part of the text, so icons and shortcuts do not matter, but "组合" also finds "取消组合".
    // The first match in menu order is returned.
    QAction *entry(const QString &label)
    {
        for (QAction *action : menu()->actions())
            if (action->text().contains(label))
                return action;
        return nullptr;
    }
    // Drops what stands before the first space and what follows a tab, so an entry made of icon,
    // space, name, tab and shortcut is reduced to its name.
    QStringList labels()
    {
        QStringList texts;
        for (QAction *action : menu()->actions())
            if (!action->isSeparator())
                texts << action->text().section(' ', 1).section('\t', 0, 0);
        return texts;
    }

    QStringList ids;
    std::unique_ptr<CanvasContextMenu> contextMenu;
    std::unique_ptr<QMenu> m_menu;
};

TEST_F(CanvasContextMenuTest, OffersWhatFitsTheSelection)
{
    EXPECT_EQ(labels(), (QStringList{"粘贴", "导出场景数据", "导出场景"})) << "nothing selected";

    edit().selectGraphic("r1");
    EXPECT_TRUE(entry("复制"));
    EXPECT_FALSE(entry("组合")) << "one graphic groups with nothing";
    EXPECT_TRUE(entry("锁定图层"));

    edit().selectMultipleGraphics(ids);
    EXPECT_TRUE(entry("组合"));
    // Since the shorter label is contained in this one, this check proves that the entry found
    // above was the one for grouping.
    EXPECT_FALSE(entry("取消组合"));
    entry("组合")->trigger();
    EXPECT_TRUE(entry("取消组合"));
}

TEST_F(CanvasContextMenuTest, LockingSeveralUnlocksAllWhenAnyIsLocked)
{
    // Two of the three are locked, the first among them. One trigger must bring all three to the
    // same state, and must not flip each lock, which would leave the third one locked.
    page("A")->setGraphicLocked(ids[0], true);
    page("A")->setGraphicLocked(ids[1], true);
    edit().selectMultipleGraphics(ids);
    ASSERT_TRUE(entry("解锁图层")) << "the first selected graphic is locked";
    entry("解锁图层")->trigger();
    for (const QString &id : ids)
        EXPECT_FALSE(page("A")->findGraphicById(id)->getLocked()) << id.toStdString();
    entry("锁定图层")->trigger();
    for (const QString &id : ids)
        EXPECT_TRUE(page("A")->findGraphicById(id)->getLocked()) << id.toStdString();
}

TEST_F(CanvasContextMenuTest, DeletingAsksFirst)
{
    edit().selectGraphic("r1");
    // The refused attempt must leave the graphic in place. Both attempts ask, which is why two
    // questions are recorded at the end.
    dialogs.confirmAnswer = false;
    entry("删除图层")->trigger();
    EXPECT_TRUE(page("A")->findGraphicById("r1"));
    dialogs.confirmAnswer = true;
    entry("删除图层")->trigger();
    EXPECT_FALSE(page("A")->findGraphicById("r1"));
    EXPECT_EQ(dialogs.confirmed.size(), 2);
}

TEST_F(CanvasContextMenuTest, ExportsTheGraphicRecordToTheChosenFile)
{
    edit().selectGraphic("r1");
    // The path the file dialog will return. The suggested name is recorded apart from it and is
    // built from the graphic's id.
    dialogs.fileAnswer = localDir.filePath("out.json");
    entry("导出图层数据")->trigger();
    EXPECT_EQ(dialogs.suggestedFile, "graphic-r1.json");
    QFile file(*dialogs.fileAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("id").toString(), "r1");
}

TEST_F(CanvasContextMenuTest, AnUndrawableSelectionIsReportedAndWritesNoFile)
{
    edit().selectGraphic("r1");
    dialogs.fileAnswer = localDir.filePath("r1.png");
    entry(msg("editor.exportImage"))->trigger();
    // The export must fail with a message before it creates the file, even though a path was
    // ready.
    EXPECT_EQ(dialogs.errors, QStringList{msg("editor.exportImageUnsupported")});
    EXPECT_FALSE(QFile::exists(*dialogs.fileAnswer));
}

TEST_F(CanvasContextMenuTest, SeveralSelectedCanBeArrangedAndLockedOnesStay)
{
    edit().selectGraphic("r1");
    EXPECT_FALSE(entry(msg("contextMenu.arrange"))) << "one graphic arranges with nothing";
    // Gives ids[1] the size that r1 is expected to take over, while the locked ids[2] must keep
    // its 30 x 30.
    page("A")->findGraphicById(ids[1])->setSize(60, 50);
    page("A")->findGraphicById(ids[2])->update({{"config", QJsonObject{{"locked", true}}}});
    edit().selectMultipleGraphics(ids);
    // Google Test's fatal checks need a function returning void, which holds here because
    // trigger() returns nothing. A failure leaves only this lambda and not the whole test. FAIL()
    // is reached when no entry in the submenu carries the text.
    const auto arrange = [&](const QString &key) {
        QMenu *sub = entry(msg("contextMenu.arrange"))->menu();
        ASSERT_TRUE(sub);
        for (QAction *action : sub->actions())
            if (action->text() == msg(key))
                return action->trigger();
        FAIL() << "no entry " << key.toStdString();
    };
    arrange("contextMenu.matchSize.size");
    EXPECT_EQ(page("A")->findGraphicById("r1")->getSize(), QSizeF(60, 50));
    EXPECT_EQ(page("A")->findGraphicById(ids[2])->getSize(), QSizeF(30, 30)) << "locked";

    // A refused gap must change nothing on the page and leave no undo step behind.
    dialogs.promptAnswer = "-5";
    arrange("contextMenu.spacing.horizontal");
    EXPECT_EQ(dialogs.errors.size(), 1) << "a negative gap is refused";
    dialogs.promptAnswer = "10";
    arrange("contextMenu.spacing.horizontal");
    // 60 is r1's width after the size match and 10 the gap asked for, so the next graphic starts
    // 70 to the right of r1.
    EXPECT_EQ(page("A")->findGraphicById(ids[1])->getPosition().x(),
              page("A")->findGraphicById("r1")->getPosition().x() + 60 + 10);

    // The first undo takes back the spacing and the second the size match. A step left by the
    // refused gap would use up one of them, and r1 would still measure 60 x 50.
    page("A")->undo();
    page("A")->undo();
    EXPECT_EQ(page("A")->findGraphicById("r1")->getSize(), QSizeF(30, 40)) << "each arrangement is one undo step";
}

} // namespace
} // namespace velmora::testing
