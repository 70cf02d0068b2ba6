/*
 * Checks how templates turn into pages: loose template graphics are normalised into graphic
 * records, groups are flattened, the store searches, saves and deletes templates, and a page is
 * made from a template in a project document. The first two tests call the conversion functions
 * directly with JSON. The store tests share a fixture with a local store in a temporary directory
 * and a clock at a fixed time, so a second template store over the same local store shows what was
 * persisted. The last test runs the whole path, from template JSON to the page store's current
 * page.
 */
#include "page/mixed_page.h"

#include "core/base/virtual_clock.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/storage/local_store.h"
#include "document/local_page_source.h"
#include "document/project_document.h"
#include "document/templates/page_template_store.h"
#include "document/templates/page_templates.h"
#include "document/templates/template_graphics.h"
#include "stores/page_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Predictable id maker handed to normalize, so a generated id can be compared exactly: the type
// shape gives shape-new. Two nodes of one type would get the same id, so it suits checks on a
// single node.
QString fixedId(const QString &type)
{
    return type + QStringLiteral("-new");
}

TEST(TemplateGraphics, FlatGraphicsBecomeGraphicRecords)
{
    // Already has a config object beside its id and type, so normalize must hand it back equal;
    // the check after the loop uses it.
    const QJsonObject config{{"config", QJsonObject{{"name", "kept"}}}, {"id", "r1"}, {"type", "label"}};
    struct Case
    {
        const char *name;
        QJsonObject node;
        const char *path; // inside the record's config
        // Undefined here means that the member must be absent, because looking up a missing key
        // yields Undefined.
        QJsonValue expected;
    };
    // Props fill gaps but do not override: with x 5 on the node and x 1 in props, geometry.x is 5,
    // while a fill found only in props still reaches customProps.fillColor. A width of "wide" is
    // not a number, so it gets the same 100 as a missing width.
    const Case cases[] = {
        {"a rect is a shape", {{"type", "rect"}}, "type", "shape"},
        {"a text is a label", {{"type", "text"}, {"text", "Pump"}}, "customProps.text", "Pump"},
        {"a stroke of none is a transparent border", {{"type", "rect"}, {"stroke", "none"}}, "style.borderColor",
         "transparent"},
        {"... of width 0", {{"type", "rect"}, {"stroke", "none"}}, "style.borderWidth", 0},
        {"left and top stand for x and y", {{"type", "rect"}, {"left", 7}, {"top", 9}}, "geometry.y", 9},
        {"sizes default to 100", {{"type", "rect"}}, "geometry.width", 100},
        {"props are merged under the node", {{"type", "rect"}, {"x", 5}, {"props", QJsonObject{{"x", 1}, {"fill", "#123456"}}}},
         "customProps.fillColor", "#123456"},
        {"the node's own members win over props", {{"type", "rect"}, {"x", 5}, {"props", QJsonObject{{"x", 1}}}},
         "geometry.x", 5},
        {"a node without an id gets one", {{"type", "rect"}}, "id", "shape-new"},
        {"a gradient fill shows its first colour",
         {{"type", "rect"}, {"fill", QJsonObject{{"type", "gradient"}, {"colors", QJsonArray{"#111111", "#222222"}}}}},
         "style.backgroundColor", "#111111"},
        {"other types keep their own members", {{"type", "gauge"}, {"max", 250}, {"fill", "#fff"}}, "customProps.max",
         250},
        {"... but not the style ones", {{"type", "gauge"}, {"fill", "#fff"}}, "customProps.fill", QJsonValue::Undefined},
        {"a wrong kind of member falls back", {{"type", "rect"}, {"width", "wide"}}, "geometry.width", 100},
    };
    for (const Case &c : cases) {
        const QJsonObject record = template_graphics::normalize(c.node, 1000, fixedId);
        QJsonValue at = record.value(u"config");
        // Follows the dotted path one key at a time. A missing step becomes an empty object
        // through toObject, so a path that does not exist ends as Undefined instead of stopping
        // the test.
        for (const QString &part : QString::fromLatin1(c.path).split(QLatin1Char('.')))
            at = at.toObject().value(part);
        EXPECT_EQ(at, c.expected) << c.name;
    }
    EXPECT_EQ(template_graphics::normalize(config, 1000, fixedId), config) << "a graphic record passes unchanged";
}

