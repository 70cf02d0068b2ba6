/*
 * Checks that a project document behaves the same whether its pages come from a server or from a
 * local store, and how it reacts when its source fails. A place keeps the project and outlives the
 * windows opened over it, so closing one window and opening another shows what was really saved.
 * The shared scenarios run once for each kind of place. The failure tests replace the source with
 * one that answers each request at once with a fixed error, then compare that error and the state
 * of document and store.
 */
#include "document_fixture.h"

#include "document/local_page_source.h"
#include "document/server_page_source.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <algorithm>

namespace velmora::testing {
namespace {

// Builds a full page record with one rect, whose id derives from the page's: page "main" holds
// graphic "main-r".
QJsonObject storedPage(const QString &id, const QString &name)
{
    return {{"id", id},
            {"name", name},
            {"width", 800},
            {"height", 600},
            {"backgroundColor", "#000000"},
            {"graphics",
             QJsonArray{QJsonObject{
                 {"id", QString(id + "-r")}, {"type", "rect"}, {"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}}}}};
}

// Where a project is kept between windows; each window opens its own source over it.
class ProjectPlace
{
public:
    // Places are owned and deleted through this base, so the destructor has to be virtual.
    virtual ~ProjectPlace() = default;
    // Stores a page before any window opens.
    virtual void keep(const QJsonObject &page) = 0;
    // The returned source refers to objects inside the place, so the place must outlive each
    // window.
    virtual std::unique_ptr<PageSource> openSource() = 0;
};

// A server project kept in memory: the root folder's pages by name.
class ServerPlace final : public ProjectPlace
{
public:
    ServerPlace()
    {
        // The server has to run before its address is read below. EXPECT is used because the
        // ASSERT macros do not work in a constructor.
        EXPECT_TRUE(m_server.start());
        m_server.setHandler([this](const RecordedRequest &r) { return answer(r); });
        m_tokens = std::make_unique<TokenHolder>(m_secrets);
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(m_server.baseUrl()));
        deps.network = &m_network;
        deps.clock = &m_clock;
        deps.tokens = m_tokens.get();
        m_client = std::make_unique<ApiClient>(deps);
    }

    // Pages are keyed by name, not id, because the routes answered below address a page by its
    // name.
    void keep(const QJsonObject &page) override { m_pages.insert(page.value("name").toString(), page); }

    std::unique_ptr<PageSource> openSource() override
    {
        // A page service per window: no window reads another's cached answers.
        m_services.push_back(std::make_unique<PageService>(*m_client, m_clock));
        // The source refers to the service just stored. Each service has its own allocation, so
        // earlier windows keep a valid reference when the vector grows.
        return std::make_unique<ServerPageSource>(*m_services.back(), QStringLiteral("p1"));
    }

private:
    CannedReply answer(const RecordedRequest &r)
    {
        static const QByteArray pages = "/api/v1/projects/p1/pages";
        const CannedReply done = CannedReply::json(200, QJsonObject{{"success", true}});
        // Cuts the route down to its last part: from /api/v1/projects/p1/pages/Main/rename the
        // rest is Main/rename, and dropping the seven characters of /rename leaves Main.
        QByteArray rest = r.path.mid(pages.size() + 1);
        const bool rename = rest.endsWith("/rename");
        if (rename)
            rest.chop(7);
        // Names arrive percent-encoded in the path and have to be decoded before the lookup:
        // My%20Page means the page My Page.
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(rest));
        if (r.method == "GET" && rest == "outline") {
            // The outline gives just an id and a name for each page, so the content has to be
            // fetched by a request of its own.
            QJsonArray entries;
            for (const QJsonObject &page : std::as_const(m_pages))
                entries.append(QJsonObject{{"id", page.value("id")}, {"name", page.value("name")}});
            return CannedReply::json(200,
                                     QJsonObject{{"success", true}, {"rootPages", entries}, {"groups", QJsonArray{}}});
        }
        if (r.method == "POST" && rest == "save") {
            // A save adds or replaces the pages it carries and leaves the others alone, so a page
            // left out of a save is not deleted by it.
            for (const QJsonValue &page : savedPages(r))
                m_pages.insert(page.toObject().value("name").toString(), page.toObject());
            return done;
        }
        // The page record sits two levels deep, in a success object inside a code and data
        // wrapper.
        if (r.method == "GET" && m_pages.contains(name))
            return CannedReply::json(
                200, QJsonObject{{"code", 0}, {"data", QJsonObject{{"success", true}, {"data", m_pages.value(name)}}}});
        if (r.method == "PATCH" && rename && m_pages.contains(name)) {
            // Taking the page out first matters: inserting it under the new name alone would leave
            // the old entry behind.
            QJsonObject page = m_pages.take(name);
            page.insert("name", r.json().toObject().value("newName"));
            m_pages.insert(page.value("name").toString(), page);
            return done;
        }
        // Remove returns how many entries went, so deleting an unknown name falls through to the
        // 404 below.
        if (r.method == "DELETE" && m_pages.remove(name))
            return done;
        return CannedReply::json(404, QJsonObject{{"message", "Route not found"}});
    }

    // Members are destroyed from the bottom up: the page services go before the client they use,
    // and the client before its tokens, clock and network.
    TestHttpServer m_server;
    QNetworkAccessManager m_network;
    VirtualClock m_clock;
    QTemporaryDir m_secretDir;
    FileSecretStore m_secrets{m_secretDir.path()};
    std::unique_ptr<TokenHolder> m_tokens;
    std::unique_ptr<ApiClient> m_client;
    std::vector<std::unique_ptr<PageService>> m_services;
    QMap<QString, QJsonObject> m_pages;
};

// The project of the editor without a server, in a local store.
class LocalPlace final : public ProjectPlace
{
public:
    void keep(const QJsonObject &page) override
    {
        const QString key = QString::fromLatin1(storage_keys::EDITOR_PROJECT);
        // Reads the stored project, appends the page and writes it all back, so several calls add
        // up. The first call finds nothing and starts from an empty object.
        QJsonObject document = QJsonDocument::fromJson(m_local.getItem(key).value_or("{}").toUtf8()).object();
        QJsonArray pages = document.value("pages").toArray();
        pages.append(page);
        document.insert("pages", pages);
        m_local.setItem(key, QString::fromUtf8(QJsonDocument(document).toJson()));
    }

    std::unique_ptr<PageSource> openSource() override { return std::make_unique<LocalPageSource>(m_local); }

private:
    // The directory comes before the store, as the store's path is built from it. On destruction
    // the store closes before its directory is removed.
    QTemporaryDir m_dir;
    LocalStore m_local{m_dir.filePath(QStringLiteral("store.sqlite"))};
};

// The parameter of the shared scenarios. It holds a function and not a place, so each test builds
// a place of its own and starts without pages from another.
struct SourceKind
{
    const char *name;
    std::function<std::unique_ptr<ProjectPlace>()> make;
};

// One editor window over a place.
struct ProjectWindow
{
    // The store and document are built in member order, bus first, and the project is opened at
    // once. A window whose open fails marks the test as failed.
    ProjectWindow(ProjectPlace &place, const GraphicFactory &factory) :
        store(&bus, factory),
        document(place.openSource(), store, &bus, factory)
    {
        EXPECT_TRUE(run([&](auto done) { document.open(done); }).ok());
    }

    Status run(const std::function<void(ProjectDocument::Done)> &start)
    {
        // A local source and a server may answer at different moments, so this waits until the
        // callback has run. A missing answer becomes a failed status.
        std::optional<Status> result;
        start([&](const Status &s) { result = s; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Status::failure(QStringLiteral("never answered")));
    }

    // Every page read whole, by name.
    QMap<QString, const BasePage *> readPages()
    {
        // The map sorts by name, so the key lists expected in the tests are alphabetical and not
        // in page order. The pages themselves still belong to the store, so the pointers are good
        // only while the window lives.
        QMap<QString, const BasePage *> pages;
        for (const auto &page : store.pages()) {
            // A page may be known by its outline alone; this fetches the rest before anyone looks
            // at its graphics.
            EXPECT_TRUE(run([&](auto done) { document.ensureLoaded(page->id(), done); }).ok());
            pages.insert(page->name(), page.get());
        }
        return pages;
    }

    EventBus bus;
    PageStore store;
    ProjectDocument document;
};

// The same scenarios over each source: the document cannot tell them apart.
class EverySource : public ::testing::TestWithParam<SourceKind>
{
protected:
    // The types must be known before a window reads a page, as each kept page contains a rect.
    void SetUp() override
    {
        registerPlainTypes(factory);
        place = GetParam().make();
        place->keep(storedPage("main", "Main"));
    }

    GraphicFactory factory;
    std::unique_ptr<ProjectPlace> place;
};

TEST_P(EverySource, PagesReadBackWhole)
{
    ProjectWindow window(*place, factory);
    const auto pages = window.readPages();
    // Stops here if the page is absent, because the lines below look it up by name.
    ASSERT_EQ(pages.keys(), QStringList{"Main"});
    EXPECT_EQ(pages["Main"]->graphics().size(), 1u);
    EXPECT_EQ(pages["Main"]->width(), 800);
    EXPECT_FALSE(window.document.isLazy("main"));
    // Reading pages in must not count as editing them.
    EXPECT_TRUE(window.document.dirtyPageIds().isEmpty());
}

TEST_P(EverySource, SavedWorkComesBackInANewWindow)
{
    {
        ProjectWindow window(*place, factory);
        // Makes the page whole before it is edited, so the new graphic joins the stored one.
        window.readPages();
        BasePage *page = window.store.page("main");
        ASSERT_NE(page, nullptr);
        page->addGraphic(factory.createGraphic(QStringLiteral("rect"), 1, 2, 3, 4).value());
        // A page that the place has never seen, so the same save covers both a changed page and a
        // new one.
        window.document.addPage(QStringLiteral("Extra"));
        ASSERT_TRUE(window.run([&](auto done) { window.document.saveAll(done); }).ok());
        EXPECT_EQ(window.document.saveStatus(), SaveStatus::Success);
        EXPECT_TRUE(window.document.dirtyPageIds().isEmpty());
    }
    // The first window is gone by now, so whatever this one shows must come from the place.
    ProjectWindow reopened(*place, factory);
    const auto pages = reopened.readPages();
    EXPECT_EQ(pages.keys(), (QStringList{"Extra", "Main"}));
    ASSERT_TRUE(pages.contains("Main"));
    // One graphic was kept at the start and one was added in the first window.
    EXPECT_EQ(pages["Main"]->graphics().size(), 2u);
}

TEST_P(EverySource, ARemovedPageStaysGoneAfterTheNextSave)
{
    place->keep(storedPage("other", "Other"));
    {
        ProjectWindow window(*place, factory);
        ASSERT_TRUE(window.run([&](auto done) { window.document.deletePage("other", done); }).ok());
        EXPECT_EQ(window.store.page("other"), nullptr);
        // Saving after the deletion checks that the document does not write the removed page back.
        ASSERT_TRUE(window.run([&](auto done) { window.document.saveAll(done); }).ok());
    }
    ProjectWindow reopened(*place, factory);
    EXPECT_EQ(reopened.readPages().keys(), QStringList{"Main"});
}

TEST_P(EverySource, ARenamedPageComesBackUnderItsNewName)
{
    {
        ProjectWindow window(*place, factory);
        window.readPages();
        // The document is asked by id, while the server keeps pages by name. The save that follows
        // must use the new name, or the old page would come back beside it.
        ASSERT_TRUE(window.run([&](auto done) { window.document.renamePage("main", "Renamed", done); }).ok());
        ASSERT_TRUE(window.run([&](auto done) { window.document.saveAll(done); }).ok());
    }
    ProjectWindow reopened(*place, factory);
    const auto pages = reopened.readPages();
    // Exactly one page: the old name must be gone, not just joined by the new one.
    ASSERT_EQ(pages.keys(), QStringList{"Renamed"});
    EXPECT_EQ(pages["Renamed"]->graphics().size(), 1u);
}

TEST_P(EverySource, ASourceReadsOnePageWholeAndRefusesAnUnknownOne)
{
    // Works on the source directly, without a document or a store in between.
    std::unique_ptr<PageSource> source = place->openSource();
    std::optional<Result<LoadedProject>> loaded;
    source->load([&](const Result<LoadedProject> &project) { loaded = project; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(loaded->ok()) << qPrintable(loaded->error());

    // Turns the callback into a plain return value, waiting as a window does, so that known and
    // unknown ids can be tried in the same way.
    const auto read = [&](const QString &pageId) {
        std::optional<Result<QJsonObject>> record;
        source->readPage(pageId, {}, [&](const Result<QJsonObject> &r) { record = r; });
        EXPECT_TRUE(waitUntil([&] { return record.has_value(); }));
        return record.value_or(Result<QJsonObject>::failure(QStringLiteral("never answered")));
    };
    const Result<QJsonObject> main = read("main");
    ASSERT_TRUE(main.ok()) << qPrintable(main.error());
    EXPECT_EQ(main.value().value("name").toString(), "Main");
    EXPECT_EQ(main.value().value("graphics").toArray().size(), 1);
    // An id that the project does not have must end in a failed result, not in an empty record.
    EXPECT_FALSE(read("missing").ok());
}

// Runs each scenario once per place. The last argument puts Server or Local into the test names,
// which have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(PageSources, EverySource,
                         ::testing::Values(SourceKind{"Server", [] { return std::make_unique<ServerPlace>(); }},
                                           SourceKind{"Local", [] { return std::make_unique<LocalPlace>(); }}),
                         [](const ::testing::TestParamInfo<SourceKind> &info) { return info.param.name; });

// A source that fails everything but opening with one message.
class FailingSource final : public PageSource
{
public:
    // With a project, opening succeeds and the later calls fail; without one, opening fails with
    // the same message.
    FailingSource(QString error, std::optional<LoadedProject> project) :
        m_error(std::move(error)),
        m_project(std::move(project))
    {
    }

    void load(Loaded done) override
    {
        done(m_project ? Result<LoadedProject>(*m_project) : Result<LoadedProject>::failure(m_error));
    }
    void readPage(const QString &, const QString &, PageRead done) override
    {
        done(Result<QJsonObject>::failure(m_error));
    }
    // Nothing is remembered between reads, so there is nothing to drop.
    void forgetReads() override {}
    // A failed save is reported inside the outcome, as an entry in its list of errors, and not as
    // a failed result like the other calls.
    void save(const SaveSnapshot &, Saved done) override { done(SaveOutcome{{}, {m_error}}); }
    void renamePage(const QString &, const QString &, const QString &, Renamed done) override
    {
        done(Result<bool>::failure(m_error));
    }
    void movePage(const QString &, const QString &, const QString &, Done done) override
    {
        done(Status::failure(m_error));
    }
    void removePage(const QString &, const QString &, Done done) override { done(Status::failure(m_error)); }

private:
    QString m_error;
    std::optional<LoadedProject> m_project;
};

// Mixes quotes, punctuation and Chinese characters, so an exact comparison shows that the document
// passes a source's text on unchanged.
const QString FAILURE = QStringLiteral("HTTP 503: 服务暂不可用 (\"pages\")");

class DocumentOverFailingSource : public ::testing::Test
{
protected:
    // Does not open the document, because each test first chooses whether its source has a
    // project.
    void SetUp() override { registerPlainTypes(factory); }

    // Page "a" whole and page "b" an outline.
    void open(std::optional<LoadedProject> project)
    {
        document = std::make_unique<ProjectDocument>(std::make_unique<FailingSource>(FAILURE, std::move(project)),
                                                     store, &bus, factory);
        // The failing source answers within the call, so the tests can check the result right away
        // without waiting.
        document->open([&](const Status &s) { opened = s; });
    }

    static LoadedProject twoPages()
    {
        LoadedProject project;
        project.document = {{"currentPageId", "a"},
                            {"pages", QJsonArray{storedPage("a", "A"), QJsonObject{{"id", "b"}, {"name", "B"}}}}};
        // Marks "b" as an outline, which makes the document ask the source for its content; "a"
        // arrives complete and needs no read.
        project.outlinePages = {QStringLiteral("b")};
        return project;
    }

    // The document comes after the store, bus and factory it refers to, so it is destroyed before
    // them.
    GraphicFactory factory;
    EventBus bus;
    PageStore store{&bus, factory};
    std::unique_ptr<ProjectDocument> document;
    std::optional<Status> opened;
};

TEST_F(DocumentOverFailingSource, AFailedOpenReportsTheSourcesErrorAndKeepsTheDefaultPage)
{
    // Noted before opening, to prove that the failure leaves the store's initial page in place.
    const QString defaultPage = store.currentPageId();
    open(std::nullopt);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->error(), FAILURE);
    EXPECT_EQ(store.currentPageId(), defaultPage);
}

TEST_F(DocumentOverFailingSource, AFailedReadLeavesThePageReadOnlyWithTheSourcesError)
{
    open(twoPages());
    ASSERT_TRUE(opened && opened->ok());
    QStringList failed;
    // Connected after opening, so the list holds just what the read below causes.
    QObject::connect(document.get(), &ProjectDocument::pageLoadFailed, document.get(),
                     [&](const QString &pageId, const QString &error) { failed << pageId << error; });
    std::optional<Status> read;
    document->ensureLoaded("b", [&](const Status &s) { read = s; });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->error(), FAILURE);
    // One signal with the page's id and the source's text; a second one would make the list
    // longer.
    EXPECT_EQ(failed, (QStringList{"b", FAILURE}));
    // The content of "b" was never read, so edits are blocked: saving them could replace a page
    // whose real content is unknown here.
    EXPECT_TRUE(document->isReadOnly("b"));
}

TEST_F(DocumentOverFailingSource, AFailedSaveKeepsTheSourcesErrorAndTheDirtyPages)
{
    open(twoPages());
    ASSERT_TRUE(opened && opened->ok());
    // Adding a page needs nothing from the source, so it works here and leaves unsaved work for
    // the save to fail on.
    document->addPage(QStringLiteral("New"));
    std::vector<SaveStatus> statuses;
    QObject::connect(document.get(), &ProjectDocument::saveStatusChanged, document.get(),
                     [&](SaveStatus status) { statuses.push_back(status); });
    std::optional<Status> saved;
    document->saveAll([&](const Status &s) { saved = s; });
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->error(), FAILURE);
    EXPECT_EQ(document->lastError(), FAILURE);
    EXPECT_EQ(document->saveStatus(), SaveStatus::Error);
    // The whole sequence is compared, so an extra change or a brief success in between would fail
    // the test.
    EXPECT_EQ(statuses, (std::vector<SaveStatus>{SaveStatus::Saving, SaveStatus::Error}));
    // The new page is the current one and still dirty, so a later save can try it again. "a" and
    // "b" were not touched and stay out of the list.
    EXPECT_EQ(document->dirtyPageIds(), QStringList{store.currentPageId()});
}

TEST_F(DocumentOverFailingSource, AFailedPageChangeLeavesTheStoreAsItWas)
{
    open(twoPages());
    ASSERT_TRUE(opened && opened->ok());
    // Each change starts from page "a" and ends in the same error, so one set of checks serves all
    // three.
    const struct
    {
        const char *name;
        std::function<void(ProjectDocument::Done)> start;
    } changes[] = {
        {"rename", [&](auto done) { document->renamePage("a", "Renamed", done); }},
        {"move", [&](auto done) { document->movePageToFolder("a", "Folder", done); }},
        {"delete", [&](auto done) { document->deletePage("a", done); }},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        std::optional<Status> result;
        change.start([&](const Status &s) { result = s; });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error(), FAILURE);
        // Guards the lines below and also covers the delete row, where the page must still be in
        // the store.
        ASSERT_NE(store.page("a"), nullptr);
        EXPECT_EQ(store.page("a")->name(), "A");
        // An empty folder name means that the page is in no folder, as it was before the move was
        // tried.
        EXPECT_EQ(document->folderOf("a"), "");
        // A refused change must leave no unsaved mark either, or the next save would write a page
        // that nobody changed.
        EXPECT_FALSE(store.page("a")->isDirty());
    }
}

} // namespace
} // namespace velmora::testing
