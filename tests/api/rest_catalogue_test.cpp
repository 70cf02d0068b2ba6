/*
 * Tests the path from a catalogue entry to a request, and the page cache, tolerant queries and URL
 * helpers built around it. The catalogue tests check the embedded table, the parser's refusals and
 * the way buildRequest fills and escapes paths. The page tests count requests at a local test
 * server to tell a cached answer from a fetched one, and move a fixture clock to expire entries.
 * The remaining tests compare neutral results and resolved addresses with tables of expected
 * values.
 */
#include "support/client_fixture.h"

#include "api/rest/api_catalogue.h"
#include "api/rest/lenient_queries.h"
#include "api/rest/page_service.h"
#include "api/rest/resource_urls.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::testing {
namespace {

TEST(ApiCatalogue, embeddedTableIsCompleteAndConsistent)
{
    const ApiCatalogue &c = ApiCatalogue::builtIn();
    for (const char *group : {"pageApi", "projectApi", "datatagApi", "dataQueryApi", "deviceApi", "alarmApi",
                              "systemApi", "databaseApi", "aiProviderApi", "kbApi", "galleryApi", "menuApi"})
        EXPECT_TRUE(c.groups().contains(QString::fromLatin1(group))) << group;
    for (const CatalogueOperation &op : c.operations()) {
        for (const QString &e : op.encoded)
            EXPECT_TRUE(op.pathParameters().contains(e)) << qPrintable(op.group + u'.' + op.name);
        EXPECT_FALSE(op.bodyKinds.isEmpty());
    }
    const CatalogueOperation *write = c.find(QStringLiteral("deviceApi"), QStringLiteral("writeTag"));
    ASSERT_TRUE(write);
    // The flag matters because a control write that cannot reach the server is rejected instead of
    // parked, so a device command is not sent late.
    EXPECT_TRUE(write->controlWrite);
    EXPECT_EQ(c.find(QStringLiteral("projectApi"), QStringLiteral("exportProjectZip"))->timeoutMs, 0);
}

TEST(ApiCatalogue, rejectsMalformedTables)
{
    // In order: text that is not JSON, an unsupported method, a path without a leading slash, and
    // two operations with the same name in one group.
    const QList<QByteArray> bad = {
        "not json",
        R"({"groups":{"a":[{"name":"x","method":"FETCH","path":"/x"}]}})",
        R"({"groups":{"a":[{"name":"x","method":"GET","path":"x"}]}})",
        R"({"groups":{"a":[{"name":"x","method":"GET","path":"/x"},{"name":"x","method":"GET","path":"/y"}]}})",
    };
    for (const QByteArray &json : bad)
        EXPECT_FALSE(ApiCatalogue::fromJson(json).ok()) << json.constData();
}

struct BuildCase
{
    const char *name;
    const char *group;
    const char *operation;
    QHash<QString, QString> path;
    QList<QPair<QString, QString>> query;
    const char *expectedPath; // null: the build must fail
    BodyKind body;
};

class BuildRequest : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(BuildRequest, fillsAndEncodesPath)
{
    const BuildCase &c = GetParam();
    const CatalogueOperation *op = ApiCatalogue::builtIn().find(QString::fromLatin1(c.group),
                                                                QString::fromLatin1(c.operation));
    ASSERT_TRUE(op);
    OperationArgs args;
    args.path = c.path;
    args.query = c.query;
    const Result<ApiRequest> r = ApiCatalogue::buildRequest(*op, args);
    if (!c.expectedPath) {
        EXPECT_FALSE(r.ok());
        return;
    }
    ASSERT_TRUE(r.ok()) << qPrintable(r.error());
    EXPECT_EQ(r.value().path, QString::fromUtf8(c.expectedPath));
    EXPECT_EQ(r.value().bodyKind, c.body);
}

const QString P = QStringLiteral("projectId");
// Escaping keeps a value inside one path segment: in "a b/c" the space becomes %20 and the slash
// %2F, and "../../users" turns into ..%2F..%2Fusers, which has no separator left. An unset query
// value is accepted, while an undeclared name such as evil fails the build. The compared path
// holds no query, so filterQueryAccepted shows that level is allowed but not how it is sent.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildRequest,
    ::testing::Values(
        BuildCase{"pageNameWithSpaceAndSlash",
                  "pageApi",
                  "readPage",
                  {{P, QStringLiteral("p1")}, {QStringLiteral("pageName"), QStringLiteral("a b/c")}},
                  {},
                  "/projects/p1/pages/a%20b%2Fc",
                  BodyKind::None},
        BuildCase{"idFromDataCannotEscapeItsSegment",
                  "deviceApi",
                  "getById",
                  {{P, QStringLiteral("p1")}, {QStringLiteral("deviceId"), QStringLiteral("../../users")}},
                  {},
                  "/projects/p1/devices/..%2F..%2Fusers",
                  BodyKind::None},
        BuildCase{"exportWithoutOptionsHasNoQuery",
                  "projectApi",
                  "exportProjectZip",
                  {{P, QStringLiteral("p1")}},
                  {{QStringLiteral("includePages"), QString()}},
                  "/projects/p1/export",
                  BodyKind::Empty},
        BuildCase{
            "missingParameterFails", "pageApi", "readPage", {{P, QStringLiteral("p1")}}, {}, nullptr, BodyKind::None},
        BuildCase{"unknownQueryFails",
                  "pageApi",
                  "listPages",
                  {{P, QStringLiteral("p1")}},
                  {{QStringLiteral("evil"), QStringLiteral("1")}},
                  nullptr,
                  BodyKind::None},
        BuildCase{"filterQueryAccepted",
                  "alarmApi",
                  "getRecords",
                  {{P, QStringLiteral("p1")}},
                  {{QStringLiteral("level"), QStringLiteral("high")}},
                  "/projects/p1/alarms/records",
                  BodyKind::None},
        BuildCase{"jsonBodyDefault",
                  "pageApi",
                  "createGroup",
                  {{P, QStringLiteral("p1")}},
                  {},
                  "/projects/p1/pages/groups",
                  BodyKind::Json}),
    [](const auto &info) { return std::string(info.param.name); });

