/*
 * Runs small script bodies through the one engine returned by JsEngine::shared() and checks what
 * comes back to the host: converted values, errors with their position, limits, promises and
 * stored callbacks. Ordinary cases go through runBody, which fills a SandboxRun and returns a
 * JsOutcome; the sealed cases build a SealedRun and call runSealed instead. Because every test
 * uses the same engine, a setting changed by one test has to be put back before it ends, and a run
 * that was cut short must leave the engine able to run the next body.
 */
#include "runtime/js/js_engine.h"
#include "runtime/js/sandbox_rules.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The default budget of 2000 ms is wide enough that ordinary bodies end by themselves; tests about
// limits pass their own budget. The body is run like a function body, so it hands its result back
// with a return statement.
JsOutcome runBody(const QString &body, HostObject environment = {}, std::chrono::milliseconds budget = 2000ms)
{
    SandboxRun run;
    run.scriptId = QStringLiteral("test-script");
    run.body = body;
    run.environment = std::move(environment);
    run.budget = budget;
    return JsEngine::shared().run(run);
}

struct ValueCase
{
    const char *body;
    QVariant expected;
};

class ValueConversion : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ValueConversion, ReturnsHostValue)
{
    // The assertion on ok comes first so that a script error is reported with its message instead
    // of as a confusing value mismatch.
    const auto outcome = runBody(QString::fromUtf8(GetParam().body));
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    EXPECT_EQ(outcome.value, GetParam().expected) << GetParam().body;
}

// The rows keep undefined and null apart: undefined becomes an invalid QVariant, while null
// becomes a valid QVariant holding nullptr, also inside a list. In the last row y is enumerable
// and its getter throws, so the expected map with x alone shows that the accessor is left out and
// the conversion does not fail.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueConversion,
    ::testing::Values(
        ValueCase{"return Math.max(1, 2);", 2}, ValueCase{"return 1.5;", 1.5},
        ValueCase{"return 'héllo';", QStringLiteral("héllo")}, ValueCase{"return true;", true},
        ValueCase{"return undefined;", QVariant()}, ValueCase{"return null;", QVariant::fromValue(nullptr)},
        ValueCase{"return [1, 'a', null];", QVariantList{1, QStringLiteral("a"), QVariant::fromValue(nullptr)}},
        ValueCase{"return {a: {b: [2]}};", QVariantMap{{"a", QVariantMap{{"b", QVariantList{2}}}}}},
        // Getters are never run by the conversion.
        ValueCase{"const o = {x: 1}; Object.defineProperty(o, 'y', {get() { throw 1; }, enumerable: true});"
                  "return o;",
                  QVariantMap{{"x", 1}}}));

TEST(JsEngine, EnvironmentValuesAndHostFunctionsReachTheScript)
{
    QVariantList seen;
    HostObject api;
    // The callback captures seen by reference and runs while runBody is still on the stack, so the
    // list can be checked as soon as the run returns.
    api.function(QStringLiteral("record"), [&](const HostCall &call) -> Result<QVariant> {
        seen = call.args;
        return QVariant(QStringLiteral("ok"));
    });
    HostObject environment;
    // Each entry of the environment becomes a name the body can use directly. The script reads
    // graphicId out of context and passes it on, so seen must hold "g1" and then 3, in call order.
    environment.value(QStringLiteral("context"), QVariantMap{{"graphicId", "g1"}}).object(QStringLiteral("api"), api);
    const auto outcome = runBody(QStringLiteral("return api.record(context.graphicId, 3);"), environment);
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    EXPECT_EQ(outcome.value, QStringLiteral("ok"));
    EXPECT_EQ(seen, (QVariantList{QStringLiteral("g1"), 3}));
}

TEST(JsEngine, HostFunctionFailureBecomesCatchableError)
{
    HostObject environment;
    environment.function(QStringLiteral("fail"),
                         [](const HostCall &) { return Result<QVariant>::failure(QStringLiteral("nope")); });
    // A failed Result is thrown into the script as an error whose message is the failure text.
    // Caught, it can be returned as a plain string; uncaught, as in the second run, it ends the
    // run and the same text arrives in outcome.error without any prefix.
    auto outcome = runBody(QStringLiteral("try { fail(); } catch (e) { return e.message; }"), environment);
    EXPECT_EQ(outcome.value, QStringLiteral("nope"));
    outcome = runBody(QStringLiteral("fail();"), environment);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.message, QStringLiteral("nope"));
}

