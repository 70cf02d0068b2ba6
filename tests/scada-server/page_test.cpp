/*
 * Drives the page and project routes of a server over HTTP and checks both the status codes and
 * what can be read back afterwards. Before each test the fixture starts a server, takes an
 * administrator token and creates the project p1, so the tests can go straight to saving pages.
 * Data goes in through save() or a hand-built multipart form, is changed by rename, move, delete,
 * import or restart, and is then fetched again through read() or the outline. Addresses are put
 * together from literal text, so folder names and queries have to arrive already percent-encoded.
 */
#include "server_fixture.h"

#include "scada-server/core/pages/page_archive.h"

#include <QJsonDocument>

namespace velmora::server::testing {
namespace {

// The graphics count serves as a fingerprint: a test saves a page with, say, 4 graphics and later
// counts 4 to know that it got that page back. The ids run from g0 to g3 in that case. The page id
// is page-1 whatever the name, so two records in one save share it, and the tests tell pages apart
// by name and folder.
QJsonObject pageRecord(const QString &name, int graphics = 1)
{
    QJsonArray list;
    for (int i = 0; i < graphics; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("g%1").arg(i)},
                                {QStringLiteral("type"), QStringLiteral("label")}});
    return {{QStringLiteral("id"), QStringLiteral("page-1")},
            {QStringLiteral("name"), name},
            {QStringLiteral("width"), 800},
            {QStringLiteral("height"), 600},
            {QStringLiteral("backgroundColor"), QStringLiteral("#000000")},
            {QStringLiteral("graphics"), list}};
}

class PageTest : public ServerFixture
{
protected:
    // The order matters: the base class prepares the fixture, the server must be running before a
    // token can be fetched, and the token is needed to create p1. A failed ASSERT in SetUp makes
    // GoogleTest skip the test body, so no test runs without its project.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer();
        m_token = adminToken();
        ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p1","name":"Plant"})").status, 200);
    }
    // The query is appended to the path as it stands, so it is either empty or begins with a
    // question mark, as in ?group=Area%20A. The pages are wrapped in an object under the key
    // pages, which is the JSON form of the save; the multipart form further down passes a bare
    // array instead.
    HttpResult save(const QByteArray &query, const QJsonArray &pages)
    {
        return call("POST", "/api/v1/projects/p1/pages/save" + query, m_token,
                    json({{QStringLiteral("pages"), pages}}));
    }
    // Whatever follows /pages/ goes in here, which is why the same helper fetches a page (Main), a
    // page in a folder (Pump?group=Area%20A) and a file that belongs to a page (Main/bg.png).
    HttpResult read(const QByteArray &nameAndQuery)
    {
        return call("GET", "/api/v1/projects/p1/pages/" + nameAndQuery, m_token);
    }
    QString m_token;
};

TEST_F(PageTest, SavedPagesReadBackInsideTheEnvelope)
{
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Main"), 3)}).status, 200);
    const HttpResult r = read("Main");
    ASSERT_EQ(r.status, 200);
    // The page sits two levels down: data() yields an object with its own success flag, and the
    // record is under the data key of that object. Other tests that look into a page take the same
    // two steps.
    const QJsonObject result = r.data().toObject();
    EXPECT_TRUE(result.value(QStringLiteral("success")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("data")).toObject().value(QStringLiteral("graphics")).toArray().size(), 3);
}

TEST_F(PageTest, PagesLiveInFoldersAndTheOutlineShowsThem)
{
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Root page"))}).status, 200);
    // Sent as Area%20A and expected back as Area A in the outline, so the folder name is stored
    // decoded.
    ASSERT_EQ(save("?group=Area%20A", {pageRecord(QStringLiteral("Pump")), pageRecord(QStringLiteral("Valve"))}).status,
              200);
    // A page is addressed by folder and name together. Without the group the lookup is made at the
    // root, where no Pump exists, so the answer is 404 and not a match from some folder.
    EXPECT_EQ(read("Pump").status, 404);
    EXPECT_EQ(read("Pump?group=Area%20A").status, 200);

    const QJsonObject outline = call("GET", "/api/v1/projects/p1/pages/outline", m_token).data().toObject();
    // The total takes in the folders: one page at the root plus Pump and Valve in Area A makes 3,
    // while rootPages holds just the one.
    EXPECT_EQ(outline.value(QStringLiteral("totalPageCount")).toInt(), 3);
    EXPECT_EQ(outline.value(QStringLiteral("rootPages")).toArray().size(), 1);
    const QJsonObject area = outline.value(QStringLiteral("groups")).toArray().first().toObject();
    EXPECT_EQ(area.value(QStringLiteral("name")).toString(), QStringLiteral("Area A"));
    EXPECT_EQ(area.value(QStringLiteral("pages")).toArray().size(), 2);
    const QJsonArray groups = call("GET", "/api/v1/projects/p1/pages/groups", m_token)
                                  .data()
                                  .toObject()
                                  .value(QStringLiteral("groups"))
                                  .toArray();
    // One entry for Area A; the root is not reported as a group of its own.
    EXPECT_EQ(groups.size(), 1);
}

