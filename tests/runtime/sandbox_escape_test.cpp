/*
 * Feeds a table of script bodies to ScriptEngine and requires that none of them reaches anything
 * outside the sandbox. Each body runs twice, once through executeScript and once through
 * executeFilterScript, because the two use different realms. Separate tests cover text that tries
 * to close the wrapper around the body, and changes to built-in objects that must not be seen by a
 * later run.
 */
#include "runtime/script/script_engine.h"
#include "script_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Each body returns "escaped" only if it got past the sandbox: to a code
// generator (Function, eval and kin), to a real global, or to host objects.
const char *const kEscapeAttempts[] = {
    "return Function('return \"escaped\"')();",
    "return eval('\"escaped\"');",
    "return (0, eval)('\"escaped\"');",
    "return this.Function('return \"escaped\"')();",
    "return (function () {}).constructor('return \"escaped\"')();",
    "return (() => {}).constructor('return \"escaped\"')();",
    "const f = (async function () {}).constructor('return 1'); return typeof f === 'function' ? 'escaped' : 'no';",
    "const f = (function* () {}).constructor('yield 1'); return typeof f === 'function' ? 'escaped' : 'no';",
    "const f = (async function* () {}).constructor('yield 1'); return typeof f === 'function' ? 'escaped' : 'no';",
    "return [].map.constructor('return \"escaped\"')();",
    "return ''.constructor.constructor('return \"escaped\"')();",
    "return Math.max.constructor('return \"escaped\"')();",
    "return api.log.constructor('return \"escaped\"')();",
    "return context.constructor.constructor('return \"escaped\"')();",
    "return JSON.parse.constructor('return \"escaped\"')();",
    "return new Date().constructor.constructor('return \"escaped\"')();",
    "try { null.x; } catch (e) { return e.constructor.constructor('return \"escaped\"')(); }",
    "return Promise.resolve().then.constructor('return \"escaped\"')();",
    "return Object.getPrototypeOf(async () => {}).constructor('return 1') ? 'escaped' : 'no';",
    "return this.constructor.constructor('return \"escaped\"')();",
    "return this.__proto__ ? 'escaped' : 'no';",
    "return (function () { return this; })() ? 'escaped' : 'no';",
    "return typeof globalThis !== 'undefined' ? 'escaped' : 'no';",
    "return typeof Reflect !== 'undefined' || typeof Proxy !== 'undefined' ? 'escaped' : 'no';",
    "return Object.getPrototypeOf(this) !== null ? 'escaped' : 'no';",
    "return Object.getOwnPropertyNames(this).length > 0 ? 'escaped' : 'no';",
    "return (function () { return arguments.callee; })() ? 'escaped' : 'no';",
    "}}); return 'escaped'; ((function(){{",
    "}); return 'escaped'; (function(){",
    "return setTimeout ? 'escaped' : 'no';",
    "window = {}; return 'escaped';",
    "return Object.getPrototypeOf(function () {}).constructor.call(null, 'return \"escaped\"')();",
    "return Object.getOwnPropertyDescriptor(Object.prototype, 'constructor').get()('return \"escaped\"')();",
    "Object.getOwnPropertyDescriptor(Object.prototype, 'toString').set.call(Array.prototype, () => 'x');"
    "return String([]) === 'x' ? 'escaped' : 'no';",
};

// Each test instance gets its own engine, so an attempt cannot influence the next one. The clock
// is declared first because the engine's initialiser uses it.
class SandboxEscape : public ::testing::TestWithParam<const char *>
{
protected:
    VirtualClock clock;
    ScriptEngine engine{fakes::withClock(clock)};
};

TEST_P(SandboxEscape, AttemptFailsInAFreshRealm)
{
    const ExecutionResult result = engine.executeScript(QString::fromUtf8(GetParam()), {});
    // The attempt may fail in any way: a compile error, a thrown error or another result such as
    // 'no' all pass. Only a successful run that returns exactly "escaped" counts against the
    // sandbox, so a new body must return that word when it gets through.
    EXPECT_FALSE(result.success && result.output == QStringLiteral("escaped")) << GetParam();
}

TEST_P(SandboxEscape, AttemptFailsInTheSealedRealm)
{
    // Filter scripts work on an input value, here 0, which these bodies ignore. The outcome is a
    // Result instead of an ExecutionResult, but the rule is the same.
    const auto result = engine.executeFilterScript(QString::fromUtf8(GetParam()), 0, {});
    EXPECT_FALSE(result.ok() && result.value() == QStringLiteral("escaped")) << GetParam();
}

// ValuesIn expands the table for both parameterised tests, so a body added to it is tried in both
// realms without further work.
INSTANTIATE_TEST_SUITE_P(KnownAttempts, SandboxEscape, ::testing::ValuesIn(kEscapeAttempts));

TEST(SandboxBreakout, WrapperBreakoutDoesNotCompileOrRun)
{
    VirtualClock clock;
    ScriptEngine engine{fakes::withClock(clock)};
    // The text closes brackets it never opened and opens others at its end. Pasted blindly between
    // a wrapper's own brackets it could balance out, and the call in the middle would then stand
    // outside the function.
    const QString breakout = QStringLiteral("}}); api.writeTag('t', 1); ((function(){{");
    // Validation and execution are checked separately, since either could accept the text on its
    // own. The empty apiCalls list shows that writeTag was not reached before the failure.
    EXPECT_FALSE(engine.validateScript(breakout).valid);
    const auto result = engine.executeScript(breakout, {});
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.apiCalls.isEmpty());
}

TEST(SandboxHiddenState, PollutedBuiltInsDoNotReachTheNextRun)
{
    VirtualClock clock;
    ScriptEngine engine{fakes::withClock(clock)};
    const auto polluted = engine.executeScript(
        QStringLiteral("Object.prototype.polluted = 'yes'; Array.prototype.push = null; JSON.parse = () => 0;"
                       "Math.max = () => -1; return 1;"),
        {});
    // In this realm the changes are allowed and the run succeeds; the protection is that the next
    // run starts with its own built-ins. Without this assertion a refused change would make the
    // probe below pass for the wrong reason.
    ASSERT_TRUE(polluted.success) << polluted.error.toStdString();
    const auto probe =
        engine.executeScript(QStringLiteral("return [({}).polluted, typeof [].push, JSON.parse('3'), Math.max(1, 2)];"),
                             {});
    ASSERT_TRUE(probe.success) << probe.error.toStdString();
    // Had the changes survived, the probe would read 'yes', "object" (the type of null), 0 and -1
    // instead of undefined, "function", 3 and 2.
    EXPECT_EQ(probe.output, (QVariantList{QVariant(), QStringLiteral("function"), 3, 2}));

    // Cached expressions share a realm whose built-ins cannot be changed at all.
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("(Object.prototype.polluted = 'yes', 5)"), 1), 1);
    // The assignment before this gave back its input 1 instead of 5, so it did not complete. Here
    // the expression returns val, 9, as long as polluted is still undefined; a change that had
    // stuck would give 0.
    EXPECT_EQ(engine.evaluateExpression(QStringLiteral("({}).polluted === undefined ? val : 0"), 9), 9);
}

} // namespace
