/*
 * Takes projects through their life against a running server, so that the store, the project
 * context and the server's replies are checked together. Each test starts an asynchronous call
 * whose callback fills an optional captured by reference, then waits until that optional has a
 * value. The first test carries the code the server returned on creation through every later step.
 * The second checks how a refused creation comes back.
 */
#include "console_server_fixture.h"

#include "console/projects/project_context.h"
#include "console/projects/project_form.h"
#include "console/projects/project_manage_model.h"
#include "console/projects/project_store.h"

namespace velmora::testing {
namespace {

// The console's project requests against velmora-server with its demo data.
class ProjectsAgainstServer : public ConsoleAgainstServer
{
protected:
    void SetUp() override
    {
        ConsoleAgainstServer::SetUp();
        // Without a gateway there is nothing to bind the store's reference to, so the store stays
        // null.
        if (!gateway)
            return;
        store = std::make_unique<ProjectStore>(*gateway);
    }

    // Runs one store write and waits until its callback has delivered the project. A refused write
    // is recorded as a failure but does not stop the test. If no reply comes, the caller gets an
    // empty object rather than an unset optional.
    QJsonObject settle(const std::function<void(ProjectStore::Done)> &start)
    {
        std::optional<QJsonObject> project;
        start([&](bool ok, const QJsonObject &p, const QString &error) {
            EXPECT_TRUE(ok) << qPrintable(error);
            project = p;
        });
        EXPECT_TRUE(waitUntil([&] { return project.has_value(); }));
        return project.value_or(QJsonObject());
    }
    QStringList listedIds()
    {
        // The empty keyword clears one remembered from an earlier fetch. Disabled projects are
        // asked for because a newly created project starts disabled and would otherwise be
        // missing.
        store->fetchProjects(1, 100, QString(), true);
        EXPECT_TRUE(waitUntil([&] { return !store->loading(); }));
        QStringList ids;
        for (const QJsonObject &p : store->projects())
            ids.append(project_record::id(p));
        return ids;
    }

    std::unique_ptr<ProjectStore> store;
};

TEST_F(ProjectsAgainstServer, CreateEnableExportReimportAndDelete)
{
    EXPECT_TRUE(listedIds().contains(QStringLiteral("demo")));

    ProjectForm form;
    form.name = QStringLiteral("Harbour");
    form.description = QStringLiteral("Quay pumps");
    const QJsonObject created = settle([&](ProjectStore::Done done) { store->createProject(form.createBody(), done); });
    const QString code = project_record::id(created);
    // Every later step addresses the project by this code, so the test cannot go on without it.
    ASSERT_FALSE(code.isEmpty()); // the server chose one
    EXPECT_EQ(project_record::name(created), QStringLiteral("Harbour"));
    EXPECT_FALSE(project_record::enabled(created));
    EXPECT_TRUE(listedIds().contains(code));

    const QJsonObject enabled = settle([&](ProjectStore::Done done) { store->toggleProjectEnabled(code, true, done); });
    EXPECT_TRUE(project_record::enabled(enabled));

    const RestReply archive = send(api::projectApi::exportProjectZip, *project_manage::exportArgs(code, true, true));
    ASSERT_TRUE(archive.ok) << qPrintable(archive.message);
    // Zip archives begin with the letters PK, which tells an archive from an error body.
    EXPECT_TRUE(archive.raw.startsWith("PK"));
    // The archive goes back in under the code it was exported from, so the project already exists
    // when the import runs.
    const RestReply imported = send(api::projectApi::importProjectZip,
                                    project_manage::importArgs(code, false, archive.raw, code + QStringLiteral(".zip")));
    EXPECT_TRUE(imported.ok) << qPrintable(imported.message);

    ProjectContext context(std::make_unique<ApiRestGateway>(session.client()));
    std::optional<bool> set;
    context.setDefaultProject(code, [&](bool ok, const QString &) { set = ok; });
    ASSERT_TRUE(waitUntil([&] { return set.has_value(); }));
    ProjectContext fresh(std::make_unique<ApiRestGateway>(session.client()));
    QString readBack = QStringLiteral("<none>");
    fresh.loadDefault(&fresh, [&](const QString &id) { readBack = id; });
    ASSERT_TRUE(waitUntil([&] { return readBack != QLatin1String("<none>"); }));
    EXPECT_EQ(readBack, code);

    std::optional<bool> cleared;
    // Clearing comes before the delete, which passes empty options and so names no new default.
    fresh.clearDefaultProject([&](bool ok, const QString &) { cleared = ok; });
    ASSERT_TRUE(waitUntil([&] { return cleared.has_value(); }));
    EXPECT_TRUE(*cleared);
    std::optional<RestReply> removed;
    store->deleteProject(code, {}, [&](const RestReply &r) { removed = r; });
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(removed->ok) << qPrintable(removed->message);
    EXPECT_FALSE(listedIds().contains(code));
}

TEST_F(ProjectsAgainstServer, RefusalsArriveWithTheServersMessage)
{
    ProjectForm form;
    form.name = QStringLiteral("Again");
    form.pid = QStringLiteral("demo"); // taken
    std::optional<QString> error;
    store->createProject(form.createBody(), [&](bool ok, const QJsonObject &, const QString &e) {
        EXPECT_FALSE(ok);
        error = e;
    });
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
    // Only the taken code is looked for, so the server may reword the rest of its message.
    EXPECT_TRUE(error->contains(QStringLiteral("demo"))) << qPrintable(*error);
}

} // namespace
} // namespace velmora::testing
