/*
 * Checks what the project store and the project context keep after each reply, using a fake
 * gateway that records calls and answers only when a test tells it to. That lets a test answer two
 * requests in reverse order or look at the state while one is still open. Most store tests begin
 * with load(), which leaves two projects and a total of five, and later counts build on those
 * numbers. The context tests cover the default project: one read shared by its callers, and writes
 * that change the kept id only when they succeed.
 */
#include "console/projects/project_context.h"
#include "console/projects/project_store.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

namespace {

// One reply, the second page of three: five projects at two per page. The entries differ on
// purpose. The second gives its name under "name" instead of "projectName" and has no "enabled"
// field, so both spellings and the missing flag are covered.
const char *TWO_PAGES = R"({"success": true, "data": [
  {"projectId": "plant_a", "projectName": "Plant A", "enabled": true, "pageCount": 3},
  {"projectId": "plant_b", "name": "Plant B"}],
  "pagination": {"page": 2, "pageSize": 2, "total": 5, "totalPages": 3}})";

struct StoreFixture : ::testing::Test
{
    void SetUp() override
    {
        // Some expected errors are catalogue texts, so the language has to be fixed before a
        // request can fail.
        velmora::testing::useEnglish();
    }
    // Declared before the store, which is built from a reference to it and must be destroyed
    // first.
    FakeRestGateway gateway;
    ProjectStore store{gateway};

    // Sends a list request and answers it at once, so the store is filled when this returns. Page
    // and size match the paging block in the reply.
    void load(const char *reply = TWO_PAGES)
    {
        store.fetchProjects(2, 2, std::nullopt, true);
        FakeRestGateway::ok(gateway.last(QStringLiteral("projectApi.list")), reply);
    }
};

} // namespace

TEST_F(StoreFixture, ListQueriesCarryPagingKeywordAndDisabledProjects)
{
    struct Case
    {
        int page, pageSize;
        std::optional<QString> keyword;
        bool includeDisabled;
        const char *expectedQuery;
    };
    // The keyword is remembered between requests until a new one (even empty) is given.
    const Case cases[] = {
        {1, 20, std::nullopt, true, "page=1&pageSize=20&includeDisabled=true"},
        {1, 20, QStringLiteral("  pump "), true, "page=1&pageSize=20&keyword=pump&includeDisabled=true"},
        {3, 20, std::nullopt, true, "page=3&pageSize=20&keyword=pump&includeDisabled=true"},
        {1, 20, QString(), false, "page=1&pageSize=20"},
    };
    // The rows share one store and depend on their order. "  pump " is trimmed and sent as "pump",
    // the third row gives no keyword and still sends it, and the empty string in the fourth drops
    // it. When includeDisabled is false the parameter is left out rather than sent as false.
    for (const Case &c : cases) {
        store.fetchProjects(c.page, c.pageSize, c.keyword, c.includeDisabled);
        const ApiRequest request = gateway.calls.back().request();
        EXPECT_EQ(request.path, QStringLiteral("/projects"));
        EXPECT_EQ(velmora::testing::queryText(request), QLatin1String(c.expectedQuery));
    }
}

TEST_F(StoreFixture, ListReplyFillsProjectsAndPaging)
{
    load();
    // Stops here on a wrong size, because the next lines index into the list.
    ASSERT_EQ(store.projects().size(), 2);
    EXPECT_EQ(project_record::id(store.projects()[0]), QStringLiteral("plant_a"));
    EXPECT_EQ(project_record::name(store.projects()[1]), QStringLiteral("Plant B"));
    EXPECT_FALSE(project_record::enabled(store.projects()[1])); // absent counts as disabled
    EXPECT_EQ(store.pagination().total, 5);
    // Page 2 of 3 was loaded, so one page is still to come.
    EXPECT_TRUE(store.hasMore());
    EXPECT_FALSE(store.loading());
}

