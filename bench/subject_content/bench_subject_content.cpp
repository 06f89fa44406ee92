// The shipped content of a subject is parsed once per run and a home opened again receives a deep copy. These
// benchmarks show what that saves on the demo content: the AI subject (256 questions), the Python subject and
// the level-2 WPS subject (the full 400-question choice bank and the 45 operation questions).

#include <benchmark/benchmark.h>

#include "shell/shipped_content_cache.h"
#include "shell/subject_content.h"

namespace {

using zedo::base::Value;

const Value& demo_release_map() {
    static const Value map = zedo::shell::load_subject_release_map(std::filesystem::path(ZEDO_DEMO_ROOT) /
                                                                   zedo::shell::RELEASE_MAP_NAME);
    return map;
}

Value fresh_load(const char* code) {
    return zedo::shell::load_subject_resources(code, ZEDO_DEMO_ROOT, demo_release_map(), false);
}

void BM_FreshLoad(benchmark::State& state, const char* code) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(fresh_load(code));
    }
}

void BM_CachedCopy(benchmark::State& state, const char* code) {
    zedo::shell::ShippedContentCache cache;
    cache.get(code, [code] { return fresh_load(code); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.get(code, [code] { return fresh_load(code); }));
    }
}

void BM_PackageValidation(benchmark::State& state, const char* code) {
    const Value entrypoints = *demo_release_map().get("subjects")->get(code)->get("entrypoints");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            zedo::shell::validate_subject_package(code, ZEDO_DEMO_ROOT, entrypoints, demo_release_map()));
    }
}

BENCHMARK_CAPTURE(BM_FreshLoad, ai18, "18")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CachedCopy, ai18, "18")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PackageValidation, ai18, "18")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FreshLoad, python66, "66")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PackageValidation, python66, "66")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FreshLoad, wps67, "67")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CachedCopy, wps67, "67")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PackageValidation, wps67, "67")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
