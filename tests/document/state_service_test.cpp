/*
 * These tests cover the state service, which saves, loads, exports and auto-saves the pages held
 * by the editor's stores, and then the setting for the projects directory. The fixture builds the
 * stores but leaves the service uninitialised, because a test may need to prepare stored settings
 * before it calls init(). Stored data goes to a temporary LocalStore that tests also read and
 * write directly, and auto-save is triggered by advancing a virtual clock, so nothing waits in
 * real time.
 */
#include "page/mixed_page.h"
#include "core/base/virtual_clock.h"

#include "document/project_config.h"
#include "document/state_service.h"
#include "core/graphics/error_service.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

const QString AUTO_SAVE_KEY = QString::fromLatin1(storage_keys::EDITOR_AUTO_SAVE);

class StateServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerPlainTypes(factory);
        // The stores are built in order of need: selections refer to the pages, and the graphic
        // store refers to both.
        pages = std::make_unique<PageStore>(&bus, factory);
        selections = std::make_unique<SelectionStore>(*pages);
        graphics = std::make_unique<GraphicStore>(*pages, *selections, factory);
    }

    // Relies on the page store having a current page from the start. The rectangle lands at (x,
    // 10), so addRect(5) puts it at (5, 10).
    void addRect(double x)
    {
        Result<GraphicPtr> made = factory.createGraphic(QStringLiteral("rect"), x, 10, 20, 20);
        pages->currentPage()->addGraphic(made.value());
    }

    QTemporaryDir dir;
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite"))};
    VirtualClock clock;
    EventBus bus;
    GraphicFactory factory;
    ErrorService errors;
    std::unique_ptr<PageStore> pages;
    std::unique_ptr<SelectionStore> selections;
    std::unique_ptr<GraphicStore> graphics;
    // Declared last, so it is destroyed before the stores, the bus and the clock it works with.
    StateService service{local, clock, &errors};
};

TEST_F(StateServiceTest, EverythingWaitsForInit)
{
    const QString expected = QStringLiteral("StateService not initialized. Call init() first.");
    EXPECT_EQ(service.saveProject("x").error(), expected);
    EXPECT_EQ(service.loadProject(0).error(), expected);
    EXPECT_EQ(service.exportProject().error(), expected);
    EXPECT_EQ(service.batchOperation({}).error(), expected);
    EXPECT_EQ(service.startAutoSave(1000).error(), expected);
}

TEST_F(StateServiceTest, AutoSaveWritesOnlyWhileEditing)
{
    service.init(*pages, *graphics, factory, &bus);
    ASSERT_TRUE(service.isAutoSaving()) << "on by default";
    // A full interval passes outside edit mode, and the timer must leave nothing in the store.
    clock.advance(StateService::DEFAULT_AUTO_SAVE_MS);
    EXPECT_FALSE(local.getItem(AUTO_SAVE_KEY).has_value());
    service.setEditMode(true);
    clock.advance(StateService::DEFAULT_AUTO_SAVE_MS);
    // A missing copy becomes an empty string and then an empty object, so the checks below fail
    // normally instead of the test throwing.
    const QJsonObject copy =
        QJsonDocument::fromJson(local.getItem(AUTO_SAVE_KEY).value_or(QString()).toUtf8()).object();
    EXPECT_EQ(copy.value("currentPageId").toString(), pages->currentPageId());
    EXPECT_EQ(copy.value("pages").toArray().size(), 1);
    service.cleanup();
    EXPECT_FALSE(service.isAutoSaving());
}

TEST_F(StateServiceTest, SettingsCanSwitchAutoSaveOff)
{
    // The setting has to be stored before init(), which decides there whether auto-save starts.
    local.setItem(QString::fromLatin1(storage_keys::EDITOR_SETTINGS), QStringLiteral(R"({"autoSave": false})"));
    service.init(*pages, *graphics, factory);
    EXPECT_FALSE(service.isAutoSaving());
}

TEST_F(StateServiceTest, ProjectsSaveLoadMigrateAndDelete)
{
    service.init(*pages, *graphics, factory, &bus);
    addRect(5);
    local.setItem(AUTO_SAVE_KEY, QStringLiteral("{}"));
    const QJsonObject entry = service.saveProject(QStringLiteral("Plant")).value();
    EXPECT_EQ(entry.value("name").toString(), "Plant");
    EXPECT_FALSE(entry.value("createdAt").toString().isEmpty());
    EXPECT_FALSE(local.getItem(AUTO_SAVE_KEY).has_value()) << "saving drops the auto-save copy";

    int migrated = 0;
    // The step from version 1 to 2 returns the properties unchanged and only counts its calls. The
    // saved project has one rectangle, so loading must run it once.
    service.registerSchemaMigrations(QStringLiteral("rect"), {{1, 2, [&](const QJsonObject &p) {
                                                                   ++migrated;
                                                                   return p;
                                                               }}});
    // Added after the save, this page must be gone after loading, which replaces the pages and
    // does not merge them.
    pages->addPage(QStringLiteral("Scratch"));
    ASSERT_TRUE(service.loadProject(0).value());
    EXPECT_EQ(migrated, 1);
    ASSERT_EQ(pages->pages().size(), 1u);
    EXPECT_EQ(pages->currentPage()->graphics().size(), 1u);
    // An index outside the list, too high or negative, gives a successful result holding false,
    // unlike the error returned before init().
    EXPECT_FALSE(service.loadProject(5).value());
    EXPECT_FALSE(service.deleteProject(-1).value());
    EXPECT_TRUE(service.deleteProject(0).value());
    EXPECT_TRUE(service.projects().isEmpty());
}