TEST_F(StoreFixture, FailedListEmptiesTheListAndKeepsTheReason)
{
    // Starting from a filled list gives the first failure two projects and a total of 5 to clear.
    load();
    struct Case
    {
        QString message;
        bool offline;
        QString expectedError;
    };
    // The server's own message wins, and an empty one falls back to the catalogue text. Being
    // offline does not change that text; it only shows in the separate flag.
    const Case cases[] = {
        {QStringLiteral("database locked"), false, QStringLiteral("database locked")},
        {QString(), false, QStringLiteral("Failed to load the project list")},
        {QString(), true, QStringLiteral("Failed to load the project list")},
    };
    for (const Case &c : cases) {
        store.fetchProjects();
        FakeRestGateway::fail(gateway.last(QStringLiteral("projectApi.list")), c.message, c.offline);
        EXPECT_TRUE(store.projects().isEmpty());
        EXPECT_EQ(store.pagination().total, 0);
        EXPECT_EQ(store.error(), c.expectedError);
        EXPECT_EQ(store.offline(), c.offline);
    }
}

TEST_F(StoreFixture, AnOlderListReplyDoesNotOverwriteANewerOne)
{
    store.fetchProjects(1);
    store.fetchProjects(2);
    auto lists = gateway.of(QStringLiteral("projectApi.list"));
    // Both requests are open, and the newer one is answered first. The late reply for page 1
    // carries an empty list and a total of 0, so a size of 2 afterwards proves that it was
    // dropped. Loading has ended too, although the replies came out of order.
    FakeRestGateway::ok(lists[1], TWO_PAGES);
    FakeRestGateway::ok(lists[0], R"({"data": [], "pagination": {"page": 1, "total": 0}})");
    EXPECT_EQ(store.projects().size(), 2);
    EXPECT_FALSE(store.loading());
}

TEST_F(StoreFixture, WritesKeepTheListInStep)
{
    load();
    bool ok = false;
    store.createProject(QJsonObject{{QStringLiteral("projectName"), QStringLiteral("New")}},
                        [&](bool success, const QJsonObject &, const QString &) { ok = success; });
    FakeRestGateway::ok(gateway.last(QStringLiteral("projectApi.create")),
                        R"({"data": {"projectId": "proj_x", "projectName": "New"}})");
    EXPECT_TRUE(ok);
    // The new project goes to the front and the total rises from 5 to 6. This moves plant_b from
    // index 1 to index 2, where the checks below look for it.
    EXPECT_EQ(project_record::id(store.projects().first()), QStringLiteral("proj_x"));
    EXPECT_EQ(store.pagination().total, 6);

    store.toggleProjectEnabled(QStringLiteral("plant_b"), true, [](bool, const QJsonObject &, const QString &) {});
    auto *toggle = gateway.last(QStringLiteral("projectApi.update"));
    EXPECT_EQ(toggle->body(), (QJsonObject{{QStringLiteral("enabled"), true}}));
    // The reply carries no project, so the new enabled state can only come from the change that
    // was sent.
    FakeRestGateway::ok(toggle, R"({"success": true})");
    EXPECT_TRUE(project_record::enabled(store.projects()[2]));
    EXPECT_EQ(project_record::name(store.projects()[2]), QStringLiteral("Plant B")); // merged, not replaced

    // Makes plant_a the current project, so that the delete below also has to clear it.
    store.fetchProject(QStringLiteral("plant_a"));
    FakeRestGateway::ok(gateway.last(QStringLiteral("projectApi.getById")), R"({"data": {"projectId": "plant_a"}})");
    ASSERT_TRUE(store.currentProject());
    store.deleteProject(QStringLiteral("plant_a"), {}, [](const RestReply &) {});
    FakeRestGateway::ok(gateway.last(QStringLiteral("projectApi.delete")), R"({"success": true})");
    // Three entries less one leaves two, and the total goes back from 6 to 5.
    EXPECT_EQ(store.projects().size(), 2);
    EXPECT_EQ(store.pagination().total, 5);
    EXPECT_FALSE(store.currentProject());
}

