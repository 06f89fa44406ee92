// The subject-66 program: the application's selector limited to 二级Python语言程序设计.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/python66_launcher.h"
#include "ui_kit/ui/release_plugins.h"

int main(int argc, char** argv)
{
    zedo::ui_kit::add_release_plugin_folder();
    QApplication app(argc, argv);
    std::unique_ptr<zedo::shell::SubjectSelectorApp> selector;
    try {
        selector = zedo::app::start_python66_application(app);
    } catch (const std::exception& error) {
        // Nothing is shown yet: tell the user why the program cannot start instead of ending silently.
        std::fprintf(stderr, "KarvoZEDOPython66: start-up failed: %s\n", error.what());
        QMessageBox::critical(nullptr, QStringLiteral("启动失败"),
                              QStringLiteral("科目目录无法读取，程序无法启动。\n原因：%1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return app.exec();
}
