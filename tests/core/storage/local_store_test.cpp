/*
 * Tests the store that keeps settings and preview pages in an SQLite file, and the session storage
 * that lives only in its object. Each test of the file store gets its own temporary folder and a
 * clock it moves by hand, so expiry can be checked to the millisecond without waiting. The tests
 * cover reopening, change signals, the fallback to memory when the file can't be used, the
 * lifetime of preview records, and two stores on one file. The session storage is tested at the
 * end without the fixture.
 */
#include "core/storage/local_store.h"
#include "core/base/virtual_clock.h"
#include "core/storage/session_storage.h"
#include "core/storage/storage_keys.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class LocalStoreTest : public ::testing::Test
{
public:
    QString path(const QString &name = QStringLiteral("store.sqlite")) const { return dir.filePath(name); }
    // ASSERT_TRUE needs a function returning void and leaves only this helper, not the calling
    // test. The file is closed at the end of the function, so the content is on disk before a
    // store opens it.
    void writeFile(const QString &name, const QByteArray &content) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The folder is removed with the fixture, and GoogleTest builds a new fixture for each test,
    // so no test sees another's store.
    QTemporaryDir dir;
    VirtualClock clock{1'000'000};
};

TEST_F(LocalStoreTest, ValuesSurviveReopening)
{
    {
        // The inner block destroys this store before the second one opens the file, so the values
        // read afterwards can't come from the first object's memory.
        LocalStore store(path(), &clock);
        ASSERT_TRUE(store.isPersistent()) << store.openError().toStdString();
        ASSERT_TRUE(
            store.setItem(QString::fromLatin1(storage_keys::EDITOR_CONFIG), QStringLiteral("{\"ui\":{}}")).ok());
        ASSERT_TRUE(store.setItem(QStringLiteral("k"), QStringLiteral("first")).ok());
        ASSERT_TRUE(store.setItem(QStringLiteral("k"), QStringLiteral("second")).ok());
        ASSERT_TRUE(store.setItem(QStringLiteral("gone"), QStringLiteral("x")).ok());
        ASSERT_TRUE(store.removeItem(QStringLiteral("gone")).ok());
    }
    LocalStore reopened(path(), &clock);
    EXPECT_TRUE(reopened.isPersistent());
    EXPECT_EQ(reopened.getItem(QString::fromLatin1(storage_keys::EDITOR_CONFIG)), QStringLiteral("{\"ui\":{}}"));
    EXPECT_EQ(reopened.getItem(QStringLiteral("k")), QStringLiteral("second"));
    EXPECT_FALSE(reopened.getItem(QStringLiteral("gone")).has_value());
    // The keys come back sorted, not in the order of writing: the editor config was stored before
    // "k". The removed key isn't listed.
    EXPECT_EQ(reopened.keys(), (QStringList{QStringLiteral("k"), QStringLiteral("scada-editor-config")}));
}

TEST_F(LocalStoreTest, EmptyValueIsDistinctFromAbsent)
{
    LocalStore store(path(), &clock);
    // A null QString is stored here, and it must come back as a present, empty value and not as a
    // missing one.
    ASSERT_TRUE(store.setItem(QStringLiteral("empty"), QString()).ok());
    ASSERT_TRUE(store.getItem(QStringLiteral("empty")).has_value());
    EXPECT_TRUE(store.getItem(QStringLiteral("empty"))->isEmpty());
    EXPECT_FALSE(store.getItem(QStringLiteral("missing")).has_value());
}

TEST_F(LocalStoreTest, ChangeSignalOnlyForRealChanges)
{
    LocalStore store(path(), &clock);
    QStringList changed;
    QObject::connect(&store, &LocalStore::itemChanged, &store, [&](const QString &key) { changed.append(key); });
    // Three calls give two signals, one for setting and one for removing "a"; removing a key that
    // was never set changes nothing and stays silent.
    store.setItem(QStringLiteral("a"), QStringLiteral("1"));
    store.removeItem(QStringLiteral("never-set"));
    store.removeItem(QStringLiteral("a"));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("a"), QStringLiteral("a")}));
}

