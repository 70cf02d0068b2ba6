/*
 * Exercises a script engine through its public calls: direct runs, registered scripts started by
 * id or by an event, filter and driver scripts, expressions and conditions. The tests share a
 * fixture that owns a virtual clock and an engine built on it, so a script that sleeps goes on
 * when the test advances the clock. Registered runs deliver their result through a callback and
 * leave traces in the history of the script and in a log shared by the scripts, and the tests
 * compare these views of one run. Two parameterised suites hold tables of script bodies: one for
 * the sandbox rules, one for built-ins that scripts must not change.
 */
#include "runtime/js/sandbox_rules.h"
#include "runtime/script/script_engine.h"
#include "script_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class ScriptEngineTest : public ::testing::Test
{
protected:
    // Called from the initialiser of the engine member, while the fixture is still being built. It
    // may touch the clock only because that member is declared, and so constructed, before the
    // engine.
    ScriptEngine::Dependencies deps()
    {
        ScriptEngine::Dependencies d;
        d.clock = &clock;
        return d;
    }

    // Registers the definition and hands back a copy, so a test can change a field and register it
    // again. The name is derived from the id: "ok" becomes "ok-name", and that is the text
    // expected in log entries and timeout messages.
    ScriptDefinition definition(const QString &id, const QString &script, int timeout = 5000, int retries = 0)
    {
        ScriptDefinition d{id, id + QStringLiteral("-name"), script, true, retries, timeout};
        engine.registerScript(d);
        return d;
    }

    // Returns what the callback had delivered by the time executeAsync returned. An empty optional
    // means that the run was still waiting then, for instance on a sleep.
    std::optional<ExecutionResult> runAsync(const QString &id, const QString &trigger = QStringLiteral("manual"))
    {
        std::optional<ExecutionResult> out;
        engine.executeAsync(id, trigger, [&out](const ExecutionResult &r) { out = r; });
        return out;
    }

    // The start time shows up in results: log ids are expected to begin with 1700000000000_, so a
    // new value here needs a new prefix there.
    VirtualClock clock{1'700'000'000'000};
    ScriptEngine engine{deps()};
};

// One script body with its expected outcome. The output is compared only for a success and the
// error only for a failure, so the other field can stay empty in the table.
struct GeneralCase
{
    const char *body;
    bool success;
    QVariant output;
    QString error;
};

class GeneralScript : public ScriptEngineTest, public ::testing::WithParamInterface<GeneralCase>
{
};

TEST_P(GeneralScript, Runs)
{
    // The table relies on these values: the graphic id g1 is also the current page id the script
    // sees, tag t1 holds 5 with quality "bad", and the trigger is "manual".
    ScriptContext context{QStringLiteral("g1"), {{"t1", QVariantMap{{"value", 5}, {"quality", "bad"}}}}, "manual"};
    const auto result = engine.executeScript(QString::fromUtf8(GetParam().body), context);
    EXPECT_EQ(result.success, GetParam().success) << GetParam().body << " " << result.error.toStdString();
    if (GetParam().success)
        EXPECT_EQ(result.output, GetParam().output) << GetParam().body;
    else
        EXPECT_EQ(result.error, GetParam().error) << GetParam().body;
}

