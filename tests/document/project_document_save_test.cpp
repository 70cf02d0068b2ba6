/*
 * Opens and saves a project against a small HTTP server that records requests and sends canned
 * replies, then checks what was sent. Opening reads an outline of pages and folders; a full record
 * is read for the current page, or when ensureLoaded asks for it. Saving writes each dirty page in
 * its own request, after uploading an embedded background, and adds pictures for the current page.
 * Tests steer the replies through fixture fields, which must be set before the request they
 * affect. The other tests call the picture and background helpers without a server.
 */
#include "document_fixture.h"

#include "document/page_background.h"
#include "document/page_picture.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::testing {
namespace {

const QString PNG_DATA_URL = QStringLiteral(
    "data:image/"
    "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Serves both as an outline entry and as the base of a full page record. The id follows from the
// name, A giving id-A. An empty background leaves the member out instead of sending an empty
// string.
QJsonObject entry(const QString &name, const QString &background = {})
{
    QJsonObject e{
        {"name", name}, {"id", QString("id-" + name)}, {"width", 800}, {"height", 600}, {"backgroundColor", "#000000"}};
    if (!background.isEmpty())
        e.insert("backgroundImage", background);
    return e;
}

// A project server with root page A and pages B (folder g_Area) and C (folder Area 2).
class SaveAgainstFakeServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerPlainTypes(factory);
        ASSERT_TRUE(server.start());
        // Reads the fixture's fields at each request, so a test can change them after set-up. The
        // order of the branches matters: the outline's path also contains /pages/ and would
        // otherwise be answered as a page called outline.
        server.setHandler([this](const RecordedRequest &r) {
            if (r.path.endsWith("/pages/outline"))
                return CannedReply::json(
                    200, QJsonObject{{"success", true},
                                     {"rootPages", QJsonArray{entry("A", rootBackground)}},
                                     {"groups",
                                      QJsonArray{QJsonObject{{"name", "g_Area"}, {"pages", QJsonArray{entry("B")}}},
                                                 QJsonObject{{"name", "Area 2"}, {"pages", QJsonArray{entry("C")}}}}}});
            if (r.path.endsWith("/background"))
                return CannedReply::json(uploadStatus, QJsonObject{{"success", uploadStatus == 200}});
            if (r.path.endsWith("/pages/save"))
                return CannedReply::json(200, QJsonObject{{"success", true}});
            if (r.method == "GET" && r.path.contains("/pages/")) {
                // Pages are addressed by name, not id, and the name arrives percent-encoded as the
                // last part of the path.
                const QString name = QUrl::fromPercentEncoding(r.path.mid(r.path.lastIndexOf('/') + 1));
                QJsonObject record = entry(name, name == "A" ? rootBackground : QString());
                record.insert("graphics", QJsonArray{});
                // A page record lies two levels deep, in the data of data, whereas the outline's
                // members stand at the top of its reply.
                return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"success", true}, {"data", record}}}});
            }
            return CannedReply::json(404, QJsonObject{{"message", "Route not found"}});
        });
    }

    // The window is built here and not in SetUp, so that a test can first choose the background or
    // the last page. Until this has run there is no window, so load and direct use of it must come
    // later.
    void open()
    {
        window = std::make_unique<WindowDocument>(server.baseUrl(), network, nullptr, factory, "p1");
        window->document->setLocalStore(&local);
        ASSERT_TRUE(window->run([&](auto done) { window->document->open(done); }).ok());
    }

    // Fetches the full record of a page other than the current one, as opening leaves those with
    // their outline data.
    void load(const QString &id)
    {
        ASSERT_TRUE(window->run([&](auto done) { window->document->ensureLoaded(id, done); }).ok());
    }

    // Keeps only the page writes and leaves out the outline, page and background requests recorded
    // on the way.
    QList<RecordedRequest> saveRequests() const
    {
        QList<RecordedRequest> saves;
        for (const RecordedRequest &r : server.requests())
            if (r.path.endsWith("/pages/save"))
                saves << r;
        return saves;
    }

    GraphicFactory factory;
    TestHttpServer server;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite"))};
    QString rootBackground;
    int uploadStatus = 200;
    // Declared last and so destroyed first, before the server, network manager, factory and local
    // store it was given.
    std::unique_ptr<WindowDocument> window;
};

