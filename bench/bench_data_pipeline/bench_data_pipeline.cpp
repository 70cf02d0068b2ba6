/*
 * Measures how fast tag values pass through the data pipeline with no filter, with a chain of
 * three filters and with a script filter. All three rows share runFrames, which opens a page of
 * 10,000 bindings, pushes one untimed frame and then times frames in which a tenth of the values
 * differ. The driver pointer is filled in by the source factory, so the first push has to wait
 * until the page is initialised.
 */
#include "core/base/qt_clock.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/scripting/script_engine_data_runner.h"
#include "data/sources/abstract_base_driver.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"

#include <QCoreApplication>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

using namespace velmora;
using namespace velmora::data;

namespace {

constexpr int TAG_COUNT = 10000;
// Must divide TAG_COUNT evenly: the offset in runFrames then lands on 0 after ten frames, which is
// what raises the step.
constexpr int CHANGED_PER_FRAME = TAG_COUNT / 10;

// A source that hands over whatever frame it is given.
class FrameDriver final : public AbstractBaseDriver
{
public:
    explicit FrameDriver(Clock &clock) : AbstractBaseDriver(clock, QStringLiteral("FrameDriver")) {}
    void connect(const QJsonObject &, Settled settled) override
    {
        // The status is set before the callback runs, so a callback that reads it sees the
        // connected state. Both happen inside the call, so there is no connection to wait for.
        setStatus(driver_status::CONNECTED);
        settled(Status());
    }
    void disconnect() override { setStatus(driver_status::DISCONNECTED); }
    void push(const TagValues &values) { deliver(values); }
};

ScriptEngine &scripts()
{
    // Built on first use and kept until exit, so the three rows share one engine and its
    // construction is not repeated.
    static ScriptEngine instance{ScriptEngine::Dependencies{}};
    return instance;
}

enum class Stage { NoFilter, Chain, ScriptFilter };

// 10,000 tags bound to one graphic each, of which a tenth change per frame:
// values per second from the tag cache through the bus and the pipeline to
// the bridge's output.
void runFrames(benchmark::State &state, Stage stage)
{
    QtClock &clock = QtClock::shared();
    ScriptEngineDataRunner runner(scripts(), JsEngine::shared(), clock);
    ScadaDataManager data({clock, &runner, nullptr, {}});
    FrameDriver *driver = nullptr;
    data.init({{QStringLiteral("frames"), [&](const QJsonObject &) {
                    auto made = std::make_unique<FrameDriver>(clock);
                    // Ownership goes to the caller with the returned pointer; this raw copy is
                    // kept only to push frames.
                    driver = made.get();
                    return made;
                }}});
    std::int64_t outputs = 0;
    data.setOutputHandler([&outputs](const BridgeOutput &) { ++outputs; });
    std::int64_t busEvents = 0;
    data.eventBus().on(data_events::TAG_VALUE_CHANGED, [&busEvents](const DataEvent &) { ++busEvents; });
    if (stage == Stage::Chain) {
        const auto add = [&data](const QString &type, QJsonObject settings, double order) {
            settings.insert(QStringLiteral("type"), type);
            data.dataPipeline().registerFilter(FilterDefinition{{}, type, true, order, settings});
        };
        // A raw step of 1 scaled by 0.1 is 0.1, twice the deadband threshold of 0.05.
        add(QStringLiteral("scaleTransform"), {{QStringLiteral("scale"), 0.1}, {QStringLiteral("offset"), 2}}, 0);
        add(QStringLiteral("deadband"), {{QStringLiteral("threshold"), 0.05}}, 1);
        add(QStringLiteral("format"), {{QStringLiteral("precision"), 1}}, 2);
    }
    const QString filter = QStringLiteral(
        "function filter(data, res) {\n  return {number: data, text: data.toFixed(1) + ' ' + res.tagId};\n}");

    PageDataSourceGroup page;
    page.pageId = QStringLiteral("bench");
    page.dataSources = {QJsonObject{{QStringLiteral("id"), QStringLiteral("plant")},
                                    {QStringLiteral("type"), QStringLiteral("frames")}}};
    TagValues frame;
    for (int i = 0; i < TAG_COUNT; ++i) {
        const QString tagId = QStringLiteral("tag_%1").arg(i);
        GraphicBindingRecord binding;
        binding.graphicId = QStringLiteral("g_%1").arg(i);
        binding.tagId = tagId;
        if (stage == Stage::ScriptFilter)
            binding.filterScript = filter;
        page.graphicBindings.append(binding);
        frame.append(TagValue{tagId, double(i), quality::GOOD, 0, QStringLiteral("frames")});
    }
    data.initPage(page);
    driver->push(frame); // the first frame makes every tag known

    int offset = 0;
    double step = 1;
    for (auto _ : state) {
        // Tag 5 starts at 5, becomes 0 + 5 + 1 = 6 in the first timed frame and 7 ten frames
        // later, when step is 2. Without the growing step, later rounds would repeat the same
        // values.
        for (int i = 0; i < CHANGED_PER_FRAME; ++i)
            frame[(offset + i) % TAG_COUNT].value = double(offset + i) + step;
        driver->push(frame);
        offset = (offset + CHANGED_PER_FRAME) % TAG_COUNT;
        if (offset == 0)
            step += 1;
    }
    // Counts the whole frame, since all 10,000 values are pushed although only 1,000 differ.
    state.SetItemsProcessed(state.iterations() * TAG_COUNT);
    // Takes off one output per tag for the untimed first frame.
    state.counters[QStringLiteral("outputs_per_frame").toStdString()] = benchmark::Counter(
        double(outputs - TAG_COUNT) / double(state.iterations()));
    benchmark::DoNotOptimize(busEvents);
    data.destroyPage();
}

void BM_DataPipeline_no_filter(benchmark::State &state)
{
    runFrames(state, Stage::NoFilter);
}
BENCHMARK(BM_DataPipeline_no_filter)->Unit(benchmark::kMillisecond);

void BM_DataPipeline_chain(benchmark::State &state)
{
    runFrames(state, Stage::Chain);
}
BENCHMARK(BM_DataPipeline_chain)->Unit(benchmark::kMillisecond);

void BM_DataPipeline_script_filter(benchmark::State &state)
{
    runFrames(state, Stage::ScriptFilter);
}
BENCHMARK(BM_DataPipeline_script_filter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QCoreApplication>(argc, argv);
}
