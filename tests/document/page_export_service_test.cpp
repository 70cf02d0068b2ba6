/*
 * Checks the JSON files that pages are exported to and imported from. The fixture fills the
 * store's current page with known values, and its service reads and writes that same store, so a
 * test can export, change the store and import again. Two file shapes are covered: one with a page
 * object beside a graphics array, and a raw page record. Failed imports must leave the page alone
 * and each add an entry to the error service.
 */
#include "page/mixed_page.h"

#include "document/page_export_service.h"
#include "core/base/virtual_clock.h"
#include "core/graphics/error_service.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "stores/page_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class PageExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Types are registered before the page is read, because its record contains a rect that
        // the factory has to build.
        registerPlainTypes(factory);
        BasePage *page = store.currentPage();
        page->fromJSON(
            {{"name", "Boiler"},
             {"width", 800},
             {"height", 600},
             {"backgroundColor", "#112233"},
             {"icon", "flame"},
             {"graphics",
              QJsonArray{
                  QJsonObject{{"id", "r1"}, {"type", "rect"}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}}});
    }

    // Members are initialised from top to bottom: the store needs the bus and the factory, and the
    // service needs the store, the errors and the clock.
    EventBus bus;
    GraphicFactory factory;
    PageStore store{&bus, factory};
    ErrorService errors;
    // A fixed start time makes the file names predictable, as in Boiler-1234.json.
    VirtualClock clock{1234};
    PageExportService service{store, &errors, &clock};
};

TEST_F(PageExportTest, PageFormHasTheFixedMembersAndDefaults)
{
    const QJsonObject file = service.exportPage().value();
    EXPECT_EQ(file.value("version").toString(), "1.0");
    const QJsonObject page = file.value("page").toObject();
    EXPECT_EQ(page.value("name").toString(), "Boiler");
    EXPECT_EQ(page.value("width").toDouble(), 800);
    EXPECT_EQ(page.value("backgroundImage").toString(), "") << "no image is written as an empty text";
    // The fixture sets neither this member nor the fit mode, so both values are defaults and the
    // file still names them.
    EXPECT_EQ(page.value("backgroundApplicationType").toString(), "applicationColor");
    EXPECT_EQ(page.value("backgroundFitMode").toString(), "stretch");
    EXPECT_EQ(file.value("graphics").toArray().size(), 1);
    EXPECT_EQ(service.pageFileName(), "Boiler-1234.json");
    EXPECT_EQ(service.sceneFileName(), "scada-scene-1234.json");
    EXPECT_EQ(service.exportScene().value("pages").toArray().size(), 1);
    // The raw export is the page's own record, without the version and page wrapper of the form
    // above.
    EXPECT_EQ(service.exportPageRaw().value(), store.currentPage()->toJSON());
}

TEST_F(PageExportTest, AMissingPageIsAnExportError)
{
    EXPECT_FALSE(service.exportPage(QStringLiteral("nope")).ok());
    EXPECT_FALSE(service.exportPageRaw(QStringLiteral("nope")).ok());
}

TEST_F(PageExportTest, FilesAreTwoSpaceIndentedAndWrittenWhole)
{
    // Nested values indent by two spaces a level, but an empty object or array stays on one line.
    // The quote inside the text checks escaping.
    const QByteArray text = PageExportService::toJsonText(
        {{"a", QJsonArray{1, QJsonObject{}}}, {"b", QJsonObject{{"c", "x\"y"}}}, {"e", QJsonArray{}}});
    EXPECT_EQ(text,
              QByteArray(
                  "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": {\n    \"c\": \"x\\\"y\"\n  },\n  \"e\": []\n}"));

    QTemporaryDir dir;
    const QString path = dir.filePath("page.json");
    ASSERT_TRUE(PageExportService::downloadJSON(service.exportPage().value(), path).ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares parsed objects, so the check is on the content that reached the disk and not on its
    // layout.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object(), service.exportPage().value());
    // The folder does not exist: writing fails with a status, and the folders are not created on
    // the way.
    EXPECT_FALSE(PageExportService::downloadJSON({}, dir.filePath("missing/dir/x.json")).ok());
}

TEST_F(PageExportTest, ExportThenImportRoundTripsIntoAnotherPage)
{
    // The file is taken before the page is added, so it still describes the fixture's page.
    const QByteArray file = PageExportService::toJsonText(service.exportPage().value());
    store.addPage(QStringLiteral("Empty"));
    ASSERT_TRUE(service.importPage(file).ok());
    BasePage *page = store.currentPage();
    EXPECT_EQ(page->name(), "Boiler");
    EXPECT_EQ(page->width(), 800);
    EXPECT_EQ(page->backgroundColor(), "#112233");
    ASSERT_EQ(page->graphics().size(), 1u);
    // Imported content is not saved yet, so the page has to count as changed.
    EXPECT_TRUE(page->isDirty());
}

TEST_F(PageExportTest, ARawRecordImportsAndKeepsWhatItDoesNotMention)
{
    // Here the name and graphics sit at the top level. The empty graphics array is present and
    // therefore clears the page, while width and icon are absent and keep the fixture's values.
    ASSERT_TRUE(service.importPage(R"({"name": "Raw", "graphics": []})").ok());
    BasePage *page = store.currentPage();
    EXPECT_EQ(page->name(), "Raw");
    EXPECT_TRUE(page->graphics().empty());
    EXPECT_EQ(page->width(), 800);
    EXPECT_EQ(page->property("icon").toString(), "flame");
}

TEST_F(PageExportTest, ImportFailures)
{
    struct Case
    {
        QByteArray text;
        QString message;
    };
    // The first row lacks graphics and the second has an object where an array is needed, so both
    // give the full message. The last two fail earlier, and just the fixed start of their message
    // is compared, because the rest depends on the input.
    const Case cases[] = {
        {R"({"version": "1.0", "page": {"name": "x"}})",
         "Import failed: Invalid JSON format: graphics array is required"},
        {R"({"graphics": {}})", "Import failed: Invalid JSON format: graphics array is required"},
        {"[1, 2]", "Import failed: Invalid JSON format: "},
        {"{broken", "Import failed: Invalid JSON format: "},
    };
    const size_t graphicsBefore = store.currentPage()->graphics().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        // The import reports through its status as well as through the error service, which is
        // checked after the loop.
        const Status status = service.importPage(c.text);
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.error().startsWith(c.message)) << qPrintable(status.error());
    }
    EXPECT_EQ(store.currentPage()->graphics().size(), graphicsBefore) << "a failed import changes nothing";
    // One entry per row, neither missing nor doubled; the service is new for each test, so it
    // started empty.
    ASSERT_EQ(errors.getErrors().size(), std::size(cases));
    EXPECT_EQ(errors.getErrors().back().error.code(), "IMPORT_ERROR");
}

} // namespace
} // namespace velmora::testing
