#include "launcher/ui/launcher_main.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <iostream>
#include <optional>

#include "base/errors.h"
#include "base/paths.h"
#include "launcher/installation.h"
#include "launcher/launcher_options.h"
#include "launcher/ui/launcher_window.h"
#include "platform/command_line.h"
#include "platform/own_executable.h"
#include "platform/ui/qt_translations.h"
#include "services/program_update/program_update_store.h"

namespace zedo::launcher {
namespace fs = std::filesystem;

namespace {

// No or several installations found: the user picks one; nothing when the choice is cancelled.
std::optional<fs::path> choose_installation(int& argc, char** argv)
{
    const std::vector<fs::path> found = installation_candidates(*platform::make_uninstall_entry_provider());
    if (found.size() == 1) {
        return found.front();
    }
    QApplication app(argc, argv);
    platform::install_qt_translations(app);
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, QString::fromUtf8("请选择现有题库软件的安装目录"));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return base::utf8_path(chosen.toStdString());
}

std::optional<fs::path> installation_folder(const LauncherOptions& options, const fs::path& own_folder, int& argc,
                                            char** argv)
{
    if (options.install_dir) {
        std::error_code error;
        fs::path folder = fs::canonical(*options.install_dir, error);
        if (error) {
            throw base::FileSystemError("the installation folder does not exist: " +
                                            base::path_utf8(*options.install_dir),
                                        base::path_utf8(*options.install_dir));
        }
        return folder;
    }
    std::error_code error;
    if (options.migrate || !fs::is_regular_file(own_folder / "subject_catalog.json", error)) {
        return choose_installation(argc, argv);
    }
    return own_folder;
}

int run(int& argc, char** argv, const LauncherOptions& options)
{
    const fs::path own = platform::own_executable_path();
    // The installation keeps Qt's plugins (the platform integration among them) in "plugins" beside the launcher.
    QCoreApplication::addLibraryPath(
        QDir::fromNativeSeparators(QString::fromStdU16String((own.parent_path() / "plugins").u16string())));
    std::optional<fs::path> folder = installation_folder(options, own.parent_path(), argc, argv);
    if (!folder) {
        return 0;
    }
    std::error_code error;
    if (options.migrate || !fs::is_regular_file(*folder / "program_bootstrap.json", error) ||
        !fs::is_regular_file(*folder / base::utf8_path(services::app_entry_name()), error)) {
        folder = adopt_installation(*folder, own, options.baseline_version);
    }
    if (options.no_launch) {
        return 0;
    }
    QApplication app(argc, argv);
    platform::install_qt_translations(app);
    LauncherWindow window(*folder, options.app_arguments);
    window.show();
    app.exec();
    return 0;
}

} // namespace

int launcher_main(int argc, char** argv)
{
    // On Windows argv holds the ANSI code page's text; the installation folder and the arguments handed on to
    // the application are read as UTF-8.
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    LauncherOptions options;
    try {
        options =
            parse_launcher_arguments(args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const base::ValueError& error) {
        // A malformed command line is a usage error: it is named and the launcher ends with status 2.
        std::cerr << "KarvoZEDO: " << error.what() << std::endl;
        return 2;
    }
    try {
        return run(argc, argv, options);
    } catch (const std::exception& error) {
        // The error ends the launcher before any window exists; its message is what the user needs to see.
        std::cerr << "KarvoZEDO: " << error.what() << std::endl;
        if (!options.no_launch && QApplication::instance() == nullptr) {
            QApplication app(argc, argv);
            platform::install_qt_translations(app);
            QMessageBox::critical(nullptr, QString::fromUtf8("软件启动失败"), QString::fromUtf8(error.what()));
        }
        return 1;
    }
}

} // namespace zedo::launcher
