#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/demo_capture.h"
#include "base/errors.h"
#include "support/temp_dir.h"

namespace {

// Ignores every close request, as a subject home does (it returns to the selector instead).
class RefusesClose : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

TEST(DemoCapture, SavesEveryVisibleWindowAndQuits)
{
    zedo::testing::TempDir dir;
    qputenv("ZEDO_DEMO_SCREENSHOT_DIR", QByteArray::fromStdString(dir.path().string()));
    qputenv("ZEDO_DEMO_QUIT", "1");
    QWidget window;
    window.resize(320, 200);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor("#336699"));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    QWidget hidden;
    hidden.resize(50, 50);
    // A window that refuses to close must not keep the run going.
    RefusesClose stubborn;
    stubborn.resize(60, 40);
    stubborn.show();

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    zedo::app::schedule_demo_capture(*app);
    bool timed_out = false;
    QTimer::singleShot(10000, app, [&]() {
        timed_out = true;
        QCoreApplication::exit(1);
    });
    QApplication::exec();
    qunsetenv("ZEDO_DEMO_SCREENSHOT_DIR");
    qunsetenv("ZEDO_DEMO_QUIT");

    ASSERT_FALSE(timed_out) << "the capture did not quit the application";
    // The two visible windows are saved in the order Qt lists them; the hidden one is not.
    std::vector<QImage> shots;
    for (const char* name : {"screenshot.png", "screenshot-1.png"}) {
        shots.emplace_back(QString::fromStdString((dir / name).string()));
        ASSERT_FALSE(shots.back().isNull()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "screenshot-2.png")) << "a hidden window was saved";
    const auto big = std::find_if(shots.begin(), shots.end(), [](const QImage& s) { return s.size() == QSize(320, 200); });
    ASSERT_NE(big, shots.end());
    EXPECT_EQ(big->pixelColor(160, 100), QColor("#336699"));
}

TEST(DemoCapture, DoesNothingWithoutTheVariable)
{
    qunsetenv("ZEDO_DEMO_SCREENSHOT_DIR");
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    zedo::app::schedule_demo_capture(*app);
    bool still_running = false;
    QTimer::singleShot(600, app, [&]() {
        still_running = true;
        QApplication::quit();
    });
    QApplication::exec();
    EXPECT_TRUE(still_running);
}

// A demo step that fails (a question it cannot score, a window it cannot drive) ends the run with status 1 and its
// reason on stderr, rather than aborting; a step that works leaves the run going.
TEST(DemoCapture, AFailingStepEndsTheRunWithStatusOneAndItsReason)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    bool ran = false;
    QTimer::singleShot(0, app, zedo::app::demo_step("the first step", [&] { ran = true; }));
    QTimer::singleShot(10, app, zedo::app::demo_step("scoring for score.png", [] {
        throw zedo::base::ValueError("filesystem reparse point is not allowed: evil");
    }));
    QTimer limit; // a local timer, so that it cannot end another test's run
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, app, [] { QCoreApplication::exit(7); });
    limit.start(10000);
    ::testing::internal::CaptureStderr();
    const int status = QApplication::exec();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "demo: scoring for score.png failed: filesystem reparse point is not allowed: evil\n");
}
