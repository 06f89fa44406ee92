// Time of scoring one whole MS spreadsheet question (cold, and again with the scorer's cache warm) (three steps, each with an exam-sized reference material
// and answer, plus the candidate and the full answer) and one MS presentation question (two steps on decks
// saved by LibreOffice), each with a fresh scorer so that every workbook is read, next to python3-openpyxl
// loading the same workbooks and reading every cell in the same run.
//
//   bench_ms_diff                  Google Benchmark runs, then the comparison with openpyxl
//   bench_ms_diff --benchmark_filter=Spreadsheet
//   bench_ms_diff --write-inputs=DIR   copies the spreadsheet question's workbooks to DIR/stateN.xlsx
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "subjects/ms_presentation_scoring.h"
#include "subjects/ms_spreadsheet_scoring.h"
#include "support/temp_dir.h"
#include "workbook_generator.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;

// Workbook shapes (sheets, rows, columns): each step adds rows to every sheet, as a step that fills in data does.
constexpr int SHEETS = 3;
constexpr int COLUMNS = 8;
constexpr int FIRST_ROWS = 200;
constexpr int ROWS_PER_STEP = 20;

struct Question {
    fs::path root;
    Value record;
    fs::path candidate;
    std::vector<fs::path> workbooks; // every file that one score reads
};

std::string rule_json(int step, const std::string& material, const std::string& answer, int units)
{
    const std::string n = std::to_string(step);
    return "{\"id\": \"Q001-S0" + n + "-R01\", \"source_ordinal\": " + n + ", \"practice_step_id\": \"Q001-S0" + n +
           "\", \"score_units\": " + std::to_string(units) + ", \"reference_material_dir\": \"" + material +
           "\", \"reference_answer_dir\": \"" + answer + "\"}";
}

const Question& spreadsheet_question()
{
    static const Question question = [] {
        static zedo::testing::TempDir temp;
        Question built{temp.path(), Value(), {}, {}};
        for (int state = 0; state <= 3; ++state) {
            const fs::path folder = temp / ("state" + std::to_string(state));
            fs::create_directories(folder);
            zedo::bench::write_exam_workbook(folder / "sheet.xlsx", SHEETS, FIRST_ROWS + state * ROWS_PER_STEP, COLUMNS);
        }
        std::string rules;
        const int units[] = {700, 600, 700};
        for (int step = 1; step <= 3; ++step) {
            rules += (step > 1 ? ", " : "") + rule_json(step, "state" + std::to_string(step - 1),
                                                        "state" + std::to_string(step), units[step - 1]);
            built.workbooks.push_back(temp / ("state" + std::to_string(step - 1)) / "sheet.xlsx");
            built.workbooks.push_back(temp / ("state" + std::to_string(step)) / "sheet.xlsx");
        }
        built.record = zedo::base::json::parse("{\"id\": \"MSEXCEL-Q001\", \"candidate_workbook\": \"sheet.xlsx\", "
                                               "\"full_answer_dir\": \"state3\", \"scoring_rules\": [" + rules + "]}");
        // The student did two of the three steps.
        built.candidate = temp / "state2" / "sheet.xlsx";
        built.workbooks.push_back(built.candidate);
        built.workbooks.push_back(temp / "state3" / "sheet.xlsx");
        return built;
    }();
    return question;
}

fs::path deck(const std::string& name)
{
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ZEDO_SOURCE_FALLBACK) / "tests/subjects/data/ms_presentation" /
           (name + ".pptx");
}

const Question& presentation_question()
{
    static const Question question = [] {
        static zedo::testing::TempDir temp;
        Question built{temp.path(), Value(), {}, {}};
        const std::pair<const char*, const char*> folders[] = {{"s0", "before"}, {"s1", "step1"}, {"s2", "step2"}};
        for (const auto& [folder, name] : folders) {
            fs::create_directories(temp / folder);
            fs::copy_file(deck(name), temp / folder / "deck.pptx");
        }
        built.record = zedo::base::json::parse(
            "{\"id\": \"MSPRESENT-Q001\", \"candidate_presentation\": \"deck.pptx\", \"full_answer_dir\": \"s2\", "
            "\"unassigned_score_units\": 100, \"scoring_rules\": [" +
            rule_json(1, "s0", "s1", 700) + ", " + rule_json(2, "s1", "s2", 700) + "]}");
        built.candidate = deck("half");
        return built;
    }();
    return question;
}

