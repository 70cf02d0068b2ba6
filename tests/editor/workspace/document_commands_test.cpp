/*
 * Runs the commands that take a page out of the editor or bring one in: export, import, preview in
 * a new window, auto-save and the local project. Fake dialogs supply the file path and the answer
 * to the confirmation, and they record errors and suggested names for the checks. A manual clock
 * drives the auto-save delay, so no test sits through a real minute. Saves finish asynchronously
 * and are awaited before their result is read.
 */
#include "workspace_fixture.h"

#include "document/auto_save_scheduler.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/document_commands.h"
#include "editor/workspace/editor_toolbar.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>

namespace velmora::testing {
namespace {

TEST_F(WorkspaceTest, ExportWritesThePageFileWhereTheUserChose)
{
    QTemporaryDir out;
    // Without a file the dialog counts as cancelled, yet it has already recorded the name it was
    // offered.
    dialogs.fileAnswer.reset();
    workspace->toolbar().action("export")->trigger();
    EXPECT_TRUE(dialogs.suggestedFile.startsWith("A-")) << "page name, then the time";
    EXPECT_TRUE(dialogs.suggestedFile.endsWith(".json"));

    dialogs.fileAnswer = out.filePath("page.json");
    workspace->toolbar().action("export")->trigger();
    QFile file(*dialogs.fileAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(written.contains("version"));
    EXPECT_EQ(workspace->statusText(), msg("graphic.exportSuccess"));
}

TEST_F(WorkspaceTest, ImportReplacesTheCurrentPageOnlyAfterTheUserAgrees)
{
    QTemporaryDir out;
    dialogs.fileAnswer = out.filePath("b.json");
    QFile file(*dialogs.fileAnswer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two graphics against the one the fixture's page starts with, so the count alone tells
    // whether the import took place.
    file.write(R"({"name":"Imported","width":640,"height":480,"graphics":[
        {"id":"x1","type":"rect","x":1,"y":2,"width":3,"height":4},
        {"id":"x2","type":"label","x":5,"y":6,"width":7,"height":8}]})");
    file.close();

    // The first import is turned down at the confirmation and must leave the page as it was; the
    // second uses the same file and goes through.
    dialogs.confirmAnswer = false;
    workspace->commands().importPage();
    EXPECT_EQ(page("A")->graphics().size(), 1u);
    dialogs.confirmAnswer = true;
    workspace->commands().importPage();
    EXPECT_EQ(page("A")->graphics().size(), 2u);
    EXPECT_TRUE(page("A")->isDirty());

    // Emptied so that the one error counted below comes from the broken file.
    dialogs.errors.clear();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    workspace->commands().importPage();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(page("A")->graphics().size(), 2u) << "a bad file changes nothing";
}

TEST_F(WorkspaceTest, PreviewInNewWindowHandsThePageOverAndOpensThePreviewRoute)
{
    ASSERT_TRUE(workspace->toolbar().action("preview-in-new-tab")->isEnabled());
    // Sent over the bus rather than by the button, so the command must also work for other senders
    // of the event.
    workspace->bus().emitEvent("preview-in-new-tab");
    ASSERT_EQ(openedWindows.size(), 1);
    EXPECT_TRUE(openedWindows.first().startsWith("/preview?pageId=id-A"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(WorkspaceTest, AutoSaveRunsAfterTheConfiguredQuietTime)
{
    config->updateAutoSaveConfig({{"enabled", true}, {"interval", 30}}); // clamped to 60 s
    // Dropping a graphic makes the page dirty, which starts the quiet time.
    workspace->dropAt("label", workspace->canvas().pageRectInWidget().center());
    // One second short of the 60. With the configured 30 taken as it stands, a save would already
    // have happened here.
    clock.advance(59'000);
    EXPECT_TRUE(savedNames().isEmpty());
    clock.advance(1'000);
    // The clock just starts the save; the page becomes clean once the reply has arrived.
    ASSERT_TRUE(waitUntil([&] { return !page("A")->isDirty(); }));
    EXPECT_EQ(savedNames(), QStringList{"A"});
}

TEST_F(WorkspaceTest, TheLocalProjectIsKeptInTheLocalStore)
{
    // An empty ProjectSource selects the local project. The workspace made by the fixture is
    // replaced.
    workspace = std::make_unique<EditorWorkspace>(ProjectSource{}, factory, dialogs, environment());
    workspace->open();
    ASSERT_NE(workspace->store().currentPage(), nullptr);
    const QString id = workspace->dropAt("rect", workspace->canvas().pageRectInWidget().center());
    ASSERT_FALSE(id.isEmpty());
    workspace->save();
    // The write must be finished before the workspace is replaced, or the next one could open the
    // project without the new graphic.
    ASSERT_TRUE(waitUntil([&] { return workspace->document().dirtyPageIds().isEmpty(); }));

    // A second workspace on the same environment stands for a restart: the graphic can reach it
    // just through the local store. The new object is built before the assignment destroys the old
    // one.
    workspace = std::make_unique<EditorWorkspace>(ProjectSource{}, factory, dialogs, environment());
    workspace->open();
    ASSERT_NE(workspace->store().currentPage(), nullptr);
    EXPECT_NE(workspace->store().currentPage()->findGraphicById(id), nullptr);
}

} // namespace
} // namespace velmora::testing