TEST_F(SaveAgainstFakeServer, OpeningRestoresFoldersCurrentPageAndScale)
{
    local.setItem(QString::fromLatin1(storage_keys::LAST_PAGE_ID), QStringLiteral("id-C"));
    open();
    PageStore &store = *window->store;
    EXPECT_EQ(store.currentPageId(), "id-C");
    EXPECT_EQ(store.openPages().size(), 3u);
    EXPECT_EQ(store.groupOfPage("id-B"), "g_Area") << "a server folder's id is its name";
    EXPECT_EQ(store.groupOfPage("id-C"), "Area 2");
    QStringList shown;
    for (const QJsonValue &folder : store.pageGroups())
        shown << folder.toObject().value("name").toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Area", "Area 2"}));
    for (const auto &page : store.pages())
        EXPECT_EQ(page->scale(), 100);
    EXPECT_EQ(server.countRequests("GET", "/api/v1/projects/p1/pages/A"), 0) << "only the current page is read";
}

TEST_F(SaveAgainstFakeServer, EveryDirtyPageIsWrittenInItsFolderAndOnlyTheCurrentPageCarriesPictures)
{
    open();
    // Opening did not read B's full record, so it is loaded before the page is marked and saved.
    load("id-B");
    window->store->page("id-A")->markDirty();
    window->store->page("id-B")->markDirty();
    window->store->setCurrentPage("id-B");
    ASSERT_TRUE(window->run([&](auto done) { window->document->saveAll(done); }).ok());

    const QList<RecordedRequest> saves = saveRequests();
    ASSERT_EQ(saves.size(), 2);
    // The two writes are told apart by the page name in their body, so the order of their arrival
    // does not matter.
    for (const RecordedRequest &r : saves) {
        const QJsonArray pages = savedPages(r);
        ASSERT_EQ(pages.size(), 1);
        const QString name = pages[0].toObject().value("name").toString();
        if (name == "B") {
            EXPECT_TRUE(r.query.contains("group=g_Area")) << r.query.constData();
            const QHash<QString, QByteArray> form = formFields(r);
            EXPECT_EQ(form.value("previewPageName"), "B");
            EXPECT_EQ(form.value("previewPageId"), "id-B");
            const QImage big = QImage::fromData(form.value("preview"), "PNG");
            const QImage small = QImage::fromData(form.value("previewSmall"), "PNG");
            EXPECT_EQ(big.size(), QSize(800, 600));
            // 800 by 600 shrinks by 0.4 to fill the 320 by 240 box exactly.
            EXPECT_EQ(small.size(), QSize(320, 240));
        } else {
            EXPECT_EQ(name, "A");
            EXPECT_FALSE(r.query.contains("group=")) << "root pages go without a folder";
            EXPECT_FALSE(r.headers.value("content-type").startsWith("multipart/")) << "no pictures for other pages";
        }
    }
    EXPECT_TRUE(window->document->dirtyPageIds().isEmpty());
    const PreviewPageRecord handOff = local.storedPreviewPage("id-B").value_or(PreviewPageRecord{});
    EXPECT_EQ(handOff.pageName, "B") << "a save copies the current page into the preview hand-off";
}

TEST_F(SaveAgainstFakeServer, ARelativeBackgroundReadsBackAsTheResourcePath)
{
    // The server's record holds a bare file name. On opening it becomes a full path made of the
    // project p1 and the page A, which is the form the editor keeps.
    rootBackground = QStringLiteral("bg.png");
    open();
    EXPECT_EQ(window->store->page("id-A")->property("backgroundImage").toString(),
              "/api/v1/projects/p1/pages/A/bg.png");
}

struct BackgroundCase
{
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *label;
    QString image;
    // Status of the reply to an upload; it plays no part in the rows that upload nothing.
    int uploadStatus;
    bool uploads;
    // The backgroundImage expected in the save request, which can differ from the one the page
    // keeps.
    QString written;
};

// The parameter interface is added here and not in the base fixture, which plain tests use too.
class BackgroundOnSave : public SaveAgainstFakeServer, public ::testing::WithParamInterface<BackgroundCase>
{
};

TEST_P(BackgroundOnSave, IsStoredInItsServerForm)
{
    const BackgroundCase &c = GetParam();
    uploadStatus = c.uploadStatus;
    open();
    BasePage *a = window->store->page("id-A");
    // Changing a property is enough to make the page dirty, so saveAll writes it without a call to
    // markDirty.
    ASSERT_TRUE(a->updatePageProperties(QJsonObject{{"backgroundImage", c.image}}).ok());
    ASSERT_TRUE(window->run([&](auto done) { window->document->saveAll(done); }).ok());
    EXPECT_EQ(server.countRequests("POST", "/api/v1/projects/p1/pages/A/background"), c.uploads ? 1 : 0);
    const QList<RecordedRequest> saves = saveRequests();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(savedPages(saves[0])[0].toObject().value("backgroundImage").toString(), c.written);
    EXPECT_EQ(a->property("backgroundImage").toString(), c.image) << "the page in the editor keeps its image";
}

