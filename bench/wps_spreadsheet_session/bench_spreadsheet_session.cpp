/*
 * Times a spreadsheet session's two steps, extracting the question's materials and scoring,
 * against generated files in a temporary folder. make_question writes the files and describes them
 * in a question value, and open wraps that question in a session with a stub scorer. Both
 * benchmarks go through open, so they differ only in the call inside the timed loop. The first
 * argument scales the bytes and the second the number of files.
 */
#include <benchmark/benchmark.h>

#include <fstream>

#include "base/hash.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::wps_spreadsheet_scoring;

// A materials snapshot of one workbook of `workbook_bytes` and `extra_files` small files in a sub-folder.
Value make_question(const fs::path& assets, std::size_t workbook_bytes, int extra_files)
{
    Value files = Value::list();
    // Writes one file under the `m` folder and records its path, hash and size from the same
    // string, so the record matches what is on disk.
    auto add = [&](const std::string& path, const std::string& content) {
        fs::create_directories((assets / "m" / path).parent_path());
        std::ofstream(assets / "m" / path, std::ios::binary) << content;
        files.append(Value(zedo::base::Map{{Value("path"), Value(path)},
                                           {Value("sha256"), Value(zedo::base::sha256_hex(content))},
                                           {Value("size"), Value(static_cast<long>(content.size()))}}));
    };
    // The workbook is one repeated letter, not a real xlsx package; the stub scorer in open never
    // looks at it.
    add("ET.xlsx", std::string(workbook_bytes, 'w'));
    for (int i = 0; i < extra_files; ++i) {
        add("data/file" + std::to_string(i) + ".txt", std::string(4096, static_cast<char>('a' + i % 26)));
    }
    return Value(zedo::base::Map{{Value("id"), Value("WPSSHEET-Q001")},
                                 {Value("candidate_workbook"), Value("ET.xlsx")},
                                 {Value("materials_dir"), Value("m")},
                                 {Value("material_files"), files},
                                 {Value("scoring_rules"), Value::list()}});
}

std::unique_ptr<WpsSpreadsheetSession> open(const zedo::testing::TempDir& temp, benchmark::State& state)
{
    SessionOptions options;
    options.asset_root = temp / "assets";
    // Ignores its arguments and summarizes an empty row list, so no rule evaluation enters the
    // measured time.
    options.scorer = [](const std::string&, const Value&) { return summarize_rows({}); };
    // The shift turns MiB into bytes: 20 becomes 20,971,520.
    const Value question =
        make_question(temp / "assets", static_cast<std::size_t>(state.range(0)) << 20, static_cast<int>(state.range(1)));
    return make_session<WpsSpreadsheetSession>(temp / "work", question, std::move(options));
}

void BM_Install(benchmark::State& state)
{
    zedo::testing::TempDir temp;
    // Declared after `temp`, the session is destroyed first, while its folders still exist.
    const auto session = open(temp, state);
    for (auto _ : state) {
        session->extract_resources();
    }
}

void BM_Score(benchmark::State& state)
{
    zedo::testing::TempDir temp;
    const auto session = open(temp, state);
    // Runs once before the loop, so the materials are in place and only score() is timed.
    session->extract_resources();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session->score());
    }
}

// Arguments: workbook size in MiB, number of extra 4 KiB files.
BENCHMARK(BM_Install)->Args({1, 10})->Args({20, 10})->Args({1, 1000})->Unit(benchmark::kMillisecond);
// Against the {1, 10} case, {20, 10} shows the cost of more bytes and {1, 1000} the cost of more
// files, which add only about 4 MiB.
BENCHMARK(BM_Score)->Args({1, 10})->Args({20, 10})->Args({1, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