TEST_F(PageTest, RenameMoveAndDelete)
{
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Draft")), pageRecord(QStringLiteral("Other"))}).status, 200);
    // Other is taken in the same folder, so the rename is refused. Draft must come through this
    // untouched, since the next request renames it again, this time to a free name.
    EXPECT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Draft/rename", m_token, R"({"newName":"Other"})").status, 409);
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Draft/rename", m_token, R"({"newName":"Final"})").status, 200);
    EXPECT_EQ(read("Draft").status, 404);
    // Looks inside the record and not just at the address: a rename also has to rewrite the name
    // stored in the page.
    EXPECT_EQ(read("Final")
                  .data()
                  .toObject()
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("name"))
                  .toString(),
              QStringLiteral("Final"));

    // The target folder travels in the body and the source folder in the query. Final starts at
    // the root, so no fromGroup is given here. On the way back fromGroup=Archive is needed to find
    // the page, and a body without toGroup means the root.
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Final/move", m_token, R"({"toGroup":"Archive"})").status, 200);
    EXPECT_EQ(read("Final").status, 404);
    EXPECT_EQ(read("Final?group=Archive").status, 200);
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Final/move?fromGroup=Archive", m_token, "{}").status, 200);
    EXPECT_EQ(read("Final").status, 200);

    ASSERT_EQ(call("DELETE", "/api/v1/projects/p1/pages/Final", m_token).status, 200);
    EXPECT_EQ(read("Final").status, 404);
    // Deleting is not idempotent in its status: the second request finds nothing and says 404.
    EXPECT_EQ(call("DELETE", "/api/v1/projects/p1/pages/Final", m_token).status, 404);
}

TEST_F(PageTest, MultipartSaveStoresPreviewsAndBackgroundsAreServed)
{
    // In this form pagesJson is a plain JSON array, and previewPageName says which of the saved
    // pages the two pictures belong to.
    Multipart form;
    form.field("pagesJson", QJsonDocument(QJsonArray{pageRecord(QStringLiteral("Main"))}).toJson())
        .field("previewPageName", "Main")
        .file("preview", "preview.png", tinyPng())
        .file("previewSmall", "preview_small.png", tinyPng());
    Request request{"POST", "/api/v1/projects/p1/pages/save", form.finish(), m_token, form.contentType()};
    ASSERT_EQ(send(port(), request).status, 200);
    const QJsonObject outline = call("GET", "/api/v1/projects/p1/pages/outline", m_token).data().toObject();
    // The address of the small preview is taken from the outline and requested exactly as given,
    // so the test does not depend on how the server names or places the picture. The bytes must
    // come back unchanged.
    const QString smallUrl = outline.value(QStringLiteral("rootPages"))
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value(QStringLiteral("previewSmallUrl"))
                                 .toString();
    const HttpResult small = call("GET", smallUrl.toUtf8(), m_token);
    EXPECT_EQ(small.status, 200);
    EXPECT_EQ(small.body, tinyPng());

    Multipart background;
    background.file("file", "bg.png", tinyPng());
    ASSERT_EQ(send(port(), {"POST", "/api/v1/projects/p1/pages/Main/background", background.finish(), m_token,
                            background.contentType()})
                  .status,
              200);
    // The uploaded background is reachable under its own file name below the page, and it is
    // served with the type of a PNG.
    const HttpResult file = read("Main/bg.png");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.header("content-type"), QByteArray("image/png"));

    // Neither the name nor the content is that of an image, so the 400 does not tell which of the
    // two the server looks at.
    Multipart notImage;
    notImage.file("file", "evil.html", "<script>alert(1)</script>");
    EXPECT_EQ(send(port(), {"POST", "/api/v1/projects/p1/pages/Main/background", notImage.finish(), m_token,
                            notImage.contentType()})
                  .status,
              400);
}

