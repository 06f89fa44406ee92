// The hand-in state machine on a real attempt store with the real Office finalizer: confirmation, the
// candidate declining, a scoring failure that releases the claim and is retried, a second hand-in while the
// first scores, and an automatic hand-in that passes missing answer files on as consented.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/submission.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using base::json::parse;

// Records what the coordinator asks and answers as the test says.
struct RecordingView : SubmissionView {
    // Tests compare this list whole, so the order and number of view calls both matter. The two
    // missing-file queries and follows_scoring leave no entry, and a progress entry carries the
    // question number, as in "progress 3".
    std::vector<std::string> calls;
    bool go_on = true;
    bool confirm = true;
    std::vector<std::string> missing;
    Value shown_result;
    // Holds the callback from the latest show_error so that a test decides when to retry. It is
    // empty until an error has been shown.
    std::function<void()> retry;
    std::string error;
    // Keeps what the confirmation was given. The consent to missing files travels on that value
    // and not on the stored attempt, so a test has to look for it here.
    Value confirmed_attempt;

    // An empty list is returned as a known answer with nothing in it, not as nullopt.
    // has_missing_files reads the same vector, so the two answers cannot contradict each other.
    std::optional<std::vector<std::string>> missing_exam_ids(const Value&) override { return missing; }
    std::optional<bool> has_missing_files(const Value&) override { return !missing.empty(); }
    bool show_missing_files(const std::string&, const Value&) override
    {
        calls.push_back("missing_files");
        return go_on;
    }
    bool show_final_confirm(const Value& attempt, bool) override
    {
        calls.push_back("final_confirm");
        confirmed_attempt = attempt;
        return confirm;
    }
    void show_scoring(const Value&, bool) override { calls.push_back("scoring"); }
    bool follows_scoring() const override { return true; }
    void update_scoring(std::int64_t number) override { calls.push_back("progress " + std::to_string(number)); }
    void show_finish(const Value& result, bool) override
    {
        calls.push_back("finish");
        shown_result = result;
    }
    bool show_score_result(const Value& result, bool) override
    {
        calls.push_back("score_result");
        shown_result = result;
        return true;
    }
    void show_error(const std::string& message, std::function<void()> again) override
    {
        calls.push_back("error");
        error = message;
        retry = std::move(again);
    }
};

// Stands in for an opened Office document. run has to be set before score is called, because
// calling an empty std::function throws bad_function_call; the session factory sets it before
// handing the session out.
struct ScriptedSession : OfficeOperationSession {
    std::function<Value()> run;
    Value score() override { return run(); }
};

class Submission : public ::testing::Test {
protected:
    // Declared before repo because members are initialised in declaration order and
    // make_repository puts the database file in this folder. Destruction runs the other way, so
    // the repository goes before its folder.
    zedo::testing::TempDir dir;
    ExamRepository repo = make_repository();
    RecordingView view;
    // Counts documents opened for scoring, across all finalizers of one test. Comparing it
    // afterwards shows whether a hand-in was scored twice or a missing document was opened.
    int sessions = 0;
    bool word_fails = false;
    // Runs inside a session's score call, which lets a test act in the middle of a hand-in without
    // threads. Left empty, it is skipped.
    std::function<void()> during_scoring;
    std::string id;

    // Called from the initialiser of repo, so it may use only members declared above it. The
    // snapshot recorder is replaced by a function that does nothing, so saving has no effect
    // outside the database here.
    ExamRepository make_repository()
    {
        ExamRepositoryOptions options;
        options.path = dir / "mock_exam.db";
        options.snapshot_recorder = [](const fs::path&, const std::string&) {};
        return ExamRepository(options);
    }