class PageServiceTest : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        server.setHandler([](const RecordedRequest &) {
            // The page is wrapped twice: the outer pair is the envelope, the inner success and
            // data belong to the page reply. pageDocument has to return the innermost object,
            // {"name":"A"}.
            return CannedReply::json(200, QJsonObject{{"success", true},
                                                      {"data", QJsonObject{{"success", true},
                                                                           {"data", QJsonObject{{"name", "A"}}}}}});
        });
        pages = std::make_unique<PageService>(*client, clock);
    }
    int reads(const QByteArray &path) const { return server.countRequests("GET", path); }
    std::unique_ptr<PageService> pages;
};

TEST_F(PageServiceTest, identicalReadsShareOneRequestUntilExpiry)
{
    const ApiCallPtr a = pages->readPage(QStringLiteral("p"), QStringLiteral("A"));
    const ApiCallPtr b = pages->readPage(QStringLiteral("p"), QStringLiteral("A"));
    EXPECT_EQ(a, b); // shared while still running
    ASSERT_TRUE(await(a).ok);
    EXPECT_EQ(PageService::pageDocument(a->outcome())->value(u"name").toString(), u"A");
    // Moving the clock by exactly the lifetime is enough to expire the entry. The first request
    // served both a and b, and the read after expiry is the second, hence 2 in total.
    clock.advance(PageReadCache::CACHE_TTL_MS);
    await(pages->readPage(QStringLiteral("p"), QStringLiteral("A")));
    EXPECT_EQ(reads("/api/v1/projects/p/pages/A"), 2);
}

