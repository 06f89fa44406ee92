/*
 * Drives the launcher window without a working worker: a test puts events into the window's queue,
 * calls pump() and reads the labels, the progress bar and the finished state. Events that wait
 * together are handled by one pump(), so whether a test pumps between two events decides whether
 * the first one is ever seen.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "launcher/ui/launcher_window.h"

namespace {

using zedo::launcher::LauncherEvent;
using zedo::launcher::LauncherWindow;

LauncherEvent event(std::string phase, std::uint64_t downloaded = 0, std::uint64_t total = 0, std::string version = {},
                    std::string error = {})
{
    return LauncherEvent{std::move(phase), downloaded, total, std::move(version), std::move(error)};
}

// A window whose worker does nothing, so that a test feeds the queue itself, and whose error box is recorded.
class QuietWindow : public LauncherWindow {
public:
    QuietWindow() : LauncherWindow("/nonexistent", {}, [](const zedo::launcher::LauncherCallback&) {}) {}
    QString shown_error;

protected:
    void show_error(const QString& message) override { shown_error = message; }
};

TEST(LauncherWindow, OnlyTheLatestEventOfADrainIsShown)
{
    QuietWindow window;
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("请相信，你的努力，必有回响！"));
    EXPECT_EQ(window.size(), QSize(460, 190));
    EXPECT_EQ(window.status_label()->text(), QString::fromUtf8("正在检测软件更新…"));
    window.queue().put(event("retrying"));
    // Sizes are in bytes and one MB is 1048576 of them, so this reads as 3.0 / 10.0 MB. The
    // retrying event queued before it leaves no trace.
    window.queue().put(event("downloading", 3 * 1048576, 10 * 1048576));
    window.pump();
    EXPECT_EQ(window.status_label()->text(), QString::fromUtf8("正在下载软件新版本…"));
    EXPECT_EQ(window.detail_label()->text(), "3.0 / 10.0 MB");
    EXPECT_EQ(window.progress_bar()->maximum(), 1000);

    window.queue().put(event("starting", 0, 0, "1.2.58"));
    window.pump();
    EXPECT_EQ(window.status_label()->text(), QString::fromUtf8("正在打开软件…"));
    EXPECT_EQ(window.detail_label()->text(), QString::fromUtf8("软件版本 1.2.58"));
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // share.
    EXPECT_EQ(window.progress_bar()->maximum(), 0) << "other events run the bar without a measure";

    // An unknown phase leaves the status as it was but clears the version from the detail line.
    window.queue().put(event("something else"));
    window.pump();
    EXPECT_EQ(window.status_label()->text(), QString::fromUtf8("正在打开软件…"));
    EXPECT_TRUE(window.detail_label()->text().isEmpty());
}

TEST(LauncherWindow, DoneEndsTheWindowEvenBeforeEarlierEventsWereShown)
{
    QuietWindow window;
    window.show();
    window.queue().put(event("rollback"));
    window.queue().put(event("done"));
    window.pump();
    EXPECT_TRUE(window.finished());
    EXPECT_FALSE(window.isVisible());
    // Still the opening text: the rollback event was drained together with "done" and never
    // reached the label.
    EXPECT_EQ(window.status_label()->text(), QString::fromUtf8("正在检测软件更新…"));
}

TEST(LauncherWindow, AnErrorIsShownAndEndsTheWindow)
{
    QuietWindow window;
    window.show();
    // QWidget::close() returns false when the widget refuses the close event.
    EXPECT_FALSE(window.close()) << "the close button does nothing while the worker runs";
    window.queue().put(LauncherEvent{"error", 0, 0, {}, "cannot start KarvoZEDOApp"});
    window.pump();
    EXPECT_TRUE(window.finished());
    EXPECT_EQ(window.shown_error, QString::fromUtf8("请关闭已运行的软件后重试。\ncannot start KarvoZEDOApp"));
}

} // namespace
