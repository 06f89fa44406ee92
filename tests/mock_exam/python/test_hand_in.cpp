// The asynchronous Python hand-in on a real attempt store: the worker scoring while polls carry its progress,
// the dialogs giving way to a moved clock at the deadline, a second request while one scores or while a dialog
// is open, and a failed scoring whose stale progress does not reach the retry.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include "base/errors.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/hand_in.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

// Timers run by the test: each round runs what was due, waiting a little for the worker in between.
struct TestScheduler : HandInScheduler {
    std::deque<std::function<void()>> jobs;
    std::vector<int> delays;
    std::vector<std::string> errors;
    void after(int ms, std::function<void()> job) override
    {
        delays.push_back(ms);
        jobs.push_back(std::move(job));
    }
    void report_callback_error(const std::string& message) override { errors.push_back(message); }
    /// Runs polls until none is scheduled any more (at most about twenty seconds).
    void drain()
    {
        for (int round = 0; round < 2000 && !jobs.empty(); ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            auto due = std::move(jobs);
            jobs.clear();
            for (auto& job : due)
                job();
        }
    }
};

struct View : SubmissionView {
    std::vector<std::string> calls;
    std::vector<std::string> missing;
    bool go_on = true;
    bool confirm = true;
    std::function<void()> during_dialog;
    std::function<void()> retry;

    std::optional<std::vector<std::string>> missing_exam_ids(const Value&) override { return missing; }
    std::optional<bool> has_missing_files(const Value&) override { return !missing.empty(); }
    bool show_missing_files(const std::string&, const Value&) override
    {
        calls.push_back("missing_files");
        if (during_dialog)
            during_dialog();
        return go_on;
    }
    bool show_final_confirm(const Value&, bool) override
    {
        calls.push_back("final_confirm");
        if (during_dialog)
            during_dialog();
        return confirm;
    }
    void show_scoring(const Value&, bool automatic) override
    {
        calls.push_back(automatic ? "scoring auto" : "scoring");
    }
    void update_scoring(std::int64_t number) override { calls.push_back("progress " + std::to_string(number)); }
    void show_finish(const Value&, bool automatic) override { calls.push_back(automatic ? "finish auto" : "finish"); }
    bool show_score_result(const Value&, bool) override
    {
        calls.push_back("score_result");
        return true;
    }
    void show_error(const std::string& message, std::function<void()> again) override
    {
        calls.push_back("error " + message);
        retry = std::move(again);
    }
};

class PythonHandIn : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    TestScheduler scheduler;
    View view;
    std::vector<std::string> states;
    std::string id;
    std::atomic<int> runs{0};
    std::atomic<bool> fail_next{false};
    std::atomic<bool> gate{true}; ///< the finalizer waits while this is false
    AsyncPythonSubmissionCoordinator* self = nullptr;

    void SetUp() override
    {
        const Value catalog = testing::python_catalog();
        const PythonPaperDraw draw = draw_mock_exam(catalog, seeded_random(3));
        const Value paper = build_python_paper_snapshot(catalog, draw.question_ids, "random", clock, dir / "content");
        const Value attempt = repo.get_or_create_active("u", "66", 7200, draw.question_ids, paper).first;
        id = member_text(attempt, "id");
        repo.save_deadline(id, clock + 7200);
    }

    // Stands in for the Python finalizer: reports two questions, then stores a result or fails.
    SubmissionFinalizer finalizer()
    {
        return [this](const ExamRepository& store, Value& attempt, const std::string& status) {
            while (!gate.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++runs;
            self->update_scoring(41);
            self->update_scoring(46);
            if (fail_next.exchange(false))
                throw base::ValueError("第41题评分失败，可重试：boom");
            const Value result(base::Map{{"total_score", 12.5}});
            store.save_result(member_text(attempt, "id"), result, status);
            return result;
        };
    }

    std::unique_ptr<AsyncPythonSubmissionCoordinator> make()
    {
        auto coordinator = std::make_unique<AsyncPythonSubmissionCoordinator>(
            repo, finalizer(), view, scheduler, [this](const std::string& state) { states.push_back(state); }, 50,
            [this] { return clock; });
        self = coordinator.get();
        return coordinator;
    }

    std::string status() { return member_text(*repo.load_attempt(id), "status"); }
};