// Reading window or setTimeout fails with the blocked-read message, while Map simply yields
// undefined, an invalid QVariant here. Assigning to an undeclared name raises no error but leaves
// nothing behind. The loops that keep reading context hit the step limit, and a catch inside the
// loop does not let the script go on. For a tag that does not exist, readTag gives null but
// getTagQuality gives "good". A syntax error is reported like a thrown one, as a failed result
// with its message.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, GeneralScript,
    ::testing::Values(
        GeneralCase{"return Math.max(1, 2);", true, 2, {}},
        GeneralCase{"return window;", false, {}, sandbox::blockedReadMessage(QStringLiteral("window"))},
        GeneralCase{"return setTimeout;", false, {}, sandbox::blockedReadMessage(QStringLiteral("setTimeout"))},
        GeneralCase{"return api.setTimeout(() => {}, 10);", true, 1, {}},
        GeneralCase{"return Map;", true, QVariant(), {}},
        GeneralCase{"window = 1;", false, {}, sandbox::blockedWriteMessage(QStringLiteral("window"))},
        GeneralCase{"undeclared = 1; return typeof undeclared;", true, QStringLiteral("undefined"), {}},
        GeneralCase{"for (let i = 0; i < 60000; ++i) { context; } return 1;", false, {}, sandbox::stepLimitMessage()},
        GeneralCase{"for (;;) { try { context } catch (e) {} }", false, {}, sandbox::stepLimitMessage()},
        GeneralCase{"return [context.graphicId, context.triggerType, api.getCurrentPageId()];",
                    true,
                    QVariantList{"g1", "manual", "g1"},
                    {}},
        GeneralCase{"return [api.readTag('t1').value, api.readTag('nope'), api.getTagQuality('t1'),"
                    " api.getTagQuality('nope')];",
                    true,
                    QVariantList{5, QVariant::fromValue(nullptr), "bad", "good"},
                    {}},
        GeneralCase{"return api.getActiveAlarms().length;", true, 0, {}},
        GeneralCase{"return [this.context === context, this.Math === Math, typeof this.Map];",
                    true,
                    QVariantList{true, true, "undefined"},
                    {}},
        GeneralCase{"return [api.round(2.345, 2), api.clamp(12, 0, 10), api.colorForValue(100), api.isAlarm(5, 4)];",
                    true,
                    QVariantList{2.35, 10, "#ff0000", true},
                    {}},
        GeneralCase{"throw new Error('bad thing');", false, {}, QStringLiteral("bad thing")},
        GeneralCase{"return (;", false, {}, QStringLiteral("expected expression, got ';'")}));

TEST_F(ScriptEngineTest, GraphicChangesAreRecordedAndPassedToTheHandler)
{
    QList<std::pair<QString, QVariantMap>> handled;
    engine.setGraphicChangeHandler([&](const QString &id, const QVariantMap &props) { handled.append({id, props}); });
    const auto result = engine.executeScript(
        QStringLiteral("api.showGraphic('g7'); api.moveGraphic('g7', 1, 2); api.writeTag('t', 3);"
                       "api.triggerAlarm({tagId: 't', level: 'warn', message: 'm'}); console.log('a', 1, {});"),
        {});
    ASSERT_TRUE(result.success) << result.error.toStdString();
    const QVariantMap visible{{"visible", true}};
    // Calls are recorded in script order and in a common form: showGraphic and moveGraphic both
    // become setGraphicProps, with just the properties they set. console.log is recorded too, with
    // its arguments joined by spaces and the object turned into text as JavaScript does it.
    EXPECT_EQ(result.apiCalls,
              (QList<ApiCallRecord>{{"setGraphicProps", {"g7", visible}},
                                    {"setGraphicProps", {"g7", QVariantMap{{"x", 1}, {"y", 2}}}},
                                    {"writeTag", {"t", 3}},
                                    {"triggerAlarm",
                                     {QVariantMap{{"tagId", "t"}, {"level", "warn"}, {"message", "m"}}}},
                                    {"log", {"info", "a 1 [object Object]"}}}));
    // Of the five recorded calls, the two that change a graphic reach the handler.
    ASSERT_EQ(handled.size(), 2);
    EXPECT_EQ(handled.first(), std::make_pair(QStringLiteral("g7"), visible));

    // A null handler switches the notification off. The script must still succeed, and the count
    // stays at 2 because the old handler is no longer called.
    engine.setGraphicChangeHandler(nullptr);
    EXPECT_TRUE(engine.executeScript(QStringLiteral("api.hideGraphic('g7');"), {}).success);
    EXPECT_EQ(handled.size(), 2);
}

