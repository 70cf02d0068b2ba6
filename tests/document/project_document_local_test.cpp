/*
 * Runs a project document with no server behind it, where the whole project is one JSON document
 * under a single key of a local store. Each window has its own event bus, page store and document,
 * so a second window over the same local store shows what a save really persisted. Saving turns
 * the pages into that JSON and opening turns it back into pages, while a separate key remembers
 * which page was current last. Several tests write the JSON by hand to check how outdated or
 * damaged input is restored.
 */
#include "page/mixed_page.h"

#include "document/local_page_source.h"
#include "document/project_document.h"
#include "core/base/virtual_clock.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "stores/page_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

const QString PROJECT_KEY = QString::fromLatin1(storage_keys::EDITOR_PROJECT);
const QString LAST_PAGE_KEY = QString::fromLatin1(storage_keys::LAST_PAGE_ID);

// One editor window without a server project over a shared local store.
struct LocalWindow
{
    // The bus and the page store are declared before the document, which takes both. The callback
    // records the current page's id under its own key and holds the local store by reference, so
    // that store must outlive the window.
    LocalWindow(LocalStore &local, const GraphicFactory &factory) :
        store(&bus, factory, [&local](const QString &id) { local.setItem(LAST_PAGE_KEY, id); }),
        document(std::make_unique<LocalPageSource>(local), store, &bus, factory)
    {
        document.setLocalStore(&local);
        document.setClock(clock);
    }

    // Turns the callback into a return value. No event loop runs here, so the answer must come
    // before open returns; otherwise the empty optional is reported as a failure.
    Status open()
    {
        std::optional<Status> result;
        document.open([&](const Status &s) { result = s; });
        return result.value_or(Status::failure(QStringLiteral("open never answered")));
    }

    // Relies in the same way on saveAll answering before it returns.
    Status save()
    {
        std::optional<Status> result;
        document.saveAll([&](const Status &s) { result = s; });
        return result.value_or(Status::failure(QStringLiteral("save never answered")));
    }

    VirtualClock clock{1'700'000'000'000};
    EventBus bus;
    PageStore store;
    ProjectDocument document;
};