TEST_F(StateServiceTest, ExportAndImport)
{
    service.init(*pages, *graphics, factory, &bus);
    addRect(5);
    const QString text = service.exportProject().value();
    EXPECT_TRUE(QJsonDocument::fromJson(text.toUtf8()).object().contains("exportTime"));
    // With the rectangle removed, a count of 1 after the import can only come from the exported
    // text.
    pages->currentPage()->removeGraphic(pages->currentPage()->graphics().front()->id());
    ASSERT_TRUE(service.importProject(text).value());
    EXPECT_EQ(pages->currentPage()->graphics().size(), 1u);
    // The three inputs fail at different depths: incomplete JSON, an array where an object is
    // needed, and an object whose pages value is not an array.
    for (const char *bad : {"{", "[]", "{\"pages\": 3}"})
        EXPECT_FALSE(service.importProject(QString::fromLatin1(bad)).value()) << bad;
    EXPECT_EQ(pages->currentPage()->graphics().size(), 1u) << "bad input changes nothing";
}

TEST_F(StateServiceTest, TemplatesCopySelectedGraphicsMovedBy20)
{
    service.init(*pages, *graphics, factory, &bus);
    // An empty selection is not an error; the result holds an empty optional and no template is
    // stored.
    EXPECT_FALSE(service.saveTemplate(QStringLiteral("none")).value().has_value()) << "nothing selected";
    addRect(5);
    BasePage *page = pages->currentPage();
    selections->current()->selectMultipleGraphics({page->graphics().front()->id()});
    ASSERT_TRUE(service.saveTemplate(QStringLiteral("One")).value().has_value());
    ASSERT_TRUE(service.applyTemplate(0).ok());
    ASSERT_EQ(page->graphics().size(), 2u);
    EXPECT_NE(page->graphics()[0]->id(), page->graphics()[1]->id());
    // The original is at (5, 10) and the copy is shifted by 20 both ways, giving (25, 30). It also
    // needs its own id, checked above, so that the two can be told apart.
    EXPECT_EQ(page->graphics()[1]->getPosition(), QPointF(25, 30));
    EXPECT_FALSE(service.applyTemplate(3).ok());
}

TEST_F(StateServiceTest, BatchOperations)
{
    service.init(*pages, *graphics, factory, &bus);
    addRect(5);
    const QString id = pages->currentPage()->graphics().front()->id();
    EXPECT_FALSE(service.batchOperation({QJsonObject{{"type", "explode"}}}).ok());
    EXPECT_EQ(pages->currentPage()->graphics().size(), 1u) << "a batch with an unknown step does nothing";
    // One batch adds a second rectangle and moves the first. Move takes an absolute position, so
    // the first goes from (5, 10) to (50, 60).
    ASSERT_TRUE(service
                    .batchOperation({QJsonObject{{"type", "add"}, {"graphicType", "rect"}, {"x", 100}, {"y", 100}},
                                     QJsonObject{{"type", "move"}, {"id", id}, {"x", 50}, {"y", 60}}})
                    .ok());
    EXPECT_EQ(pages->currentPage()->graphics().size(), 2u);
    EXPECT_EQ(pages->currentPage()->findGraphicById(id)->getPosition(), QPointF(50, 60));
    ASSERT_TRUE(service.batchOperation({QJsonObject{{"type", "delete"}, {"id", id}}}).ok());
    EXPECT_EQ(pages->currentPage()->graphics().size(), 1u);
    // The batch flag in the graphic store must be down again once the batches are over.
    EXPECT_FALSE(graphics->isBatchOperating());
}

TEST(ProjectConfig, RunValueThenStoredValueThenDefault)
{
    QTemporaryDir dir;
    LocalStore local(dir.filePath(QStringLiteral("store.sqlite")));
    {
        // The first object lives only in this block, so the next one can get the directory only
        // from the shared store.
        ProjectConfig config(local);
        EXPECT_EQ(config.getProjectsDir(), ProjectConfig::getDefaultProjectsDir());
        EXPECT_FALSE(config.setProjectsDir(QStringLiteral("  ")));
        // The path is tidied before it is kept: the double slash is collapsed and the trailing one
        // dropped. A blank path, as above, is refused.
        ASSERT_TRUE(config.setProjectsDir(QStringLiteral("/srv/scada//pages/")));
        EXPECT_EQ(config.getProjectsDir(), "/srv/scada/pages");
    }
    ProjectConfig nextRun(local);
    EXPECT_EQ(nextRun.getProjectsDir(), "/srv/scada/pages") << "the stored value";
    // Resetting also deletes the stored key; otherwise the old directory would come back on the
    // next run.
    nextRun.resetToDefault();
    EXPECT_EQ(nextRun.getProjectsDir(), ProjectConfig::getDefaultProjectsDir());
    EXPECT_FALSE(local.getItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT_DIR)).has_value());
}

} // namespace
} // namespace velmora::testing
