// The update runner on a real event loop (cancel, supersede, a destroyed widget, an escaping exception) and the
// progress dialog's phases, bar, amounts and close rules.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "services/subject_update/subject_update_state.h"
#include "services/subject_update/ui/subject_update_ui.h"
#include "support/timer_wait.h"

namespace zedo::services {
namespace {

// Runs the event loop until `done` holds or twenty seconds pass.
bool pump_until(const std::function<bool()>& done, int milliseconds = 20000) {
    // Events are processed while waiting because a blocked thread would deliver no queued
    // callbacks. The condition is tested once more at the end, so success in the last round is not
    // reported as a timeout.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A transaction that reports once, then waits until the test releases it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex` and never set back, so a transaction that reaches its wait after
    // `release` passes straight through.
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // The returned function keeps a pointer to this gate, so the gate must outlive the run; the
    // tests declare it before the runner for that reason. The tag comes back as both the progress
    // and the result message, which tells the runs apart.
    SubjectUpdateTransaction transaction(std::string tag) {
        return [this, tag](const std::string& code, const SubjectUpdateProgressSink& sink) {
            // Reported before the wait, so a test can see progress while the transaction is still
            // held.
            sink.report({"checking", 0, 0, tag});
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return open; });
            return SubjectUpdateResult{"current", code, 1, std::nullopt, tag, ""};
        };
    }
};

struct Recorder {
    // There is no lock here: the tests rely on the callbacks running on the thread that pumps
    // events and reads these lists.
    std::vector<std::string> progress;
    std::vector<SubjectUpdateResult> results;
};

TEST(SubjectUpdateRunner, DeliversProgressThenOneResult) {
    QWidget widget;
    Recorder seen;
    Gate gate;
    SubjectUpdateRunner runner(&widget, gate.transaction("run"), [&](const auto& e) { seen.progress.push_back(e.message); },
                               [&](const auto& r) { seen.results.push_back(r); });
    runner.start("18");
    ASSERT_TRUE(pump_until([&] { return !seen.progress.empty(); }));
    // The gate is still shut, so the transaction cannot have returned and this does not depend on
    // timing.
    EXPECT_TRUE(runner.running());
    gate.release();
    ASSERT_TRUE(pump_until([&] { return !seen.results.empty(); }));
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(seen.results.size(), 1u);
    EXPECT_EQ(seen.results[0].message, "run");
}

TEST(SubjectUpdateRunner, CancelAndSupersedeHideEarlierRuns) {
    QWidget widget;
    Recorder seen;
    Gate first_gate, second_gate;
    SubjectUpdateRunner runner(&widget, [&](const std::string& code, const SubjectUpdateProgressSink& sink) {
        // Each subject code has its own gate and tag, so the two runs can be released and
        // recognised separately.
        return code == "18" ? first_gate.transaction("first")(code, sink) : second_gate.transaction("second")(code, sink);
    }, [&](const auto& e) { seen.progress.push_back(e.message); }, [&](const auto& r) { seen.results.push_back(r); });
    runner.start("18");
    // Started without pumping events in between, so the first run is superseded before its queued
    // progress could be delivered.
    runner.start("35");
    // The superseded run is released too. It must really finish, or the absence of its result
    // would prove nothing.
    first_gate.release();
    second_gate.release();
    ASSERT_TRUE(pump_until([&] { return !seen.results.empty(); }));
    zedo::testing::run_timers_due_within(100); // a window for the superseded run's late events: none may show
    EXPECT_EQ(seen.progress, std::vector<std::string>{"second"});
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_EQ(seen.results[0].message, "second");

    Gate third;
    SubjectUpdateRunner cancelled(&widget, third.transaction("third"), [&](const auto& e) { seen.progress.push_back(e.message); },
                                  [&](const auto& r) { seen.results.push_back(r); });
    cancelled.start("18");
    cancelled.cancel();
    // A cancelled transaction stays in its wait until released, so this has to come before waiting
    // for `running()` to become false.
    third.release();
    EXPECT_TRUE(pump_until([&] { return !cancelled.running(); }));
    zedo::testing::run_timers_due_within(150); // a window for the cancelled run's result: it may not arrive
    // The recorder is shared with the first half, so the one result is still that of "second".
    EXPECT_EQ(seen.results.size(), 1u);
}

TEST(SubjectUpdateRunner, EscapingExceptionBecomesFailedResult) {
    QWidget widget;
    Recorder seen;
    SubjectUpdateRunner runner(&widget, [](const std::string&, const SubjectUpdateProgressSink&) -> SubjectUpdateResult {
        // The result carries the name of the exception type and a fixed message; the text "boom"
        // does not reach it.
        throw NetworkError("boom");
    }, {}, [&](const auto& r) { seen.results.push_back(r); });
    runner.start("18");
    ASSERT_TRUE(pump_until([&] { return !seen.results.empty(); }));
    EXPECT_EQ(seen.results[0].status, "failed");
    EXPECT_EQ(seen.results[0].message, "题库更新失败");
    EXPECT_EQ(seen.results[0].error, "NetworkError");
    EXPECT_FALSE(seen.results[0].content_root);
}

