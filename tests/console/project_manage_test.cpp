/*
 * Checks project management from the data rules up to the view, together with the map projection
 * and the location picker. The model tests feed JSON to plain functions and pass the resulting
 * arguments through the real API catalogue, so paths and query names are covered too. The view
 * tests hold requests in a fake gateway and replace the file dialogs with hooks that return paths
 * chosen by the test. Exports and imports use real files in a temporary folder. The map tests need
 * no tile server.
 */
#include "api/ui/message_box.h"
#include "console/projects/location_picker.h"
#include "console/projects/map_projection.h"
#include "console/projects/map_widget.h"
#include "console/projects/project_manage_model.h"
#include "console/projects/project_manage_view.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

TEST(ProjectManageModel, LiftsANestedProjectRecord)
{
    // The members of the nested "project" object move up to the top level and the nested object
    // itself disappears.
    const QJsonObject record = project_manage::manageRecord(QJsonDocument::fromJson(R"({
        "project": {"projectId": "a", "name": "A", "pageCount": 1}, "pageCount": 4, "dbMode": "isolated"})")
                                                                .object());
    EXPECT_EQ(record.value(QStringLiteral("projectId")).toString(), QStringLiteral("a"));
    EXPECT_EQ(record.value(QStringLiteral("pageCount")).toInt(), 4); // the outer member wins
    EXPECT_FALSE(record.contains(QStringLiteral("project")));
}

TEST(ProjectManageModel, DiagnosisMarksAndLabels)
{
    const auto d = project_manage::Diagnosis::fromData(QJsonDocument::fromJson(R"({"health": "degraded",
        "resources": {"dbDir": {"status": "ok"}, "custom": {"status": "broken"}}, "issues": ["pages folder empty"]})")
                                                           .object());
    ASSERT_EQ(d.resources.size(), 2);
    // Looked up by key, so the test does not depend on the order in which the resources are
    // listed.
    const auto &custom = d.resources[0].key == QLatin1String("custom") ? d.resources[0] : d.resources[1];
    EXPECT_TRUE(custom.labelKey.isEmpty()); // shown by its key
    EXPECT_EQ(d.issues, QStringList{QStringLiteral("pages folder empty")});
    struct Mark
    {
        const char *status, *mark;
    };
    // Two statuses give the tick and two the warning sign; a missing resource and an empty status
    // both give the cross.
    const Mark marks[] = {{"ok", "✅"}, {"healthy", "✅"}, {"empty", "⚠️"}, {"degraded", "⚠️"}, {"missing", "❌"}, {"", "❌"}};
    for (const Mark &m : marks)
        EXPECT_EQ(project_manage::statusMark(QLatin1String(m.status)), QString::fromUtf8(m.mark)) << m.status;
    // A server that answers only a flag still gets a health line.
    EXPECT_EQ(project_manage::Diagnosis::fromData(QJsonObject{{QStringLiteral("healthy"), false}}).health,
              QStringLiteral("unhealthy"));
    // The reply has no "warnings" member, which must read as an empty list.
    const auto r = project_manage::RepairResult::fromData(QJsonObject{{QStringLiteral("initialized"), QJsonArray{"dbDir"}}});
    EXPECT_EQ(r.initialized, QStringList{QStringLiteral("dbDir")});
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(ProjectManageModel, UsersByNameOrId)
{
    // One id is a number and the other a text; both have to match.
    const QJsonArray users = QJsonDocument::fromJson(R"([{"id": 7, "displayName": "Ana", "username": "ana"},
                                                          {"id": "u2", "username": "bo"}])")
                                 .array();
    struct Case
    {
        QJsonValue id;
        const char *label;
    };
    // The display name comes first, then the user name. An id that matches nobody is shown itself,
    // and no id at all gives a dash.
    const Case cases[] = {{7, "Ana"}, {QStringLiteral("u2"), "bo"}, {QStringLiteral("u9"), "u9"}, {QJsonValue(), "—"}};
    for (const Case &c : cases)
        EXPECT_EQ(project_manage::userLabel(c.id, users), QString::fromUtf8(c.label));
}