TEST_F(StoreFixture, FailedWritesReportTheServerMessageOrTheirOwnKey)
{
    load();
    QString reported;
    store.deleteProject(QStringLiteral("plant_a"), {}, [&](const RestReply &r) { reported = r.message; });
    // With no message from the server, each operation falls back to a text of its own, which the
    // store puts into the reply before handing it on. The update below does get a message and
    // reports it unchanged.
    FakeRestGateway::fail(gateway.last(QStringLiteral("projectApi.delete")), QString());
    EXPECT_EQ(reported, QStringLiteral("Failed to delete the project"));
    EXPECT_EQ(store.projects().size(), 2); // nothing removed

    store.updateProject(QStringLiteral("plant_a"), {}, [&](bool, const QJsonObject &, const QString &e) { reported = e; });
    FakeRestGateway::fail(gateway.last(QStringLiteral("projectApi.update")), QStringLiteral("version too long"));
    EXPECT_EQ(reported, QStringLiteral("version too long"));
}

TEST(ProjectContext, OneDefaultReadPerWindowSharedByEveryCaller)
{
    velmora::testing::FakeProjectContext window;
    FakeRestGateway &gateway = *window.server;
    ProjectContext &context = *window.context;
    QStringList answers;
    QObject view;
    auto gone = std::make_unique<QObject>();
    context.loadDefault(&view, [&](const QString &id) { answers.append(id); });
    context.loadDefault(&view, [&](const QString &id) { answers.append(id); });
    // This caller's receiver is destroyed before the reply. Had its callback still run,
    // "gone:plant_b" would appear among the answers.
    context.loadDefault(gone.get(), [&](const QString &id) { answers.append(QStringLiteral("gone:") + id); });
    gone.reset(); // a view rebuilt while the read is under way hears nothing
    ASSERT_EQ(gateway.calls.size(), 1u);
    FakeRestGateway::ok(&gateway.calls[0], R"({"data": {"projectId": "plant_b"}})");
    // Asked after the reply, this caller is answered at once from the kept id. That makes three
    // answers from a single request: two that were waiting and this one.
    context.loadDefault(&view, [&](const QString &id) { answers.append(id); });
    EXPECT_EQ(gateway.calls.size(), 1u);
    EXPECT_EQ(answers, (QStringList{"plant_b", "plant_b", "plant_b"}));

    const QList<QJsonObject> listed{QJsonObject{{QStringLiteral("projectId"), QStringLiteral("plant_b")}}};
    EXPECT_EQ(context.resolvePreferredProjectId(listed), QStringLiteral("plant_b"));
    // The default counts as preferred only if the given list contains it, so an empty list gives
    // an empty id.
    EXPECT_EQ(context.resolvePreferredProjectId({}), QString());

    // Clearing the default leaves the other views without a preferred project.
    context.clearDefaultProject({});
    EXPECT_EQ(gateway.calls.back().operation, QStringLiteral("projectApi.clearDefaultProject"));
    FakeRestGateway::ok(&gateway.calls.back(), R"({"success": true})");
    // The list still contains plant_b, so the empty result comes from the cleared default and not
    // from a missing entry.
    EXPECT_EQ(context.resolvePreferredProjectId(listed), QString());

    context.setDefaultProject(QStringLiteral("plant_a"), {});
    EXPECT_EQ(gateway.calls.back().body(), (QJsonObject{{QStringLiteral("projectId"), QStringLiteral("plant_a")}}));
    FakeRestGateway::fail(&gateway.calls.back(), QStringLiteral("forbidden"));
    EXPECT_EQ(context.defaultProjectId(), QString()); // unchanged by a refused write
}

TEST(ProjectContext, AFailedReadMeansNoDefault)
{
    velmora::testing::FakeProjectContext window;
    FakeRestGateway &gateway = *window.server;
    ProjectContext &context = *window.context;
    // The starting value tells a callback that never ran from one that reported an empty id.
    QString answer = QStringLiteral("unset");
    context.loadDefault(&context, [&](const QString &id) { answer = id; });
    FakeRestGateway::fail(&gateway.calls[0], QStringLiteral("boom"));
    EXPECT_EQ(answer, QString());
    // A failed read still counts as finished, so a view waiting for the default is not held up by
    // the error.
    EXPECT_TRUE(context.loaded());
}