TEST(SubjectUpdateRunner, DestroyedWidgetCancels) {
    auto* widget = new QWidget;
    Recorder seen;
    Gate gate;
    SubjectUpdateRunner runner(widget, gate.transaction("gone"), {}, [&](const auto& r) { seen.results.push_back(r); });
    runner.start("18");
    // Deleted before the release, so the result is produced when its widget is already gone.
    delete widget;
    gate.release();
    EXPECT_TRUE(pump_until([&] { return !runner.running(); }));
    zedo::testing::run_timers_due_within(100); // a window for the result: it may not arrive
    EXPECT_TRUE(seen.results.empty());
}

TEST(SubjectUpdateProgressDialog, PhasesBarAndAmounts) {
    QWidget parent;
    parent.resize(800, 600);
    SubjectUpdateProgressDialog dialog(&parent, {"18", "一级AI"}, {});
    ASSERT_NE(dialog.window(), nullptr);
    EXPECT_EQ(dialog.window()->size(), QSize(440, 180));
    EXPECT_EQ(dialog.window()->windowTitle(), "正在加载科目");
    EXPECT_EQ(dialog.status_label()->text(), "正在检查题库更新…");
    EXPECT_TRUE(dialog.animating());
    dialog.set_progress({"downloading", 0, 0, ""});
    EXPECT_EQ(dialog.progress_bar()->maximum(), 0);  // no total: still indeterminate
    // The message was empty, so the label falls back to the text of the phase.
    EXPECT_EQ(dialog.status_label()->text(), "正在下载题库与资源…");
    // More bytes than the announced total: the bar stops at its maximum, while the amounts are
    // shown as they came, 600 of 500.
    dialog.set_progress({"downloading", 600, 500, "正在下载所选科目题库"});
    EXPECT_FALSE(dialog.animating());
    EXPECT_EQ(dialog.progress_bar()->value(), dialog.progress_bar()->maximum());
    EXPECT_EQ(dialog.detail_label()->text(), "600 B / 500 B");
    // An unknown phase with no message gets the general loading text.
    dialog.set_progress({"other", 0, 0, ""});
    EXPECT_EQ(dialog.status_label()->text(), "正在加载题库…");
    dialog.finish({"updated", "18", 2, std::nullopt, "", ""});
    EXPECT_EQ(dialog.status_label()->text(), "加载完成，正在进入科目…");
    EXPECT_TRUE(dialog.detail_label()->text().isEmpty());
}

TEST(SubjectUpdateProgressDialog, CloseRules) {
    int calls = 0;
    SubjectUpdateProgressDialog dialog(nullptr, {"18", "一级AI"}, [&] { ++calls; });
    dialog.window()->close();  // the window manager's close button
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialog.closed());
    // After the window is closed, further calls must change nothing and must not run the callback
    // a second time, so the count stays at 1.
    dialog.close();
    dialog.set_progress({"downloading", 1, 2, "x"});
    dialog.finish({"updated", "18", 2, std::nullopt, "y", ""});
    EXPECT_EQ(calls, 1);
    SubjectUpdateProgressDialog other(nullptr, {"35", "三级网络"}, [&] { ++calls; });
    // `dismiss` ends the dialog without the callback, and a `close` after it does not run it
    // either.
    other.dismiss();
    other.close();
    EXPECT_EQ(calls, 1);
}

TEST(SubjectUpdateFormat, AmountsAndBadge) {
    EXPECT_EQ(format_byte_amount(0), "0 B");
    // Negative amounts are shown as zero.
    EXPECT_EQ(format_byte_amount(-5), "0 B");
    EXPECT_EQ(format_byte_amount(1023), "1023 B");
    // 1536 / 1024 = 1.5, with one decimal from KB upwards; plain bytes have none, as 1023 shows.
    EXPECT_EQ(format_byte_amount(1536), "1.5 KB");
    EXPECT_EQ(format_byte_amount(5LL << 30), "5.0 GB");
    // GB is the largest unit, so 2 × 1024 GB stays 2048.0 GB. The LL suffix is needed because a
    // 32-bit int could not be shifted this far.
    EXPECT_EQ(format_byte_amount(2LL << 40), "2048.0 GB");
    // The badge takes the version's label, "18-v7", and not the bare number 7.
    EXPECT_EQ(version_badge_text({"18", 7, "18-v7", "", ""}), "题库版本 18-v7");
}

} // namespace
} // namespace zedo::services
