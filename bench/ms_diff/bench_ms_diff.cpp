// Time of scoring one whole MS spreadsheet question (cold, and again with the scorer's cache warm) (three steps,
// each with an exam-sized reference material and answer, plus the candidate and the full answer) and one MS
// presentation question (two steps on decks saved by LibreOffice), each with a fresh scorer so that every
// workbook is read, next to python3-openpyxl loading exactly the workbooks that one score reads (each reference
// once, and the candidate) and reading every cell, in the same run; wall and CPU time of both. Run it under
// `taskset -c 0` for the one-core figures.
//
// Then a question whose step answer is a workbook of a million cells (about 2 MB, in a content root whose bank
// passes its checks): `zedo-cli office-score` must end with the scoring-bounds error, and its wall time and
// peak memory are printed (goal: under 5 s and 500 MB).
//
//   bench_ms_diff                  Google Benchmark runs, then the comparison with openpyxl and the bounds run
//   bench_ms_diff --benchmark_filter=Spreadsheet
//   bench_ms_diff --write-inputs=DIR   copies the spreadsheet question's workbooks to DIR/stateN.xlsx
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "subjects/ms_office/large_workbook.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "subjects/ms_office/spreadsheet_fixture.h"
#include "subjects/ms_office/spreadsheet_scoring.h"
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
    std::vector<fs::path> workbooks; // every file that one score reads, each as often as it reads it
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
            zedo::bench::write_exam_workbook(folder / "sheet.xlsx", SHEETS, FIRST_ROWS + state * ROWS_PER_STEP,
                                             COLUMNS);
        }
        std::string rules;
        const int units[] = {700, 600, 700};
        for (int step = 1; step <= 3; ++step) {
            rules += (step > 1 ? ", " : "") + rule_json(step, "state" + std::to_string(step - 1),
                                                        "state" + std::to_string(step), units[step - 1]);
        }
        built.record = zedo::base::json::parse("{\"id\": \"MSEXCEL-Q001\", \"candidate_workbook\": \"sheet.xlsx\", "
                                               "\"full_answer_dir\": \"state3\", \"scoring_rules\": [" +
                                               rules + "]}");
        // The student did two of the three steps. A score reads each reference once (the four states, the
        // full answer being the last) and the candidate, though it is the same file as a reference.
        built.candidate = temp / "state2" / "sheet.xlsx";
        for (int state = 0; state <= 3; ++state) {
            built.workbooks.push_back(temp / ("state" + std::to_string(state)) / "sheet.xlsx");
        }
        built.workbooks.push_back(built.candidate);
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

struct Times {
    double wall = 1e9; ///< seconds
    double cpu = 0;    ///< seconds of every thread of the process, in the run with the best wall time
};

double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The best of `runs` wall times of `work`, with the CPU time of that run.
template <class Work> Times best_times(int runs, Work work)
{
    Times best;
    for (int i = 0; i < runs; ++i) {
        const double cpu = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall < best.wall) {
            best = {wall, process_cpu_seconds() - cpu};
        }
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
    start, cpu = time.perf_counter(), time.process_time()
    read_all(sys.argv[1:])
    run = (time.perf_counter() - start, time.process_time() - cpu)
    best = run if best is None or run[0] < best[0] else best
print(best[0], best[1])
)PY";

void compare_with_openpyxl()
{
    const Question& sheet = spreadsheet_question();
    const Times ours = best_times(10, score_spreadsheet);
    const Times deck = best_times(10, score_presentation);
    const std::set<fs::path> distinct(sheet.workbooks.begin(), sheet.workbooks.end());
    std::cout << "\nspreadsheet question (" << sheet.workbooks.size() << " workbook reads of " << distinct.size()
              << " files, " << SHEETS << " sheets of " << FIRST_ROWS << "-" << FIRST_ROWS + 3 * ROWS_PER_STEP << " x "
              << COLUMNS << " cells): " << ours.wall * 1000 << " ms wall, " << ours.cpu * 1000 << " ms CPU (earned "
              << score_spreadsheet() << " of 2000)\n";
    std::cout << "presentation question (" << 6 << " deck reads): " << deck.wall * 1000 << " ms wall, "
              << deck.cpu * 1000 << " ms CPU (earned " << score_presentation() << " of 1500)\n";
    zedo::testing::TempDir temp;
    const fs::path script = temp / "openpyxl_cells.py";
    std::ofstream(script) << OPENPYXL_SCRIPT;
    std::string list;
    for (const fs::path& workbook : sheet.workbooks) {
        list += " '" + workbook.string() + "'";
    }
    const std::string python =
        zedo::bench::run_capture("/usr/bin/python3 '" + script.string() + "'" + list + " 2>/dev/null");
    if (python.empty()) {
        std::cout << "openpyxl is not available to /usr/bin/python3; no comparison\n";
        return;
    }
    double wall = 0;
    double cpu = 0;
    if (std::sscanf(python.c_str(), "%lf %lf", &wall, &cpu) != 2) {
        std::cout << "openpyxl printed no times: " << python << "\n";
        return;
    }
    std::cout << "openpyxl loading the same " << sheet.workbooks.size()
              << " workbooks and reading every cell: " << wall * 1000 << " ms wall, " << cpu * 1000 << " ms CPU\n";
    std::cout << "speed-up: " << wall / ours.wall << "x wall, " << cpu / ours.cpu
              << "x CPU (goal: at least 10x wall, and 5x under taskset -c 0)\n";
}

// Scores MSEXCEL-Q001 of a content root whose first step's answer holds a million cells with
// `zedo-cli office-score`, and prints how it ended, its wall time and its peak memory.
void score_past_the_bounds()
{
    if (std::getenv("ZEDO_SOURCE_DIR") == nullptr) {
        setenv("ZEDO_SOURCE_DIR", ZEDO_SOURCE_FALLBACK, 0);
    }
    zedo::testing::MsSpreadsheetAssets assets;
    zedo::testing::write_large_workbook(assets.root() / "steps/p1a" / "sheet.xlsx", 1000000);
    std::ofstream(assets.root() / "ms_spreadsheet_bank.json") << zedo::base::json::dumps_indented(assets.bank(), false);
    const std::string candidate = zedo::testing::MsSpreadsheetAssets::workbook("step1").string();
    const fs::path output = assets.root() / "office-score.out";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execl(ZEDO_CLI_PATH, ZEDO_CLI_PATH, "office-score", assets.root().c_str(), "15", "MSEXCEL-Q001",
              candidate.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(output);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << "\nquestion with a " << fs::file_size(assets.root() / "steps/p1a" / "sheet.xlsx") / 1024
              << " KB step answer of 1000000 cells: office-score exit "
              << (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "by signal") << " after " << wall
              << " s, peak " << static_cast<double>(usage.ru_maxrss) / 1024.0 << " MB (goal: under 5 s and 500 MB)\n"
              << printed;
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
    score_past_the_bounds();
    return 0;
}