// A file that can't be used never stops the program: the store runs in memory,
// reports why, and leaves the file as it was so nothing is destroyed.
TEST_F(LocalStoreTest, UnusableFileFallsBackToMemory)
{
    // Each row's prepare function creates the obstacle on disk and returns the path the store
    // should open. It receives the fixture as an argument, so the table itself captures nothing.
    struct Case
    {
        const char *name;
        std::function<QString(LocalStoreTest &)> prepare;
        QByteArray expectedContentAfter; // empty: don't check
    };
    const Case cases[] = {
        {"garbage content",
         [](LocalStoreTest &t) {
             t.writeFile(QStringLiteral("garbage.sqlite"), QByteArray(4096, 'x'));
             return t.path(QStringLiteral("garbage.sqlite"));
         },
         QByteArray(4096, 'x')},
        {"truncated database header",
         [](LocalStoreTest &t) {
             // The length is given because the text contains zero bytes; without it QByteArray
             // would stop after the 15 characters before the first one. The 19 bytes include the
             // literal's own terminator.
             t.writeFile(QStringLiteral("trunc.sqlite"), QByteArray("SQLite format 3\0\x10\0", 19));
             return t.path(QStringLiteral("trunc.sqlite"));
         },
         QByteArray("SQLite format 3\0\x10\0", 19)},
        {"folder is a regular file",
         [](LocalStoreTest &t) {
             // A regular file stands where the parent folder would have to be, so the folder can't
             // be created.
             t.writeFile(QStringLiteral("blocker"), "not a folder");
             return t.path(QStringLiteral("blocker/store.sqlite"));
         },
         {}},
        {"path is a folder",
         [](LocalStoreTest &t) {
             // Here the path itself exists as a folder, so it can't be opened as a database file.
             QDir(t.dir.path()).mkdir(QStringLiteral("adir"));
             return t.path(QStringLiteral("adir"));
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.prepare(*this);
        LocalStore store(file, &clock);
        EXPECT_FALSE(store.isPersistent());
        EXPECT_TRUE(store.openError().contains(QDir::toNativeSeparators(file)));
        // Both kinds of data are written and read back, since items and preview pages must each
        // work in memory.
        ASSERT_TRUE(store.setItem(QStringLiteral("k"), QStringLiteral("v")).ok());
        EXPECT_EQ(store.getItem(QStringLiteral("k")), QStringLiteral("v"));
        ASSERT_TRUE(
            store.putPreviewPage({QStringLiteral("p"), QStringLiteral("P"), QStringLiteral("{}"), clock.nowMs()}).ok());
        EXPECT_TRUE(store.previewPage(QStringLiteral("p")).has_value());
        if (!c.expectedContentAfter.isEmpty()) {
            // The file is read after the writes above, which shows that neither opening it nor
            // storing data altered the unusable content.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.expectedContentAfter);
        }
    }
}

TEST_F(LocalStoreTest, CreatesMissingFolders)
{
    // Neither "a" nor "a/b" exists yet, so the store has to create both levels before it can open
    // the file.
    LocalStore store(path(QStringLiteral("a/b/store.sqlite")), &clock);
    EXPECT_TRUE(store.isPersistent()) << store.openError().toStdString();
    EXPECT_TRUE(store.openError().isEmpty());
}

TEST_F(LocalStoreTest, PreviewRecordsExpireAfterFiveMinutes)
{
    LocalStore store(path(), &clock);
    // The second record is dated 1000 ms earlier than the first and therefore expires 1000 ms
    // sooner, which lets one series of steps test the limit for both.
    const qint64 written = clock.nowMs();
    ASSERT_TRUE(
        store
            .putPreviewPages({{QStringLiteral("p1"), QStringLiteral("One"), QStringLiteral("{\"a\":1}"), written},
                              {QStringLiteral("p2"), QStringLiteral("Two"), QStringLiteral("{}"), written - 1000}})
            .ok());

    struct Step
    {
        // Elapsed time counts from the first record. At DATA_EXPIRY_MS - 1000 the second record's
        // age is exactly DATA_EXPIRY_MS and it's still there; one millisecond later, at - 999,
        // it's gone while the first stays.
        qint64 elapsed;
        bool p1Present;
        bool p2Present;
    };
    // Exactly five minutes is still valid; one millisecond more is not.
    const Step steps[] = {{0, true, true},
                          {LocalStore::DATA_EXPIRY_MS - 1000, true, true},
                          {LocalStore::DATA_EXPIRY_MS - 999, true, false},
                          {LocalStore::DATA_EXPIRY_MS, true, false},
                          {LocalStore::DATA_EXPIRY_MS + 1, false, false}};
    // The steps must run in rising order, because an expired record is deleted and couldn't
    // reappear for an earlier time.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.elapsed);
        clock.setNowMs(written + s.elapsed);
        const auto p1 = store.previewPage(QStringLiteral("p1"));
        EXPECT_EQ(p1.has_value(), s.p1Present);
        if (p1) {
            EXPECT_EQ(p1->pageName, QStringLiteral("One"));
            EXPECT_EQ(p1->pageData, QStringLiteral("{\"a\":1}"));
            EXPECT_EQ(p1->timestamp, written);
        }
        EXPECT_EQ(store.previewPage(QStringLiteral("p2")).has_value(), s.p2Present);
    }
    // Expired records are gone, not just hidden: a clock set back doesn't revive them.
    clock.setNowMs(written);
    // By age the first record would be valid again at this time, so an empty list can only mean
    // that it was really deleted.
    EXPECT_TRUE(store.previewPages().empty());
}

TEST_F(LocalStoreTest, PreviewBatchIsAllOrNothing)
{
    LocalStore store(path(), &clock);
    ASSERT_TRUE(
        store.putPreviewPage({QStringLiteral("keep"), QStringLiteral("K"), QStringLiteral("{}"), clock.nowMs()}).ok());
    // The first record of the batch is valid and the second has no id. The whole batch must fail,
    // so "new" must not be stored either, and the earlier "keep" must remain.
    const Status s = store.putPreviewPages(
        {{QStringLiteral("new"), QStringLiteral("N"), QStringLiteral("{}"), clock.nowMs()},
         {QString(), QStringLiteral("no id"), QStringLiteral("{}"), clock.nowMs()}});
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.error().isEmpty());
    const auto all = store.previewPages();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().pageId, QStringLiteral("keep"));
}

