/*
 * Runs the editor against a real velmora-server process to show that edits survive a save and a
 * reopened window. SetUp starts the server, signs in and builds the PageService; each test then
 * calls openWindow, edits, saves and calls openWindow again. The second window starts with an
 * empty page cache, so what it shows was read from the server. Pointers to pages belong to one
 * window and are looked up again after each reopening.
 */
#include "support/server_process.h"
#include "support/sign_in.h"
#include "workspace_fixture.h"

#include "editor/workspace/editor_header.h"
#include "editor/workspace/page_tab_actions.h"

#include <QAction>

namespace velmora::testing {
namespace {

// Given to the server at start and used again for the sign-in, so both must take it from here.
constexpr char ADMIN_PASSWORD[] = "workspace-admin-1";

// The editor window against velmora-server with its demo project, signed in as admin.
class WorkspaceAgainstServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerPlainTypes(factory);
        const QString binary = standInServerBinary();
        // The server is a separate binary that a build may leave out. Skipping returns from SetUp
        // and keeps the test body from running with no session or page service.
        if (binary.isEmpty())
            GTEST_SKIP() << "velmora-server not built in this build directory";
        baseUrl = server.start(binary, QString::fromLatin1(ADMIN_PASSWORD), network);
        ASSERT_FALSE(baseUrl.isEmpty()) << "velmora-server did not start";

        const Status login = session.signIn(baseUrl, network, clock, QStringLiteral("admin"),
                                            QString::fromLatin1(ADMIN_PASSWORD));
        ASSERT_TRUE(login.ok()) << qPrintable(login.error());
        pages = std::make_unique<PageService>(session.client(), clock);
    }

    // Closes the window while the page service, session and server are still running. After a
    // skipped SetUp the pointer is null and reset() does nothing.
    void TearDown() override { workspace.reset(); }

    // A fresh editor window on the demo project, first page read.
    void openWindow()
    {
        workspace.reset();
        // Without this a reopened window could show pages from memory, and the tests would not
        // prove that the server stored them.
        pages->clearCache();
        EditorEnvironment environment;
        environment.config = config.get();
        workspace = std::make_unique<EditorWorkspace>(ProjectSource{pages.get(), "demo"}, factory, dialogs,
                                                      environment);
        workspace->resize(1400, 900);
        bool opened = false;
        // Connected before open() so that the signal cannot be missed, however early it comes.
        QObject::connect(&workspace->document(), &ProjectDocument::opened, workspace.get(), [&] { opened = true; });
        workspace->open();
        // Both the opened signal and a fully read current page are required, since tests add
        // graphics to that page straight away.
        ASSERT_TRUE(waitUntil([&] {
            BasePage *current = workspace->store().currentPage();
            if (!opened)
                return false;
            return current && !workspace->document().isLazy(current->id());
        }));
    }

    // Returns the first match or nullptr. The store keeps ownership, so the pointer must not be
    // kept across openWindow.
    BasePage *pageNamed(const QString &name) const
    {
        for (const auto &p : workspace->store().pages())
            if (p->name() == name)
                return p.get();
        return nullptr;
    }

    QStringList pageNames() const
    {
        QStringList names;
        for (const auto &p : workspace->store().pages())
            names << p->name();
        return names;
    }