    void SetUp() override
    {
        // Three operation questions are scored; the spreadsheet and presentation sections are pending placeholders.
        const Value config = parse(R"({"subject_code": "14", "duration_minutes": 90, "total_score": 82, "sections": [
            {"code": "choice", "title": "选择题", "question_count": 2, "score_each": 1, "adapter": "wps_choice",
             "bank_adapter": "choice"},
            {"code": "basic_operation", "title": "基本操作", "question_count": 1, "section_score": 10,
             "adapter": "wps_basic_operation", "bank_adapter": "basic_operation"},
            {"code": "web", "title": "上网", "question_count": 1, "section_score": 10, "adapter": "wps_web"},
            {"code": "wps_word", "title": "WPS文字", "question_count": 1, "section_score": 25, "adapter": "wps_word",
             "bank_adapter": "wps_word"},
            {"code": "wps_sheet", "title": "WPS表格", "question_count": 1, "section_score": 20, "adapter": "wps_sheet",
             "status": "pending"},
            {"code": "wps_presentation", "title": "WPS演示", "question_count": 1, "section_score": 15,
             "adapter": "wps_presentation", "status": "pending"}]})");
        // The web section names no bank_adapter and its loader is registered under the section
        // code. The two pending sections get no loader, since their placeholders need no bank.
        OfficeLoaders loaders;
        loaders.banks["choice"] = [] {
            return parse(R"({"choice_questions": [
                {"id": "q1", "title": "一", "options": {"A": "1", "B": "2"}, "correct_answers": ["A"]},
                {"id": "q2", "title": "二", "options": {"A": "1", "B": "2"}, "correct_answers": ["B"]}]})");
        };
        loaders.banks["basic_operation"] = [] { return parse(R"([{"id": "b-1"}])"); };
        loaders.banks["web"] = [] { return parse(R"([{"id": "w-1"}])"); };
        loaders.banks["wps_word"] = [] { return parse(R"([{"id": "doc-1"}])"); };
        // Each bank holds exactly as many items as its section asks for, so the draw cannot leave
        // out an id that the tests write literally, such as choice:q1 or wps_word:doc-1. The
        // numbers run 1 and 2 for the choices and 3 to 7 for the other five sections.
        const Value paper = draw_wps_mock_exam(config, seeded_random(3), loaders);
        auto [attempt, resumed] = repo.get_or_create_active("13812345678", "14", 3600, {}, paper);
        id = attempt.get("id")->as_text();
    }

    // Builds a new finalizer on every call, but the factory captures this, so all of them share
    // sessions, word_fails and during_scoring. Each is tied to the fixture's view, even when its
    // coordinator is given a different one.
    SubmissionFinalizer finalizer()
    {
        WpsFinalizeOptions options;
        options.workspace_root = dir / "workspaces";
        options.legacy_root = dir / "legacy";
        options.session_factory = [this](const Value& item, const fs::path&) {
            ++sessions;
            auto session = std::make_shared<ScriptedSession>();
            const bool word = item.get("section_code")->as_text() == "wps_word";
            // word is captured by value because item belongs to the factory call, while the flags
            // are read through this at scoring time. A test can therefore change word_fails
            // between two hand-ins.
            session->run = [this, word] {
                if (during_scoring)
                    during_scoring();
                if (word_fails && word)
                    throw base::ValueError("文档无法打开");
                // The ratio 200/250 = 0.8 is scaled to the section score: 10 gives 8 for basic
                // operation and for web, and 25 gives 20 for the document.
                return parse(R"({"earned_units": 200, "max_units": 250})");
            };
            return session;
        };
        return wps_submission_finalizer(view, options);
    }

    // Loads the attempt again on each call, so assertions see what is stored and not what a
    // coordinator remembers.
    std::string status() const { return repo.load_attempt(id)->get("status")->as_text(); }

    // Answers q2 with A although B is correct, so the choices are complete but bring 1 point of 2.
    // The keys of the operation state are section code and question id joined by a colon; the
    // pending sections have no entry and still do not count as unfinished.
    void finish_the_work()
    {
        repo.save_answer(id, "choice:q1", "A");
        repo.save_answer(id, "choice:q2", "A");
        repo.save_operation_state(id, parse(R"({"basic_operation:b-1": {"prepared": true},
            "web:w-1": {"prepared": true}, "wps_word:doc-1": {"prepared": true}})"));
    }
};