TEST_F(PageServiceTest, writesDropTheEntriesTheyChange)
{
    struct Case
    {
        const char *name;
        std::function<void(PageService &)> write;
        QString readGroup;
    };
    const QList<Case> cases = {
        {"save", [](PageService &s) { s.savePage(QStringLiteral("p"), QStringLiteral("A"), QJsonObject{}); }, {}},
        {"saveAllInGroup",
         [](PageService &s) {
             s.saveAllPages(QStringLiteral("p"), QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{{"name", "B"}}},
                            {.groupName = QStringLiteral("G")});
         },
         QStringLiteral("G")},
        {"rename",
         [](PageService &s) { s.renamePage(QStringLiteral("p"), QStringLiteral("A"), QStringLiteral("Z")); },
         {}},
        {"delete", [](PageService &s) { s.deletePage(QStringLiteral("p"), QStringLiteral("A")); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages->clearCache();
        await(pages->readPage(QStringLiteral("p"), QStringLiteral("A"), c.readGroup));
        const int before = server.requests().size();
        // The write is not awaited, so the read right after it must already miss the cache: the
        // entry has to go when the write is issued, not when its reply arrives.
        c.write(*pages);
        await(pages->readPage(QStringLiteral("p"), QStringLiteral("A"), c.readGroup));
        // Two new requests are due, the write and the repeated read; a read answered from the
        // cache would leave the count at one and the wait would fail.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 2; }));
    }
}

TEST_F(PageServiceTest, pageListKeysAndGroupDeletion)
{
    await(pages->listPages(QStringLiteral("p")));
    await(pages->listPages(QStringLiteral("p"), QStringLiteral("G")));
    // The group is part of the cache key, so the unfiltered list and the list of G are fetched
    // separately.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().query, "group=G");
    await(pages->deleteGroup(QStringLiteral("p"), QStringLiteral("G")));
    await(pages->listPages(QStringLiteral("p")));
    await(pages->listPages(QStringLiteral("p"), QStringLiteral("G")));
    // Deleting G drops both lists, so the two fetches before and the two after add up to 4. The
    // count goes by path without the query, so filtered and unfiltered lists are counted together.
    EXPECT_EQ(reads("/api/v1/projects/p/pages"), 4);
}

TEST_F(PageServiceTest, sessionEndForgetsCachedReplies)
{
    await(pages->listGroups(QStringLiteral("p")));
    // The service is not told directly; ending the session on the client must be enough to empty
    // its cache, or the next session could be given the old replies.
    client->clearSessionState();
    await(pages->listGroups(QStringLiteral("p")));
    EXPECT_EQ(reads("/api/v1/projects/p/pages/groups"), 2);
}

TEST_F(PageServiceTest, saveAllWithPreviewGoesMultipart)
{
    // With a preview image the request goes out as multipart, and the pages travel in its
    // pagesJson field.
    await(pages->saveAllPages(QStringLiteral("p"), QJsonArray{QJsonObject{{"name", "A"}}},
                              {.preview = QByteArray("PNG"), .previewPageName = QStringLiteral("A")}));
    const RecordedRequest &r = server.requests().last();
    EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(r.body.contains("name=\"pagesJson\""));
    EXPECT_TRUE(r.body.contains("name=\"previewPageName\""));
}

TEST_F(PageServiceTest, pageMissingWithoutSuccessOrData)
{
    // One body has data but reports failure, the other reports success without data; neither
    // counts as a page.
    for (const char *body : {R"({"data":{"success":false,"data":{}}})", R"({"data":{"success":true}})"}) {
        server.setHandler([&](const RecordedRequest &) {
            CannedReply r;
            r.body = body;
            return r;
        });
        // Both rounds read the same page, so the first reply must not be served again from the
        // cache.
        pages->clearCache();
        EXPECT_FALSE(PageService::pageDocument(await(pages->readPage(QStringLiteral("p"), QStringLiteral("A")))))
            << body;
    }
}

using LenientQueriesTest = ClientFixture;

TEST_F(LenientQueriesTest, failuresBecomeNeutralAnswersWithoutMessages)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        bool exists;
        int latestCount;
        bool channelOk;
    };
    // bareTrue counts as success but holds no map, so latest is empty. bareMap has two entries yet
    // no success flag, so the project exists while the channel test gives false. The failed
    // statuses give false, 0 and false.
    const QList<Case> cases = {
        {"okEnvelope", 200, R"({"success":true,"data":{"t1":{"value":1}}})", true, 1, true},
        {"bareTrue", 200, "true", true, 0, true},
        {"bareMap", 200, R"({"t1":{"value":1},"t2":{"value":2}})", true, 2, false},
        {"serverError", 500, R"({"message":"boom"})", false, 0, false},
        {"notFound", 404, "{}", false, 0, false},
    };
    ApiOperations ops(*client);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const RecordedRequest &) {
            CannedReply r;
            r.status = c.status;
            r.body = c.body;
            return r;
        });
        std::optional<bool> exists, channel;
        std::optional<QJsonObject> latest;
        checkProjectExists(ops, QStringLiteral("p1"), nullptr, [&](bool v) { exists = v; });
        batchGetLatest(ops, QStringLiteral("p1"), {QStringLiteral("t1")}, nullptr, [&](QJsonObject v) { latest = v; });
        testNotificationChannel(ops, QStringLiteral("email"), QStringLiteral("a@b.io"), nullptr,
                                [&](bool v) { channel = v; });
        // A callback skipped on failure would leave its optional empty and the wait would fail, so
        // the helpers have to answer for the 500 and 404 rows too.
        ASSERT_TRUE(waitUntil([&] { return exists && latest && channel; }));
        EXPECT_EQ(*exists, c.exists);
        EXPECT_EQ(latest->size(), c.latestCount);
        EXPECT_EQ(*channel, c.channelOk);
    }
    // Checked after the rows, so it covers the 500 reply, whose message "boom" must stay hidden.
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(projectImageUrl(QStringLiteral("p 1"), QStringLiteral("http://h:4000/")),
              u"http://h:4000/api/v1/projects/p%201/image");
}

