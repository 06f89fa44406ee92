#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/demo_capture.h"
#include "support/temp_dir.h"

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

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    zedo::app::schedule_demo_capture(*app);
    bool timed_out = false;
    QTimer::singleShot(10000, app, [&]() {
        timed_out = true;
        QApplication::quit();
    });
    QApplication::exec();
    qunsetenv("ZEDO_DEMO_SCREENSHOT_DIR");
    qunsetenv("ZEDO_DEMO_QUIT");

    ASSERT_FALSE(timed_out) << "the capture did not quit the application";
    const QImage shot(QString::fromStdString((dir / "screenshot.png").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(320, 200));
    EXPECT_EQ(shot.pixelColor(160, 100), QColor("#336699"));
    EXPECT_FALSE(std::filesystem::exists(dir / "screenshot-1.png")) << "a hidden window was saved";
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