TEST_F(Submission, ConfirmedHandInScoresAndStoresOnce)
{
    finish_the_work();
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    EXPECT_EQ(coordinator.request_submit(id), "finish");
    // nothing unfinished: straight to the confirmation, then progress for the one operation question
    EXPECT_EQ(view.calls, (std::vector<std::string>{"final_confirm", "scoring", "progress 3", "progress 4",
                                                    "progress 5", "progress 6", "progress 7", "finish"}));
    EXPECT_EQ(status(), "submitted");
    // 1 for the choices, 8 for basic operation, 8 for web and 20 for the document make 37. The two
    // pending sections add nothing, although progress is reported for them as numbers 6 and 7.
    EXPECT_DOUBLE_EQ(view.shown_result.get("total_score")->as_float(), 37.0);
    EXPECT_FALSE(coordinator.busy());

    // a later request shows the stored result and scores nothing
    view.calls.clear();
    // A new coordinator has no memory of the first hand-in, so the result it shows has to come
    // from the store. The session count staying at 3 confirms that nothing was opened again.
    SubmissionCoordinator other(repo, finalizer(), view);
    EXPECT_EQ(other.request_submit(id), "score_result");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"score_result"}));
    EXPECT_DOUBLE_EQ(view.shown_result.get("total_score")->as_float(), 37.0);
    EXPECT_EQ(sessions, 3);
}

TEST_F(Submission, DecliningChangesNothing)
{
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    view.go_on = false; // the unanswered choices raise the review
    EXPECT_EQ(coordinator.request_submit(id), "idle");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"missing_files"}));
    view.go_on = true;
    view.confirm = false;
    // The same coordinator is used again, so a declined request must leave it ready for the next
    // one. This time the request passes the missing-files dialog and stops at the second question.
    EXPECT_EQ(coordinator.request_submit(id), "idle");
    EXPECT_EQ(view.calls.back(), "final_confirm");
    EXPECT_EQ(status(), "in_progress");
    // No document is opened before the candidate has confirmed, so declining at either dialog
    // costs no scoring work.
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(SubmissionCoordinator(repo, finalizer(), view).request_submit("no-such"), "error");
    EXPECT_EQ(view.error, "考试存档不存在。");
}

TEST_F(Submission, FailureReleasesTheClaimAndRetryRepeatsTheRequest)
{
    finish_the_work();
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    word_fails = true;
    EXPECT_EQ(coordinator.request_submit(id), "error");
    // The message is built from a fixed prefix, the title of the failing section and the text of
    // the exception thrown by the session.
    EXPECT_EQ(view.error, "评分失败，可重试：WPS文字：文档无法打开");
    EXPECT_EQ(status(), "in_progress");
    EXPECT_FALSE(coordinator.busy());
    // One failing section discards the whole scoring: basic operation and web come earlier in the
    // paper and do not fail, yet no partial result is stored.
    EXPECT_TRUE(repo.load_attempt(id)->get("result")->as_map().empty());

    // the retry is the same manual request, so it asks for confirmation again
    word_fails = false;
    view.calls.clear();
    // Stops the test here if no callback was given, since calling an empty std::function would
    // throw.
    ASSERT_TRUE(view.retry);
    view.retry();
    EXPECT_EQ(coordinator.state(), "finish");
    EXPECT_EQ(view.calls.front(), "final_confirm");
    EXPECT_EQ(status(), "submitted");
}

TEST_F(Submission, SecondHandInDuringScoringIsIgnored)
{
    finish_the_work();
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    RecordingView other_view;
    SubmissionCoordinator other_window(repo, finalizer(), other_view);
    std::vector<std::string> nested;
    // The hook runs once for each of the three sessions. The check on nested limits the extra
    // requests to the first session, which is why exactly two answers are expected below.
    during_scoring = [&] {
        if (!nested.empty())
            return;
        nested.push_back(coordinator.request_submit(id, true)); // the exam timer of the same window
        // This coordinator is not scoring anything itself, so it can learn of the running hand-in
        // only through the shared repository. It answers "scoring" and leaves its own view
        // untouched.
        nested.push_back(other_window.request_submit(id));      // another window on the same attempt
    };
    EXPECT_EQ(coordinator.request_submit(id), "finish");
    EXPECT_EQ(nested, (std::vector<std::string>{"scoring", "scoring"}));
    EXPECT_TRUE(other_view.calls.empty());
    EXPECT_EQ(sessions, 3);
    EXPECT_EQ(status(), "submitted");
}

