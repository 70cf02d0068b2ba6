/*
 * These tests run a project document against a real server process and check what survives a save.
 * SetUp starts the server, signs in and leaves the token holder that later windows share. A test
 * edits through one window, saves, lets that window go out of scope and opens a second one, so its
 * checks see what the server kept and not state left in memory.
 */
#include "document_fixture.h"
#include "support/server_process.h"
#include "support/sign_in.h"

#include "api/net/secret_store.h"
#include "api/net/token_holder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace velmora::testing {
namespace {

// velmora-server with its demo project on a free port, and a signed-in user.
class DocumentAgainstServer : public ::testing::Test
{
protected:
    // The order matters: the server must be up before its address can go into the login client,
    // and the sign-in must succeed before a test body runs. A failed ASSERT or a skip here keeps
    // the body from running.
    void SetUp() override
    {
        registerPlainTypes(factory);
        const QString binary = standInServerBinary();
        if (binary.isEmpty())
            GTEST_SKIP() << "velmora-server not built in this build directory";
        // The password handed to the server is the one signIn uses below, so the two literals have
        // to change together.
        const QUrl url = server.start(binary, QStringLiteral("editor-admin-1"), network);
        ASSERT_FALSE(url.isEmpty()) << "velmora-server did not start";
        base = url.toString().toLatin1();
        secrets = std::make_unique<FileSecretStore>(secretDir.path());
        tokens = std::make_unique<TokenHolder>(*secrets);
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(base));
        deps.network = &network;
        deps.tokens = tokens.get();
        ApiClient loginClient(deps);
        const Status login = signIn(loginClient, QStringLiteral("admin"), QStringLiteral("editor-admin-1"));
        ASSERT_TRUE(login.ok()) << qPrintable(login.error());
    }

    // Failure to open is reported with EXPECT because ASSERT returns without a value and cannot be
    // used in a function that returns one. The caller still gets the window.
    std::unique_ptr<WindowDocument> openWindow()
    {
        auto window = std::make_unique<WindowDocument>(base, network, tokens.get(), factory, QStringLiteral("demo"));
        const Status opened = window->run([&](auto done) { window->document->open(done); });
        EXPECT_TRUE(opened.ok()) << qPrintable(opened.error());
        return window;
    }

    static QStringList names(const WindowDocument &window)
    {
        QStringList list;
        for (const auto &p : window.store->pages())
            list << p->name();
        return list;
    }

    GraphicFactory factory;
    QTemporaryDir secretDir;
    ServerProcess server;
    QNetworkAccessManager network;
    QByteArray base;
    // The token holder keeps a reference to the store, so it is declared after it and destroyed
    // before it.
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<TokenHolder> tokens;
};

TEST_F(DocumentAgainstServer, EditRenameSaveAndReopenLosesNothing)
{
    // These outlive the inner block because the second window is compared with them after the
    // first is gone.
    QString renamedId;
    size_t graphicsBefore = 0;
    QStringList addedIds;
    {
        auto window = openWindow();
        BasePage *page = window->store->currentPage();
        ASSERT_NE(page, nullptr);
        renamedId = page->id();
        graphicsBefore = page->graphics().size();
        // The three rectangles start at x = 0, 40 and 80; the first is then moved to (400, 300),
        // which the reopened page must show.
        for (int i = 0; i < 3; ++i) {
            Result<GraphicPtr> made = factory.createGraphic(QStringLiteral("rect"), 40.0 * i, 50, 20, 20);
            ASSERT_TRUE(made.ok());
            page->addGraphic(made.value());
            addedIds << made.value()->id();
        }
        page->moveGraphic(addedIds[0], 400, 300);
        const QString oldName = page->name();
        // Renaming before saving makes the save write the edited graphics under the new name.
        ASSERT_TRUE(window->run([&](auto done) { window->document->renamePage(renamedId, "Renamed", done); }).ok());
        ASSERT_TRUE(window->run([&](auto done) { window->document->saveAll(done); }).ok());
        EXPECT_TRUE(window->document->dirtyPageIds().isEmpty())
            << qPrintable(window->document->dirtyPageIds().join(u','));
        EXPECT_FALSE(names(*window).contains(oldName));
    }
    auto reopened = openWindow();
    const QStringList pageNames = names(*reopened);
    // A count of exactly 1 also rules out a duplicate page left by the rename.
    EXPECT_EQ(pageNames.count(QStringLiteral("Renamed")), 1);
    EXPECT_FALSE(pageNames.contains(QStringLiteral("Overview"))) << "no copy under the old name";
    BasePage *page = reopened->pageNamed(QStringLiteral("Renamed"));
    ASSERT_NE(page, nullptr);
    // A page can still be a stub after opening, so its graphics are read before they are counted.
    ASSERT_TRUE(reopened->run([&](auto done) { reopened->document->ensureLoaded(page->id(), done); }).ok());
    EXPECT_EQ(page->graphics().size(), graphicsBefore + 3);
    ASSERT_NE(page->findGraphicById(addedIds[0]), nullptr);
    EXPECT_EQ(page->findGraphicById(addedIds[0])->getPosition().x(), 400);
    EXPECT_TRUE(reopened->document->dirtyPageIds().isEmpty());
}