TEST(ResourceUrls, backendAddresses)
{
    const QString base = QStringLiteral("http://h:4000//");
    // In these rows only an address with a single leading slash gets the base, and the two slashes
    // that end base are cut so that one separator remains before uploads. Two leading slashes, a
    // scheme or a relative path leave the input as it is.
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("//cdn/x.png"), QStringLiteral("//cdn/x.png")},
        {QStringLiteral("https://a/b"), QStringLiteral("https://a/b")},
        {QStringLiteral("data:image/png;base64,AA"), QStringLiteral("data:image/png;base64,AA")},
        {QStringLiteral("blob:x"), QStringLiteral("blob:x")},
        {QStringLiteral("img/a.png"), QStringLiteral("img/a.png")},
        {QStringLiteral("/uploads/a.png"), QStringLiteral("http://h:4000/uploads/a.png")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(resolveBackendResourceUrl(in, base), out) << qPrintable(in);
    EXPECT_EQ(resolveBackendResourceUrl(QStringLiteral("/a"), QString()), u"/a");
}

TEST(ResourceUrls, assetPaths)
{
    const QString base = QStringLiteral("/api/v1");
    // An existing API prefix is replaced rather than stacked, so /api/v2/projects/p/image becomes
    // /api/v1/projects/p/image. Unlike in resolveBackendResourceUrl, a relative path is prefixed
    // here too, and img/a.png gives the same result as /img/a.png.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("/api/v2/projects/p/image"), QStringLiteral("/api/v1/projects/p/image")},
        {QStringLiteral("img/a.png"), QStringLiteral("/api/v1/img/a.png")},
        {QStringLiteral("/img/a.png"), QStringLiteral("/api/v1/img/a.png")},
        {QStringLiteral("data:image/png;base64,AA"), QStringLiteral("data:image/png;base64,AA")},
        {QStringLiteral("http://x/y"), QStringLiteral("http://x/y")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(resolveAssetPath(in, base), out) << qPrintable(in);
}

} // namespace
} // namespace velmora::testing