TEST(ProjectManageModel, ExportAndImportRequests)
{
    // With neither pages nor database chosen there is nothing to export, so no arguments come
    // back. Callers must check for that before using the result, as the next line can only because
    // pages are chosen.
    EXPECT_FALSE(project_manage::exportArgs(QStringLiteral("a"), false, false));
    const OperationArgs args = *project_manage::exportArgs(QStringLiteral("a"), true, false);
    const CatalogueOperation *op = ApiCatalogue::builtIn().find(QStringLiteral("projectApi"), QStringLiteral("exportProjectZip"));
    const ApiRequest request = ApiCatalogue::buildRequest(*op, args).value();
    EXPECT_EQ(request.path, QStringLiteral("/projects/a/export"));
    // All three flags are written out, the false ones included. This is a list comparison, so
    // their order counts as well.
    EXPECT_EQ(request.query, (QList<QPair<QString, QString>>{{"includePages", "true"},
                                                             {"includeProjectDb", "false"},
                                                             {"includeRtdb", "false"}}));
    EXPECT_EQ(project_manage::exportFileName(QStringLiteral("a"), false), QStringLiteral("a_export.zip"));
    EXPECT_EQ(project_manage::exportFileName(QStringLiteral("a"), true), QStringLiteral("a_pages.zip"));
    const OperationArgs pages = project_manage::importArgs(QStringLiteral("a"), true, "PK", QStringLiteral("x.zip"));
    const CatalogueOperation *importPages = ApiCatalogue::builtIn().find(QStringLiteral("projectApi"), QStringLiteral("importPagesZip"));
    const ApiRequest sent = ApiCatalogue::buildRequest(*importPages, pages).value();
    EXPECT_EQ(sent.path, QStringLiteral("/projects/a/pages/import"));
    // value(0) gives an empty pair if the query is empty, so a missing flag fails the check
    // instead of reading past the end.
    EXPECT_EQ(sent.query.value(0).second, QStringLiteral("true"));
    ASSERT_EQ(sent.parts.size(), 1);
    // The archive travels as a form part under this name.
    EXPECT_EQ(sent.parts[0].name, QStringLiteral("file"));
}

namespace {

struct ManageFixture : ::testing::Test
{
    void SetUp() override
    {
        velmora::testing::useEnglish();
        auto owned = std::make_unique<FakeRestGateway>();
        // Taken before the gateway is moved into the view, which owns it from then on.
        server = owned.get();
        ProjectManageView::Hooks hooks;
        // The hook reads saveTo when it is called, not now, so a test can set the path after
        // setup. It also records the suggested name, which shows whether the user was asked at
        // all.
        hooks.saveFileName = [this](QWidget *, const QString &suggested) {
            suggestedNames.append(suggested);
            return saveTo;
        };
        hooks.openFileName = [this](QWidget *) { return openFrom; };
        view = std::make_unique<ProjectManageView>(std::move(owned), QStringLiteral("plant_a"), hooks);
    }
    FakeRestGateway *server = nullptr;
    std::unique_ptr<ProjectManageView> view;
    QStringList suggestedNames;
    QString saveTo, openFrom;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ManageFixture, ExportWithNothingChosenSendsNothing)
{
    // Relies on the two export choices being the first check boxes among the view's children; a
    // box added before them would break this test.
    view->findChildren<QCheckBox *>()[0]->setChecked(false);
    view->findChildren<QCheckBox *>()[1]->setChecked(false);
    view->exportArchive(false);
    // The choice is checked before the file name is asked for, so neither a request nor a dialog
    // appears.
    EXPECT_EQ(server->last(QStringLiteral("projectApi.exportProjectZip")), nullptr);
    EXPECT_TRUE(suggestedNames.isEmpty());
    EXPECT_EQ(view->resultText(), msg(QStringLiteral("system.projectManage.exportNoSelection")));
}

TEST_F(ManageFixture, ExportSavesTheArchiveOrShowsTheServerError)
{
    saveTo = dir.filePath(QStringLiteral("out.zip"));
    // True exports the pages only and uses a different operation from the full export further
    // down.
    view->exportArchive(true);
    EXPECT_EQ(suggestedNames, QStringList{QStringLiteral("plant_a_pages.zip")});
    RestReply zip;
    zip.ok = true;
    // The blank after \x04 is needed: a hex escape takes every hex digit that follows, so
    // \x04archive would swallow the "a".
    zip.raw = QByteArrayLiteral("PK\x03\x04 archive");
    FakeRestGateway::answer(server->last(QStringLiteral("projectApi.exportPagesZip")), zip);
    QFile saved(saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The archive has to reach the disk byte for byte as it was received.
    EXPECT_EQ(saved.readAll(), zip.raw);

    view->exportArchive(false);
    FakeRestGateway::fail(server->last(QStringLiteral("projectApi.exportProjectZip")), QStringLiteral("Project not found"));
    EXPECT_EQ(view->resultText(), QStringLiteral("Project not found"));
}

TEST_F(ManageFixture, ImportAsksBeforeOverwritingAndReportsWhatHappened)
{
    openFrom = dir.filePath(QStringLiteral("in.zip"));
    QFile archive(openFrom);
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("PK archive");
    // Closing writes the bytes out before the view opens the same file.
    archive.close();
    view->importArchive(false);
    // Nothing is sent until the question is accepted.
    EXPECT_EQ(server->last(QStringLiteral("projectApi.importProjectZip")), nullptr);
    auto *box = view->findChild<MessageBox *>();
    ASSERT_NE(box, nullptr);
    box->accept();
    auto *import = server->last(QStringLiteral("projectApi.importProjectZip"));
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->args.parts.value(0).data, QByteArrayLiteral("PK archive"));
    // The view already loaded once when it was built, so the reload is counted as a difference.
    const auto reloadsBefore = server->of(QStringLiteral("projectApi.getManageInfo")).size();
    FakeRestGateway::ok(import, R"({"data": {"imported": 3, "replaced": 1, "skipped": ["../evil"]}})");
    // Imported and replaced entries are shown as numbers, skipped ones by name, so the user can
    // tell which were left out.
    EXPECT_TRUE(view->resultText().contains(QStringLiteral("Imported: 3, replaced: 1, skipped: ../evil")))
        << view->resultText().toStdString();
    EXPECT_EQ(server->of(QStringLiteral("projectApi.getManageInfo")).size(), reloadsBefore + 1);
}

TEST_F(ManageFixture, AFailedLoadOffersRetryAndVersionRules)
{
    // The server gives no reason here, so the view shows its own message.
    FakeRestGateway::fail(server->last(QStringLiteral("projectApi.getManageInfo")), QString());
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("manageLoadError"))->text(),
              msg(QStringLiteral("system.errors.fetchProjectFailed")));
    view->reload();
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.getManageInfo")),
                        R"({"data": {"projectId": "plant_a", "version": "1.2.0"}})");
    // A blank version is refused, so it must not reach the server.
    view->saveVersion(QStringLiteral("  "));
    view->saveVersion(QStringLiteral("1.2.0")); // unchanged: nothing sent
    EXPECT_EQ(server->last(QStringLiteral("projectApi.update")), nullptr);
    view->saveVersion(QStringLiteral("1.3.0"));
    auto *update = server->last(QStringLiteral("projectApi.update"));
    ASSERT_NE(update, nullptr);
    // The body carries the version alone, which leaves the other project members out of the
    // update.
    EXPECT_EQ(update->body(), (QJsonObject{{QStringLiteral("version"), QStringLiteral("1.3.0")}}));
}

