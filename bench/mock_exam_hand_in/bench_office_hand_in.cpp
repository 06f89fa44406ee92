#include <benchmark/benchmark.h>

#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/office_question_sessions.h"
#include "subjects/ms_word_fixture.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/session_content.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Map;
using zedo::base::Value;
using namespace zedo::mock_exam;

Value demo_record(const char* file, const char* key)
{
    const fs::path path = fs::path(ZEDO_DEMO_CONTENT) / file;
    return zedo::base::json::parse(zedo::testing::file_bytes(path)).get(key)->items().at(0);
}

Value item(const char* id, const char* code, std::int64_t number, double score, const Value& payload)
{
    return Value(Map{{"exam_id", id},   {"section_code", code}, {"number", number},
                     {"score", score},  {"payload", payload},   {"status", "ready"}, {"section_title", code}});
}

// Twenty choice questions and five operation questions of real sessions; one content root holds the Word
// and the presentation materials.
struct HandInPaper {
    zedo::testing::MsWordBankFixture word;
    zedo::testing::SessionContent slides;
    Value paper;

    HandInPaper()
    {
        const Value first = slides.record(1);
        const Value second = slides.record(2);
        slides.session(first); // writes the asset folders of both records
        fs::copy(slides.assets, word.content, fs::copy_options::recursive | fs::copy_options::skip_existing);
        Value questions = Value::list();
        for (int i = 1; i <= 20; ++i) {
            questions.append(Value(Map{{"exam_id", "c" + std::to_string(i)}, {"section_code", "choice"},
                                       {"number", i}, {"score", 1.0},
                                       {"payload", Value(Map{{"correct_answers", Value::list({Value("A")})}})}}));
        }
        questions.append(item("basic", "basic_operation", 21, 10,
                              demo_record("wps_basic_operation_bank.json", "basic_operation_questions")));
        questions.append(item("web", "web", 22, 10, demo_record("wps_web_question_bank.json", "web_questions")));
        questions.append(item("word", "ms_word", 23, 25, word.question()));
        questions.append(item("show", "wps_presentation", 24, 15, first));
        questions.append(item("show2", "wps_presentation_bank", 25, 20, second));
        paper = Value(Map{{"subject_code", "15"}, {"questions", questions}});
    }
};

void BM_OfficeHandIn(benchmark::State& state)
{
    HandInPaper content;
    zedo::testing::TempDir dir;
    ExamRepositoryOptions store;
    store.path = dir / "mock_exam.db";
    store.snapshot_recorder = [](const fs::path&, const std::string&) {};
    store.event_recorder = [](const std::string&, const Value&, const std::string&) {};
    const ExamRepository repository(store);
    WpsFinalizeOptions options;
    options.workspace_root = dir / "workspaces";
    options.asset_root = content.word.content;
    int attempts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh attempt whose questions were prepared during the exam, as the operation window does.
        Value attempt = repository
                            .get_or_create_active("user" + std::to_string(++attempts), "15", 5400, {}, content.paper)
                            .first;
        const Value items = build_wps_operation_items(content.paper);
        WpsOperationSessions sessions({dir / "workspaces" / attempt.get("id")->as_text(), options.asset_root,
                                       &repository, &attempt, items, {}, {}});
        for (const Value& operation : items.items())
            sessions.session_for(operation);
        state.ResumeTiming();
        const Value result = finalize_wps_attempt(repository, attempt, "submitted", options);
        benchmark::DoNotOptimize(result);
        for (const Value& row : result.get("operations")->items()) {
            if (row.get("status")->as_text() != "scored")
                state.SkipWithError("an operation question was not scored");
        }
    }
}
BENCHMARK(BM_OfficeHandIn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