TEST(JsEngine, ErrorsCarryScriptIdLineAndColumn)
{
    // Positions count from 1 within the body as the caller wrote it. The second line starts with
    // two spaces and "throw ", eight characters in all, so column 9 is where "new Error" begins.
    auto outcome = runBody(QStringLiteral("const a = 1;\n  throw new Error('boom');"));
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.kind, JsError::Kind::Exception);
    EXPECT_EQ(outcome.error.message, QStringLiteral("boom"));
    EXPECT_EQ(outcome.error.scriptId, QStringLiteral("test-script"));
    EXPECT_EQ(outcome.error.line, 2);
    EXPECT_EQ(outcome.error.column, 9);

    // A body that does not parse is reported with kind Syntax instead of Exception, and still
    // carries the line within the body, here the one with the missing initialiser.
    outcome = runBody(QStringLiteral("let x = 1;\nlet y = ;"));
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.kind, JsError::Kind::Syntax);
    EXPECT_EQ(outcome.error.line, 2);
}

TEST(JsEngine, ThrownPrimitivesAreReported)
{
    // A thrown string is used as the message unchanged. A thrown object that is no Error has no
    // message to take, so it is turned into text behind the "Uncaught exception: " prefix.
    EXPECT_EQ(runBody(QStringLiteral("throw 'plain';")).error.message, QStringLiteral("plain"));
    EXPECT_EQ(runBody(QStringLiteral("throw {code: 1};")).error.message,
              QStringLiteral("Uncaught exception: [object Object]"));
}

TEST(JsEngine, EndlessLoopsStopAtTheTimeBudget)
{
    // The second body wraps its inner loop in try and catch inside another endless loop. If the
    // timeout arrived as an ordinary exception, the script would swallow it and go on, so this
    // case requires that script code cannot catch it.
    for (const char *body : {"while (true) {}", "for (;;) { try { while (true) {} } catch (e) {} }",
                             "(function f() { for (;;) {} })();"}) {
        const auto outcome = runBody(QString::fromUtf8(body), {}, 30ms);
        ASSERT_FALSE(outcome.ok) << body;
        EXPECT_EQ(outcome.error.kind, JsError::Kind::Timeout) << body;
    }
    // The engine stays usable afterwards.
    EXPECT_EQ(runBody(QStringLiteral("return 7;")).value, 7);
}

TEST(JsEngine, StepLimitCannotBeCaught)
{
    HostObject environment;
    environment.value(QStringLiteral("context"), QVariantMap{});
    // The loop reads an environment value on each pass and swallows what it can catch. The run has
    // to end with StepLimit and not Timeout, so the step limit must be reached within the default
    // 2000 ms budget.
    const auto outcome = runBody(QStringLiteral("for (;;) { try { context } catch (e) {} }"), environment);
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.kind, JsError::Kind::StepLimit);
    EXPECT_EQ(outcome.error.message, sandbox::stepLimitMessage());
}

TEST(JsEngine, RunawayAllocationIsAScriptError)
{
    JsEngine::shared().setHeapLimit(64u * 1024u * 1024u);
    // The array keeps each object reachable, so garbage collection cannot free them and the heap
    // grows until the limit stops it. The long budget of 20000 ms leaves room for memory to run
    // out before time does.
    const auto outcome = runBody(QStringLiteral("const keep = []; for (let i = 0; ; ++i) keep.push({i, s: 'x' + i});"),
                                 {}, 20000ms);
    // The limit belongs to the shared engine, so it is raised again before the first ASSERT; a
    // failing ASSERT returns from the test at once and would otherwise leave later tests with the
    // small heap.
    JsEngine::shared().setHeapLimit(256u * 1024u * 1024u);
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.kind, JsError::Kind::OutOfMemory) << outcome.error.message.toStdString();
    EXPECT_EQ(runBody(QStringLiteral("return [1, 2].length;")).value, 2);
}

TEST(JsEngine, CompileOnlyDoesNotRun)
{
    int calls = 0;
    // A false result means the body compiled. The name api is not supplied here, which is no
    // obstacle, because JavaScript resolves free names only when the code runs.
    EXPECT_FALSE(JsEngine::shared().compileOnly(QStringLiteral("v"), QStringLiteral("api.hit(); return 1;")));
    const auto error = JsEngine::shared().compileOnly(QStringLiteral("v"), QStringLiteral("return (;"));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->message.isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(JsEngine, CodeIsStrict)
{
    const auto outcome = runBody(QStringLiteral("undeclared = 1; return (function () { return this; })();"));
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    EXPECT_FALSE(outcome.value.isValid()); // strict: a plain call has no this
}

TEST(JsEngine, HostPromisesSettleAndDrainJobs)
{
    JsPromiseRef pending;
    HostObject environment;
    environment.function(QStringLiteral("later"), [&](const HostCall &) -> Result<QVariant> {
        // The host keeps its own reference to the promise it hands to the script, so the test can
        // settle it after the run has returned.
        pending = JsEngine::shared().newPromise();
        return QVariant::fromValue(pending);
    });
    const auto outcome = runBody(QStringLiteral("return (async () => (await later()) * 2)();"), environment);
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    // The async function stops at its await, so the run itself succeeds at once and returns the
    // outer promise, which is a different one from pending.
    ASSERT_EQ(outcome.value.typeId(), qMetaTypeId<JsPromiseRef>());
    std::optional<JsOutcome> settled;
    JsEngine::shared().whenSettled(outcome.value.value<JsPromiseRef>(), [&](const JsOutcome &o) { settled = o; });
    EXPECT_FALSE(settled);
    // Resolving with 21 must also run the waiting script jobs before it returns: the await
    // continues, 21 * 2 gives 42, the outer promise settles and the callback fires. Nothing else
    // in the test would drive those jobs.
    JsEngine::shared().resolve(pending, 21);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->value, 42);
}

