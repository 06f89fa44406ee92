#pragma once

// The main function of a benchmark program that needs widgets: offscreen unless the caller chose a platform, one
// application object for the whole run, `prepare` after it exists (typography and the like), then every benchmark.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace zedo::bench {

inline int run_qt_benchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (prepare) {
        prepare();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zedo::bench
