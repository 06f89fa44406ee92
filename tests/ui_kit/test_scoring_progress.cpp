/*
 * Checks the controller that runs scoring work on a worker thread and delivers its progress and
 * outcome by polling. The work reports into a queue, and callbacks run when the manual scheduler
 * fires a poll, so the test decides when delivery happens. A Recorder collects what arrives. The
 * main rules are that the percentage does not go backwards within a run, that a second start is
 * refused while one is active, and that nothing from a cancelled run reaches the callbacks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>

#include "support/manual_scheduler.h"
#include "ui_kit/scoring_progress.h"

namespace zedo::ui_kit {
namespace {

using zedo::testing::ManualScheduler;
using zedo::testing::poll_until_idle;

using base::Value;
using namespace std::chrono_literals;

// Collects the callback traffic of one controller in order of arrival. Success values stay in
// std::any because the tests return different types.
struct Recorder {
    std::vector<std::pair<int, std::string>> progress;
    std::vector<std::any> successes;
    std::vector<std::string> errors;
};

std::unique_ptr<ScoringTaskController> controller_for(ManualScheduler& scheduler, Recorder& seen)
{
    // The callbacks keep a reference to seen, so the Recorder must outlive the controller. The
    // tests declare it first, which makes it the later one to be destroyed.
    return std::make_unique<ScoringTaskController>(
        scheduler, [&seen](int percent, const std::string& text) { seen.progress.emplace_back(percent, text); },
        [&seen](const std::any& result) { seen.successes.push_back(result); },
        [&seen](const std::exception_ptr& error) { seen.errors.push_back(scoring_error_text(error)); });
}

TEST(ScoringReportPercent, ConvertsRoundsAndClamps)
{
    // A total of 0 or below does not divide by zero; with work done it yields 100.
    EXPECT_EQ(scoring_report_percent(Value(3), Value(0)), 100);
    EXPECT_EQ(scoring_report_percent(Value(2), Value(3)), 67);
    EXPECT_EQ(scoring_report_percent(Value(1), Value(8)), 12); // 12.5 rounds to the even 12
    EXPECT_EQ(scoring_report_percent(Value(5), Value(-1)), 100);
    EXPECT_EQ(scoring_report_percent(Value("abc"), Value("xyz")), 100);
    // Numbers given as text are converted, so "1" of "4" is 25, as it would be with integers.
    EXPECT_EQ(scoring_report_percent(Value("1"), Value("4")), 25);
    EXPECT_EQ(scoring_report_percent(Value(9), Value(4)), 100);
    EXPECT_EQ(scoring_report_percent(Value(-1), Value(4)), 0);
    EXPECT_EQ(scoring_report_percent(Value(), Value(4)), 0);
}

TEST(ScoringTaskController, PercentNeverDecreasesAndSuccessEndsTheRun)
{
    ManualScheduler scheduler;
    Recorder seen;
    auto controller = controller_for(scheduler, seen);
    ASSERT_TRUE(controller->start([](const ScoringReport& report) -> std::any {
        // The second report is lower than the first on purpose: its text must get through while
        // the percentage stays at 30.
        report(Value(30), Value(100), "编译");
        report(Value(20), Value(100), "运行");
        report(Value(50), Value(100), "");
        return std::string("7.5");
    }));
    EXPECT_EQ(scheduler.delays.front(), 0); // the first poll runs at once
    poll_until_idle(scheduler, *controller);
    ASSERT_EQ(seen.progress.size(), 3u);
    EXPECT_EQ(seen.progress[0], (std::pair<int, std::string>{30, "编译"}));
    EXPECT_EQ(seen.progress[1], (std::pair<int, std::string>{30, "运行"}));
    EXPECT_EQ(seen.progress[2].first, 50);
    ASSERT_EQ(seen.successes.size(), 1u);
    // The cast must name the exact stored type, which is why the work returns std::string and not
    // a bare literal.
    EXPECT_EQ(std::any_cast<std::string>(seen.successes[0]), "7.5");
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(scheduler.pending(), 0u); // polling stopped
    // The first delay is the immediate poll; those after it must use the fixed interval.
    for (std::size_t i = 1; i < scheduler.delays.size(); ++i) {
        EXPECT_EQ(scheduler.delays[i], ScoringTaskController::POLL_INTERVAL_MS);
    }
}

TEST(ScoringTaskController, ErrorReachesTheErrorCallbackWithItsText)
{
    ManualScheduler scheduler;
    Recorder seen;
    auto controller = controller_for(scheduler, seen);
    // The exception is thrown on the worker thread and has to be carried to the error callback as
    // an exception_ptr, from which the text is read.
    controller->start([](const ScoringReport&) -> std::any { throw std::runtime_error("程序运行超时"); });
    poll_until_idle(scheduler, *controller);
    EXPECT_EQ(seen.errors, std::vector<std::string>{"程序运行超时"});
    EXPECT_TRUE(seen.successes.empty());
}

TEST(ScoringTaskController, StartDuringARunIsRefusedAndLateEventsAfterCancelAreDropped)
{
    ManualScheduler scheduler;
    Recorder seen;
    auto controller = controller_for(scheduler, seen);
    std::promise<void> release;
    // A shared future can be copied, which the work needs because the same callable is passed to
    // start twice.
    auto gate = release.get_future().share();
    // Both are written on the worker thread and read on the test thread, hence atomic.
    std::atomic<int> runs = 0;
    std::atomic<bool> reported = false;
    auto slow = [gate, &runs, &reported](const ScoringReport& report) -> std::any {
        ++runs;
        gate.wait();
        report(Value(90), Value(100), "旧");
        reported = true;
        return 1;
    };
    ASSERT_TRUE(controller->start(slow));
    EXPECT_FALSE(controller->start(slow));
    // The worker is held at the gate until release is set below, so cancel has to return without
    // waiting for it.
    controller->cancel();
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(scheduler.pending(), 0u);
    release.set_value();

    // The new run starts once the old worker's late progress is queued (its result follows at once); neither may
    // show up.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!reported && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(reported);
    ASSERT_TRUE(controller->start([](const ScoringReport& report) -> std::any {
        report(Value(1), Value(10), "新");
        return 2;
    }));
    poll_until_idle(scheduler, *controller);
    // One run proves that the refused start did not queue its work for later.
    EXPECT_EQ(runs.load(), 1);
    ASSERT_EQ(seen.progress.size(), 1u);
    // 1 of 10 gives 10. The old run's 90 would have come first in the list if it had been
    // delivered.
    EXPECT_EQ(seen.progress[0], (std::pair<int, std::string>{10, "新"}));
    ASSERT_EQ(seen.successes.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(seen.successes[0]), 2);
}

TEST(ScoringTaskController, SuccessAfterCancelCallsNothing)
{
    ManualScheduler scheduler;
    Recorder seen;
    auto controller = controller_for(scheduler, seen);
    std::atomic<bool> finished = false;
    // No poll is run between this start and the cancel, so the finished result can be waiting
    // without having been delivered.
    controller->start([&finished](const ScoringReport&) -> std::any {
        finished = true;
        return 1;
    });
    while (!finished) {
        std::this_thread::sleep_for(1ms);
    }
    // The result is queued as the worker returns; a short window for it to be there, delivered or not.
    std::this_thread::sleep_for(10ms);
    controller->cancel();
    scheduler.run_due(); // nothing is pending, and a stale timer would find the generation changed
    EXPECT_TRUE(seen.successes.empty());
    EXPECT_TRUE(seen.progress.empty());
}

TEST(ScoringTaskController, FinishedWorkersAreJoinedAndRunsFollowEachOther)
{
    ManualScheduler scheduler;
    Recorder seen;
    auto controller = controller_for(scheduler, seen);
    for (int run = 0; run < 20; ++run) {
        // The loop variable is captured by value because the work runs on another thread. Start
        // succeeds just when the previous run has ended.
        ASSERT_TRUE(controller->start([run](const ScoringReport&) -> std::any { return run; }));
        const auto before = std::chrono::steady_clock::now();
        poll_until_idle(scheduler, *controller);
        // The limit is generous for trivial work and catches a join that blocks.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    }
    ASSERT_EQ(seen.successes.size(), 20u);
    // Runs count from 0, so the twentieth result is 19.
    EXPECT_EQ(std::any_cast<int>(seen.successes.back()), 19);
}

} // namespace
} // namespace zedo::ui_kit
