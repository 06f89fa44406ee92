// Controls redraw their circles on every hover and animation frame, so a cache hit must be far cheaper than a
// render; these benchmarks show both, and the resampling that the window icons pay once.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/choice_control_art.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/python_picker_art.h"
#include "ui_kit/ui/window_icons.h"
#include "support/qt_benchmark_main.h"

namespace {

// A fill that no earlier iteration used, so that every call misses the cache of 128 entries.
std::string fresh_fill(int index)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", index & 0xFFFFFF);
    return text;
}

void BM_CircleArtRender(benchmark::State& state)
{
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::ui_kit::circle_art(static_cast<int>(state.range(0)), 1, fresh_fill(++index)));
    }
}
BENCHMARK(BM_CircleArtRender)->Arg(20)->Arg(36);

void BM_CircleArtCacheHit(benchmark::State& state)
{
    const std::string fill = "#FFFFFF";
    zedo::ui_kit::circle_art(20, 1, fill);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::ui_kit::circle_art(20, 1, fill));
    }
}
BENCHMARK(BM_CircleArtCacheHit);

void BM_PickerCircleRender(benchmark::State& state)
{
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::ui_kit::picker_circle_art(34, fresh_fill(++index), std::string("#98A2B3")));
    }
}
BENCHMARK(BM_PickerCircleRender);

void BM_PaintChoiceCircleMemoHit(benchmark::State& state)
{
    zedo::ui_kit::Canvas canvas;
    for (auto _ : state) {
        canvas.delete_items("all");
        benchmark::DoNotOptimize(zedo::ui_kit::paint_choice_circle(canvas, 0, 0, 20, 1, std::string("#FFFFFF")));
    }
}
BENCHMARK(BM_PaintChoiceCircleMemoHit);

void BM_LanczosIcon(benchmark::State& state)
{
    QImage source(512, 512, QImage::Format_RGBA8888);
    source.fill(Qt::transparent);
    zedo::ui_kit::fill_ellipse(source, 32, 32, 479, 479, QColor("#D1435B"));
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::ui_kit::resize_lanczos(source, size, size));
    }
}
BENCHMARK(BM_LanczosIcon)->Arg(32)->Arg(256);

void BM_WindowIconSet(benchmark::State& state)
{
    QImage source(512, 512, QImage::Format_RGBA8888);
    source.fill(Qt::transparent);
    zedo::ui_kit::fill_ellipse(source, 32, 32, 479, 479, QColor("#D1435B"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::ui_kit::window_icon_images(source));
    }
}
BENCHMARK(BM_WindowIconSet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return zedo::bench::run_qt_benchmarks(argc, argv);
}