// The page holds one rect whose id comes from the page's, p1 giving p1-r, so graphics of different
// pages do not share ids. The default scale of 150 differs from the 100 that restoring must set.
QJsonObject storedPage(const QString &id, const QString &name, double scale = 150)
{
    return {{"id", id},
            {"name", name},
            {"width", 640},
            {"height", 480},
            {"scale", scale},
            {"backgroundColor", "#101010"},
            {"graphics",
             QJsonArray{QJsonObject{
                 {"id", QString(id + "-r")}, {"type", "rect"}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}}};
}

class LocalDocumentTest : public ::testing::Test
{
protected:
    // The types must be registered before a stored rect can be restored or a new one created.
    void SetUp() override { registerPlainTypes(factory); }

    // Puts a handwritten project under the key that open reads, so a test can use input that a
    // save would not write.
    void storeDocument(const QJsonObject &document)
    {
        local.setItem(PROJECT_KEY, QString::fromUtf8(QJsonDocument(document).toJson()));
    }

    GraphicFactory factory;
    QTemporaryDir dir;
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite"))};
};

TEST_F(LocalDocumentTest, WithoutAStoredProjectTheDefaultPageStays)
{
    // Having nothing stored is not an error: open succeeds and leaves the page store as it was.
    LocalWindow window(local, factory);
    EXPECT_TRUE(window.open().ok());
    EXPECT_EQ(window.store.pages().size(), 1u);
}

TEST_F(LocalDocumentTest, SavedWorkComesBackInANewWindow)
{
    QString pageId;
    {
        LocalWindow window(local, factory);
        ASSERT_TRUE(window.open().ok());
        BasePage *page = window.store.currentPage();
        pageId = page->id();
        Result<GraphicPtr> made = factory.createGraphic(QStringLiteral("rect"), 10, 20, 30, 40);
        page->addGraphic(made.value());
        BasePage *second = window.store.addPage(QStringLiteral("Second"));
        ASSERT_NE(second, nullptr);
        // Adding a page makes it current. Switching back means the stored current page is not
        // simply the last one added, so the checks on it tell the two apart.
        window.store.setCurrentPage(pageId);
        ASSERT_TRUE(window.save().ok());
        EXPECT_EQ(window.document.saveStatus(), SaveStatus::Success);
        EXPECT_EQ(window.document.lastSavedTime(), std::optional<qint64>(1'700'000'000'000));
        EXPECT_TRUE(window.document.dirtyPageIds().isEmpty());

        // Reads the raw text to pin down the stored format itself, apart from what open makes of
        // it. The time fits a double exactly, being far below 2 to the power of 53.
        const QJsonObject stored = QJsonDocument::fromJson(local.getItem(PROJECT_KEY)->toUtf8()).object();
        EXPECT_EQ(stored.value("version").toString(), "1.0");
        EXPECT_EQ(stored.value("savedAt").toDouble(), 1'700'000'000'000.0);
        EXPECT_EQ(stored.value("currentPageId").toString(), pageId);
        EXPECT_EQ(stored.value("pages").toArray().size(), 2);
    }
    LocalWindow reopened(local, factory);
    ASSERT_TRUE(reopened.open().ok());
    ASSERT_EQ(reopened.store.pages().size(), 2u);
    EXPECT_EQ(reopened.store.currentPageId(), pageId);
    EXPECT_EQ(reopened.store.currentPage()->graphics().size(), 1u);
    // Restoring must not count as editing, or a project would have unsaved pages as soon as it is
    // opened.
    EXPECT_TRUE(reopened.document.dirtyPageIds().isEmpty());
}

TEST_F(LocalDocumentTest, RestoreRules)
{
    // The folder of p2 has a stored name that still carries its prefix, and the folder of p3 has
    // no stored name. Both are shown without the prefix, as Main and Side, while their ids keep
    // it.
    storeDocument(
        {{"version", "1.0"},
         {"currentPageId", "p1"},
         {"pages", QJsonArray{storedPage("p1", "One"), storedPage("p2", "Two", 40), storedPage("p3", "Three")}},
         {"pageGroups", QJsonObject{{"p2", "g_Main"}, {"p3", "p_Side"}}},
         {"groupNames", QJsonObject{{"g_Main", "g_Main"}}}});
    local.setItem(LAST_PAGE_KEY, QStringLiteral("p2"));
    LocalWindow window(local, factory);
    ASSERT_TRUE(window.open().ok());

    EXPECT_EQ(window.store.currentPageId(), "p2") << "the page current last wins over the document's";
    // The stored scales of 150, 40 and 150 all come back as 100.
    for (const auto &page : window.store.pages())
        EXPECT_EQ(page->scale(), 100) << qPrintable(page->id());
    EXPECT_EQ(window.store.openPages().size(), 3u) << "every page stays reachable from its tab";

    QHash<QString, QString> folderNames;
    for (const QJsonValue &folder : window.store.pageGroups())
        folderNames.insert(folder.toObject().value("id").toString(), folder.toObject().value("name").toString());
    EXPECT_EQ(folderNames.value("g_Main"), "Main");
    EXPECT_EQ(folderNames.value("p_Side"), "Side") << "a folder without a stored name is named by its id";
    EXPECT_EQ(window.store.groupOfPage("p2"), "g_Main");
    // A page that is not listed under pageGroups belongs to no folder, which reads as an empty id.
    EXPECT_EQ(window.store.groupOfPage("p1"), "");
}

TEST_F(LocalDocumentTest, AForgottenLastPageFallsBackToTheDocumentsCurrentPage)
{
    storeDocument({{"currentPageId", "p2"}, {"pages", QJsonArray{storedPage("p1", "One"), storedPage("p2", "Two")}}});
    // No page has this id, so the document's own choice applies. That choice is p2, the second
    // page, so a fallback to the first page would not pass.
    local.setItem(LAST_PAGE_KEY, QStringLiteral("deleted-page"));
    LocalWindow window(local, factory);
    ASSERT_TRUE(window.open().ok());
    EXPECT_EQ(window.store.currentPageId(), "p2");
}

TEST_F(LocalDocumentTest, AnUnreadableStoredProjectIsReportedAndKeptAside)
{
    // The text breaks off inside the array and cannot be parsed. It must be copied unchanged to a
    // second key, so that a later save under the project key does not destroy the only copy.
    local.setItem(PROJECT_KEY, QStringLiteral("{\"pages\": [truncated"));
    LocalWindow window(local, factory);
    EXPECT_FALSE(window.open().ok());
    EXPECT_EQ(window.store.pages().size(), 1u) << "the editor keeps its default page";
    EXPECT_EQ(local.getItem(PROJECT_KEY + QStringLiteral("-unreadable")).value_or(QString()),
              QStringLiteral("{\"pages\": [truncated"));
}

TEST_F(LocalDocumentTest, BadPageRecordsAreSkippedNotFatal)
{
    // The number is no page and is dropped, but the second record with id p1 is kept under a new
    // id: three entries give two pages.
    storeDocument(
        {{"currentPageId", "p1"}, {"pages", QJsonArray{42, storedPage("p1", "One"), storedPage("p1", "Copy")}}});
    LocalWindow window(local, factory);
    ASSERT_TRUE(window.open().ok());
    ASSERT_EQ(window.store.pages().size(), 2u);
    EXPECT_NE(window.store.pages()[0]->id(), window.store.pages()[1]->id()) << "page ids stay unique";
}

TEST_F(LocalDocumentTest, RenameMoveAndDeleteStayLocal)
{
    LocalWindow window(local, factory);
    ASSERT_TRUE(window.open().ok());
    const QString first = window.store.currentPageId();
    window.document.addPage(QStringLiteral("Extra"));
    const QString extra = window.store.currentPageId();
    std::optional<Status> renamed, moved, deleted;
    window.document.renamePage(extra, QStringLiteral("Renamed"), [&](const Status &s) { renamed = s; });
    window.document.movePageToFolder(extra, QStringLiteral("Area A"), [&](const Status &s) { moved = s; });
    // The optional stays empty until its callback runs, so this checks that an answer came at all
    // and that it was good.
    ASSERT_TRUE(renamed && renamed->ok());
    ASSERT_TRUE(moved && moved->ok());
    EXPECT_EQ(window.store.page(extra)->name(), "Renamed");
    // The folder's id is the name it was given, with no prefix added.
    EXPECT_EQ(window.store.groupOfPage(extra), "Area A");
    window.document.deletePage(first, [&](const Status &s) { deleted = s; });
    ASSERT_TRUE(deleted && deleted->ok());
    EXPECT_EQ(window.store.pages().size(), 1u);
}

} // namespace
} // namespace velmora::testing