// Both refusals arrive through the callback before executeAsync returns, with the id in the
// message. No run has started, so neither the history nor the log gains an entry.
TEST_F(ScriptEngineTest, ExecuteAsyncRefusesUnknownAndDisabledScripts)
{
    auto result = runAsync(QStringLiteral("ghost"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, QStringLiteral("Script not found: ghost"));
    // The engine was given a different object than this copy, so clearing the flag has no effect
    // until the definition is registered again under the same id.
    ScriptDefinition off = definition(QStringLiteral("off"), QStringLiteral("return 1;"));
    off.enabled = false;
    engine.registerScript(off);
    result = runAsync(QStringLiteral("off"));
    EXPECT_EQ(result->error, QStringLiteral("Script is disabled: off"));
    EXPECT_EQ(result->executionTime, 0);
    EXPECT_TRUE(engine.getExecutionHistory(QStringLiteral("off")).isEmpty());
    EXPECT_TRUE(engine.getLogs().isEmpty());
}

TEST_F(ScriptEngineTest, ExecuteAsyncRecordsHistoryAndLog)
{
    definition(QStringLiteral("ok"), QStringLiteral("return context.triggerType;"));
    definition(QStringLiteral("bad"), QStringLiteral("throw new Error('x');"), 5000, 3);
    // The trigger "event" appears as "dataChange" in context.triggerType, while the history keeps
    // the word "event", as the event binding test below checks.
    EXPECT_EQ(runAsync(QStringLiteral("ok"), QStringLiteral("event"))->output, QStringLiteral("dataChange"));
    EXPECT_FALSE(runAsync(QStringLiteral("bad"))->success);

    const auto ok = engine.getExecutionHistory(QStringLiteral("ok"));
    ASSERT_EQ(ok.size(), 1);
    EXPECT_EQ(ok[0].status, QStringLiteral("success"));
    const auto bad = engine.getExecutionHistory(QStringLiteral("bad"));
    ASSERT_EQ(bad.size(), 1);
    EXPECT_EQ(bad[0].status, QStringLiteral("error"));
    EXPECT_EQ(bad[0].retryCount, 0); // a failure is not retried
    const auto logs = engine.getLogs();
    // The log covers both scripts, oldest first, so entry 0 belongs to "ok". Its id starts with
    // the virtual time in milliseconds.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[0].id.startsWith(QStringLiteral("1700000000000_")));
    EXPECT_EQ(logs[0].scriptName, QStringLiteral("ok-name"));
    EXPECT_TRUE(logs[0].apiCalls.isEmpty());
}

// With one retry allowed, the endless loop is run twice, yet both attempts share one history entry
// and one log entry. The message gives the limit of a single attempt and the name of the script,
// not its id.
TEST_F(ScriptEngineTest, TimeoutsAreRetriedThenReported)
{
    definition(QStringLiteral("spin"), QStringLiteral("while (true) {}"), 20, 1);
    const auto result = runAsync(QStringLiteral("spin"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->error, QStringLiteral("Script execution timeout (20ms): spin-name"));
    const auto history = engine.getExecutionHistory(QStringLiteral("spin"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].status, QStringLiteral("timeout"));
    EXPECT_EQ(history[0].retryCount, 1);
    EXPECT_EQ(engine.getLogs().size(), 1);
}

TEST_F(ScriptEngineTest, AsyncScriptsAreAwaitedWithinTheirLimit)
{
    // The script returns a promise, and the run counts as finished when that promise settles. Its
    // sleep of 100 ms fits well within the limit of 1000 ms.
    definition(QStringLiteral("wait"), QStringLiteral("return (async () => { await api.sleep(100); return 5; })();"),
               1000);
    auto result = runAsync(QStringLiteral("wait"));
    EXPECT_FALSE(result);
    // The history entry is written when the run starts, so a run that is still waiting can be seen
    // there.
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("wait"))[0].status, QStringLiteral("running"));
    std::optional<ExecutionResult> later;
    engine.executeAsync(QStringLiteral("wait"), QStringLiteral("manual"), [&](const ExecutionResult &r) { later = r; });
    clock.advance(100);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->output, 5);

    definition(QStringLiteral("slow"), QStringLiteral("return api.sleep(2000);"), 500);
    std::optional<ExecutionResult> slow;
    engine.executeAsync(QStringLiteral("slow"), QStringLiteral("manual"), [&](const ExecutionResult &r) { slow = r; });
    // Reaching the limit exactly is enough: at 500 ms the run is reported as timed out, although
    // the sleep has 1500 ms left.
    clock.advance(500);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->error, QStringLiteral("Script execution timeout (500ms): slow-name"));
    // This takes the clock past the end of the sleep, so the abandoned promise settles after the
    // run was closed. The status must stay "timeout".
    clock.advance(2000); // the late settlement changes nothing
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("slow"))[0].status, QStringLiteral("timeout"));
}

