#include "base/json.h"
#include "platform/process.h"
#include "subjects/python/interpreter.h"
#include "subjects/python/operation_scorer.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

namespace {

using zedo::base::Value;
namespace fs = std::filesystem;

// A typical simple-application answer: reads two lines, writes a result file and prints a summary.
constexpr const char* kProgram = "name = input()\ncount = int(input())\n"
                                 "words = [name] * count\n"
                                 "with open('result.txt', 'w', encoding='gbk') as f:\n"
                                 "    f.write('\\n'.join(words))\n"
                                 "print('共', count, '行')\nprint('完成')\n";

// Ten points: four on the source, five on the same run (one program start thanks to the run cache), one on the
// output file.
constexpr const char* kPoints = R"j([
  {"point_id": 1, "score": 1, "target_file": "answer.py", "conditions": ["input()"]},
  {"point_id": 2, "score": 1, "target_file": "answer.py", "conditions": ["int(input())"]},
  {"point_id": 3, "score": 1, "target_file": "answer.py", "source_find_text": "encoding='gbk'", "conditions": ["True"]},
  {"point_id": 4, "score": 1, "target_file": "answer.py", "match_type": "regex", "conditions": ["with\\s+open"]},
  {"point_id": 5, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "conditions": ["共 3 行"]},
  {"point_id": 6, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "conditions": ["完成"]},
  {"point_id": 7, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "output_stream": "stdout", "join_stdout_lines": true, "match_type": "equals", "conditions": ["共 3 行完成"]},
  {"point_id": 8, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "cached_output_find": {"text": "完成", "case_sensitive": true, "ignore_ascii_spaces": false},
   "conditions": ["True"]},
  {"point_id": 9, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "compare_execution_exit_code": true, "conditions": ["0"]},
  {"point_id": 10, "score": 1, "target_file": "answer.py", "condition_type": "代码验证题", "stdin": "张三\n3",
   "conditions": ["完成"], "output_files": [{"path": "result.txt", "conditions": ["张三"]}]}
])j";

// The interpreter the product would run a student's program with, found as the product finds it (a Python 3.5
// named by ZEDO_STUDENT_PYTHON or ZEDO_PYTHON35, the installation's path file, a `py` launcher); where there is
// none, the system's own interpreter, never a version manager's shim that the search path may put first (a
// shim costs more per start than the whole scoring). Printed once, so that the figures say what they measure.
zedo::subjects::PythonCommand product_python()
{
    static const zedo::subjects::PythonCommand command = [] {
        zedo::subjects::PythonInterpreterFinder finder(zedo::subjects::InterpreterSearchSettings{});
        if (std::optional<zedo::subjects::PythonCommand> found = finder.student_command()) {
            std::fprintf(stderr, "interpreter: %s (the product's own choice)\n", found->front().c_str());
            return *found;
        }
        const char* system = "/usr/bin/python3";
        std::fprintf(stderr,
                     "interpreter: %s (no Python 3.5 where the product looks: ZEDO_STUDENT_PYTHON, ZEDO_PYTHON35, a "
                     "py launcher; the system interpreter instead)\n",
                     system);
        return zedo::subjects::PythonCommand{system};
    }();
    return command;
}

struct Setup {
    zedo::testing::TempDir dir;
    fs::path folder = dir / "candidate";
    zedo::subjects::PythonCommand python = product_python();
    Value question;

    Setup()
    {
        fs::create_directories(folder);
        std::ofstream(folder / "answer.py") << kProgram;
        Value config = zedo::base::json::parse(std::string("{\"points\": ") + kPoints + "}");
        question = Value(zedo::base::Map{{"internal_id", "bench"}, {"scoring_config", config}});
    }
};

void BM_DirectRun(benchmark::State& state)
{
    Setup setup;
    zedo::platform::ProcessOptions options;
    options.arguments = setup.python;
    options.arguments.push_back((setup.folder / "answer.py").string());
    options.working_folder = setup.folder;
    options.stdin_data = "张三\n3\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(zedo::platform::run_process(options).exit_code);
    }
}
BENCHMARK(BM_DirectRun)->Unit(benchmark::kMillisecond);

void BM_ScoreTenPoints(benchmark::State& state)
{
    Setup setup;
    zedo::subjects::PythonOperationScorer scorer(setup.dir.path(), setup.python);
    for (auto _ : state) {
        zedo::subjects::PythonScoringResult result = scorer.score(setup.question, setup.folder);
        if (result.score != 10.0) {
            state.SkipWithError("the benchmark question must score 10 of 10");
            break;
        }
    }
}
BENCHMARK(BM_ScoreTenPoints)->Unit(benchmark::kMillisecond);

// The same points without the run: what the scorer itself costs for source and file checks.
void BM_ScoreSourcePointsOnly(benchmark::State& state)
{
    Setup setup;
    Value points = Value::list();
    for (const Value& point : setup.question.get("scoring_config")->get("points")->items()) {
        if (point.get("condition_type") == nullptr) {
            points.append(point);
        }
    }
    Value question(zedo::base::Map{{"scoring_config", Value(zedo::base::Map{{"points", points}})}});
    zedo::subjects::PythonOperationScorer scorer(setup.dir.path(), setup.python);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scorer.score(question, setup.folder).score);
    }
}
BENCHMARK(BM_ScoreSourcePointsOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