    // Needed for pages other than the current one, whose graphics openWindow does not wait for. It
    // returns once loading has ended, whatever the status.
    void load(BasePage *page)
    {
        bool done = false;
        workspace->document().ensureLoaded(page->id(), [&](const Status &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    GraphicFactory factory;
    ServerProcess server;
    QUrl baseUrl;
    QNetworkAccessManager network;
    VirtualClock clock;
    SignedInClient session;
    std::unique_ptr<PageService> pages;
    ScriptedDialogs dialogs;
    std::unique_ptr<ConfigStore> config = memoryConfig();
    std::unique_ptr<EditorWorkspace> workspace;
};

TEST_F(WorkspaceAgainstServer, AddMoveRenameSaveAndReopenLosesNothing)
{
    openWindow();
    BasePage *page = workspace->store().currentPage();
    const QString oldName = page->name();
    // The demo page's content is not fixed here, so the later check is relative: this count plus
    // the three added.
    const size_t before = page->graphics().size();
    QStringList added;
    for (int i = 0; i < 3; ++i)
        added << workspace->addFromLibrary(i == 1 ? "label" : "rect");
    // An empty id means that a graphic was not added; it is ruled out here because added[0] is
    // used from now on.
    ASSERT_FALSE(added.contains(QString()));
    page->moveGraphic(added[0], 420, 310);
    // The answer has to be in place before rename asks for it.
    dialogs.promptAnswer = QStringLiteral("Renamed");
    workspace->tabActions().rename(page->id());
    ASSERT_TRUE(waitUntil([&] { return page->name() == "Renamed"; }));
    workspace->header().actionsFor("save").first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return workspace->document().saveStatus() == ProjectDocument::SaveStatus::Success; }));
    EXPECT_TRUE(workspace->document().dirtyPageIds().isEmpty());

    bool closed = false;
    workspace->requestClose([&] { closed = true; });
    // Checked without waiting: with no changed pages the callback runs inside requestClose. If the
    // editor did ask, the default Cancel would leave closed false.
    EXPECT_TRUE(closed) << "nothing left to ask about";
    openWindow();
    EXPECT_EQ(pageNames().count("Renamed"), 1);
    EXPECT_FALSE(pageNames().contains(oldName)) << "no ghost page under the old name";
    BasePage *reopened = pageNamed("Renamed");
    ASSERT_NE(reopened, nullptr);
    load(reopened);
    EXPECT_EQ(reopened->graphics().size(), before + 3);
    ASSERT_NE(reopened->findGraphicById(added[0]), nullptr);
    EXPECT_EQ(reopened->findGraphicById(added[0])->getPosition(), QPointF(420, 310));
    EXPECT_TRUE(workspace->document().dirtyPageIds().isEmpty());
    // Reading a page back must not itself count as an edit, so no page may be dirty after the
    // load.
    for (const auto &p : workspace->store().pages())
        EXPECT_FALSE(p->isDirty()) << qPrintable(p->name());
}

TEST_F(WorkspaceAgainstServer, ClosingTheWindowChoosingSaveSavesAnEditedPageNoLongerShown)
{
    openWindow();
    // Switching needs a second page in the demo project.
    ASSERT_GE(workspace->store().pages().size(), 2u);
    BasePage *a = workspace->store().pages()[0].get();
    BasePage *b = workspace->store().pages()[1].get();
    const QString nameA = a->name();
    const QString added = workspace->addFromLibrary("rect");
    dialogs.saveChoice = SaveChoice::Discard; // switching keeps A's changes in memory
    // The edit stays on the first page while the second is shown, so the save at closing has to
    // look beyond the current page.
    ASSERT_TRUE(workspace->tabActions().switchTo(b->id()));
    ASSERT_TRUE(waitUntil([&] { return !workspace->document().isLazy(b->id()); }));

    // Replaces the answer given for the switch before requestClose asks its own question.
    dialogs.saveChoice = SaveChoice::Save;
    bool closed = false;
    workspace->requestClose([&] { closed = true; });
    // Unlike a close with nothing to save, this one finishes after the save has come back, so the
    // test has to wait.
    ASSERT_TRUE(waitUntil([&] { return closed; }));

    openWindow();
    BasePage *reopened = pageNamed(nameA);
    ASSERT_NE(reopened, nullptr);
    load(reopened);
    // The graphic is looked up by the id it got before saving, so the id must survive as well as
    // the graphic.
    EXPECT_NE(reopened->findGraphicById(added), nullptr);
}

} // namespace
} // namespace velmora::testing