TEST_F(ScriptEngineTest, AWaitThatTimesOutIsRetried)
{
    definition(QStringLiteral("slow"), QStringLiteral("return api.sleep(2000);"), 500, 1);
    std::optional<ExecutionResult> result;
    engine.executeAsync(QStringLiteral("slow"), QStringLiteral("manual"),
                        [&](const ExecutionResult &r) { result = r; });
    clock.advance(500);
    // The first attempt has used up its 500 ms, but the callback is held back because a retry is
    // left. The retry has already been counted in the history at this point.
    EXPECT_FALSE(result);
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("slow"))[0].retryCount, 1);
    clock.advance(500);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, QStringLiteral("Script execution timeout (500ms): slow-name"));
    // The time covers both attempts, 500 + 500 ms, while the message still names the limit of one.
    EXPECT_EQ(result->executionTime, 1000);
}

TEST_F(ScriptEngineTest, LogKeepsTheLastThousand)
{
    definition(QStringLiteral("s"), QStringLiteral("return 1;"));
    for (int i = 0; i < ScriptEngine::kMaxLogs; ++i)
        runAsync(QStringLiteral("s"));
    // The log is now exactly full, so one more run must push this entry out. The clock never moves
    // in this test and the ids share their time prefix, so the comparison below depends on the
    // rest of the id being different.
    const QString oldest = engine.getLogs().first().id;
    runAsync(QStringLiteral("s"));
    const auto logs = engine.getLogs();
    EXPECT_EQ(logs.size(), ScriptEngine::kMaxLogs);
    EXPECT_NE(logs.first().id, oldest);
}

TEST_F(ScriptEngineTest, ValidateCompilesWithoutRunning)
{
    // Running this body would never end, so a quick "valid" shows that it was compiled and not
    // executed.
    EXPECT_TRUE(engine.validateScript(QStringLiteral("while (true) {}")).valid);
    const auto invalid = engine.validateScript(QStringLiteral("let = ;"));
    EXPECT_FALSE(invalid.valid);
    EXPECT_FALSE(invalid.error.isEmpty());
}

// The three console levels give the same line format. Arguments are joined by spaces, but an array
// is turned into text by JavaScript, so [1, 2] becomes "1,2". The capture has to exist before the
// script runs.
TEST_F(ScriptEngineTest, SandboxConsoleWritesThePlatformLog)
{
    fakes::LogCapture log;
    engine.executeFilterScript(QStringLiteral("console.log('a', 1); console.warn([1, 2]); console.error('e');"), 0, {});
    EXPECT_EQ(log.lines, (QStringList{"[sandbox] a 1", "[sandbox] 1,2", "[sandbox] e"}));
}

TEST_F(ScriptEngineTest, FilterScriptsInBothForms)
{
    // A plain body sees the input as value and the second argument as res: 20 * 2 + 2 = 42. The
    // next form declares a function named filter, which is called with the same two arguments: 40
    // + 2 = 42.
    EXPECT_EQ(engine.executeFilterScript(QStringLiteral("return value * 2 + res;"), 20, 2).value(), 42);
    EXPECT_EQ(engine.executeFilterScript(QStringLiteral("function filter(d, r) { return d + r; }"), 40, 2).value(), 42);
    // The input is also visible as data. The value 2.25 lies exactly between 2.2 and 2.3, and the
    // expected text shows that such a half is rounded up.
    EXPECT_EQ(engine.executeFilterScript(QStringLiteral("return api.formatNumber(data, 1);"), 2.25, {}).value(),
              QStringLiteral("2.3"));
    fakes::LogCapture log;
    const auto failed = engine.executeFilterScript(QStringLiteral("throw new Error('f');"), 1, {});
    EXPECT_FALSE(failed.ok());
    // A failure is reported twice, as one line in the log and as the bare message in the returned
    // result.
    EXPECT_EQ(log.lines, (QStringList{"[ScriptEngine] executeFilterScript error: f"}));
    EXPECT_EQ(failed.error(), QStringLiteral("f"));
}

