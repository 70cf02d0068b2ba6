#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"

#include <QCoreApplication>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

ScriptEngine &engine()
{
    static ScriptEngine instance{ScriptEngine::Dependencies{}};
    return instance;
}

// The binding hot path: one compiled expression evaluated for each new value.
void BM_CachedExpression(benchmark::State &state)
{
    const QString expression = QStringLiteral("val * 1.8 + 32");
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine().evaluateExpression(expression, value));
        value += 0.5;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedExpression);

// A general script in its own realm that makes close to the allowed 50,000 lookups.
void BM_FiftyThousandLookups(benchmark::State &state)
{
    const QString script = QStringLiteral("let n = 0; for (let i = 0; i < 49990; ++i) { if (context) ++n; } return n;");
    for (auto _ : state) {
        const ExecutionResult result = engine().executeScript(script, {});
        if (!result.success)
            state.SkipWithError(result.error.toUtf8().constData());
        benchmark::DoNotOptimize(result.output);
    }
    state.SetItemsProcessed(state.iterations() * 49990);
}
BENCHMARK(BM_FiftyThousandLookups)->Unit(benchmark::kMillisecond);

// The smallest general script: the cost of a fresh realm, API object and run.
void BM_FreshRealmRun(benchmark::State &state)
{
    const QString script = QStringLiteral("return 1;");
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().executeScript(script, {}).output);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshRealmRun)->Unit(benchmark::kMicrosecond);

// A data-binding filter, run in a realm of its own each time.
void BM_FilterRun(benchmark::State &state)
{
    const QString script = QStringLiteral("return api.round(value * 1.8 + 32, 1);");
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine().executeFilterScript(script, value, {}));
        value += 0.5;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterRun)->Unit(benchmark::kMicrosecond);

void BM_WatchdogArmDisarm(benchmark::State &state)
{
    for (auto _ : state)
        JsEngine::shared().armAndDisarmWatchdog(std::chrono::milliseconds(250));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WatchdogArmDisarm);

} // namespace

int main(int argc, char **argv)
{
    // The application object ends the script engine before the process exits.
    return velmora::runBenchmarks<QCoreApplication>(argc, argv);
}