TEST_F(PythonHandIn, AManualHandInReviewsConfirmsAndScoresOnTheWorker)
{
    view.missing = {"b1"};
    auto coordinator = make();
    gate = false; // the worker scores only once the test has looked at the claimed attempt
    EXPECT_EQ(coordinator->request_submit(id), "scoring");
    EXPECT_EQ(status(), "submitting");
    EXPECT_EQ(coordinator->request_submit(id), "scoring"); // busy: nothing more starts
    gate = true;
    scheduler.drain();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"missing_files", "final_confirm", "scoring", "progress 41",
                                                    "progress 46", "finish"}));
    EXPECT_EQ(states, (std::vector<std::string>{"scoring", "finish"}));
    EXPECT_EQ(status(), "submitted");
    EXPECT_EQ(scheduler.delays.front(), 50);
    // Asked again, the stored result is shown.
    EXPECT_EQ(coordinator->request_submit(id), "score_result");
}

TEST_F(PythonHandIn, TheCandidateDecliningBeforeTheDeadlineKeepsTheExamGoing)
{
    view.missing = {"b1"};
    view.go_on = false;
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit(id), "idle");
    view.go_on = true;
    view.confirm = false;
    EXPECT_EQ(coordinator->request_submit(id), "idle");
    EXPECT_EQ(status(), "in_progress");
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(PythonHandIn, AManualRequestAfterTheDeadlineIsAutomaticWithoutDialogs)
{
    view.missing = {"b1"};
    clock += 7200;
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit(id), "scoring");
    scheduler.drain();
    EXPECT_EQ(view.calls.front(), "scoring auto");
    EXPECT_EQ(status(), "auto_submitted");
}

TEST_F(PythonHandIn, ADialogOpenAtTheDeadlineNoLongerStopsTheHandIn)
{
    view.missing = {"b1"};
    view.go_on = false; // the candidate never agrees; the clock passes the deadline meanwhile
    view.during_dialog = [this] { clock += 7200; };
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit(id), "scoring");
    scheduler.drain();
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"missing_files", "scoring auto", "progress 41", "progress 46", "finish auto"}));
    EXPECT_EQ(status(), "auto_submitted");
}

TEST_F(PythonHandIn, ARequestWhileADialogIsOpenReturnsThatRequestsState)
{
    view.missing = {"b1"};
    auto coordinator = make();
    std::string nested;
    view.during_dialog = [&] {
        if (nested.empty())
            nested = coordinator->request_submit(id, true);
    };
    coordinator->request_submit(id);
    EXPECT_EQ(nested, "missing_files");
    scheduler.drain();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(PythonHandIn, AFailedScoringReleasesTheAttemptAndItsProgressDoesNotReachTheRetry)
{
    fail_next = true;
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit(id, true), "scoring");
    // The worker ends before the first poll; the poll takes the failure.
    while (runs.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    scheduler.drain();
    EXPECT_EQ(states, (std::vector<std::string>{"scoring", "error"}));
    EXPECT_EQ(view.calls.back(), "error 第41题评分失败，可重试：boom");
    EXPECT_EQ(status(), "in_progress");
    EXPECT_FALSE(coordinator->busy());

    // A progress event of the failed run still in the queue belongs to generation 1 and is dropped.
    coordinator->update_scoring(43);
    view.calls.clear();
    ASSERT_TRUE(view.retry);
    view.retry();
    EXPECT_EQ(coordinator->generation(), 2u);
    scheduler.drain();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"scoring auto", "progress 41", "progress 46", "finish auto"}));
    EXPECT_EQ(status(), "auto_submitted");
}

TEST_F(PythonHandIn, AScoringThatFailsAfterItsWindowIsGoneReleasesTheAttempt)
{
    fail_next = true;
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit(id, true), "scoring");
    while (runs.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    coordinator.reset(); // the failure is still queued: no poll took it
    EXPECT_EQ(status(), "in_progress");

    // A new window hands the exam in at once instead of waiting for a stale reservation.
    auto again = make();
    EXPECT_EQ(again->request_submit(id, true), "scoring");
    EXPECT_TRUE(again->busy());
    scheduler.drain();
    EXPECT_EQ(status(), "auto_submitted");
}

TEST_F(PythonHandIn, AMissingAttemptIsAnError)
{
    auto coordinator = make();
    EXPECT_EQ(coordinator->request_submit("nope"), "error");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"error 考试存档不存在。"}));
}

} // namespace
} // namespace zedo::mock_exam
