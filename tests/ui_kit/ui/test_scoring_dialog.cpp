/*
 * Runs the scoring progress widgets under a live Qt event loop: the drawn bar and rounded
 * containers alone, the dialog by direct calls, the dialog tied to a task controller, and the run
 * object that joins these parts. Work given to a controller reports progress, then returns a value
 * or throws, and callbacks carry the outcome to the dialog. They arrive through a polling
 * scheduler, so the tests wait on a condition before reading the mode or labels that the work
 * changes.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <stdexcept>

#include "support/control_events.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/scoring_progress_dialog.h"
#include "ui_kit/ui/scoring_run.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

using namespace testing;
using base::Value;

// The fill keeps a 2 px margin on both sides: a 424 px bar leaves 420 px, so 50 percent ends at 2
// + 210 = 212.
TEST(ScoringProgressBar, FillWidthRadiusAndEmptyTrack)
{
    ScoringProgressBar bar(nullptr, 424, 16);
    EXPECT_EQ(bar.find_withtag("track").size(), 1u);
    EXPECT_TRUE(bar.find_withtag("fill").empty()); // 0 shows only the track
    bar.set_value(50);
    const auto fill = bar.bbox("fill");
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->left(), 2, 0.01);
    EXPECT_NEAR(fill->right(), 212, 0.01);
    bar.set_value(250);
    EXPECT_EQ(bar.value(), 100);
    // Without the lower limit this would be 0.42 px wide.
    bar.set_value(0.1); // a sliver still shows one pixel
    const CanvasItem* sliver = bar.item(bar.find_withtag("fill")[0]);
    EXPECT_EQ(sliver->coords[4], 3); // x2 of the twelve-point outline: 2 + 1
}

// The body is the container's size less twice its padding: 100 - 36 = 64 wide, while 30 - 36 = -6
// high is raised to 1.
TEST(RoundedContainer, BodyNeverNegativeAndOneCardShape)
{
    RoundedContainer container(nullptr, {color("panel"), "", 22, 18, 18});
    container.resize(100, 31);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    container.resize(100, 30);
    EXPECT_EQ(container.body()->size(), QSize(64, 1));
    EXPECT_EQ(container.find_withtag("card").size(), 1u);
    const CanvasItem* card = container.item(container.find_withtag("card")[0]);
    EXPECT_EQ(card->options.outline, color("line"));
    RoundedPanel panel(nullptr, 460, {"", "", 24, 32, 28});
    panel.resize(560, 460);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The paddings here are 32 and 28, which gives 560 - 64 = 496 wide and 460 - 56 = 404 high.
    EXPECT_EQ(panel.window_frame()->geometry(), QRect(32, 28, 496, 404));
    EXPECT_EQ(panel.find_withtag("card").size(), 1u);
    EXPECT_NEAR(panel.bbox("card")->bottom(), 458, 1.0);
}

TEST(ScoringProgressDialog, ProgressResultAndClose)
{
    QWidget owner;
    owner.show();
    ScoringProgressDialog dialog(&owner);
    ASSERT_TRUE(dialog.is_open());
    EXPECT_EQ(dialog.window()->windowTitle(), "评分");
    EXPECT_EQ(dialog.window()->minimumSize(), QSize(640, 340));
    EXPECT_EQ(dialog.mode(), "progress");
    EXPECT_EQ(dialog.status_label()->text(), "正在准备评分环境…");
    // The grab may come after the constructor has returned, so it is waited for rather than read
    // at once.
    ASSERT_TRUE(wait_until([&dialog]() { return dialog.grabbed(); }));

    // An empty text moves the percentage but keeps the status shown before.
    dialog.update_progress(42, "");
    EXPECT_EQ(dialog.percent_label()->text(), "42%");
    EXPECT_EQ(dialog.status_label()->text(), "正在准备评分环境…");
    dialog.update_progress(140, "运行程序");
    EXPECT_EQ(dialog.percent_label()->text(), "100%");
    EXPECT_EQ(dialog.status_label()->text(), "运行程序");

    QWidget* built_into = nullptr;
    dialog.show_result([&built_into](QWidget* window) { built_into = window; });
    EXPECT_EQ(built_into, dialog.window());
    EXPECT_EQ(dialog.mode(), "result");
    EXPECT_FALSE(dialog.grabbed()); // the grab is released while the window stays open
    EXPECT_TRUE(dialog.is_open());
    dialog.update_progress(10, "ignored"); // not in progress mode

    dialog.window()->close(); // the window manager's close runs close
    EXPECT_FALSE(dialog.is_open());
    dialog.show_error("late", {}); // ignored once closed
    EXPECT_EQ(dialog.mode(), "result");
}

// The first attempt throws and the second returns, so one click on retry takes the dialog from
// error through progress to result.
TEST(ScoringProgressDialog, ControllerDrivesTheWindowAndRetryStartsAgain)
{
    QWidget owner;
    ScoringProgressDialog dialog(&owner);
    QtPollScheduler scheduler(dialog.window());
    int attempts = 0;
    // Declared before the controller because the error callback refers to it, and filled in
    // afterwards because its body needs the controller. It must be set before the first failure is
    // delivered.
    std::function<void()> start_worker;
    ScoringTaskController controller(
        scheduler, [&dialog](int percent, const std::string& text) { dialog.update_progress(percent, text); },
        [&dialog](const std::any&) {
            dialog.update_progress(100, "评分完成");
            dialog.show_result([](QWidget*) {});
        },
        [&dialog, &start_worker](const std::exception_ptr& error) {
            dialog.show_error(scoring_error_text(error), [&dialog, &start_worker]() { dialog.retry(start_worker); });
        });
    dialog.bind_controller(&controller);
    start_worker = [&controller, &attempts]() {
        controller.start([&attempts](const ScoringReport& report) -> std::any {
            report(Value(1), Value(2), "检查输出");
            if (++attempts == 1) {
                throw std::runtime_error("运行超时");
            }
            return 10.0;
        });
    };
    start_worker();
    ASSERT_TRUE(wait_until([&dialog]() { return dialog.mode() == "error"; }));
    auto* retry = dialog.window()->findChild<QPushButton*>("scoring_retry_button");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "重新评分");
    retry->click();
    EXPECT_EQ(dialog.mode(), "progress");
    ASSERT_TRUE(wait_until([&dialog]() { return dialog.mode() == "result"; }));
    EXPECT_EQ(attempts, 2);
    dialog.close();
    EXPECT_FALSE(controller.active());
}

// A result that becomes ready after the close must not reach the success callback. The worker is
// held until the dialog has closed, which fixes that order.
TEST(ScoringProgressDialog, CloseCancelsTheBoundControllerAndDropsLateResults)
{
    QWidget owner;
    auto dialog = std::make_unique<ScoringProgressDialog>(&owner);
    QtPollScheduler scheduler(dialog->window());
    bool succeeded = false;
    ScoringTaskController controller(scheduler, {}, [&succeeded](const std::any&) { succeeded = true; }, {});
    dialog->bind_controller(&controller);
    std::atomic<bool> go = false;
    std::atomic<bool> returned = false;
    // The loop would hang the test if start ran the work on this thread, since go is set after
    // start returns.
    controller.start([&go, &returned](const ScoringReport&) -> std::any {
        while (!go) {
            std::this_thread::yield();
        }
        returned = true;
        return 1;
    });
    dialog->close();
    go = true;
    // Once it has set returned, the worker touches no local of this test again.
    ASSERT_TRUE(wait_until([&returned] { return returned.load(); }));
    // The polls that would have delivered the finished work fall within this window; none may.
    zedo::testing::run_timers_due_within(5 * ScoringTaskController::POLL_INTERVAL_MS);
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(controller.active());
}

TEST(ScoringRun, RaisesARunningWindowThenShowsTheResultAfterCompletion)
{
    QWidget owner;
    ScoringRun run(&owner);
    std::atomic<bool> go = false;
    std::vector<std::string> recorded;
    QWidget* result_window = nullptr;
    auto worker = [&go](const ScoringReport& report) -> std::any {
        report(Value(1), Value(3), "运行程序");
        while (!go) {
            std::this_thread::yield();
        }
        return std::string("8.5");
    };
    ScoringRunCallbacks callbacks{
        [&recorded](const std::any& result) { recorded.push_back(std::any_cast<std::string>(result)); },
        [&result_window](QWidget* window, const std::any&) { result_window = window; }};
    ASSERT_TRUE(run.start(worker, callbacks));
    ScoringProgressDialog* first = run.dialog();
    // One step of three shows as 33 percent, which also proves that the worker has begun and is
    // now held by go.
    ASSERT_TRUE(wait_until([first]() { return first->percent_label()->text() == "33%"; }));
    EXPECT_FALSE(run.start(worker, callbacks)); // still in progress: raised, not started again
    EXPECT_EQ(run.dialog(), first);
    go = true;
    // Full progress is shown for a while before the result view takes over, so the two states are
    // waited for in turn.
    ASSERT_TRUE(wait_until([first]() { return first->status_label() && first->status_label()->text() == "评分完成"; }));
    EXPECT_EQ(first->percent_label()->text(), "100%");
    ASSERT_TRUE(wait_until([first]() { return first->mode() == "result"; }));
    EXPECT_EQ(result_window, first->window());
    EXPECT_EQ(recorded, std::vector<std::string>{"8.5"});

    // go is still true, so this second worker returns without being held.
    ASSERT_TRUE(run.start(worker, callbacks)); // the last run is over: a new window
    EXPECT_NE(run.dialog(), first);
    EXPECT_TRUE(first->is_open()); // the earlier result stays open
    ASSERT_TRUE(wait_until([&run]() { return run.dialog()->mode() == "result"; }));
}

} // namespace
} // namespace zedo::ui_kit