// A data URL becomes bg.png once uploaded, but stays in the record if the upload fails, so the
// image is not lost. Addresses are cut to their last segment, without the query and with escapes
// decoded: hall%20map.png is written as hall map.png. A bare file name stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Rules, BackgroundOnSave,
    ::testing::Values(
        BackgroundCase{"dataUrlUploaded", PNG_DATA_URL, 200, true, "bg.png"},
        BackgroundCase{"failedUploadKeepsTheImage", PNG_DATA_URL, 500, true, PNG_DATA_URL},
        BackgroundCase{"apiPathLastSegment", "/api/v1/projects/p1/pages/A/sky.png?group=x", 200, false, "sky.png"},
        BackgroundCase{"urlLastSegment", "https://cdn.example.com/img/hall%20map.png", 200, false, "hall map.png"},
        BackgroundCase{"relativeKept", "floor.png", 200, false, "floor.png"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(PreviewPictures, SmallPictureFitsWithinTheBoxAndIsNeverEnlarged)
{
    struct Row
    {
        QSize page, small;
    };
    // The factor is the smaller of 320 over width and 240 over height, and at most 1. For 1920 by
    // 1080 it is one sixth, giving 320 by 180; for 100 by 1000 it is 0.24, giving 24 by 240; 200
    // by 100 already fits and stays.
    for (const Row &row : {Row{{1920, 1080}, {320, 180}}, Row{{800, 600}, {320, 240}}, Row{{200, 100}, {200, 100}},
                           Row{{100, 1000}, {24, 240}}}) {
        QImage picture(row.page, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before being encoded.
        picture.fill(Qt::red);
        const PreviewPictures pictures = PreviewPictures::fromPicture(picture);
        EXPECT_EQ(QImage::fromData(pictures.preview, "PNG").size(), row.page);
        EXPECT_EQ(QImage::fromData(pictures.previewSmall, "PNG").size(), row.small) << row.page.width();
    }
}

TEST(PreviewPictures, ThePagePictureShowsBackgroundAndGraphics)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    BasePage page(nullptr, factory);
    // The colour is read as red, green, blue, alpha, which makes it opaque green. QColor's own
    // eight-digit form puts alpha first and would give a fully transparent colour.
    page.fromJSON({{"name", "P"}, {"width", 100}, {"height", 50}, {"backgroundColor", "#00FF00FF"}});
    const QImage picture = renderPagePicture(page);
    ASSERT_EQ(picture.size(), QSize(100, 50));
    EXPECT_EQ(picture.pixelColor(50, 25), QColor(0, 255, 0));

    // The same page object takes a second record. Its width of 100000 must not reach the picture,
    // whose sides have an upper limit.
    page.fromJSON({{"name", "Huge"}, {"width", 100000}, {"height", 10}});
    EXPECT_LE(renderPagePicture(page).width(), PreviewPictures::MAX_PICTURE_SIDE) << "a hostile size is bounded";
}

TEST(PageBackground, ServerFormsOfAnImageAddress)
{
    using namespace page_background;
    EXPECT_TRUE(isRelativeFileName("bg.png"));
    // Schemes are recognised whatever their case, and an empty name or a leading slash does not
    // count as relative either.
    for (const char *notRelative :
         {"", "data:image/png;base64,AA", "blob:x", "http://h/a.png", "HTTPS://h/a.png", "/a.png"})
        EXPECT_FALSE(isRelativeFileName(QString::fromLatin1(notRelative))) << notRelative;
    // The slash in the page name is escaped as %2F so that it stays one path segment. An empty
    // folder drops the whole query, as the next check shows.
    EXPECT_EQ(resourcePath("bg.png", "p 1", "Main/Hall", "Area A"),
              "/api/v1/projects/p%201/pages/Main%2FHall/bg.png?group=Area%20A");
    EXPECT_EQ(resourcePath("bg.png", "p1", "A", ""), "/api/v1/projects/p1/pages/A/bg.png");
    EXPECT_FALSE(dataUrlBytes("data:image/png;base64,@@@").has_value()) << "broken base64 is not uploaded";
    // Without the base64 marker the data is percent-encoded text, so a%20b decodes to the three
    // bytes of a, a space and b.
    EXPECT_EQ(dataUrlBytes("data:text/plain,a%20b").value_or(QByteArray()), "a b");
}

} // namespace
} // namespace velmora::testing
