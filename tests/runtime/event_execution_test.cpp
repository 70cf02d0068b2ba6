/*
 * Follows behaviour from trigger to effect in three stages. EventExecutionEngine picks the actions
 * for a graphic's event and hands them to an ActionExecutor, here one that records;
 * RuntimeActionExecutor carries actions out through RuntimeActionServices, here lambdas that note
 * each call; ExpressionTriggerManager runs a script when a tag's value meets an expression. Delays
 * run on a virtual clock, so tests step to the exact millisecond. Handlers have to be stored on
 * the graphic before they are registered with the engine.
 */
#include "page_fixture.h"
#include "qt_printers.h"
#include "runtime/behaviour/event_execution_engine.h"
#include "runtime/behaviour/expression_trigger_manager.h"
#include "runtime/behaviour/runtime_action_executor.h"
#include "runtime/script/script_engine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

// Records what the engine hands on; throws for actions whose target is "throw".
class RecordingExecutor : public ActionExecutor
{
public:
    // Entries read "kind:argument" in the order of the calls, so comparing the list checks both
    // what ran and in which order.
    QStringList calls;
    void executeScript(const EventAction &a, const QJsonObject &) override { calls << "script:" + a.script; }
    void callApi(const QString &path, const QJsonValue &, const QJsonObject &) override { calls << "api:" + path; }
    void showGraphic(const QString &target) override
    {
        // Thrown before the entry is written, so a failed action leaves no trace in calls.
        if (target == QLatin1String("throw"))
            throw std::runtime_error("broken");
        calls << "show:" + target;
    }
    void hideGraphic(const QString &target) override { calls << "hide:" + target; }
    void navigateTo(const QString &target) override { calls << "navigate:" + target; }
};

// The id joins type and target, so "show" on "a" becomes "showa". Two customScript actions with an
// empty target share an id, as in the failure test below.
QJsonObject action(const QString &type, const QString &target, QJsonArray conditions = {}, const QString &script = {})
{
    // With QT_USE_QSTRINGBUILDER the sum is a builder expression rather than a string, hence the
    // explicit QString.
    return {{"id", QString(type + target)}, {"actionType", type}, {"target", target}, {"value", ""},
            {"conditions", conditions},     {"script", script}};
}

QJsonObject condition(const QString &field, const QString &op, const QJsonValue &value)
{
    return {{"id", "c"}, {"field", field}, {"operator", op}, {"value", value}};
}

class EventEngineTest : public ::testing::Test
{
protected:
    EventEngineTest()
    {
        graphic = fixture.add(QStringLiteral("rect"), 0, 0, 50, 50, QStringLiteral("g"));
        engine.setExecutor(&executor);
    }
    // Handlers stored under their ids, as the interaction tab writes them.
    void handlers(const QJsonArray &list)
    {
        // ASSERT_TRUE leaves just this helper on failure, not the calling test, and it is the
        // reason the helper returns void.
        ASSERT_TRUE(fixture.page->updateGraphic(QStringLiteral("g"), {{"events", list}}).ok());
        // Comes after the update, because the engine takes the handlers from the graphic as it is
        // now.
        engine.registerGraphicEvents(graphic);
    }
    static QJsonObject handler(const QString &id, const QString &eventType, const QJsonArray &actions)
    {
        return {{"id", id}, {"eventType", eventType}, {"actions", actions}};
    }

    testing::PageFixture fixture;
    GraphicPtr graphic;
    RecordingExecutor executor;
    // Declared last, so the engine is destroyed before the executor, whose address it was given,
    // and before the fixture's clock.
    EventExecutionEngine engine{fixture.clock};
};