TEST_F(Submission, AutomaticHandInSkipsDialogsAndConsentsToMissingFiles)
{
    view.missing = {"wps_word:doc-1"};
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    EXPECT_EQ(coordinator.request_submit(id, true), "finish");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"scoring", "progress 3", "progress 4", "progress 5", "progress 6",
                                                    "progress 7", "finish"}));
    EXPECT_EQ(status(), "auto_submitted");
    EXPECT_EQ(sessions, 2); // the missing document scores 0 without being opened
    // Operations follow paper order without the choices: index 0 is basic operation, 1 is web and
    // 2 is the document.
    const Value& row = view.shown_result.get("operations")->items()[2];
    EXPECT_TRUE(row.get("missing_file")->as_bool());
    // the consent is never stored
    EXPECT_EQ(repo.load_attempt(id)->get("_confirmed_missing_exam_ids"), nullptr);
}

// A view whose confirmation lets something else happen while it is open.
struct ConfirmWhile : RecordingView {
    // Must be set before the view is used, because the override calls it without checking for an
    // empty function.
    std::function<void()> meanwhile;
    bool show_final_confirm(const Value& attempt, bool automatic) override
    {
        // The answer is taken first and the other action runs afterwards. The candidate's yes is
        // thus already given when the attempt changes underneath it, which is the gap between
        // confirming and claiming.
        const bool answer = RecordingView::show_final_confirm(attempt, automatic);
        meanwhile();
        return answer;
    }
};

TEST_F(Submission, ConsentAfterReviewIsPassedOn)
{
    repo.save_answer(id, "choice:q1", "A");
    repo.save_answer(id, "choice:q2", "B");
    view.missing = {"wps_word:doc-1"};
    SubmissionCoordinator coordinator(repo, finalizer(), view);
    EXPECT_EQ(coordinator.request_submit(id), "finish");
    // The consent is attached before the final confirmation is shown, so the candidate's go-ahead
    // in the first dialog is already part of what gets confirmed.
    const Value* consented = view.confirmed_attempt.get("_confirmed_missing_exam_ids");
    ASSERT_NE(consented, nullptr);
    EXPECT_TRUE(base::strict_equal(*consented, Value::list({"wps_word:doc-1"})));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"missing_files", "final_confirm", "scoring", "progress 3",
                                                    "progress 4", "progress 5", "progress 6", "progress 7", "finish"}));
    // Both choices are right here, giving 2; basic operation and web give 8 each and the missing
    // document 0, so 18 in all and two sessions.
    EXPECT_DOUBLE_EQ(view.shown_result.get("total_score")->as_float(), 18.0);
    EXPECT_EQ(sessions, 2);
}

TEST_F(Submission, ConfirmAfterAnAutomaticHandInShowsItsResult)
{
    finish_the_work();
    RecordingView timer_view;
    SubmissionCoordinator timer(repo, finalizer(), timer_view);
    ConfirmWhile racing;
    racing.meanwhile = [&] { EXPECT_EQ(timer.request_submit(id, true), "finish"); };
    SubmissionCoordinator manual(repo, finalizer(), racing);
    // After the confirmation the manual request has to look at the stored state again. It finds
    // the finished automatic hand-in and shows that result, so the status stays auto_submitted and
    // the count stays at three sessions.
    EXPECT_EQ(manual.request_submit(id), "score_result");
    EXPECT_EQ(racing.calls, (std::vector<std::string>{"final_confirm", "score_result"}));
    EXPECT_EQ(status(), "auto_submitted");
    EXPECT_EQ(sessions, 3);
}

} // namespace
} // namespace zedo::mock_exam
