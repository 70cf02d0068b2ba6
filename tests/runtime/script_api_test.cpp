/*
 * Tests the api object that scripts see, and the helper functions beside it. ScriptApiTest wires a
 * factory to a virtual clock and a fake transport, makeApi creates an instance from it, and
 * runWith exposes that instance to a body as api. Timers fire only when a test advances the clock,
 * and fetch results come back as promises that are read through whenSettled. The helpers are plain
 * functions and are checked in a table without running a script.
 */
#include "runtime/js/js_engine.h"
#include "runtime/script/script_api.h"
#include "runtime/script/script_utilities.h"
#include "script_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class ScriptApiTest : public ::testing::Test
{
protected:
    std::shared_ptr<ScriptAPI> makeApi(ScriptApiOptions options = {}) { return factory.create({}, options); }

    // Callbacks that a body registers outlive this run, because they belong to the api instance. A
    // second call with the same instance can therefore act on timers set by the first.
    JsOutcome runWith(const std::shared_ptr<ScriptAPI> &api, const QString &body)
    {
        SandboxRun run;
        run.scriptId = QStringLiteral("api-test");
        run.body = body;
        run.environment.object(QStringLiteral("api"), api->hostObject());
        return JsEngine::shared().run(run);
    }

    VirtualClock clock{0};
    fakes::FakeTransport transport;
    // Takes the addresses of clock and transport, so it is declared after them and destroyed
    // before them.
    ClientScriptAPIFactory factory{
        ScriptApiServices{&JsEngine::shared(), &clock, &transport, [] { return QStringLiteral("secret-token"); },
                          QUrl(QStringLiteral("https://scada.local:8443")), std::chrono::milliseconds(30)}};
};

TEST_F(ScriptApiTest, TimersHaveOwnIdsAndForgetFiredOneShots)
{
    QStringList logs;
    ScriptApiOptions options;
    options.onLog = [&](const QString &, const QString &message) { logs.append(message); };
    auto api = makeApi(options);
    auto other = makeApi();
    const auto ids = runWith(api, QStringLiteral("return [api.setTimeout(() => api.log('info', 'once'), 10),"
                                                 " api.setInterval(() => api.log('info', 'tick'), 5),"
                                                 " api.setTimeout(() => { throw new Error('swallowed'); }, 1)];"));
    // Timeouts and intervals draw from one sequence of ids, counted per api instance: this one
    // hands out 1, 2 and 3, while the other starts again at 1.
    EXPECT_EQ(ids.value, (QVariantList{1, 2, 3}));
    EXPECT_EQ(runWith(other, QStringLiteral("return api.setTimeout(() => {}, 1);")).value, 1);
    clock.advance(10);
    // The callback at 1 ms throws, which neither logs anything nor stops the others. The interval
    // ticks at 5 ms; at 10 ms both remaining timers are due and the one-shot, set first, runs
    // before the second tick.
    EXPECT_EQ(logs, (QStringList{"tick", "once", "tick"}));
    EXPECT_EQ(api->activeTimerCount(), 1); // only the interval remains
    // Id 2 is the interval from the first run. After it is cleared, another 100 ms must add
    // nothing to the three entries.
    runWith(api, QStringLiteral("api.clearInterval(2);"));
    clock.advance(100);
    EXPECT_EQ(logs.size(), 3);
    EXPECT_EQ(api->activeTimerCount(), 0);
}

TEST_F(ScriptApiTest, AnIntervalThatNeverEndsIsStopped)
{
    auto api = makeApi();
    runWith(api, QStringLiteral("api.setInterval(() => { while (true) {} }, 10); api.setInterval(() => {}, 10);"));
    // Both intervals fall due together. The endless callback has to be cut off and its timer
    // removed, so the count drops from 2 to 1 and the second interval is unaffected.
    clock.advance(10);
    EXPECT_EQ(api->activeTimerCount(), 1); // the well-behaved one keeps running
}

TEST_F(ScriptApiTest, NotifyReportsAndLogs)
{
    QStringList seen;
    ScriptApiOptions options;
    // The two callbacks take their arguments in opposite order, message first here and level first
    // in onLog. Both are written as level|message so the list can be compared directly.
    options.onNotify = [&](const QString &m, const QString &l) { seen << l + u'|' + m; };
    options.onLog = [&](const QString &l, const QString &m) { seen << l + u'|' + m; };
    auto api = makeApi(options);
    runWith(api, QStringLiteral("api.notify('hi'); api.notify('careful', 'warn');"));
    // Each notify reports first and then logs the same text behind "[notify] ". Without a second
    // argument the level is "info".
    EXPECT_EQ(seen, (QStringList{"info|hi", "info|[notify] hi", "warn|careful", "warn|[notify] careful"}));
}

// When sent is false the request must be refused before it reaches the transport, and withToken is
// then not looked at.
struct FetchCase
{
    const char *url;
    bool sent;
    bool withToken;
};

class ScriptFetch : public ScriptApiTest, public ::testing::WithParamInterface<FetchCase>
{
};

