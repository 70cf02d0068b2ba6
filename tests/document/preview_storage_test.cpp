/*
 * Exercises the hand-off of page data from the editor to its preview: saving, loading by key,
 * expiry, the session fallback, clearing, validation and opening the preview route. Saved records
 * go to a local store in a temporary directory and carry the time of a virtual clock, so moving
 * the clock ages them without waiting. Session storage is a second source with its own load call,
 * filled by hand here. The window test adds a page store: the page data is stored and the route
 * goes to an opener callback.
 */
#include "page/mixed_page.h"
#include "core/base/virtual_clock.h"

#include "document/preview_storage.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/storage/session_storage.h"
#include "core/storage/storage_keys.h"
#include "stores/page_store.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The order of the members matters: the local store and the preview storage take the address of
// the clock, and the preview storage also uses the local store and the session, so it is built
// last and destroyed first.
class PreviewStorageTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    VirtualClock clock{10'000'000};
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite")), &clock};
    SessionStorage session;
    PreviewStorage storage{local, &session, &clock};
};

TEST_F(PreviewStorageTest, SaveAndLoadOnePage)
{
    const QJsonObject page{{"id", "page-1"}, {"name", "Main"}, {"graphics", QJsonArray{}}};
    const PreviewSaveResult saved = storage.savePreviewData(page, QStringLiteral("Main"));
    ASSERT_TRUE(saved.success);
    // The size counts the bytes of the compact JSON, not its characters or an indented form.
    EXPECT_EQ(saved.size, QJsonDocument(page).toJson(QJsonDocument::Compact).size());

    const PreviewLoadResult loaded = storage.loadPreviewData(QStringLiteral("page-1"));
    ASSERT_TRUE(loaded.success);
    EXPECT_EQ(loaded.data, page);
    EXPECT_EQ(loaded.name, "Main");
    EXPECT_EQ(loaded.timestamp, clock.nowMs());
    EXPECT_FALSE(loaded.isExpired);
    EXPECT_TRUE(storage.loadPreviewData().success) << "without an id the greatest key answers";
}

TEST_F(PreviewStorageTest, ARecordWithoutIdIsKeyedByName)
{
    // Without an id the name becomes the key. The display name is a separate argument, left out
    // here, so the loaded record is called Page and not Only Name.
    ASSERT_TRUE(storage.savePreviewData({{"name", "Only Name"}}).success);
    const PreviewLoadResult loaded = storage.loadPreviewData(QStringLiteral("Only Name"));
    ASSERT_TRUE(loaded.success);
    EXPECT_EQ(loaded.name, "Page") << "the default page name";
    // With neither id nor name there is no key to store under, so the save fails.
    EXPECT_FALSE(storage.savePreviewData({{"graphics", QJsonArray{}}}).success);
    EXPECT_EQ(storage.savePreviewData({}).error, PreviewStorage::SAVE_FAILED);
}

TEST_F(PreviewStorageTest, ASixMinuteOldRecordIsFlaggedThenRemovedByTheNextWrite)
{
    storage.savePreviewData({{"id", "old"}});
    clock.advance(6 * 60 * 1000);
    // An expired record still loads, with the flag set, which leaves the decision to the caller.
    const PreviewLoadResult stale = storage.loadPreviewData(QStringLiteral("old"));
    ASSERT_TRUE(stale.success);
    EXPECT_TRUE(stale.isExpired);

    // A save under another key also sweeps out expired records, so the old one is now not found
    // rather than stale.
    storage.savePreviewData({{"id", "new"}});
    EXPECT_EQ(storage.loadPreviewData(QStringLiteral("old")).error, "Preview data not found");
}

TEST_F(PreviewStorageTest, UnreadableRecords)
{
    // Put straight into the local store, because savePreviewData serialises a JSON object and
    // could not produce broken text.
    local.putPreviewPage({QStringLiteral("bad"), QStringLiteral("Bad"), QStringLiteral("{nope"), clock.nowMs()});
    EXPECT_EQ(storage.loadPreviewData(QStringLiteral("bad")).error, "Failed to parse preview data");
    EXPECT_TRUE(storage.loadAllPagesData().empty()) << "any failure answers an empty list";
}

