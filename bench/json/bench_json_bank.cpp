// Parses and rewrites a 10 MB question bank. The bank is generated deterministically and written to
// $TMPDIR/zedo_json_bank.json (or the path in ZEDO_JSON_BANK) so that python_baseline.py can time
// json.loads + json.dumps on exactly the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace {

using namespace zedo::base;

// Lower bound of 10,485,760 bytes for the summed sizes of the questions; bank_text stops at the
// first question that reaches it.
constexpr std::size_t TARGET_BYTES = 10 * 1024 * 1024;

// Advances the caller's seed, so consecutive calls continue one number sequence and the bank comes
// out the same in every run. A change in the number or order of draws alters the bytes of this
// question and of those after it.
Value make_question(std::uint64_t& seed, int number)
{
    // Unsigned 64-bit arithmetic wraps by definition, so the sequence does not depend on the
    // platform. The shift by 33 drops the weaker low bits and leaves 31, so a draw is below
    // 2147483648.
    const auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    Value options = Value::list();
    for (const char* letter : {"A", "B", "C", "D"}) {
        options.append(Map{
            {"key", letter},
            {"text", "选项" + std::string(letter) + "：在工作表中设置单元格格式 " + std::to_string(next() % 1000)}});
    }
    // Braced lists are evaluated left to right, which fixes the order of the three draws here. A
    // draw of 1234 for the score gives 1234 % 200 = 34, stored as 3.4; the possible range is 0.0
    // to 19.9.
    Map scoring{{"score", static_cast<double>(next() % 200) / 10.0},
                {"units", static_cast<int>(next() % 250)},
                {"tolerance", 0.05},
                {"strict", next() % 2 == 0}};
    // Question 1 gets the id "Q100001". The quotes, backslashes and line break in the title make
    // the parser and the writer handle escapes as well as plain text.
    return Map{{"id", concat("Q", std::to_string(100000 + number))},
               {"number", number},
               {"title", "下列关于电子表格公式的说法中，正确的是哪一项？\n\"引用\" \\ 路径 C:\\data\\book.xlsx " +
                             std::to_string(next())},
               {"options", options},
               {"answer", Value::list({Value("A"), Value("C")})},
               {"scoring", scoring},
               {"analysis", Value()},
               {"tags", Value::list({Value("WPS表格"), Value("公式"), Value(static_cast<int>(next() % 60))})},
               {"ratio", static_cast<double>(next()) / 4294967296.0}};
}

std::string bank_text()
{
    Value questions = Value::list();
    std::uint64_t seed = 20260101;
    std::size_t bytes = 0;
    for (int number = 1; bytes < TARGET_BYTES; ++number) {
        questions.append(make_question(seed, number));
        // Measures the question just appended in the same style as the final dump, so the running
        // sum follows the size of the finished text without dumping the growing list again each
        // time.
        bytes += json::dumps(questions.items().back(), json::WriteStyle{.ensure_ascii = false}).size() + 2;
    }
    return json::dumps(Map{{"schema_version", 1}, {"subject_code", "wps_spreadsheet"}, {"questions", questions}},
                       json::WriteStyle{.ensure_ascii = false});
}

const std::string& bank()
{
    // The static makes the first caller generate and write the bank; the benchmarks that run later
    // reuse the same string.
    static const std::string text = [] {
        std::string generated = bank_text();
        const char* configured = std::getenv("ZEDO_JSON_BANK");
        const std::filesystem::path path =
            configured != nullptr ? configured : std::filesystem::temp_directory_path() / "zedo_json_bank.json";
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // its path is printed.
        std::ofstream(path, std::ios::binary) << generated;
        std::cerr << "bank: " << path.string() << " (" << generated.size() << " bytes); compare with\n"
                  << "  python3 bench/json/python_baseline.py " << path.string() << "\n";
        return generated;
    }();
    return text;
}

void BM_Parse(benchmark::State& state)
{
    // Fetched before the loop, which keeps generating and writing the bank out of the timing.
    const std::string& text = bank();
    for (auto _ : state) {
        benchmark::DoNotOptimize(json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseAndRewriteCanonical(benchmark::State& state)
{
    const std::string& text = bank();
    for (auto _ : state) {
        benchmark::DoNotOptimize(json::dumps_canonical(json::parse(text)));
    }
    // Counts the input bytes, not the rewritten ones, so the rate can be set beside that of
    // BM_Parse.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseAndRewriteAtomic(benchmark::State& state)
{
    const std::string& text = bank();
    for (auto _ : state) {
        benchmark::DoNotOptimize(json::dumps_atomic_json(json::parse(text)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// python_baseline.py reports the best of five runs; the "_min" rows are the same statistic here, which keeps the
// comparison fair on a machine that other work slows down now and then.
double fastest(const std::vector<double>& times)
{
    // The list must not be empty, because the result of min_element is dereferenced; the five
    // repetitions requested below supply the values.
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ParseAndRewriteCanonical)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ParseAndRewriteAtomic)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