TEST_F(EventEngineTest, AClickRunsTheActionsOfAHandlerKeyedByItsId)
{
    // The list goes in as an array but is stored as an object keyed by handler id. "teleport" is
    // no known action type and is passed over without disturbing the others.
    handlers({handler("h-1", "click", {action("show", "a"), action("hide", "b"), action("teleport", "c")})});
    const QJsonObject stored = graphic->events()->value(QStringLiteral("eventHandlers")).toObject();
    EXPECT_TRUE(stored.contains(QStringLiteral("h-1")));
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("click"));
    EXPECT_EQ(executor.calls, (QStringList{"show:a", "hide:b"}));
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("dblclick")); // no handler
    engine.unregisterGraphicEvents(QStringLiteral("g"));
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("click"));
    // The count is still 2, so neither the double click nor the click after unregistering added a
    // call.
    EXPECT_EQ(executor.calls.size(), 2);
}

// The leave at 200 ms replaces the waiting enter and restarts the 300 ms delay. Nothing has run at
// 499 ms, and at 500 ms the hide alone runs; the show is dropped, not postponed, as the last
// second of waiting confirms.
TEST_F(EventEngineTest, HoverEventsShareOneDebouncedSlot)
{
    handlers({handler("enter", "mouseenter", {action("show", "tip")}),
              handler("leave", "mouseleave", {action("hide", "tip")})});
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("mouseenter"));
    fixture.clock.advance(200);
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("mouseleave"));
    fixture.clock.advance(299);
    EXPECT_TRUE(executor.calls.isEmpty());
    fixture.clock.advance(1);
    EXPECT_EQ(executor.calls, QStringList{"hide:tip"});
    fixture.clock.advance(1000);
    EXPECT_EQ(executor.calls, QStringList{"hide:tip"});
}

TEST_F(EventEngineTest, HandlersWithoutActionsListenToNothing)
{
    handlers({handler("h", "click", {})});
    // A handler with an empty action list is not registered at all, so the event has no listener
    // to call.
    EXPECT_FALSE(engine.isRegistered(QStringLiteral("g"), QStringLiteral("click")));
}

TEST_F(EventEngineTest, FailingAndEmptyActionsDoNotStopTheRest)
{
    // Of four actions the blank script is skipped and the show throws; the two after it must still
    // run, so a failure has to be caught per action and not per handler.
    handlers({handler("h", "click",
                      {action("customScript", "", {}, "  "), action("show", "throw"),
                       action("customScript", "", {}, "go()"), action("navigate", "page-2")})});
    engine.handlePointerEvent(QStringLiteral("g"), QStringLiteral("click"));
    EXPECT_EQ(executor.calls, (QStringList{"script:go()", "navigate:page-2"}));
}

TEST_F(EventEngineTest, LifecycleEventsRunWithoutPointerFields)
{
    handlers({handler("m", "vnodeMounted",
                      {action("show", "x", {condition("event.payload.clientX", "equal", QJsonValue())})})});
    // Lifecycle events do not count as registered pointer events; they run when
    // triggerLifecycleEvent is called with the graphic itself.
    EXPECT_FALSE(engine.isRegistered(QStringLiteral("g"), QStringLiteral("vnodeMounted")));
    engine.triggerLifecycleEvent(*graphic, QStringLiteral("vnodeMounted"));
    EXPECT_TRUE(executor.calls.isEmpty()); // a missing field is undefined, not null
    // The same comparison turned round. Since notEqual holds where equal failed, the first result
    // came from evaluating the condition and not from the action never being reached.
    handlers({handler("m", "vnodeMounted",
                      {action("show", "x", {condition("event.payload.clientX", "notEqual", QJsonValue())})})});
    engine.triggerLifecycleEvent(*graphic, QStringLiteral("vnodeMounted"));
    EXPECT_EQ(executor.calls, QStringList{"show:x"});
}

