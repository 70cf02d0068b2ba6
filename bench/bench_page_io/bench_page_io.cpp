// Load and save of a 5,000-graphic page; "seconds_per_graphic" is the figure to
// hold against the 20 µs budget.
#include "mixed_page.h"

#include "core/page/base_page.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

namespace {

// Sets both the size of the generated page and the divisor in perGraphic(), so the per-graphic
// figure stays right when it changes.
constexpr int kGraphics = 5000;

// Built on the first call and shared by the load and save benchmarks, so type registration is not
// repeated per page.
velmora::GraphicFactory &factory()
{
    static velmora::GraphicFactory f = [] {
        velmora::GraphicFactory made;
        velmora::testing::registerPlainTypes(made);
        return made;
    }();
    return f;
}

const QByteArray &pageText()
{
    static const QByteArray text =
        QJsonDocument(velmora::testing::mixedPageRecord(kGraphics)).toJson(QJsonDocument::Compact);
    return text;
}

// Turns the measured time into time per graphic. The library multiplies the count by the
// iterations, divides by the time and inverts: 100 iterations in 5 s give 5000 * 100 / 5 = 100,000
// per second, hence 0.00001 s, or 10 µs.
void perGraphic(benchmark::State &state)
{
    state.counters["seconds_per_graphic"] = benchmark::Counter(kGraphics, benchmark::Counter::kIsIterationInvariantRate
                                                                              | benchmark::Counter::kInvert);
}

// Covers parsing the text, building the page and destroying it again. Subtract BM_ParseTextOnly to
// get the page's own part.
void BM_LoadPage(benchmark::State &state)
{
    for (auto _ : state) {
        velmora::BasePage page(nullptr, factory());
        page.fromJSON(QJsonDocument::fromJson(pageText()).object());
        benchmark::DoNotOptimize(page.graphics().size());
    }
    perGraphic(state);
}
BENCHMARK(BM_LoadPage)->Unit(benchmark::kMillisecond);

void BM_SavePage(benchmark::State &state)
{
    // Loaded before the loop, so only toJSON() and writing the text are timed.
    velmora::BasePage page(nullptr, factory());
    page.fromJSON(QJsonDocument::fromJson(pageText()).object());
    for (auto _ : state) {
        const QByteArray text = QJsonDocument(page.toJSON()).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text.size());
    }
    perGraphic(state);
}
BENCHMARK(BM_SavePage)->Unit(benchmark::kMillisecond);

// The JSON text alone, to tell the page's share of the figures above from Qt's.
void BM_ParseTextOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(pageText()).object().size());
    perGraphic(state);
}
BENCHMARK(BM_ParseTextOnly)->Unit(benchmark::kMillisecond);

void BM_WriteTextOnly(benchmark::State &state)
{
    // Parsed up front, so the loop times the writing alone, the counterpart to BM_SavePage.
    const QJsonObject record = QJsonDocument::fromJson(pageText()).object();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(record).toJson(QJsonDocument::Compact).size());
    perGraphic(state);
}
BENCHMARK(BM_WriteTextOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QCoreApplication>(argc, argv);
}