std::int64_t score_spreadsheet()
{
    const Question& question = spreadsheet_question();
    zedo::subjects::MsSpreadsheetScorer scorer(question.record, question.root);
    return scorer.score(question.candidate.string()).get("earned_units")->as_int64();
}

std::int64_t score_presentation()
{
    const Question& question = presentation_question();
    zedo::subjects::MsPresentationScorer scorer(question.record, question.root);
    return scorer.score(question.candidate).get("earned_units")->as_int64();
}

void SpreadsheetQuestion(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(score_spreadsheet());
    }
}
BENCHMARK(SpreadsheetQuestion)->Unit(benchmark::kMillisecond);

// A page scores its question again and again: after the first score only the candidate is read.
void SpreadsheetQuestionWarm(benchmark::State& state)
{
    const Question& question = spreadsheet_question();
    zedo::subjects::MsSpreadsheetScorer scorer(question.record, question.root);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scorer.score(question.candidate.string()));
    }
}
BENCHMARK(SpreadsheetQuestionWarm)->Unit(benchmark::kMillisecond);

void PresentationQuestion(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(score_presentation());
    }
}
BENCHMARK(PresentationQuestion)->Unit(benchmark::kMillisecond);

// The best of `runs` wall times of `work`, in seconds.
template <class Work> double best_seconds(int runs, Work work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

const char* const OPENPYXL_SCRIPT = R"PY(
import sys, time
from openpyxl import load_workbook
def read_all(names):
    count = 0
    for name in names:
        book = load_workbook(name)
        for sheet in book.worksheets:
            for row in sheet.iter_rows():
                for cell in row:
                    count += cell.value is not None
    return count
best = None
for _ in range(5):
    start = time.perf_counter()
    read_all(sys.argv[1:])
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best)
)PY";

std::string run_capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

void compare_with_openpyxl()
{
    const Question& sheet = spreadsheet_question();
    const double ours = best_seconds(10, score_spreadsheet);
    const double deck_time = best_seconds(10, score_presentation);
    std::cout << "\nspreadsheet question (" << sheet.workbooks.size() << " workbook reads, " << SHEETS << " sheets of "
              << FIRST_ROWS << "-" << FIRST_ROWS + 3 * ROWS_PER_STEP << " x " << COLUMNS
              << " cells): " << ours * 1000 << " ms (earned " << score_spreadsheet() << " of 2000)\n";
    std::cout << "presentation question (" << 6 << " deck reads): " << deck_time * 1000 << " ms (earned "
              << score_presentation() << " of 1500)\n";
    zedo::testing::TempDir temp;
    const fs::path script = temp / "openpyxl_cells.py";
    std::ofstream(script) << OPENPYXL_SCRIPT;
    std::string list;
    for (const fs::path& workbook : sheet.workbooks) {
        list += " '" + workbook.string() + "'";
    }
    const std::string python = run_capture("/usr/bin/python3 '" + script.string() + "'" + list + " 2>/dev/null");
    if (python.empty()) {
        std::cout << "openpyxl is not available to /usr/bin/python3; no comparison\n";
        return;
    }
    const double theirs = std::stod(python);
    std::cout << "openpyxl loading the same workbooks and reading every cell: " << theirs * 1000 << " ms\n";
    std::cout << "speed-up: " << theirs / ours << "x (goal: at least 10x, under 100 ms per question)\n";
}

// Copies the workbook of every state of the spreadsheet question to a folder, so that `zedo-cli ms-diff-score`
// can be run on exactly what the benchmark scores (for comparing outputs before and after a change).
void write_inputs(const fs::path& folder)
{
    fs::create_directories(folder);
    for (int state = 0; state <= 3; ++state) {
        const std::string name = "state" + std::to_string(state);
        fs::copy_file(spreadsheet_question().root / name / "sheet.xlsx", folder / (name + ".xlsx"),
                      fs::copy_options::overwrite_existing);
    }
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compare_with_openpyxl();
    return 0;
}
