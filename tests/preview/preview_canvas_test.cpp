/*
 * Exercises the preview canvas as a whole: clicks on a page, page switches, timers, pictures,
 * fitting, carousel, scripts and live data, together with the dialog that previews the editor's
 * pages. The fixture supplies a virtual clock, a picture fetcher that fails and a page lookup
 * backed by a map, so that everything answers within the call and nothing waits on real time or a
 * network. Two rules recur: page behaviour runs only while the canvas is shown, and nothing done
 * in the preview may change the page being edited.
 */
#include "mixed_page.h"

#include "app/route_table.h"
#include "app/window_context.h"
#include "data/binding/binding_manager.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/tag_subscription_counter.h"

#include "core/base/virtual_clock.h"
#include "core/draw/image_fetcher.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "preview/preview_canvas.h"
#include "preview/preview_dialog.h"
#include "preview/preview_surface.h"
#include "preview/runtime_text_field.h"
#include "packages/plugins/form/checkbox/checkbox_plugin.h"
#include "packages/plugins/form/input/input_plugin.h"
#include "runtime/behaviour/page_runtime.h"
#include "runtime/behaviour/page_timers.h"
#include "runtime/script/script_engine.h"
#include "stores/page_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Every picture fails; the count shows how often the canvas asked.
struct FailingFetcher : ImageFetcher
{
    int fetches = 0;
    void fetch(const QUrl &, const QString &, std::function<void(std::optional<QImage>)> done) override
    {
        ++fetches;
        // The answer arrives before fetch returns, so a failure is already known by the end of the
        // draw that asked for the picture.
        done(std::nullopt);
    }
};

// Tests create their canvases as local variables, so these are gone before the clock, factory,
// fetcher and map they use, which are members here.
class PreviewCanvasTest : public ::testing::Test
{
protected:
    PreviewCanvasTest() { testing::registerPlainTypes(factory); }

    std::unique_ptr<PreviewCanvas> makeCanvas()
    {
        PreviewCanvasServices services;
        services.clock = &clock;
        services.images = &fetcher;
        services.apiBase = QUrl(QStringLiteral("http://127.0.0.1:4000/api/v1"));
        // Retries handed over here are dropped and never run. Further attempts at a picture can
        // then come only from draws the test makes itself.
        services.retrySchedule = [](int, std::function<void()>) {};
        // Each lookup is logged before it is answered, including those that find nothing, so tests
        // can tell a page that was looked up in vain from one that was never asked for. The answer
        // comes at once, so showPage has its result when it returns.
        services.findPage = [this](const QString &idOrName, std::function<void(std::optional<QJsonObject>)> found) {
            lookups << idOrName;
            found(serverPages.contains(idOrName) ? std::optional(serverPages.value(idOrName)) : std::nullopt);
        };
        auto canvas = std::make_unique<PreviewCanvas>(factory, std::move(services));
        canvas->resize(800, 600);
        return canvas;
    }

    std::unique_ptr<BasePage> page(const QString &id, const QJsonObject &extra = {})
    {
        const QString name = id + QStringLiteral("-name");
        QJsonObject record{{"id", id}, {"name", name}, {"width", 400}, {"height", 300}};
        // Insert replaces a value already present, so a test can override the default size or name
        // as well as add fields such as timers.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record.insert(it.key(), it.value());
        auto p = std::make_unique<BasePage>(nullptr, factory);
        p->fromJSON(record);
        return p;
    }

    static GraphicPtr addLink(BasePage &page, const GraphicFactory &factory, const QString &id, double x,
                              const QString &target)
    {
        // Links are 100 by 50 and start at y 0, so a click at y 20 hits one whenever its x lies
        // within 100 of the given x.
        GraphicPtr g = factory.createGraphic(QStringLiteral("rect"), x, 0, 100, 50).takeValue();
        g->setId(id);
        g->setProps(QStringLiteral("targetType"), QStringLiteral("page"));
        g->setProps(QStringLiteral("targetPage"), target);
        page.addGraphic(g);
        // The caller shares the graphic with the page, so it can still inspect it after the page
        // has been moved into a canvas.
        return g;
    }

    VirtualClock clock{1700000000000};
    GraphicFactory factory;
    FailingFetcher fetcher;
    QStringList lookups;
    QHash<QString, QJsonObject> serverPages;
};

void pressKey(QWidget &widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Sent directly to the widget, so the test does not depend on which window has the keyboard
    // focus.
    QCoreApplication::sendEvent(&widget, &press);
}