TEST_F(PageTest, ResourcesFollowTheirPageAndGoWithIt)
{
    ASSERT_EQ(save("?group=A", {pageRecord(QStringLiteral("Main"))}).status, 200);
    Multipart background;
    background.file("file", "bg.png", tinyPng());
    ASSERT_EQ(send(port(), {"POST", "/api/v1/projects/p1/pages/Main/background?group=A", background.finish(), m_token,
                            background.contentType()})
                  .status,
              200);

    // Two changes of address in a row, A/Main to A/Renamed to B/Renamed. The move has to use the
    // new name, because the old one is gone after the rename. The picture is then expected at the
    // final address, byte for byte.
    ASSERT_EQ(
        call("PATCH", "/api/v1/projects/p1/pages/Main/rename?group=A", m_token, R"({"newName":"Renamed"})").status,
        200);
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Renamed/move?fromGroup=A", m_token, R"({"toGroup":"B"})").status,
              200);
    EXPECT_EQ(read("Renamed/bg.png?group=B").body, tinyPng());

    // Deleting the folder deletes its pages; a new page of the same name starts clean.
    ASSERT_EQ(call("DELETE", "/api/v1/projects/p1/pages/groups/B", m_token).status, 200);
    EXPECT_EQ(read("Renamed?group=B").status, 404);
    ASSERT_EQ(save("?group=B", {pageRecord(QStringLiteral("Renamed"))}).status, 200);
    // The page itself exists again, as the save just before shows, so this 404 concerns the
    // picture alone. If the file had outlived its folder, the new page would have inherited it.
    EXPECT_EQ(read("Renamed/bg.png?group=B").status, 404);

    // So does deleting the project.
    ASSERT_EQ(call("DELETE", "/api/v1/projects/p1", m_token).status, 200);
    // Reusing the id p1 is the point: a project with another id would have an empty outline even
    // if the old pages were still lying in storage.
    ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p1","name":"Again"})").status, 200);
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/outline", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("totalPageCount"))
                  .toInt(),
              0);
}

TEST_F(PageTest, FixedRouteNamesAreReservedForPages)
{
    // These names are refused because a page is addressed as /pages/ followed by its name, and a
    // page called outline would have the same address as the outline itself. Each name is sent in
    // its own save, so one refusal cannot hide another.
    for (const char *name : {"outline", "groups", "all", "save", "batch-read", "export", "import", "projects-dir"}) {
        const HttpResult r = save("", {pageRecord(QString::fromLatin1(name))});
        EXPECT_EQ(r.status, 400) << name;
    }
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Main"))}).status, 200);
    // Renaming is a second way to reach a reserved name, so it needs the same check as saving.
    EXPECT_EQ(call("PATCH", "/api/v1/projects/p1/pages/Main/rename", m_token, R"({"newName":"outline"})").status, 400);
    // The fixed route still answers with the outline.
    EXPECT_TRUE(call("GET", "/api/v1/projects/p1/pages/outline", m_token)
                    .data()
                    .toObject()
                    .contains(QStringLiteral("rootPages")));
}

TEST_F(PageTest, ABadPageInABatchWritesNothing)
{
    // Good stands first on purpose. A server that wrote each page as it came to it would have
    // stored Good before tripping over the slash in the second name, and the 404 below would turn
    // into a 200.
    const HttpResult r = save("", {pageRecord(QStringLiteral("Good")), pageRecord(QStringLiteral("bad/name"))});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(read("Good").status, 404);
    QJsonObject lazy = pageRecord(QStringLiteral("Lazy"));
    // The record is otherwise the same as those other tests save with success, so the _lazy flag
    // alone brings the 400.
    lazy.insert(QStringLiteral("_lazy"), true);
    EXPECT_EQ(save("", {lazy}).status, 400);
}

TEST_F(PageTest, MalformedBodiesGetAClearMessage)
{
    // Each case pairs a raw request body with a fragment that the error message must contain; the
    // whole wording is left open.
    struct Case
    {
        const char *body;
        const char *contains;
    };
    // The bodies fail at three successive depths: the first does not parse, the second parses but
    // is an array, and the third is an object whose pages member is a number.
    const Case cases[] = {
        {"{\"pages\": [", "Malformed JSON"},
        {"[1,2]", "must be an object"},
        {"{\"pages\": 3}", "pages"},
    };
    for (const Case &c : cases) {
        const HttpResult r = call("POST", "/api/v1/projects/p1/pages/save", m_token, c.body);
        EXPECT_EQ(r.status, 400) << c.body;
        EXPECT_TRUE(r.json().value(QStringLiteral("message")).toString().contains(QString::fromLatin1(c.contains)))
            << r.body.toStdString();
    }
}