TEST_F(LocalStoreTest, PreviewPurgeAndClear)
{
    LocalStore store(path(), &clock);
    // The first record is one millisecond past the limit and the second is new, so the purge must
    // report exactly one removal.
    store.putPreviewPages(
        {{QStringLiteral("old"), QString(), QStringLiteral("{}"), clock.nowMs() - LocalStore::DATA_EXPIRY_MS - 1},
         {QStringLiteral("new"), QString(), QStringLiteral("{}"), clock.nowMs()}});
    EXPECT_EQ(store.purgeExpiredPreviewPages(), 1);
    EXPECT_EQ(store.previewPages().size(), 1u);
    ASSERT_TRUE(store.clearPreviewPages().ok());
    EXPECT_TRUE(store.previewPages().empty());
}

TEST_F(LocalStoreTest, StoredPreviewPageIsAnsweredWhateverItsAge)
{
    LocalStore store(path(), &clock);
    EXPECT_FALSE(store.storedPreviewPage().has_value());
    store.putPreviewPages({{QStringLiteral("page-1"), QStringLiteral("One"), QStringLiteral("{}"), clock.nowMs()},
                           {QStringLiteral("page-2"), QStringLiteral("Two"), QStringLiteral("{}"), clock.nowMs()}});
    // The records are now one minute past their expiry. No call that drops expired records runs
    // before the reads, and storedPreviewPage itself pays no attention to age.
    clock.advance(LocalStore::DATA_EXPIRY_MS + 60'000);
    EXPECT_EQ(store.storedPreviewPage(QStringLiteral("page-1")).value().pageName, QStringLiteral("One"))
        << "the reader decides what an expired record means";
    // Both records have the same timestamp, so the choice of "page-2" can't come from the time.
    EXPECT_EQ(store.storedPreviewPage().value().pageId, QStringLiteral("page-2")) << "no id: the greatest key";
    EXPECT_FALSE(store.storedPreviewPage(QStringLiteral("page-3")).has_value());
}

TEST_F(LocalStoreTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    // Both stores are open at once, and b isn't reopened after a writes, so b mustn't answer from
    // an older copy of the data.
    LocalStore a(path(), &clock);
    LocalStore b(path(), &clock);
    ASSERT_TRUE(a.isPersistent());
    ASSERT_TRUE(b.isPersistent());
    ASSERT_TRUE(a.setItem(QStringLiteral("shared"), QStringLiteral("from a")).ok());
    EXPECT_EQ(b.getItem(QStringLiteral("shared")), QStringLiteral("from a"));
}

TEST(SessionStorageTest, KeepsValuesPerInstance)
{
    SessionStorage first;
    SessionStorage second;
    int changes = 0;
    // The lambda takes no parameter, which Qt allows for a signal that carries one; only the
    // number of signals matters here.
    QObject::connect(&first, &SessionStorage::itemChanged, &first, [&] { ++changes; });
    first.setItem(QString::fromLatin1(storage_keys::PREVIEW_PAGE_NAME), QStringLiteral("Main"));
    EXPECT_EQ(first.getItem(QString::fromLatin1(storage_keys::PREVIEW_PAGE_NAME)), QStringLiteral("Main"));
    EXPECT_FALSE(second.getItem(QString::fromLatin1(storage_keys::PREVIEW_PAGE_NAME)).has_value());
    first.removeItem(QStringLiteral("absent"));
    first.clear();
    EXPECT_TRUE(first.keys().isEmpty());
    // The two signals come from setting the name and from clearing the storage; removing an absent
    // key adds none.
    EXPECT_EQ(changes, 2);
}

} // namespace