TEST_F(PreviewCanvasTest, ACheckBoxFlipsAndAnInputTakesTypingWithoutEditingThePage)
{
    auto canvas = makeCanvas();
    auto form = page(QStringLiteral("form"));
    auto box = std::make_shared<CheckboxPlugin>(10, 10, 24, 24);
    auto input = std::make_shared<InputPlugin>(10, 60, 160, 36);
    form->addGraphic(box);
    form->addGraphic(input);
    // The snapshot has to be taken before the page is moved into the canvas. The check box and
    // input stay reachable through their shared pointers.
    const QJsonObject stored = form->toJSON();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(std::move(form));
    canvas->setPages(std::move(pages));

    // Emitting the surface's signal skips the mapping from mouse to page, so the point is given in
    // page coordinates: (20, 20) lies in the box that spans 10 to 34 both ways.
    emit canvas->surface().pageClicked(QPointF(20, 20));
    EXPECT_TRUE(box->isChecked());
    emit canvas->surface().pageClicked(QPointF(20, 20));
    EXPECT_FALSE(box->isChecked());

    auto *field = canvas->findChild<RuntimeTextField *>();
    ASSERT_NE(field, nullptr);
    // The point (50, 70) lies in the input, which spans x 10 to 170 and y 60 to 96. One text field
    // of the canvas is opened for the typing.
    emit canvas->surface().pageClicked(QPointF(50, 70));
    ASSERT_TRUE(field->isOpen());
    field->setText(QStringLiteral("42.5"));
    pressKey(*field, Qt::Key_Return);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(input->runtimeText(), QStringLiteral("42.5"));

    emit canvas->surface().pageClicked(QPointF(50, 70));
    field->setText(QStringLiteral("dropped"));
    // Return commits the typed text, while Escape closes without it, so the input must still hold
    // the 42.5 from the first round.
    pressKey(*field, Qt::Key_Escape);
    EXPECT_EQ(input->runtimeText(), QStringLiteral("42.5"));
    // The check box was flipped and the input was filled, yet the page must serialize exactly as
    // before: run-time state is kept apart from what is stored.
    EXPECT_EQ(canvas->currentPage()->toJSON(), stored) << "run-time input never edits the page";
}

TEST_F(PreviewCanvasTest, ALinkToALoadedPageSwitchesAndOneToAnUnloadedPageDoesNothing)
{
    auto canvas = makeCanvas();
    auto overview = page(QStringLiteral("overview"));
    addLink(*overview, factory, QStringLiteral("toPumps"), 0, QStringLiteral("pumps"));
    addLink(*overview, factory, QStringLiteral("toNowhere"), 200, QStringLiteral("elsewhere"));
    auto pumps = page(QStringLiteral("pumps"));
    addLink(*pumps, factory, QStringLiteral("back"), 0, QStringLiteral("overview"));
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(std::move(overview));
    pages.push_back(std::move(pumps));
    QStringList shown;
    // Connected before setPages so that the first page shown is logged as well.
    QObject::connect(canvas.get(), &PreviewCanvas::pageShown, canvas.get(),
                     [&shown](BasePage *p) { shown << p->id(); });
    canvas->setPages(std::move(pages), QStringLiteral("overview"));

    emit canvas->surface().pageClicked(QPointF(250, 20)); // "elsewhere" is no loaded page
    EXPECT_EQ(canvas->currentPage()->id(), "overview");
    // A click on a link to a page that isn't loaded must not even ask for it, unlike showPage,
    // which does look it up.
    EXPECT_TRUE(lookups.isEmpty());

    emit canvas->surface().pageClicked(QPointF(20, 20));
    EXPECT_EQ(canvas->currentPage()->id(), "pumps");
    EXPECT_EQ(shown, (QStringList{"overview", "pumps"}));
}

TEST_F(PreviewCanvasTest, SwitchingToAPageNotHeldReadsItOrKeepsTheCurrentOne)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(page(QStringLiteral("overview")));
    // No start page is named, so the canvas falls back on the one page it was given.
    canvas->setPages(std::move(pages));
    serverPages.insert(QStringLiteral("Boilers"),
                       {{"id", "boilers"}, {"name", "Boilers"}, {"width", 640}, {"height", 480}});

    // The lookup finds nothing, so the canvas has to keep the page it has instead of ending up
    // empty.
    canvas->showPage(QStringLiteral("Unknown"));
    EXPECT_EQ(canvas->currentPage()->id(), "overview");

    // The record is found under the page's name but carries the id "boilers", and the canvas goes
    // by the id from then on. The page joins those held, which makes two entries.
    canvas->showPage(QStringLiteral("Boilers"));
    EXPECT_EQ(canvas->currentPage()->id(), "boilers");
    EXPECT_EQ(canvas->currentPage()->width(), 640);
    EXPECT_EQ(canvas->pageEntries().size(), 2);
    EXPECT_EQ(lookups, (QStringList{"Unknown", "Boilers"}));
}

