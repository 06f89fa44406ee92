/*
 * Times the hand-in of a mock exam, from an attempt with prepared operation sessions to its scored
 * result. Two papers are measured: one assembled from test fixtures and demo records, and one
 * drawn from the demo content with a fixed seed. Both go through the same loop, which creates an
 * attempt and opens its sessions with the clock paused, then runs the finalizer with the clock
 * running. The sessions and the finalizer must be given the same workspace and asset roots. An
 * operation that does not end as scored turns the benchmark into an error.
 */
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include "app/office_bank_loaders_start.h"
#include "base/json.h"
#include "base/text.h"
#include "internet_tools/bank_loaders.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/question_sessions.h"
#include "mock_exam/python/paper.h"
#include "platform/environment.h"
#include "shell/home_configs.h"
#include "shell/subject_content.h"
#include "shell/subject_runtime.h"
#include "subjects/ms_office/word_fixture.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/session_content.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Map;
using zedo::base::Value;
using namespace zedo::mock_exam;

// Returns the first record of the list stored under key. The key must be present, since the lookup
// result is dereferenced unchecked.
Value demo_record(const char* file, const char* key)
{
    const fs::path path = fs::path(ZEDO_DEMO_CONTENT) / file;
    return zedo::base::json::parse(zedo::testing::file_bytes(path)).get(key)->items().at(0);
}

// Wraps a payload as a paper question that is ready to be answered; the section code doubles as
// the section title.
Value item(const char* id, const char* code, std::int64_t number, double score, const Value& payload)
{
    return Value(Map{{"exam_id", id},   {"section_code", code}, {"number", number},
                     {"score", score},  {"payload", payload},   {"status", "ready"}, {"section_title", code}});
}

// Twenty choice questions and five operation questions of real sessions; one content root holds the Word
// and the presentation materials.
struct HandInPaper {
    // The fixtures are members so that they live as long as the paper, whose questions are scored
    // against files in the Word fixture's content folder.
    zedo::testing::MsWordBankFixture word;
    zedo::testing::SessionContent slides;
    Value paper;

    HandInPaper()
    {
        const Value first = slides.record(1);
        const Value second = slides.record(2);
        slides.session(first); // writes the asset folders of both records
        // Merges the slide assets into the Word content, because the finalizer takes a single
        // asset root. Without skip_existing, a file present in both trees would make the copy
        // throw.
        fs::copy(slides.assets, word.content, fs::copy_options::recursive | fs::copy_options::skip_existing);
        Value questions = Value::list();
        for (int i = 1; i <= 20; ++i) {
            questions.append(Value(Map{{"exam_id", zedo::base::concat("c", std::to_string(i))}, {"section_code", "choice"},
                                       {"number", i}, {"score", 1.0},
                                       {"payload", Value(Map{{"correct_answers", Value::list({Value("A")})}})}}));
        }
        // The five operation questions continue the numbering at 21. Their scores of 10, 10, 25,
        // 15 and 20 add up to 80, which with the twenty one-point choice questions makes a paper
        // of 100.
        questions.append(item("basic", "basic_operation", 21, 10,
                              demo_record("wps_basic_operation_bank.json", "basic_operation_questions")));
        questions.append(item("web", "web", 22, 10, demo_record("wps_web_question_bank.json", "web_questions")));
        questions.append(item("word", "ms_word", 23, 25, word.question()));
        questions.append(item("show", "wps_presentation", 24, 15, first));
        questions.append(item("show2", "wps_presentation_bank", 25, 20, second));
        paper = Value(Map{{"subject_code", "15"}, {"questions", questions}});
    }
};

