#include "app/demo_capture.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zedo::app {

void schedule_demo_capture(QApplication& app)
{
    const QString folder = qEnvironmentVariable("ZEDO_DEMO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    const bool quit = qEnvironmentVariable("ZEDO_DEMO_QUIT") == QStringLiteral("1");
    QTimer::singleShot(300, &app, [folder, quit]() {
        QDir().mkpath(folder);
        int index = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            const QString name = index == 0 ? QStringLiteral("screenshot.png")
                                            : QStringLiteral("screenshot-%1.png").arg(index);
            widget->grab().save(QDir(folder).filePath(name));
            ++index;
        }
        if (quit) {
            QApplication::quit();
        }
    });
}

} // namespace zedo::app