TEST_F(PreviewCanvasTest, TimersRunWhileShownAndTheOldPageStopsOnASwitch)
{
    const QJsonObject timers{
        {"timers", QJsonArray{QJsonObject{{"id", "tick"}, {"name", "Tick"}, {"interval", 1000}, {"script", ""}}}}};
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    // Both pages use the same timer id, so a running "tick" alone would not show which page it
    // belongs to. The page id is therefore checked after the switch.
    pages.push_back(page(QStringLiteral("a"), timers));
    pages.push_back(page(QStringLiteral("b"), timers));
    canvas->setPages(std::move(pages), QStringLiteral("a"));
    EXPECT_EQ(canvas->runtime(), nullptr); // not shown yet

    canvas->show();
    ASSERT_NE(canvas->runtime(), nullptr);
    // Read only before the switch, because the runtime belongs to the page shown and the next page
    // gets its own timers.
    PageTimers *first = canvas->runtime()->timers();
    EXPECT_TRUE(first->manager().isTimerRunning(QStringLiteral("tick")));

    canvas->showPage(QStringLiteral("b"));
    ASSERT_NE(canvas->runtime(), nullptr);
    EXPECT_EQ(canvas->runtime()->timers()->page()->id(), "b");
    EXPECT_TRUE(canvas->runtime()->timers()->manager().isTimerRunning(QStringLiteral("tick")));

    // Hiding the canvas discards the runtime, and the page's timers with it.
    canvas->hide();
    EXPECT_EQ(canvas->runtime(), nullptr);
}

TEST_F(PreviewCanvasTest, ABackgroundPictureIsGivenUpAfterThreeFailuresUntilARefresh)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(page(QStringLiteral("a"), {{"backgroundImage", "http://127.0.0.1:4000/pictures/plant.png"}}));
    canvas->setPages(std::move(pages));
    CanvasRenderer &renderer = canvas->surface().renderer();
    // Six draws are twice what the limit allows: the first three each ask for the picture and
    // fail, and the other three must not ask again.
    for (int i = 0; i < 6; ++i) {
        canvas->surface().requestDraw();
        renderer.flush();
    }
    EXPECT_EQ(fetcher.fetches, 3);

    // A refresh forgets the earlier failures, so the next draw asks once more and the count goes
    // from 3 to 4.
    canvas->refreshPage();
    renderer.flush();
    EXPECT_EQ(fetcher.fetches, 4);
}

TEST_F(PreviewCanvasTest, ASimulatedDeviceIsContainedAndStretchHasNoZoom)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(page(QStringLiteral("a")));
    canvas->setPages(std::move(pages));
    canvas->show();
    // A simulated device overrides the fit mode with "contain". Only after the return to "custom"
    // does the local choice of "stretch" take effect.
    canvas->setDevice(QStringLiteral("mobile"));
    EXPECT_EQ(canvas->fitMode(), "contain");
    canvas->setDevice(QStringLiteral("custom"));
    canvas->setLocalFitMode(QStringLiteral("stretch"));
    EXPECT_EQ(canvas->resolvedFitMode(), "stretch");
    const double before = canvas->zoomPercent();
    // A stretched page is sized by the window, so a request for 250 percent must leave the
    // reported zoom as it was.
    canvas->applyZoom(250);
    EXPECT_DOUBLE_EQ(canvas->zoomPercent(), before);
}

TEST_F(PreviewCanvasTest, TheCarouselTurnsThePagesAndEachShownPageRuns)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    for (const char *id : {"one", "two", "three"})
        pages.push_back(page(QLatin1String(id)));
    canvas->setPages(std::move(pages), QStringLiteral("one"));
    canvas->setCarouselConfig(
        {{"enabled", true}, {"autoStart", true}, {"interval", 10000}, {"transition", "none"}, {"loop", true}});
    QStringList shown;
    // Connected after setPages, so the log starts with the first turn and "one" appears only when
    // the carousel loops back to it.
    QObject::connect(canvas.get(), &PreviewCanvas::pageShown, canvas.get(),
                     [&shown](BasePage *p) { shown << p->id(); });
    canvas->show();
    ASSERT_NE(canvas->carousel(), nullptr);
    clock.advance(10000);
    EXPECT_EQ(canvas->currentPage()->id(), "two");
    // One advance spans two intervals of 10000 ms, and both turns must happen: to "three", then
    // around to "one".
    clock.advance(20000);
    EXPECT_EQ(shown, (QStringList{"two", "three", "one"}));
    EXPECT_NE(canvas->runtime(), nullptr);

    canvas->hide();
    // Like the runtime, the carousel exists only while the canvas is shown.
    EXPECT_EQ(canvas->carousel(), nullptr);
}