TEST(EventConditions, CompareAsJavaScriptDoes)
{
    const QJsonObject context{
        {"graphic",
         QJsonObject{
             {"customProps",
              QJsonObject{{"level", 7}, {"text", "3"}, {"name", "cab"}, {"none", QJsonValue()}, {"on", true}}}}}};
    // Ordering operators turn both sides into numbers: 7 > "5" holds, "3" > "5" does not, true
    // counts as 1, and " 3 " loses its spaces. contains works on texts, so null reads as "null"
    // and a missing field as "undefined". An unknown operator such as "between" is false, so its
    // action does not run.
    const struct
    {
        const char *field;
        const char *op;
        QJsonValue expected;
        bool holds;
    } cases[] = {
        {"graphic.customProps.level", "greaterThan", "5", true},
        {"graphic.customProps.text", "greaterThan", "5", false},
        {"graphic.customProps.level", "equal", "7", false}, // identity: a number is not a text
        {"graphic.customProps.level", "equal", 7, true},
        {"graphic.customProps.level", "notEqual", "7", true},
        {"graphic.customProps.name", "contains", "ab", true},
        {"graphic.customProps.name", "notContains", "ab", false},
        {"graphic.customProps.none", "contains", "null", true},
        {"graphic.customProps.missing", "contains", "undefined", true},
        {"graphic.customProps.missing", "greaterThan", -1, false}, // NaN compares false
        {"graphic.customProps.on", "greaterThanOrEqual", "1", true},
        {"graphic.customProps.text", "lessThanOrEqual", " 3 ", true},
        {"graphic.customProps.level", "between", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.op);
        EXPECT_EQ(EventExecutionEngine::evaluateConditions(
                      {condition(QString::fromUtf8(c.field), QString::fromUtf8(c.op), c.expected)}, context),
                  c.holds);
    }
    // An empty list of conditions holds, so an action without conditions runs.
    EXPECT_TRUE(EventExecutionEngine::evaluateConditions({}, context));
}

// Gives the executor a page with one graphic, id "g" and name "Pump", and services that note their
// calls. The lambdas read the fixture's members when called, so a test can change mayWrite or
// confirmAnswer after the executor is built.
class ActionExecutorTest : public ::testing::Test
{
protected:
    ActionExecutorTest()
    {
        fixture.add(QStringLiteral("rect"), 0, 0, 50, 50, QStringLiteral("g"));
        fixture.page->updateGraphic(QStringLiteral("g"), {{"config", QJsonObject{{"name", "Pump"}}}});
        // The return value tells whether such a page exists. Just two are known here, "page-2" and
        // "Overview".
        services.openPage = [this](const QString &p) {
            opened << "page:" + p;
            return p == QLatin1String("page-2") || p == QLatin1String("Overview");
        };
        services.openUrl = [this](const QUrl &u) { opened << "url:" + u.toString(); };
        services.report = [this](const QString &m) { reports << m; };
        // Server calls are answered at once with a default Status, unlike tag writes, whose answer
        // the test gives itself.
        services.callServer = [this](const QString &path, const QJsonValue &, RuntimeActionServices::Done done) {
            opened << "server:" + path;
            done(Status());
        };
        services.canWriteTags = [this] { return mayWrite; };
        services.writeTag = [this](const QString &tag, const QJsonValue &v, RuntimeActionServices::Done done) {
            writes << tag + "=" + v.toVariant().toString();
            // Kept instead of called, so a test decides when the write is answered and with what.
            pendingWrite = std::move(done);
        };
        services.confirm = [this](const QString &, std::function<void(bool)> answer) { answer(confirmAnswer); };
    }
    RuntimeActionExecutor executor() { return RuntimeActionExecutor(*fixture.page, services); }

    testing::PageFixture fixture;
    RuntimeActionServices services;
    QStringList opened, reports, writes;
    bool mayWrite = true;
    bool confirmAnswer = true;
    RuntimeActionServices::Done pendingWrite;
};