TEST(MapProjection, RoundTripsAndTiles)
{
    using namespace map_projection;
    // At zoom 1 the world is two tiles of 256 pixels wide, so longitude 0 lies in the middle at
    // 256. The vertical value goes through trigonometry and is compared with a small tolerance.
    const QPointF origin = toWorld(0, 0, 1);
    EXPECT_DOUBLE_EQ(origin.x(), 256);
    EXPECT_NEAR(origin.y(), 256, 1e-9);
    struct Case
    {
        double lng, lat;
        int zoom;
    };
    // The last point lies close to the edge of the Web Mercator map, which ends near 85.05
    // degrees, and at a high zoom.
    const Case cases[] = {{116.404, 39.915, 13}, {-70.5, -33.4, 4}, {179.9, 84.9, 19}};
    for (const Case &c : cases) {
        const QPointF back = toLonLat(toWorld(c.lng, c.lat, c.zoom), c.zoom);
        EXPECT_NEAR(back.x(), c.lng, 1e-7);
        EXPECT_NEAR(back.y(), c.lat, 1e-7);
    }
    // The arguments are zoom, column and row, in the order of the URL.
    EXPECT_EQ(tileUrl(DEFAULT_TILE_URL, 3, 5, 2), QStringLiteral("https://tile.openstreetmap.org/3/5/2.png"));
    // A blank template means that there are no tiles to fetch.
    EXPECT_TRUE(tileUrl(QStringLiteral("  "), 3, 5, 2).isEmpty());
    for (int z = MIN_ZOOM; z <= MAX_ZOOM; ++z) {
        // The divisor is the number of degrees per pixel. With 256-pixel tiles at zoom 1 it is 360
        // / 512, about 0.703, so a step of 45 degrees would be 64 pixels. The grid lines must stay
        // between 40 and 200 pixels apart at each zoom.
        const double pixels = gridStep(z) / (360.0 / (TILE_SIZE * std::pow(2.0, z)));
        EXPECT_LT(pixels, 200) << z;
        EXPECT_GT(pixels, 40) << z;
    }
}

TEST(LocationPicker, WorksWithoutTilesFromTypedCoordinates)
{
    // Set directly because this test has no fixture to choose the language.
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    // The braces matter: with parentheses this line would declare a function. Without coordinates
    // the map has no marker and opens zoomed out, centred on longitude 105.
    LocationPicker empty{QString(), QString(), QString()};
    EXPECT_FALSE(empty.map()->marker());
    EXPECT_EQ(empty.map()->zoom(), 4);
    EXPECT_NEAR(empty.map()->center().x(), 105, 1e-6);

    // Coordinates that are already set open the map much closer, at zoom 13.
    LocationPicker placed(QString(), QStringLiteral("116.40400012"), QStringLiteral("39.9"));
    EXPECT_EQ(placed.map()->zoom(), 13);
    // Rounding to six decimals gives 116.404000, and the trailing zeros are then dropped.
    EXPECT_EQ(placed.longitude(), QStringLiteral("116.404"));
    EXPECT_EQ(placed.latitude(), QStringLiteral("39.9"));
    placed.grab(); // paints the grid without any tile server
}