TEST_F(ScriptEngineTest, DriverScriptsSeeTheirBindingAndApi)
{
    QVariantList written;
    HostObject driverApi;
    // The driver's own round replaces the built-in one of the same name, which is why -1 is
    // expected below. clamp is not supplied here and still works, giving 1 for clamp(5, 0, 1).
    driverApi.function(QStringLiteral("round"), [](const HostCall &) -> Result<QVariant> { return QVariant(-1); });
    driverApi.function(QStringLiteral("write"), [&](const HostCall &c) -> Result<QVariant> {
        written = c.args;
        return QVariant();
    });
    EXPECT_TRUE(engine.executeDriverScript(
        QStringLiteral("api.write(data, allData.b, graphic.id, context.tagName, api.round(1.2), api.clamp(5, 0, 1));"),
        1, QVariantMap{{"b", 2}}, QVariantMap{{"id", "g"}}, driverApi, {"t", "Tag", "g", "G"}));
    EXPECT_EQ(written, (QVariantList{1, 2, "g", "Tag", -1, 1}));
    // A script that throws shows up as a plain false; the caller gets no message from the return
    // value.
    EXPECT_FALSE(engine.executeDriverScript(QStringLiteral("null.x;"), 1, {}, {}, {}));
}

struct CachedCodeCase
{
    const char *body;
    QVariant expected; // invalid: the run must fail
};

// Runs a table of bodies as filter scripts. Those bodies ignore the input value.
class CachedFilterCode : public ScriptEngineTest, public ::testing::WithParamInterface<CachedCodeCase>
{
};

// Filters share the sealed realm: built-ins cannot be changed, yet ordinary code
// that gives its own objects members named like built-in ones still works.
TEST_P(CachedFilterCode, BehavesLikeOrdinaryCode)
{
    const auto result = engine.executeFilterScript(QString::fromUtf8(GetParam().body), 1, {});
    // An invalid expected value marks a body that must fail. The early return is needed because
    // there is no result to compare then.
    if (!GetParam().expected.isValid()) {
        EXPECT_FALSE(result.ok()) << GetParam().body;
        return;
    }
    ASSERT_TRUE(result.ok()) << GetParam().body << " " << result.error().toStdString();
    EXPECT_EQ(result.value(), GetParam().expected) << GetParam().body;
}

// In plain JavaScript, a read-only property on a prototype also blocks assigning the same name on
// objects that inherit from it. Simply freezing the prototypes would therefore break cases such as
// P.prototype.toString or o.valueOf, which have to work. Assigning to a built-in itself must fail
// the run instead of being ignored, and the last case checks that push, Math.max and toString are
// intact afterwards.
INSTANTIATE_TEST_SUITE_P(
    Sealed, CachedFilterCode,
    ::testing::Values(CachedCodeCase{"function P() {} P.prototype.toString = () => 'p'; return String(new P());", "p"},
                      CachedCodeCase{"const o = {}; o.valueOf = () => 41; return o + 1;", 42},
                      CachedCodeCase{"const e = new Error('a'); e.message = 'b'; e.name = 'N'; return String(e);",
                                     "N: b"},
                      CachedCodeCase{"class A { toString() { return 'a'; } } return `${new A()}`;", "a"},
                      CachedCodeCase{"return ({}).constructor === Object && [].constructor === Array;", true},
                      CachedCodeCase{"Object.prototype.toString = null; return 1;", QVariant()},
                      CachedCodeCase{"Array.prototype.push = null; return 1;", QVariant()},
                      CachedCodeCase{"Math.max = null; return 1;", QVariant()},
                      CachedCodeCase{"return [typeof [].push, Math.max(1, 2), ({}).toString()];",
                                     QVariantList{"function", 2, "[object Object]"}}));