TEST_F(ActionExecutorTest, NavigationGoesToPagesAndWebAddressesOnly)
{
    const struct
    {
        const char *target;
        const char *opened; // empty: refused
    } cases[] = {
        {"page-2", "page:page-2"},
        {"Overview", "page:Overview"},
        {"https://example.com/help", "url:https://example.com/help"},
        {"HTTP://example.com", "url:http://example.com"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"//evil.example/x", ""},
        {"https://", ""},
        {"", ""},
    };
    auto x = executor();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        opened.clear(), reports.clear();
        x.navigateTo(QString::fromUtf8(c.target));
        if (*c.opened) {
            EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.opened)});
            EXPECT_TRUE(reports.isEmpty());
        } else {
            // A refused target may still have been tried as a page name first, which leaves a
            // "page:" entry. What must not appear is a "url:" one.
            EXPECT_TRUE(opened.isEmpty() || opened.front().startsWith(QStringLiteral("page:")));
            EXPECT_EQ(reports.size(), 1);
        }
    }
    opened.clear(), reports.clear();
    // A plain name that is neither a page nor a web address is reported once and not silently
    // ignored.
    x.navigateTo(QStringLiteral("no-such-page"));
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(ActionExecutorTest, ApiCallsReachOnlyTheConfiguredServer)
{
    // Placeholders are filled from the parameters and percent-encoded, so "pump 1" becomes
    // pump%201, and the number 42 becomes text. A placeholder without a value refuses the call. So
    // do a full address, a leading "//", which would name another host, a ".." segment and a path
    // without a leading slash.
    const struct
    {
        const char *path;
        QJsonObject params;
        const char *called; // empty: refused
    } cases[] = {
        {"/api/v1/control/:deviceId", {{"deviceId", "pump 1"}, {"command", "start"}}, "/api/v1/control/pump%201"},
        {"/api/v1/devices/:id/reset", {{"id", 42}}, "/api/v1/devices/42/reset"},
        {"/api/v1/control/:deviceId", {{"command", "start"}}, ""},
        {"https://evil.example/api", {}, ""},
        {"//evil.example/api", {}, ""},
        {"/api/v1/../../etc", {}, ""},
        {"api/v1/relative", {}, ""},
    };
    auto x = executor();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        opened.clear(), reports.clear();
        x.callApi(QString::fromUtf8(c.path), c.params, {});
        if (*c.called)
            EXPECT_EQ(opened, QStringList{"server:" + QString::fromUtf8(c.called)});
        else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(reports.size(), 1);
        }
    }
}

TEST_F(ActionExecutorTest, TagWritesNeedTheRightAConfirmationWhenAskedAndTheServersAnswer)
{
    EventAction plain = EventAction::create(QStringLiteral("script"));
    EventAction confirmed = plain;
    confirmed.confirm = true;
    auto x = executor();

    // Without the right to write, nothing is sent and the refusal is reported.
    mayWrite = false;
    x.writeTag(QStringLiteral("t1"), 1, plain);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(reports.size(), 1);

    mayWrite = true;
    // A declined confirmation stops the write. Each step uses its own value, so the "t1=3"
    // expected below cannot come from this attempt.
    confirmAnswer = false;
    x.writeTag(QStringLiteral("t1"), 2, confirmed);
    EXPECT_TRUE(writes.isEmpty());

    confirmAnswer = true;
    x.writeTag(QStringLiteral("t1"), 3, confirmed);
    EXPECT_EQ(writes, QStringList{"t1=3"});
    // Drops the report left from the refused write, so the count that follows belongs to the
    // server's answer alone.
    reports.clear();
    // Sending the write is not yet success: a failure that arrives later must reach the user with
    // the server's reason in it.
    pendingWrite(Status::failure(QStringLiteral("not connected")));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("not connected")));

    // A builtin script method writes under the same rules.
    x.executeBuiltinScript(QStringLiteral("writeTag"), QJsonObject{{"tagId", "t2"}, {"value", 5}}, plain, {});
    EXPECT_EQ(writes.last(), QStringLiteral("t2=5"));
}