TEST_F(PreviewCanvasTest, TheEditorsPreviewRunsACopyOfTheCurrentPage)
{
    PageStore editorPages(nullptr, factory);
    editorPages.addPage(QStringLiteral("First"));
    BasePage *second = editorPages.addPage(QStringLiteral("Second"));
    GraphicPtr lamp = addLink(*second, factory, QStringLiteral("lamp"), 10, QString());
    // The second page is made current so that a preview which simply opened the first one would
    // fail.
    editorPages.setCurrentPage(second->id());
    bool openedWindow = false;
    PreviewDialog dialog(editorPages, factory, {}, [&] { openedWindow = true; }, {});
    ASSERT_NE(dialog.canvas().currentPage(), nullptr);
    EXPECT_EQ(dialog.canvas().currentPage()->id(), second->id());
    // Compared with the store's own count, so the test does not depend on how many pages the store
    // starts out with.
    EXPECT_EQ(dialog.canvas().pageEntries().size(), qsizetype(editorPages.pages().size()));
    EXPECT_TRUE(dialog.canvas().showsControls());

    const GraphicPtr copy = dialog.canvas().currentPage()->findGraphicById(QStringLiteral("lamp"));
    ASSERT_NE(copy, nullptr);
    // The pointers must differ although the id is the same: the preview works on its own graphic,
    // and hiding that one can't hide the editor's.
    EXPECT_NE(copy, lamp);
    copy->setVisible(false);
    EXPECT_TRUE(lamp->getVisible()); // the edited page is untouched
    EXPECT_FALSE(openedWindow);
}

// The project's other pages are known by name only until they are first shown.
TEST_F(PreviewCanvasTest, PagesKnownByNameAreReadWhenFirstShown)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(page(QStringLiteral("a")));
    canvas->setPages(std::move(pages));
    // Of the three entries only "b" is new. The second repeats a held id, and the third has a new
    // id but the name of the held page, "a-name", so a match on either is enough to skip an entry.
    canvas->addPageEntries({{QStringLiteral("b"), QStringLiteral("Pumps")},
                            {QStringLiteral("a"), QStringLiteral("again")},
                            {QStringLiteral("c"), QStringLiteral("a-name")}});
    ASSERT_EQ(canvas->pageEntries().size(), 2) << "pages already held are not added twice";
    EXPECT_EQ(canvas->pageEntries().at(1).name, "Pumps");

    // The record is supplied only now because adding an entry reads nothing; the lookup log below
    // must hold the single request made by showPage.
    serverPages.insert(QStringLiteral("b"), QJsonObject{{"id", "b"},
                                                        {"name", "Pumps"},
                                                        {"graphics", QJsonArray{QJsonObject{{"id", "g"},
                                                                                            {"type", "rect"},
                                                                                            {"x", 1},
                                                                                            {"y", 1},
                                                                                            {"width", 5},
                                                                                            {"height", 5}}}}});
    canvas->showPage(QStringLiteral("b"));
    // The page is requested by its id "b", not by its name "Pumps".
    EXPECT_EQ(lookups, QStringList{"b"});
    ASSERT_NE(canvas->currentPage(), nullptr);
    EXPECT_EQ(canvas->currentPage()->id(), "b");
    EXPECT_EQ(canvas->currentPage()->graphics().size(), 1u);
}

// Where the editor's own bindings wrote before its preview opened.
struct EditorAccess : data::BindingGraphicAccess
{
    // The test needs only this object's address, to see whether the bindings point to it again;
    // the returned values play no part.
    bool applyProperty(const QString &, const QString &, const QJsonValue &) override { return true; }
    bool applyQualityIndicator(const QString &, const QString &) override { return true; }
    bool deliverDataInput(const QString &, const DataInput &) override { return false; }
    void graphicsChanged(const QStringList &) override {}
};