TEST(TemplateGraphics, GroupsDissolveIntoChildrenMovedByTheirOffsets)
{
    // Group offsets are added to the children: a rect at 10, 10 in a group at 100, 50 lands at
    // 110, 60. The plain string is no object and is dropped, which leaves the first rect, the text
    // and the last rect, in that order.
    const QJsonArray flat = template_graphics::flatten(
        {QJsonObject{{"type", "group"},
                     {"x", 100},
                     {"y", 50},
                     {"children", QJsonArray{QJsonObject{{"type", "rect"}, {"x", 10}, {"y", 10}},
                                             QJsonObject{{"type", "group"},
                                                         {"x", 5},
                                                         {"y", 5},
                                                         {"children", QJsonArray{QJsonObject{{"type", "text"}}}}}}}},
         QJsonObject{{"type", "rect"}, {"x", 1}}, QJsonValue("not a graphic")});
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(flat[0].toObject().value(u"x").toDouble(), 110);
    EXPECT_EQ(flat[0].toObject().value(u"y").toDouble(), 60);
    // The two groups around this text add up to 105 across, yet no x is written, because an offset
    // only moves a position the node already has.
    EXPECT_FALSE(flat[1].toObject().contains(u"x")) << "a node without a position keeps none";
    EXPECT_EQ(flat[2].toObject().value(u"x").toDouble(), 1);
}

// Each test gets a fresh instance and so an empty local store. The directory is declared before
// the store because the store's file path comes from it, and it is therefore removed after the
// store is destroyed.
class PageTemplateStoreTest : public ::testing::Test
{
protected:
    // Normalising turns a rect into a shape, so the factory has to know that type before a page
    // made from a template can build its graphics.
    PageTemplateStoreTest() { registerShape(factory); registerPlainTypes(factory); }

    static void registerShape(GraphicFactory &factory)
    {
        GraphicTypeInfo info;
        info.type = info.name = QStringLiteral("shape");
        info.version = QStringLiteral("0.1.0");
        // Captures nothing, so the factory can still call it after this function has returned.
        info.constructor = [](double x, double y, double w, double h) {
            return std::make_shared<BaseGraphic>(QStringLiteral("shape"), x, y, w, h);
        };
        factory.registerGraphic(info);
    }

    QTemporaryDir dir;
    // Milliseconds; the value reappears in the ids of saved templates.
    VirtualClock clock{1'700'000'000'000};
    LocalStore local{dir.filePath(QStringLiteral("local.json"))};
    GraphicFactory factory;
};

TEST_F(PageTemplateStoreTest, SearchIgnoresCaseAndLooksAtTagsWithinTheCategory)
{
    PageTemplateStore store(&local, clock);
    const auto ids = [](const QList<QJsonObject> &list) {
        QStringList out;
        for (const QJsonObject &t : list)
            out << t.value(u"id").toString();
        return out;
    };
    // Category and search text must both match: DASH finds the dashboard template under all, but
    // nothing under login. An empty search text leaves the category as the only filter.
    EXPECT_TRUE(ids(store.filtered(QStringLiteral("all"), QStringLiteral("DASH"))).contains("builtin-dashboard"));
    EXPECT_EQ(ids(store.filtered(QStringLiteral("mobile"), QString())), QStringList{"builtin-mobile"});
    EXPECT_TRUE(store.filtered(QStringLiteral("login"), QStringLiteral("DASH")).isEmpty());
}