TEST_F(PageTest, BatchReadAndReadAll)
{
    ASSERT_EQ(save("?group=G", {pageRecord(QStringLiteral("A")), pageRecord(QStringLiteral("B"))}).status, 200);
    const QJsonArray batch = call("POST", "/api/v1/projects/p1/pages/batch-read", m_token,
                                  R"({"names":["A","Missing"],"groupName":"G"})")
                                 .data()
                                 .toObject()
                                 .value(QStringLiteral("pages"))
                                 .toArray();
    // A name that is not found does not fail the request. It gets its own entry with success
    // false, and the entries come in the order asked for: A first, then Missing.
    ASSERT_EQ(batch.size(), 2);
    EXPECT_TRUE(batch[0].toObject().value(QStringLiteral("success")).toBool());
    EXPECT_FALSE(batch[1].toObject().value(QStringLiteral("success")).toBool());
    // No folder is named and both pages lie in G, so a count of 2 shows that this route reads
    // across folders.
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/all/data", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("pages"))
                  .toArray()
                  .size(),
              2);
}

TEST_F(PageTest, ZipExportImportRoundTrip)
{
    // Main gets 2 graphics and Pump 4, and Pump alone has a background and a folder. With
    // different contents, a mix-up of pages, folders or files during the round trip would show.
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Main"), 2)}).status, 200);
    ASSERT_EQ(save("?group=Area", {pageRecord(QStringLiteral("Pump"), 4)}).status, 200);
    Multipart background;
    background.file("file", "bg.png", tinyPng());
    ASSERT_EQ(send(port(), {"POST", "/api/v1/projects/p1/pages/Pump/background?group=Area", background.finish(),
                            m_token, background.contentType()})
                  .status,
              200);

    // Sent without a body, the export covers the whole project, folders included; the import below
    // counts 2 pages.
    const HttpResult exported = call("POST", "/api/v1/projects/p1/pages/export", m_token);
    ASSERT_EQ(exported.status, 200);
    EXPECT_EQ(exported.header("content-type"), QByteArray("application/zip"));

    // Importing into an empty second project leaves p1 as the reference to compare with.
    ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p2","name":"Copy"})").status, 200);
    Multipart upload;
    upload.file("file", "pages.zip", exported.body);
    const HttpResult imported = send(port(), {"POST", "/api/v1/projects/p2/pages/import", upload.finish(), m_token,
                                              upload.contentType()});
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    EXPECT_EQ(imported.data().toObject().value(QStringLiteral("imported")).toInt(), 2);

    EXPECT_EQ(call("GET", "/api/v1/projects/p2/pages/Main", m_token).data(), read("Main").data());
    EXPECT_EQ(call("GET", "/api/v1/projects/p2/pages/Pump?group=Area", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("graphics"))
                  .toArray()
                  .size(),
              4);
    EXPECT_EQ(call("GET", "/api/v1/projects/p2/pages/Pump/bg.png?group=Area", m_token).body, tinyPng());

    // Again without overwrite: existing pages are kept and reported.
    Multipart again;
    again.file("file", "pages.zip", exported.body);
    const HttpResult second = send(port(), {"POST", "/api/v1/projects/p2/pages/import", again.finish(), m_token,
                                            again.contentType()});
    // Both pages are there from the first import, so both are listed as skipped. Existing pages do
    // not turn a page import into an error, whereas the project import further down answers 409.
    EXPECT_EQ(second.data().toObject().value(QStringLiteral("skipped")).toArray().size(), 2);
}

