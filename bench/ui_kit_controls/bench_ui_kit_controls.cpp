// An option card redraws on every hover and animation frame; the preview cache keeps the picture's decoding and
// resampling out of that path. These benchmarks show a redraw with a cached picture, a redraw of a plain card and
// the cold load that the cache saves.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <filesystem>

#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/typography_fonts.h"
#include "support/qt_benchmark_main.h"

namespace {

namespace fs = std::filesystem;

const fs::path& picture_dir()
{
    static const fs::path dir = [] {
        fs::path made = fs::temp_directory_path() / "zedo-bench-controls";
        fs::create_directories(made);
        QImage picture(1280, 720, QImage::Format_RGBA8888);
        picture.fill(QColor("#EEF2FF"));
        picture.save(QString::fromStdString((made / "figure.png").string()), "PNG");
        zedo::ui_kit::set_asset_root(made);
        return made;
    }();
    return dir;
}

void BM_OptionCardRedrawWithCachedPicture(benchmark::State& state)
{
    picture_dir();
    zedo::ui_kit::ChoiceOptionCard card(nullptr, "A", "A. 选项文字", {},
                                       {zedo::base::Value(std::string("figure.png")), false, false, false});
    card.resize(640, 360);
    for (auto _ : state) {
        card.redraw();
    }
}
BENCHMARK(BM_OptionCardRedrawWithCachedPicture);

void BM_OptionCardRedrawPlain(benchmark::State& state)
{
    zedo::ui_kit::ChoiceOptionCard card(nullptr, "A", "A. 操作系统是计算机系统的核心软件", {});
    card.resize(640, 62);
    for (auto _ : state) {
        card.redraw();
    }
}
BENCHMARK(BM_OptionCardRedrawPlain);

void BM_PreviewColdLoad(benchmark::State& state)
{
    picture_dir();
    int bound = 0;
    for (auto _ : state) {
        // A new bound each time misses the cache, so every call decodes and resamples.
        benchmark::DoNotOptimize(zedo::ui_kit::load_preview_photo(zedo::base::Value(std::string("figure.png")),
                                                                 536 + (++bound % 100), 300));
    }
}
BENCHMARK(BM_PreviewColdLoad);

} // namespace

int main(int argc, char** argv)
{
    return zedo::bench::run_qt_benchmarks(argc, argv, [] { zedo::ui_kit::configure_typography(); });
}