/// Hands in `paper` in every iteration: a fresh attempt whose operation questions were prepared during the exam
/// (as the operation window does), then the finalizer scores every section.
void hand_in_each_iteration(benchmark::State& state, const Value& paper, const fs::path& asset_root,
                            const std::string& subject)
{
    // Declared before the repository so that it is destroyed after it, and the database's folder
    // outlasts the object using it.
    zedo::testing::TempDir dir;
    ExamRepositoryOptions store;
    store.path = dir / "mock_exam.db";
    // The two recorders do nothing, so no snapshot or event recording is added to the measured
    // time.
    store.snapshot_recorder = [](const fs::path&, const std::string&) {};
    store.event_recorder = [](const std::string&, const Value&, const std::string&) {};
    const ExamRepository repository(store);
    WpsFinalizeOptions options;
    options.workspace_root = dir / "workspaces";
    options.asset_root = asset_root;
    // Gives each iteration its own user, "user1", "user2" and so on, so that get_or_create_active
    // has no earlier attempt to return. The count restarts with each call of this function, but so
    // does the database.
    int attempts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Value attempt =
            repository.get_or_create_active("user" + std::to_string(++attempts), subject, 5400, {}, paper).first;
        const Value items = build_wps_operation_items(paper);
        // The workspace is a subfolder named after the attempt's id, below the root that the
        // finalizer receives in its options. The sessions hold pointers to the repository and the
        // attempt, so both are declared earlier and outlive them.
        WpsOperationSessions sessions({dir / "workspaces" / attempt.get("id")->as_text(), options.asset_root,
                                       &repository, &attempt, items, {}, {}});
        // Called for its effect of opening the session; the returned value is not needed.
        for (const Value& operation : items.items())
            sessions.session_for(operation);
        state.ResumeTiming();
        const Value result = finalize_wps_attempt(repository, attempt, "submitted", options);
        benchmark::DoNotOptimize(result);
        // A hand-in that failed to score a question could look fast, so the result is checked and
        // the run is reported as an error instead of a time.
        for (const Value& row : result.get("operations")->items()) {
            if (row.get("status")->as_text() != "scored")
                state.SkipWithError("an operation question was not scored");
        }
    }
}

void BM_OfficeHandIn(benchmark::State& state)
{
    // Built once before the loop; the iterations share the paper and differ in their attempts.
    HandInPaper content;
    hand_in_each_iteration(state, content.paper, content.word.content, "15");
}
BENCHMARK(BM_OfficeHandIn)->Unit(benchmark::kMillisecond);

/// The full paper of subject 14 drawn from the demo content as 随机选题 draws it: twenty choice questions and the
/// file-operation, internet, WPS Word, spreadsheet and presentation questions of the demo banks.
Value demo_paper_of_subject_14()
{
    // The application runs on the demo content as its shipped content root, as scripts/demo starts it.
    qputenv(zedo::platform::kContentRootVariable, QByteArray(ZEDO_DEMO_CONTENT));
    // Both sets of loaders go into the same table, and this is done before any subject resources
    // are loaded.
    zedo::internet_tools::register_bank_loaders(zedo::shell::bank_loader_table());
    zedo::app::register_office_bank_loaders(zedo::shell::bank_loader_table());
    const fs::path root(ZEDO_DEMO_CONTENT);
    const Value catalog = zedo::base::json::parse(zedo::testing::file_bytes(root / "subject_catalog.json"));
    // Stays a default value unless the catalog lists code 14, which the code below relies on when
    // it dereferences the subject's mock_exam entry.
    Value subject;
    for (const Value& row : catalog.get("subjects")->items())
        if (row.get("code")->as_text() == "14")
            subject = row;
    const Value release_map = zedo::shell::load_subject_release_map(root / zedo::shell::RELEASE_MAP_NAME);
    // Refers to the local release map, so this callback must not be used after the function
    // returns.
    const auto content = [&release_map](std::string_view code, const fs::path& content_root) {
        return zedo::shell::load_subject_resources(code, content_root, release_map, false);
    };
    const zedo::shell::SubjectRuntimeContext runtime =
        zedo::shell::build_subject_runtime(subject, zedo::shell::home_config_for_subject("14"), root, root, content);
    const Value config = zedo::shell::mock_exam_runtime_config(&runtime, *subject.get("mock_exam"));
    // The fixed seed makes the draw repeatable, so runs on the same demo content time the same
    // questions.
    return draw_wps_mock_exam(config, seeded_random(14), loaders_from_runtime_config(config));
}

void BM_DemoPaperHandIn(benchmark::State& state)
{
    const Value paper = demo_paper_of_subject_14();
    for (const Value& question : paper.get("questions")->items()) {
        // A question without a status passes. An error raised here, before the timing loop starts,
        // keeps the loop body from running.
        if (question.get("status") && question.get("status")->as_text() != "ready")
            state.SkipWithError("the demo paper of subject 14 has a pending section");
    }
    hand_in_each_iteration(state, paper, ZEDO_DEMO_CONTENT, "14");
}
BENCHMARK(BM_DemoPaperHandIn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
