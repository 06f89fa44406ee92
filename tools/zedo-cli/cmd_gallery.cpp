// zedo-cli gallery [--screenshot DIR]: shows the shared canvas controls in their states; with --screenshot the
// pages are saved as PNG files in DIR (offscreen when there is no display) and the command exits.
#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/errors.h"
#include "base/paths.h"
#include "command.h"
#include "ui_kit/ui/control_gallery.h"

namespace {

namespace fs = std::filesystem;

// Has to be called before any widget is built, and the returned application must outlive them.
std::unique_ptr<QApplication> make_application(bool offscreen)
{
    // Qt picks its platform plugin while the application object is constructed, so the variable is
    // set first. A value the caller already has in the environment wins.
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QApplication keeps references to argc and argv for its whole life, so they are static; plain
    // locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "zedo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

int run(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "--screenshot") {
        auto application = make_application(true);
        try {
            // The gallery writes the files itself and gives back their paths, which are printed
            // one per line.
            for (const auto& file : zedo::ui_kit::save_control_gallery(zedo::base::utf8_path(args[1]))) {
                std::cout << zedo::base::path_utf8(file) << "\n";
            }
        } catch (const zedo::base::FileSystemError& error) {
            std::cerr << "gallery: " << error.what() << " " << error.path() << "\n";
            return 1;
        }
        return 0;
    }
    if (!args.empty()) {
        std::cerr << "usage: zedo-cli gallery [--screenshot DIR]\n";
        return 2;
    }
    auto application = make_application(false);
    const fs::path assets = fs::temp_directory_path() / "zedo-gallery-assets";
    fs::create_directories(assets);
    auto pages = zedo::ui_kit::build_control_gallery(assets);
    const int status = application->exec();
    // The pages are deleted by hand after the event loop ends and before the return, while the
    // application still exists.
    for (auto& page : pages) {
        delete page.widget;
    }
    return status;
}

const zedo::cli::CommandRegistration registration("gallery", "show the shared controls (--screenshot DIR saves PNGs)",
                                                  run);

} // namespace