// Runs one script text inside itself at three depths. Starting with 2, it calls again with 1,
// which calls again with 0; the innermost run reports first, giving (0, 0), (1, 1), (2, 2). Each
// pair holds data from before and after the nested call, so unequal numbers would mean that an
// inner run had overwritten the data of the outer one.
TEST_F(ScriptEngineTest, CachedCodeCanReenterItself)
{
    QList<QVariantList> seen;
    HostObject driverApi;
    const QString script = QStringLiteral(
        "const before = data; if (data > 0) api.again(data - 1); api.seen(before, data);");
    driverApi.function(QStringLiteral("again"), [&](const HostCall &c) -> Result<QVariant> {
        // The nested run gets the same driverApi object that is executing this function, so both
        // functions must be reachable at every depth.
        return QVariant(engine.executeDriverScript(script, c.arg(0), {}, {}, driverApi));
    });
    driverApi.function(QStringLiteral("seen"), [&](const HostCall &c) -> Result<QVariant> {
        seen.append(c.args);
        return QVariant();
    });
    EXPECT_TRUE(engine.executeDriverScript(script, 2, {}, {}, driverApi));
    EXPECT_EQ(seen, (QList<QVariantList>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST_F(ScriptEngineTest, ExpressionsAndConditions)
{
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("val * 2"), 21), 42);
    // The trailing comment must not swallow whatever the engine places after the expression when
    // it builds the code.
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("val * 2 // doubled"), 21), 42);
    {
        fakes::LogCapture log;
        // An expression that cannot be compiled yields its input unchanged, here 21, and leaves
        // one line in the log. The blocked read of window below falls back to its input 3 in the
        // same way.
        EXPECT_EQ(engine.evaluateExpression(QStringLiteral("val *"), 21), 21);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("[ScriptEngine] evaluateExpression error:")));
    }
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("api.round(val, 1)"), 3.14159), 3.1);
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("window"), 3), 3);
    EXPECT_TRUE(engine.evaluateCondition(QStringLiteral("data.level > 2"), QVariantMap{{"level", 3}}));
    EXPECT_FALSE(engine.evaluateCondition(QStringLiteral("data.level > 2"), QVariantMap{{"level", 1}}));
    // Reading deeper from the undefined member throws, and a condition that throws counts as
    // false.
    EXPECT_FALSE(engine.evaluateCondition(QStringLiteral("data.missing.deeper"), QVariantMap{}));
}

TEST_F(ScriptEngineTest, EventBindingsRunScriptsWhenTheConditionHolds)
{
    fakes::FakeEventBus bus;
    definition(QStringLiteral("s"), QStringLiteral("return 1;"));
    engine.bindToEvent(QStringLiteral("s"), QStringLiteral("alarm:raised")); // no bus yet: never fires
    bus.publish(QStringLiteral("alarm:raised"), {});
    EXPECT_TRUE(engine.getExecutionHistory(QStringLiteral("s")).isEmpty());

    engine.setEventBus(&bus);
    engine.bindToEvent(QStringLiteral("s"), QStringLiteral("tag:changed"), QStringLiteral("data.v > 1"));
    engine.bindToEvent(QStringLiteral("s"), QStringLiteral("tag:changed"), QStringLiteral("data.v > 1"));
    // One subscription after three bindings: the identical second binding to tag:changed is merged
    // with the first, and the earlier one to alarm:raised is not picked up when the bus is set.
    EXPECT_EQ(bus.subscriberCount(), 1);
    // With v = 0 the condition fails and no run is recorded; v = 2 passes. That is why the history
    // holds a single entry.
    bus.publish(QStringLiteral("tag:changed"), QVariantMap{{"v", 0}});
    bus.publish(QStringLiteral("tag:changed"), QVariantMap{{"v", 2}});
    const auto history = engine.getExecutionHistory(QStringLiteral("s"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].triggerType, QStringLiteral("event"));

    // The condition is part of what identifies a binding, so it is passed again in the same words.
    engine.unbindFromEvent(QStringLiteral("s"), QStringLiteral("tag:changed"), QStringLiteral("data.v > 1"));
    EXPECT_EQ(bus.subscriberCount(), 0);
    engine.bindToEvent(QStringLiteral("s"), QStringLiteral("tag:changed"));
    // Removing a script also drops its subscriptions, so the bus does not go on calling for a
    // script that is gone.
    engine.unregisterScript(QStringLiteral("s"));
    EXPECT_EQ(bus.subscriberCount(), 0);
    engine.registerScript({QStringLiteral("s2"), {}, QStringLiteral("return 1;")});
    engine.bindToEvent(QStringLiteral("s2"), QStringLiteral("x"));
    // destroy clears both sides, the subscriptions on the bus and the registered scripts.
    engine.destroy();
    EXPECT_EQ(bus.subscriberCount(), 0);
    EXPECT_TRUE(engine.getAllScripts().isEmpty());
}

TEST_F(ScriptEngineTest, RegisterReplacesButKeepsHistory)
{
    definition(QStringLiteral("s"), QStringLiteral("return 1;"));
    runAsync(QStringLiteral("s"));
    // Registering under a known id swaps the definition in place: there is still one script, and
    // the run made with the old text stays in the history.
    definition(QStringLiteral("s"), QStringLiteral("return 2;"));
    EXPECT_EQ(engine.getScript(QStringLiteral("s"))->script, QStringLiteral("return 2;"));
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("s")).size(), 1);
    EXPECT_EQ(engine.getAllScripts().size(), 1);
}

} // namespace