TEST_F(PreviewStorageTest, AllPagesInOneGo)
{
    // The entry with an empty record has no key and is dropped without stopping the batch: three
    // go in, two come out.
    storage.saveAllPagesData({{"A", {{"id", "a"}}}, {"B", {{"id", "b"}}}, {"NoKey", {}}});
    const std::vector<NamedPageData> all = storage.loadAllPagesData();
    ASSERT_EQ(all.size(), 2u);
    QStringList names{all[0].name, all[1].name};
    // Sorted so that the check does not depend on the order in which records are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"A", "B"}));
}

TEST_F(PreviewStorageTest, SessionFallbackAndClear)
{
    EXPECT_EQ(storage.loadPreviewDataFromSession().error, PreviewStorage::DATA_NOT_FOUND);
    // The time is stored as decimal text beside the page's JSON and name. The all-pages key is set
    // as well, so that the check for an empty session at the end covers it.
    session.setItem(QString::fromLatin1(storage_keys::PREVIEW_PAGE_DATA), QStringLiteral(R"({"id":"s"})"));
    session.setItem(QString::fromLatin1(storage_keys::PREVIEW_PAGE_NAME), QStringLiteral("Session"));
    session.setItem(QString::fromLatin1(storage_keys::PREVIEW_TIMESTAMP), QString::number(clock.nowMs()));
    session.setItem(QString::fromLatin1(storage_keys::PREVIEW_ALL_PAGES), QStringLiteral("[]"));
    const PreviewLoadResult fromSession = storage.loadPreviewDataFromSession();
    ASSERT_TRUE(fromSession.success);
    EXPECT_EQ(fromSession.name, "Session");

    storage.savePreviewData({{"id", "x"}});
    // Clears both places at once, the local records and the session keys.
    storage.clearPreviewData();
    EXPECT_FALSE(storage.loadPreviewData(QStringLiteral("x")).success);
    EXPECT_TRUE(session.keys().isEmpty());
}

TEST(PreviewStorageValidation, PageDataNeedsIdOrName)
{
    struct Case
    {
        QJsonValue data;
        bool valid;
        QString message;
    };
    // Null and an empty object count as empty, while an object with other members but no id or
    // name gets its own message. Either of the two is enough to be valid.
    for (const Case &c : {Case{QJsonValue(), false, "Data is empty"}, Case{QJsonObject{}, false, "Data is empty"},
                          Case{QJsonObject{{"width", 1}}, false, "Missing basic page information"},
                          Case{QJsonObject{{"name", "P"}}, true, ""}, Case{QJsonObject{{"id", "p"}}, true, ""}}) {
        const PageDataValidation v = PreviewStorage::validatePageData(c.data);
        EXPECT_EQ(v.valid, c.valid);
        EXPECT_EQ(v.message, c.message);
    }
}

TEST_F(PreviewStorageTest, PreviewInANewWindowHandsOverThenOpensTheRoute)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    EventBus bus;
    PageStore store(&bus, factory);
    // The new page becomes the current one, so Second is what gets previewed. The store began with
    // a default page, which makes two pages to hand over.
    store.addPage(QStringLiteral("Second"));
    const QString current = store.currentPageId();

    QStringList opened;
    // The opener runs before the call returns, so the captured list can be read straight
    // afterwards.
    ASSERT_TRUE(openPreviewInNewWindow(storage, store, [&](const QString &path) {
                    opened << path;
                    return Status();
                }).ok());
    EXPECT_EQ(opened, QStringList{"/preview?pageId=" + current});
    EXPECT_EQ(storage.loadPreviewData(current).name, "Second");
    EXPECT_EQ(storage.loadAllPagesData().size(), 2u);

    // A server project's preview also names the project and page, for its live data.
    ASSERT_TRUE(openPreviewInNewWindow(
                    storage, store,
                    [&](const QString &path) {
                        opened << path;
                        return Status();
                    },
                    QStringLiteral("demo plant"))
                    .ok());
    // The space in the project id must arrive percent-encoded, as the value is part of a query
    // string.
    EXPECT_EQ(opened.last(), "/preview?pageId=" + current + "&projectId=demo%20plant&pageName=Second");

    const Status refused = openPreviewInNewWindow(storage, store, [](const QString &) {
        return Status::failure(QStringLiteral("no display"));
    });
    // The opener's own text is not passed on; the caller gets a message key instead.
    EXPECT_EQ(refused.error(), "editor.previewFailed");
}

} // namespace
} // namespace velmora::testing
