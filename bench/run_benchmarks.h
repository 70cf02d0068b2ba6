#pragma once

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace velmora {

// A benchmark program's main: the Qt application object it needs (offscreen
// unless a platform is chosen), then Google Benchmark with its own flags.
template<typename Application>
int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velmora