TEST_F(PageTest, ProjectExportImportRoundTrip)
{
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Main"), 2)}).status, 200);
    // The theme gives the project a config that must travel in the archive; it is compared at the
    // end of the test.
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1", m_token, R"({"config":{"theme":"dark"}})").status, 200);
    const HttpResult exported = call("POST", "/api/v1/projects/p1/export", m_token);
    ASSERT_EQ(exported.status, 200);
    // The project is removed before the import, so whatever is found afterwards has to come from
    // the archive.
    ASSERT_EQ(call("DELETE", "/api/v1/projects/p1", m_token).status, 200);
    EXPECT_EQ(call("GET", "/api/v1/projects/p1", m_token).status, 404);

    // Builds a new form around the same archive for each call, since the test imports it three
    // times. The argument is put into the query as text, so it has to be true or false.
    const auto importProject = [&](const char *overwrite) {
        Multipart upload;
        upload.file("file", "p1.zip", exported.body);
        return send(port(), {"POST", QByteArray("/api/v1/projects/import?overwrite=") + overwrite, upload.finish(),
                             m_token, upload.contentType()});
    };
    const HttpResult imported = importProject("false");
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    EXPECT_EQ(call("GET", "/api/v1/projects/p1", m_token).data().toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Plant"));
    EXPECT_EQ(read("Main").status, 200);
    EXPECT_EQ(importProject("false").status, 409);

    // Overwriting gives the project the archive's config whole, not merged into the current one.
    ASSERT_EQ(call("PATCH", "/api/v1/projects/p1", m_token, R"({"config":{"carousel":{"enabled":true}}})").status, 200);
    ASSERT_EQ(importProject("true").status, 200);
    // Compared as a whole object: the carousel entry patched in just before must be gone, and the
    // theme alone must remain.
    EXPECT_EQ(call("GET", "/api/v1/projects/p1", m_token).data().toObject().value(QStringLiteral("config")).toObject(),
              (QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")}}));
}

TEST_F(PageTest, ImportRefusesUnsafeArchivesAndKeepsOldData)
{
    ASSERT_EQ(save("", {pageRecord(QStringLiteral("Main"), 2)}).status, 200);
    // Kept as raw bytes, so that any change to the stored page shows up, not just a different
    // number of graphics.
    const QByteArray before = read("Main").body;

    ZipWriter traversal;
    traversal.add(QStringLiteral("../../evil.json"), "{}");
    traversal.add(QStringLiteral("manifest.json"), R"({"format":"velmora-pages","version":1,"pages":[]})");

    // Two bundles for one archive: bad has a name that climbs out of its folder, while good is a
    // proper replacement for the stored Main with 9 graphics in place of 2.
    PageBundle bad;
    bad.name = QStringLiteral("../Main");
    bad.record = pageRecord(QStringLiteral("x"));
    PageBundle good;
    good.name = QStringLiteral("Main");
    good.record = pageRecord(QStringLiteral("Main"), 9);

    // Good is written ahead of bad, so an import that stored pages one by one would already have
    // replaced Main when it met the bad name.
    const QByteArray archives[] = {traversal.finish(), PageArchive::write({good, bad}), QByteArray("not a zip at all")};
    for (const QByteArray &archive : archives) {
        Multipart upload;
        upload.file("file", "x.zip", archive);
        // With overwrite=true the import is allowed to replace Main. Without it an existing page
        // is kept anyway, and the comparison after the loop step would prove nothing.
        const HttpResult r = send(port(), {"POST", "/api/v1/projects/p1/pages/import?overwrite=true", upload.finish(),
                                           m_token, upload.contentType()});
        EXPECT_EQ(r.status, 400) << r.body.toStdString();
        EXPECT_EQ(read("Main").body, before);
    }
}

TEST_F(PageTest, RestartKeepsEverything)
{
    ASSERT_EQ(save("?group=Area", {pageRecord(QStringLiteral("Kept"), 5)}).status, 200);
    // Logs in before the restart, so that both the access token and the refresh token used below
    // were issued by the earlier run.
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QByteArray before = read("Kept?group=Area").body;

    restartServer();
    // The signing secret survives, so tokens stay valid across restarts.
    const QString access = session.value(QStringLiteral("accessToken")).toString();
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/Kept?group=Area", access).body, before);
    // No access token is sent here; the refresh token in the body is the sole credential, so it
    // too must have outlasted the restart.
    EXPECT_EQ(call("POST", "/api/v1/auth/refresh", {},
                   json({{QStringLiteral("refreshToken"), session.value(QStringLiteral("refreshToken"))}}))
                  .status,
              200);
    EXPECT_EQ(call("GET", "/api/v1/projects/p1", access).status, 200);
}

TEST_F(PageTest, ProjectListPagesAndFilters)
{
    for (int i = 0; i < 5; ++i)
        call("POST", "/api/v1/projects", m_token, json({{QStringLiteral("name"), QStringLiteral("Line %1").arg(i)}}));
    // Five projects match Line, while p1 is called Plant and is filtered out. At 2 per page that
    // makes 5 / 2 rounded up, so 3 pages, and page 2 is a full one with 2 entries. The total
    // counts matches before paging.
    const HttpResult page = call("GET", "/api/v1/projects?page=2&pageSize=2&keyword=Line", m_token);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.data().toArray().size(), 2);
    const QJsonObject pagination = page.json().value(QStringLiteral("pagination")).toObject();
    EXPECT_EQ(pagination.value(QStringLiteral("total")).toInt(), 5);
    EXPECT_EQ(pagination.value(QStringLiteral("totalPages")).toInt(), 3);
    // Three reasons to refuse an id: it looks like a path, it equals the fixed route
    // /projects/overview, or it is in use. The first two are bad input and give 400, the last is a
    // conflict and gives 409.
    EXPECT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"../x","name":"Bad"})").status, 400);
    EXPECT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"overview","name":"Bad"})").status, 400);
    EXPECT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p1","name":"Dup"})").status, 409);
}

} // namespace
} // namespace velmora::server::testing