// An edit on the first page must reach the server even though another page is current when saveAll
// runs.
TEST_F(DocumentAgainstServer, PagesNotShownAnyMoreAreSavedToo)
{
    QString editedName;
    {
        auto window = openWindow();
        BasePage *a = window->store->currentPage();
        editedName = a->name();
        Result<GraphicPtr> made = factory.createGraphic(QStringLiteral("label"), 5, 5, 10, 10);
        a->addGraphic(made.value());
        const auto &pages = window->store->pages();
        window->store->setCurrentPage(pages[1]->id());
        // The switch loads the second page asynchronously; the save starts only once that has
        // finished.
        ASSERT_TRUE(waitUntil([&] { return !window->document->isLazy(pages[1]->id()); }));
        ASSERT_TRUE(window->run([&](auto done) { window->document->saveAll(done); }).ok());
    }
    auto reopened = openWindow();
    BasePage *a = reopened->pageNamed(editedName);
    ASSERT_NE(a, nullptr);
    bool hasLabel = false;
    // There is no ensureLoaded here, so the check relies on open() having read this page's
    // graphics.
    for (const GraphicPtr &g : a->graphics())
        hasLabel = hasLabel || g->type() == u"label";
    EXPECT_TRUE(hasLabel);
}

TEST_F(DocumentAgainstServer, PicturesAndAnInlineBackgroundAreStoredBesideThePage)
{
    const QString pngDataUrl = QStringLiteral(
        "data:image/"
        "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    QString name;
    {
        auto window = openWindow();
        BasePage *page = window->store->currentPage();
        ASSERT_NE(page, nullptr);
        name = page->name();
        // The image goes in as inline data, while the reopened page must hold a server path
        // instead.
        ASSERT_TRUE(page->updatePageProperties(QJsonObject{{"backgroundImage", pngDataUrl}}).ok());
        ASSERT_TRUE(window->run([&](auto done) { window->document->saveAll(done); }).ok());
        EXPECT_TRUE(window->document->dirtyPageIds().isEmpty());
    }
    auto reopened = openWindow();
    BasePage *page = reopened->pageNamed(name);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(reopened->run([&](auto done) { reopened->document->ensureLoaded(page->id(), done); }).ok());
    const QString folder = reopened->document->folderOf(page->id());
    // The page name is percent-encoded as one path segment: "Main Hall" would give
    // .../pages/Main%20Hall/bg.png.
    QString expected =
        QStringLiteral("/api/v1/projects/demo/pages/%1/bg.png").arg(QString::fromUtf8(QUrl::toPercentEncoding(name)));
    // A page inside a folder carries it as a query value, also encoded, so "a/b" would become
    // ?group=a%2Fb. A page at the root has no query.
    if (!folder.isEmpty())
        expected += QStringLiteral("?group=") + QString::fromUtf8(QUrl::toPercentEncoding(folder));
    EXPECT_EQ(page->property("backgroundImage").toString(), expected) << "uploaded as bg.png, read back as its path";
    EXPECT_TRUE(reopened->document->previewSmallUrl(page->id()).contains(QStringLiteral("preview_small.png")))
        << "the server keeps the small picture of the saved page";
}

} // namespace
} // namespace velmora::testing