TEST_F(PageTemplateStoreTest, SavedTemplatesComeFirstAndOutliveTheStoreButBuiltInOnesStay)
{
    // Lives outside the block so that it outlasts the first store. That store is gone before the
    // next one is built, so the template can only come back from local storage.
    QString id;
    {
        PageTemplateStore store(&local, clock);
        // Blanks around the name are trimmed, which the reopened store shows as Pumps. A name of
        // blanks alone is therefore empty and refused below.
        auto saved = store.saveAsTemplate({{"name", " Pumps "}, {"category", "nonsense"}, {"graphics", QJsonArray{}}});
        ASSERT_TRUE(saved.ok());
        id = saved.value().value(u"id").toString();
        // Only the part made from the clock is compared; what follows the last dash is left open.
        EXPECT_TRUE(id.startsWith(QStringLiteral("tpl-1700000000000-"))) << id.toStdString();
        EXPECT_EQ(saved.value().value(u"category").toString(), "custom") << "an unknown category is custom";
        EXPECT_FALSE(store.saveAsTemplate({{"name", "   "}}).ok()) << "a template needs a name";
        EXPECT_FALSE(store.deleteTemplate(QStringLiteral("builtin-blank")).ok());
    }
    PageTemplateStore reopened(&local, clock);
    ASSERT_EQ(reopened.allTemplates().front().value(u"id").toString(), id);
    EXPECT_EQ(reopened.allTemplates().front().value(u"name").toString(), "Pumps");
    EXPECT_TRUE(reopened.deleteTemplate(id).ok());
    // A third store looks for the id, which shows that the deletion reached local storage and not
    // just the list held by the second one.
    EXPECT_FALSE(PageTemplateStore(&local, clock).findTemplate(id).has_value());
}

TEST_F(PageTemplateStoreTest, ADamagedLocalListCostsOnlyItsBadEntries)
{
    // One good entry stands beside an object whose id is a number and a bare string. Reading must
    // go entry by entry, so that the good one survives its neighbours.
    local.setItem(QString::fromLatin1(PageTemplateStore::LOCAL_KEY),
                  QStringLiteral(R"([{"id":"tpl-1","name":"Good","graphics":[]},{"id":5},"junk"])"));
    PageTemplateStore store(&local, clock);
    EXPECT_TRUE(store.findTemplate(QStringLiteral("tpl-1")).has_value());
    EXPECT_TRUE(store.findTemplate(QStringLiteral("builtin-blank")).has_value());
    // Now the text as a whole is not JSON and no entry can be recovered, but the built-in
    // templates do not depend on this key.
    local.setItem(QString::fromLatin1(PageTemplateStore::LOCAL_KEY), QStringLiteral("{not json"));
    EXPECT_TRUE(PageTemplateStore(&local, clock).findTemplate(QStringLiteral("builtin-blank")).has_value());
}

TEST_F(PageTemplateStoreTest, APageMadeFromATemplateTakesItsFrameAndGraphicsAndCanRememberIt)
{
    EventBus bus;
    PageStore pages(&bus, factory);
    ProjectDocument document(std::make_unique<LocalPageSource>(local), pages, &bus, factory);
    const QJsonObject pageTemplate{
        {"id", "tpl-x"},
        {"name", "Station"},
        {"pageConfig", QJsonObject{{"width", 800}, {"height", 600}, {"backgroundColor", "#102030"}}},
        {"graphics", QJsonArray{QJsonObject{{"type", "group"},
                                            {"x", 100},
                                            {"y", 50},
                                            {"children", QJsonArray{QJsonObject{{"type", "rect"}, {"x", 10}, {"y", 10}}}}}}}};
    // Both passes work on the same document and ask for the same page name, so the second pass
    // leaves two pages whose names are compared after the loop.
    for (const bool reference : {false, true}) {
        auto made = page_templates::createPage(document, pages, pageTemplate, reference, QStringLiteral("Page"), 5);
        ASSERT_TRUE(made.ok());
        // The outer result and the value it carries each report success, so both are checked.
        EXPECT_TRUE(made.value().ok());
        const BasePage *page = pages.currentPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->property(QStringLiteral("width")).toDouble(), 800);
        EXPECT_EQ(page->property(QStringLiteral("backgroundColor")).toString(), "#102030");
        ASSERT_EQ(page->graphics().size(), 1u);
        // The group's 100 plus the rect's 10. The group itself leaves no graphic behind, hence the
        // count of one above.
        EXPECT_EQ(page->graphics().front()->getProperty(QStringLiteral("config.geometry.x")).toDouble(), 110);
        EXPECT_EQ(page->property(QStringLiteral("templateId")).toString(), reference ? "tpl-x" : "");
        EXPECT_TRUE(page->isDirty());
    }
    EXPECT_NE(pages.pages()[0]->name(), pages.pages()[1]->name()) << "a second page of the template is named apart";
}

} // namespace
} // namespace velmora::testing