TEST_P(ScriptFetch, OnlyHttpAndTokenOnlyToOwnServer)
{
    auto api = makeApi();
    const auto outcome = runWith(api, QStringLiteral("return api.fetch('%1');").arg(QString::fromUtf8(GetParam().url)));
    std::optional<JsOutcome> settled;
    JsEngine::shared().whenSettled(outcome.value.value<JsPromiseRef>(), [&](const JsOutcome &o) { settled = o; });
    // The promise must have settled by now, since nothing here turns an event loop or moves the
    // clock.
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->ok, GetParam().sent) << GetParam().url;
    // Fatal on purpose: the lines below index requests[0], which exists only if exactly one
    // request was recorded.
    ASSERT_EQ(transport.requests.size(), GetParam().sent ? 1u : 0u);
    if (GetParam().sent) {
        EXPECT_EQ(settled->value, (QVariantMap{{"ok", true}}));
        EXPECT_EQ(transport.requests[0].headers.contains(QStringLiteral("Authorization")), GetParam().withToken)
            << GetParam().url;
    } else {
        EXPECT_TRUE(settled->error.message.startsWith(QStringLiteral("Fetch failed: "))) << GetParam().url;
    }
}

// The token goes out only when scheme, host and port all match the configured server. A relative
// path resolves to that server and gets it. The same host over http, or over https without a port
// (which means 443, not 8443), is fetched without it. Schemes other than http and https are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, ScriptFetch,
    ::testing::Values(FetchCase{"https://scada.local:8443/api/v1/tags", true, true},
                      FetchCase{"/api/v1/tags", true, true}, FetchCase{"https://evil.example/steal", true, false},
                      FetchCase{"http://scada.local:8443/api", true, false},
                      FetchCase{"https://scada.local/api", true, false}, FetchCase{"file:///etc/passwd", false, false},
                      FetchCase{"javascript:alert(1)", false, false}, FetchCase{"ftp://scada.local/x", false, false}));

TEST_F(ScriptApiTest, FetchFailuresAndTextBodies)
{
    auto api = makeApi();
    // Runs a body and returns how its promise ended. The callers dereference the result directly,
    // so it may be used only where the promise settles at once.
    auto settle = [&](const QString &body) {
        std::optional<JsOutcome> settled;
        const auto outcome = runWith(api, body);
        JsEngine::shared().whenSettled(outcome.value.value<JsPromiseRef>(), [&](const JsOutcome &o) { settled = o; });
        return settled;
    };
    transport.reply = Result<FetchResponse>::failure(QStringLiteral("connection refused"));
    EXPECT_EQ(settle(QStringLiteral("return api.fetch('https://scada.local:8443/x');"))->error.message,
              QStringLiteral("Fetch failed: connection refused"));
    // A body of type text/plain reaches the script as a string, where the JSON reply in the URL
    // cases arrived as an object.
    transport.reply = FetchResponse{200, QStringLiteral("text/plain"), "plain text"};
    EXPECT_EQ(settle(QStringLiteral("return api.fetch('https://scada.local:8443/x');"))->value,
              QStringLiteral("plain text"));
}

// The field actual holds a finished result: the helper is called while the table is built, so the
// test body only compares, and name is what identifies a failing row.
struct UtilityCase
{
    const char *name;
    QVariant actual;
    QVariant expected;
};

class ScriptUtilities : public ::testing::TestWithParam<UtilityCase>
{
};

TEST_P(ScriptUtilities, ComputeLikeTheScriptLanguage)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected) << GetParam().name;
}

using namespace script_utils;
// Ties round towards positive infinity, so -2.5 gives -2. Colours run from green to red: 50 of 100
// mixes half of each, 127.5 rounded up to 128, or hex 80. A value equal to the upper limit is not
// good. formatNumber(1.005) gives "1.00" because the nearest double lies just below 1.005. For
// formatDate, 0 is a real time, the epoch; the second argument is used only when the first is an
// invalid QVariant.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptUtilities,
    ::testing::Values(
        UtilityCase{"round half up", script_utils::round(-2.5), -2.0},
        UtilityCase{"round decimals", script_utils::round(1.005, 1), 1.0},
        UtilityCase{"round text", script_utils::round(QStringLiteral("2.46"), 1), 2.5},
        UtilityCase{"clamp", clamp(5, 0, 3), 3.0}, UtilityCase{"mapRange", mapRange(5, 0, 10, 0, 100), 50.0},
        UtilityCase{"colour min", colorForValue(0), QStringLiteral("#00ff00")},
        UtilityCase{"colour mid", colorForValue(50), QStringLiteral("#808000")},
        UtilityCase{"colour clamps", colorForValue(500, 0, 100), QStringLiteral("#ff0000")},
        UtilityCase{"colour of an empty range", colorForValue(5, 10, 10), QStringLiteral("#00ff00")},
        UtilityCase{"isAlarm high", isAlarm(90, 80), true}, UtilityCase{"isAlarm low", isAlarm(0, 80), true},
        UtilityCase{"isAlarm ok", isAlarm(50, 80, 10), false}, UtilityCase{"isGood", isGood(50, 80, 10), true},
        UtilityCase{"isGood edge", isGood(80, 80), false},
        UtilityCase{"formatNumber", formatNumber(1.005), QStringLiteral("1.00")},
        UtilityCase{"formatNumber digits", formatNumber(2.5, 0), QStringLiteral("3")},
        UtilityCase{"formatDate", formatDate(0, 5), QStringLiteral("1970-01-01T00:00:00.000Z")},
        UtilityCase{"formatDate now", formatDate({}, 1000), QStringLiteral("1970-01-01T00:00:01.000Z")}));

} // namespace
