#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/app_startup.h"
#include "app/demo_capture.h"
#include "app/demo_sign_in.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/ui/release_plugins.h"

int main(int argc, char** argv)
{
    zedo::ui_kit::add_release_plugin_folder();
    QApplication app(argc, argv);
    zedo::app::StartupOptions options;
    // The demo signs a fixed account in against the local stand-in server (developer aid, see scripts/demo).
    const QString demo_phone = qEnvironmentVariable("ZEDO_DEMO_PHONE");
    if (!demo_phone.isEmpty()) {
        options.sign_in_prompt = zedo::app::make_scripted_sign_in_prompt(
            demo_phone.toStdString(), qEnvironmentVariable("ZEDO_DEMO_SMS_CODE", QStringLiteral("246810")).toStdString());
    }
    std::unique_ptr<zedo::shell::SubjectSelectorApp> selector;
    try {
        selector = zedo::app::start_application(app, options);
    } catch (const std::exception& error) {
        // Nothing is shown yet: tell the user why the program cannot start instead of ending silently.
        std::fprintf(stderr, "KarvoZEDOApp: start-up failed: %s\n", error.what());
        QMessageBox::critical(nullptr, QStringLiteral("启动失败"),
                              QStringLiteral("科目目录无法读取，程序无法启动。\n原因：%1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    zedo::app::schedule_demo_run(app, *selector);
    return app.exec();
}