TEST_F(ActionExecutorTest, ShowHideAndChangeAddressGraphicsByIdOrName)
{
    auto x = executor();
    const GraphicPtr g = fixture.page->findGraphicById(QStringLiteral("g"));
    // Addresses the graphic by its name, the next call by its id; both must find the same object.
    x.hideGraphic(QStringLiteral("Pump"));
    EXPECT_FALSE(g->getVisible());
    x.showGraphic(QStringLiteral("g"));
    EXPECT_TRUE(g->getVisible());
    // The first segment names the graphic, and the rest is a path inside its config:
    // "Pump.style.color" sets config.style.color.
    x.changeProperty(QStringLiteral("Pump.style.color"), QStringLiteral("#FF0000"), {});
    EXPECT_EQ(g->getProperty(QStringLiteral("config.style.color")).toString(), QStringLiteral("#FF0000"));
    const QJsonObject context{{"graphic", QJsonObject{{"id", "g"}}}};
    // No graphic is called "style" here, so the whole path applies to the graphic named in the
    // event context.
    x.changeProperty(QStringLiteral("style.color"), QStringLiteral("#00FF00"), context);
    EXPECT_EQ(g->getProperty(QStringLiteral("config.style.color")).toString(), QStringLiteral("#00FF00"));
    x.executeBuiltinScript(QStringLiteral("setProperty"),
                           QJsonObject{{"graphicId", "g"}, {"path", "style.color"}, {"value", "#0000FF"}},
                           EventAction::create(), {});
    EXPECT_EQ(g->getProperty(QStringLiteral("config.style.color")).toString(), QStringLiteral("#0000FF"));
    x.hideGraphic(QStringLiteral("ghost"));
    // Reports are not cleared in this test, so a count of one also shows that the successful calls
    // before reported nothing.
    EXPECT_EQ(reports.size(), 1);
}

TEST(ExpressionTriggers, DebounceEvaluatesOnceOnTheLastValue)
{
    VirtualClock clock;
    ScriptEngine engine{ScriptEngine::Dependencies{nullptr, &clock}};
    engine.registerScript(
        {QStringLiteral("alarm"), QStringLiteral("Alarm"), QStringLiteral("return 1"), true, 0, 1000});
    ExpressionTriggerManager triggers(clock, engine);
    // Runs "alarm" when t1 is above 5, judged 500 ms after the last change.
    triggers.registerTrigger({{}, QStringLiteral("alarm"), QStringLiteral("value > 5"), {QStringLiteral("t1")}, 500});
    const auto runs = [&engine] { return engine.getExecutionHistory(QStringLiteral("alarm")).size(); };
    // Values arrive at 0, 100 and 200 ms, each restarting the delay, so the expression is judged
    // at 700 ms on the last value, 1. The two nines before it must not run the script; the second
    // series ends in 9 and runs it once.
    for (const QVariant &v : {QVariant(9), QVariant(9), QVariant(1)}) {
        triggers.evaluate(QStringLiteral("t1"), v);
        clock.advance(100);
    }
    clock.advance(1000);
    EXPECT_EQ(runs(), 0);
    for (const QVariant &v : {QVariant(1), QVariant(1), QVariant(9)}) {
        triggers.evaluate(QStringLiteral("t1"), v);
        clock.advance(100);
    }
    clock.advance(1000);
    EXPECT_EQ(runs(), 1);
    // The tag is not among those the trigger depends on, so even a value above 5 has no effect.
    triggers.evaluate(QStringLiteral("other"), 9);
    clock.advance(1000);
    EXPECT_EQ(runs(), 1);
    EXPECT_FALSE(triggers.evaluateExpression(QStringLiteral("value.nope.deeper"), 1)); // an error is false

    EventBus bus;
    triggers.setEventBus(&bus);
    // Over the bus, tagId and value of the event take the place of a direct evaluate() call. The
    // second event names no tag and is ignored, so one more run is expected.
    bus.emitEvent(QStringLiteral("data:changed"), QVariantMap{{"tagId", "t1"}, {"value", 10}});
    bus.emitEvent(QStringLiteral("data:changed"), QVariantMap{{"value", 10}});
    clock.advance(500);
    EXPECT_EQ(runs(), 2);
    // Called while the bus still exists: it was declared after the triggers, so it is destroyed
    // before them at the end of the test.
    triggers.destroy();
}

} // namespace
} // namespace velmora