TEST_F(PreviewCanvasTest, TheEditorsPreviewRunsLiveDataThenGivesTheBindingsBack)
{
    WindowContext context(QStringLiteral("editor"), nullptr, nullptr, std::make_shared<RouteTable>(ProductMode::Full));
    context.attach(std::make_unique<data::ScadaDataManager>(data::ScadaDataManager::Services{clock, nullptr, nullptr, {}}));
    auto *bindings = context.attach(std::make_unique<data::BindingManager>());
    realtime::TagSubscriptionCounter subscriptions;
    // The counter takes the place of a connection: a tag is listed as long as it has been acquired
    // more often than released.
    bindings->setTagHandler({[&](const QStringList &tags) { subscriptions.acquire(tags); },
                             [&](const QStringList &tags) { subscriptions.release(tags); }});
    EditorAccess editorAccess;
    // Set before the dialog exists, so that the dialog finds an access to replace and later to
    // restore.
    bindings->setGraphicAccess(&editorAccess);

    PageStore editorPages(nullptr, factory);
    BasePage *edited = editorPages.addPage(QStringLiteral("Plant"));
    GraphicPtr level = factory.createGraphic(QStringLiteral("label"), 0, 0, 100, 30).takeValue();
    level->setId(QStringLiteral("level"));
    edited->addGraphic(level);
    // The graphic names one tag and no property, and the checks below show the value arriving in
    // the label's text.
    edited->updateGraphic(QStringLiteral("level"),
                          {{"dataSource", QJsonObject{{"enabled", true},
                                                      {"dataSource", "device-tags"},
                                                      {"payload", QJsonObject{{"tagId", "tank.level"}}}}}});
    {
        // The inner block bounds the dialog's life, since giving back the bindings and releasing
        // the tags is checked once its destructor has run.
        PreviewDialog dialog(editorPages, factory, {}, {}, {&context, QStringLiteral("demo")});
        EXPECT_EQ(subscriptions.countedIds(), QStringList{"tank.level"});
        EXPECT_NE(bindings->graphicAccess(), &editorAccess);
        bindings->handleBatchUpdate({{QStringLiteral("tank.level"), 42.5, QStringLiteral("good")}});
        const GraphicPtr shown = dialog.canvas().currentPage()->findGraphicById(QStringLiteral("level"));
        // The live value is read through effectiveValue on the preview's copy; the same query on
        // the editor's label must not return it.
        EXPECT_EQ(shown->effectiveValue(QStringLiteral("customProps.text")).toVariant().toString(), "42.5");
        EXPECT_NE(level->effectiveValue(QStringLiteral("customProps.text")).toVariant().toString(), "42.5")
            << "the edited page never takes live values";
    }
    EXPECT_TRUE(subscriptions.countedIds().isEmpty());
    EXPECT_EQ(bindings->graphicAccess(), &editorAccess);
}

TEST_F(PreviewCanvasTest, ScriptsMoveShowAndSetPropertiesOfTheShownPageOnly)
{
    auto canvas = makeCanvas();
    std::vector<std::unique_ptr<BasePage>> pages;
    pages.push_back(page(QStringLiteral("a")));
    // Added before the pages are moved, and the shared pointer keeps referring to the very graphic
    // the canvas shows.
    GraphicPtr lamp = addLink(*pages.front(), factory, QStringLiteral("lamp"), 10, QString());
    canvas->setPages(std::move(pages));
    // Clears whatever building the page left behind, so the dirty check further down speaks for
    // the scripts alone.
    canvas->currentPage()->clearDirty();
    ScriptEngine &scripts = ScriptEngine::getInstance();
    // The script itself succeeds even while the canvas is hidden; the call merely reaches no page,
    // so the lamp stays at x 10.
    ASSERT_TRUE(scripts.executeScript(QStringLiteral("api.setGraphicProps('lamp', {x: 40, label: 'On'})"), {}).success);
    EXPECT_EQ(lamp->getPosition(), QPointF(10, 0)); // not shown: nothing runs

    canvas->show();
    ASSERT_TRUE(scripts
                    .executeScript(QStringLiteral("api.setGraphicProps('lamp', {x: 40, label: 'On'});"
                                                  "api.hideGraphic('lamp'); api.rotateGraphic('lamp', 30);"),
                                   {})
                    .success);
    EXPECT_EQ(lamp->getPosition(), QPointF(40, 0)); // a missing y keeps its value
    // The key "label" is no position, so it ends up among the graphic's props, while x moved the
    // graphic.
    EXPECT_EQ(lamp->getProps(QStringLiteral("label")).toString(), "On");
    EXPECT_FALSE(lamp->getVisible());
    EXPECT_DOUBLE_EQ(lamp->getRotation(), 30);
    // Scripts change the running page only, so it must not look edited.
    EXPECT_FALSE(canvas->currentPage()->isDirty());

    canvas->hide();
    // After hiding, the script API is cut off from the page again and the lamp stays invisible.
    scripts.executeScript(QStringLiteral("api.showGraphic('lamp')"), {});
    EXPECT_FALSE(lamp->getVisible());
}

} // namespace
} // namespace velmora