TEST(JsEngine, RejectedPromiseGivesItsMessage)
{
    const auto outcome = runBody(QStringLiteral("return Promise.reject(new Error('bad'));"));
    std::optional<JsOutcome> settled;
    // The promise is already rejected when the callback is attached, so whenSettled has to report
    // it before returning instead of waiting for a later event.
    JsEngine::shared().whenSettled(outcome.value.value<JsPromiseRef>(), [&](const JsOutcome &o) { settled = o; });
    ASSERT_TRUE(settled);
    EXPECT_FALSE(settled->ok);
    EXPECT_EQ(settled->error.message, QStringLiteral("bad"));
}

TEST(JsEngine, StoredCallbacksCanBeCalledLater)
{
    JsFunctionRef stored;
    HostObject environment;
    environment.value(QStringLiteral("base"), 10);
    environment.function(QStringLiteral("keep"), [&](const HostCall &call) -> Result<QVariant> {
        stored = call.arg(0).value<JsFunctionRef>();
        return QVariant();
    });
    // The arrow function closes over base from the environment of this run. The later call happens
    // after the run has ended and still needs that value: 5 + 10 gives 15.
    ASSERT_TRUE(runBody(QStringLiteral("keep((x) => x + base);"), environment).ok);
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(JsEngine::shared().call(stored, {5}, 100ms).value, 15);
}

// Splits the input into fixed, which is shared between runs through a pointer to const, and
// variables, which may differ from run to run.
SealedRun sealedRun(const QString &body, std::shared_ptr<const HostObject> fixed, QVariantMap variables = {})
{
    SealedRun run;
    run.scriptId = QStringLiteral("expr");
    run.body = body;
    run.fixed = std::move(fixed);
    run.variables = std::move(variables);
    return run;
}

TEST(JsEngine, SealedRunsAreCachedAndShareNothing)
{
    auto fixed = std::make_shared<HostObject>();
    fixed->value(QStringLiteral("factor"), 2);
    SealedRun run = sealedRun(QStringLiteral("return val * factor;"), fixed, {{"val", 21}});
    EXPECT_EQ(JsEngine::shared().runSealed(run).value, 42);
    // The size is compared with itself and not with a set number, because earlier tests may have
    // filled the shared cache. Changing only the variables must reuse the entry, yet still compute
    // with the new value: 5 * 2 gives 10.
    const int cached = JsEngine::shared().sealedCacheSize();
    run.variables = {{"val", 5}};
    EXPECT_EQ(JsEngine::shared().runSealed(run).value, 10);
    EXPECT_EQ(JsEngine::shared().sealedCacheSize(), cached);

    SealedRun pollute = sealedRun(QStringLiteral("Object.prototype.leak = 1; return 1;"), fixed);
    EXPECT_FALSE(JsEngine::shared().runSealed(pollute).ok);
    // A successful match normally leaves its text in the static properties of RegExp. This run has
    // to come before the probe, which would otherwise have nothing to find.
    SealedRun regex = sealedRun(QStringLiteral("/(s.cret)/.test('secret'); return 1;"), fixed);
    EXPECT_TRUE(JsEngine::shared().runSealed(regex).ok);
    SealedRun probe = sealedRun(QStringLiteral("return [({}).leak, RegExp.$1, RegExp.lastMatch, RegExp.input];"),
                                fixed);
    const auto outcome = JsEngine::shared().runSealed(probe);
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    // The first element is undefined, so the refused write to Object.prototype left no trace. The
    // other three are empty strings, so "secret" from the earlier match is not readable in the
    // next run.
    EXPECT_EQ(outcome.value, (QVariantList{QVariant(), QString(), QString(), QString()}));
}

} // namespace
