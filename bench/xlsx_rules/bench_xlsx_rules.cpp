// Scores a 30-rule question on an exam-sized workbook (4 sheets of 300 rows x 10 columns): open + model +
// evaluate through WpsSpreadsheetScorer, as Google Benchmark runs. After them the program runs
// python3-openpyxl (when /usr/bin/python3 has it) loading the same workbook and reading the same cells, and
// prints both times (wall and CPU) per question and the speed-ups; under `taskset -c 0` they are the figures on
// one core.
//
//   bench_xlsx_rules --write-inputs=DIR   writes rules.json and exam.xlsx to DIR for `zedo-cli xlsx-rules`
//   bench_xlsx_rules --score=RULES,XLSX   prints the scorer's result for a rule list and a workbook as JSON
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <time.h>

#include "base/file_read.h"
#include "base/json.h"
#include "base/text.h"
#include "support/temp_dir.h"
#include "workbook_generator.h"
#include "wps_spreadsheet_scoring/bank/engine.h"

namespace {

using zedo::base::Value;

constexpr int SHEETS = 4;
constexpr int ROWS = 300;
constexpr int COLUMNS = 10;

struct Question {
    Value rules = Value::list();
    std::set<std::string> cells; ///< "sheet!A1" of every cell that the rules read
};

// The selector of a cell's field, escaped for a JSON string.
std::string cell_selector(int sheet, const std::string& cell, const char* field)
{
    return "sheets[\\\"表" + std::to_string(sheet) + "\\\"].cells[\\\"" + cell + "\\\"]." + field;
}

void add(Question& question, const std::string& rule_json)
{
    const int ordinal = static_cast<int>(question.rules.items().size()) + 1;
    Value rule = zedo::base::json::parse(rule_json);
    rule.as_map().set("id", zedo::base::concat("R", std::to_string(ordinal)));
    rule.as_map().set("ordinal", ordinal);
    rule.as_map().set("score_units", ordinal <= 20 ? 7 : 6);
    question.rules.append(std::move(rule));
}

// Thirty rules of the kinds a question uses: single values and formats, formulas, whole formula columns,
// numeric ranges, sheet settings, sort order and a composite.
Question make_question()
{
    Question q;
    for (int i = 0; i < 8; ++i) {
        const int sheet = 1 + i % SHEETS;
        const std::string cell = zedo::base::concat("C", std::to_string(10 + i * 30));
        add(q, R"({"operator": "approx", "selector": ")" + cell_selector(sheet, cell, "value") +
                   R"(", "expected": 50, "tolerance": 50})");
        q.cells.insert("表" + std::to_string(sheet) + "!" + cell);
    }
    for (int i = 0; i < 6; ++i) {
        const int sheet = 1 + i % SHEETS;
        const std::string row = std::to_string(20 + i * 40);
        add(q, R"({"operator": "formula_equals", "selector": ")" + cell_selector(sheet, "J" + row, "formula") +
                   "\", \"expected\": \"=sum(c" + row + ":i" + row + ")\"}");
        q.cells.insert("表" + std::to_string(sheet) + "!J" + row);
    }
    for (int sheet = 1; sheet <= SHEETS; ++sheet) {
        add(
            q, R"({"operator": "cell_range_equals", "selector": "sheets[\"表)" + std::to_string(sheet) +
                   R"(\"].cells", "expected": {"range": "J2:J)" + std::to_string(ROWS) +
                   R"(", "fields": [{"path": "formula", "operator": "formula_semantic", "values": [)" +
                   [&] {
                       std::string values;
                       for (int r = 2; r <= ROWS; ++r) {
                           values += (r == 2 ? "" : ",") + std::string(R"({"operation": "sum", "range": "C)") +
                                     std::to_string(r) + ":I" + std::to_string(r) + "\"}";
                           q.cells.insert("表" + std::to_string(sheet) + "!J" + std::to_string(r));
                       }
                       return values;
                   }() +
                   "]}]}}");
    }
    for (int i = 0; i < 4; ++i) {
        const int sheet = 1 + i;
        add(q, R"({"selector": ")" + cell_selector(sheet, "A1", "style.font.bold") + R"(", "expected": true})");
        q.cells.insert("表" + std::to_string(sheet) + "!A1");
    }
    add(q, R"({"operator": "relative_order", "selector": "sheet_order", "expected": ["表1", "表4"]})");
    add(q, R"({"operator": "cell_range_covers", "selector": "sheets[\"表1\"].conditional_formatting[0].sqref",
              "expected": "C2:J300"})");
    add(q, R"({"selector": "sheets[\"表2\"].page_setup.orientation", "expected": "portrait"})");
    add(q, R"({"operator": "contains", "selector": "sheets[\"表3\"].auto_filter.ref", "expected": "A1"})");
    add(q, R"({"operator": "cell_range_sorted_by", "selector": "sheets[\"表4\"].cells",
              "expected": {"range": "B2:B300", "keys": [{"column": "B", "direction": "ascending"}]}})");
    for (int r = 2; r <= ROWS; ++r) {
        q.cells.insert("表4!B" + std::to_string(r));
    }
    add(q, R"({"operator": "all", "assertions": [
              {"selector": "sheets[\"表1\"].columns[0].width", "expected": 14.0},
              {"operator": "one_of", "selector": "sheets[\"表1\"].page_setup.paper_size", "expected": [9, 11]},
              {"operator": "range", "selector": "sheets[\"表1\"].page_margins.top", "expected": [0.5, 1]}]})");
    add(q, R"({"operator": "set_equals", "selector": "sheet_names", "expected": ["表1", "表2", "表3", "表4"]})");
    add(q, R"({"operator": "column_range_equals", "selector": "sheets[\"表2\"].columns",
              "expected": {"range": "A:A", "fields": [{"path": "width", "operator": "equals", "value": 14.0}]}})");
    return q;
}

struct Setup {
    zedo::testing::TempDir temp;
    std::filesystem::path workbook;
    Question question;
    Setup()
    {
        workbook = zedo::bench::write_exam_workbook(temp.path() / "exam.xlsx", SHEETS, ROWS, COLUMNS);
        question = make_question();
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_ScoreQuestion(benchmark::State& state)
{
    const zedo::wps_spreadsheet_scoring::WpsSpreadsheetScorer scorer;
    long earned = 0;
    for (auto _ : state) {
        const Value result = scorer.score(setup().workbook.string(), setup().question.rules);
        earned = result.get("earned_units")->as_int64();
        benchmark::DoNotOptimize(earned);
    }
    state.counters["earned_units"] = static_cast<double>(earned);
}
BENCHMARK(BM_ScoreQuestion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const char* const OPENPYXL_SCRIPT = R"PY(
import sys, time
from openpyxl import load_workbook
path, cells = sys.argv[1], [line.strip().split("!") for line in open(sys.argv[2], encoding="utf-8") if line.strip()]
best, best_cpu = None, None
for _ in range(5):
    start, cpu = time.perf_counter(), time.process_time()
    book = load_workbook(path)
    for sheet, ref in cells:
        cell = book[sheet][ref]
        (cell.value, cell.number_format, cell.font.b)
    elapsed, used = time.perf_counter() - start, time.process_time() - cpu
    best = elapsed if best is None else min(best, elapsed)
    best_cpu = used if best_cpu is None else min(best_cpu, used)
print(best, best_cpu)
)PY";

// The CPU time of the whole process (every thread) so far, in milliseconds.
double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Best wall and CPU time of one question in milliseconds over a few runs, for the comparison line.
std::pair<double, double> best_question_ms()
{
    const zedo::wps_spreadsheet_scoring::WpsSpreadsheetScorer scorer;
    double best = 1e9;
    double best_cpu = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_ms();
        scorer.score(setup().workbook.string(), setup().question.rules);
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        best_cpu = std::min(best_cpu, cpu_ms() - cpu_start);
    }
    return {best, best_cpu};
}

// Writes the question's rules and workbook to a folder, so that `zedo-cli xlsx-rules` can be run on exactly
// what the benchmark scores (for comparing outputs before and after a change).
void write_inputs(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(setup().workbook, folder / "exam.xlsx",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "rules.json") << zedo::base::json::dumps_indented(setup().question.rules, false) << "\n";
}

// Scores a workbook against a rule list as the benchmark does and prints the result, or the error's message
// (for comparing the scorer's results before and after a change on any rules and workbooks).
int score_files(const std::string& files)
{
    const std::size_t comma = files.find(',');
    try {
        const Value rules = zedo::base::json::parse(zedo::base::read_file_limited(files.substr(0, comma), 64 << 20));
        const zedo::wps_spreadsheet_scoring::WpsSpreadsheetScorer scorer;
        std::cout << zedo::base::json::dumps_indented(scorer.score(files.substr(comma + 1), rules), false) << "\n";
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string option = "--write-inputs=";
    if (argc == 2 && std::string(argv[1]).starts_with(option)) {
        write_inputs(std::string(argv[1]).substr(option.size()));
        return 0;
    }
    const std::string score = "--score=";
    if (argc == 2 && std::string(argv[1]).starts_with(score)) {
        return score_files(std::string(argv[1]).substr(score.size()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto [ours, ours_cpu] = best_question_ms();
    const auto script = setup().temp.path() / "openpyxl_question.py";
    const auto cells = setup().temp.path() / "cells.txt";
    std::ofstream(script) << OPENPYXL_SCRIPT;
    {
        std::ofstream list(cells);
        for (const std::string& cell : setup().question.cells) {
            list << cell << "\n";
        }
    }
    std::cout << "\nquestion: " << setup().question.rules.items().size() << " rules reading "
              << setup().question.cells.size() << " cells of a " << SHEETS << " x " << ROWS << " x " << COLUMNS
              << " workbook\n";
    std::cout << "zedo open + model + evaluate, best of 20: " << ours << " ms per question (CPU " << ours_cpu
              << " ms)\n";
    const std::string peer = zedo::bench::run_capture("/usr/bin/python3 '" + script.string() + "' '" +
                                                      setup().workbook.string() + "' '" + cells.string() + "'");
    if (peer.empty()) {
        std::cout << "openpyxl is not available to /usr/bin/python3; no comparison\n";
        return 0;
    }
    std::istringstream figures(peer);
    double theirs = 0;
    double theirs_cpu = 0;
    figures >> theirs >> theirs_cpu;
    theirs *= 1000.0;
    theirs_cpu *= 1000.0;
    std::cout << "openpyxl load + read the same cells, best of 5: " << theirs << " ms (CPU " << theirs_cpu << " ms)\n";
    std::cout << "speed-up, wall: " << theirs / ours << "x, CPU: " << theirs_cpu / ours_cpu
              << "x (goal: at least 10x and under 20 ms; run under taskset -c 0 for one core)\n";
    return 0;
}
