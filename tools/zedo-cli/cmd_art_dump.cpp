// zedo-cli art-dump DIR [ASSETS_DIR]: writes the circle art, the window icon set and the brand avatar as PNG
// files, so that the generated art can be looked at outside the application.
#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <iostream>
#include <memory>

#include "command.h"
#include "base/paths.h"
#include "ui_kit/ui/choice_control_art.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/python_picker_art.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"

namespace {

namespace fs = std::filesystem;
using zedo::ui_kit::color;

// The pictures need a GUI application object; a command line run has none, so one is made offscreen.
std::unique_ptr<QGuiApplication> ensure_gui_application()
{
    // An application object that already exists is used as it is, and the null result leaves the
    // caller nothing to destroy. Qt allows only one such object at a time.
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    // A platform that the user has set in the environment is kept. The variable has to be set
    // before the application object is made, since the platform plugin is chosen in its
    // constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static and
    // outlast this function.
    static int argc = 1;
    static char name[] = "zedo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// A neutral stand-in for the brand logo when no assets folder is given: rose disc, white ring, indigo dot.
QImage placeholder_logo()
{
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn. The discs
    // go from largest to smallest, each covering the middle of the one before. The corners of each
    // box add up to 511 (16 + 495, 120 + 391, 184 + 327), which centres all three in the 512 pixel
    // square.
    QImage logo(512, 512, QImage::Format_RGBA8888);
    logo.fill(Qt::transparent);
    zedo::ui_kit::fill_ellipse(logo, 16, 16, 495, 495, zedo::ui_kit::parse_colour(color("brand")));
    zedo::ui_kit::fill_ellipse(logo, 120, 120, 391, 391, zedo::ui_kit::parse_colour(color("on_primary")));
    zedo::ui_kit::fill_ellipse(logo, 184, 184, 327, 327, zedo::ui_kit::parse_colour(color("primary")));
    return logo;
}

// Written paths go to standard output and failures to standard error, so the output can be used as
// the list of files made.
bool save(const QImage& image, const fs::path& path)
{
    if (!image.save(QString::fromStdString(zedo::base::path_utf8(path)), "PNG")) {
        std::cerr << "art-dump: cannot write " << zedo::base::path_utf8(path) << "\n";
        return false;
    }
    std::cout << zedo::base::path_utf8(path) << "\n";
    return true;
}

bool dump_circles(const fs::path& dir)
{
    const std::optional<std::string> none;
    const std::string white = color("card_background");
    // The chain stops at the first picture that cannot be written; those saved before it stay in
    // the folder.
    return save(zedo::ui_kit::circle_art(20), dir / "choice_circle_ring.png") &&
           save(zedo::ui_kit::circle_art(20, 1, white), dir / "choice_circle_filled.png") &&
           save(zedo::ui_kit::circle_art(20, 1, white, color("primary")), dir / "choice_circle_selected.png") &&
           save(zedo::ui_kit::circle_art(36, 1, color("primary_soft")), dir / "choice_badge.png") &&
           save(zedo::ui_kit::picker_circle_art(34, white, color("border_control")), dir / "picker_circle.png") &&
           save(zedo::ui_kit::picker_circle_art(34, color("primary_soft"), color("primary"), 2.0),
                dir / "picker_circle_selected.png");
}

bool dump_icons(const fs::path& dir, const QImage& logo)
{
    const auto images = zedo::ui_kit::window_icon_images(logo);
    for (const QImage& icon : images) {
        // The width makes the name, as in "window_icon_32.png" for an image 32 pixels wide, so the
        // images need different widths to keep from overwriting each other.
        if (!save(icon, dir / zedo::base::utf8_path("window_icon_" + std::to_string(icon.width()) + ".png"))) {
            return false;
        }
    }
    return save(zedo::ui_kit::render_brand_avatar(logo, 96, true), dir / "brand_avatar_96.png") &&
           save(zedo::ui_kit::render_brand_avatar(logo, 48, false), dir / "brand_avatar_48.png");
}

// Returns 2 for wrong arguments, 1 when the folder, the logo or a picture fails, and 0 once
// everything is written.
int art_dump(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2) {
        std::cerr << "usage: zedo-cli art-dump DIR [ASSETS_DIR]\n";
        return 2;
    }
    // Held in a variable to the end of the function because the drawing below needs the
    // application object alive.
    const auto application = ensure_gui_application();
    const fs::path dir = zedo::base::utf8_path(args[0]);
    std::error_code error;
    // A folder that already exists is no error, so the command can be run again over its earlier
    // output.
    fs::create_directories(dir, error);
    if (error) {
        std::cerr << "art-dump: cannot create " << zedo::base::path_utf8(dir) << ": " << error.message() << "\n";
        return 1;
    }
    QImage logo = placeholder_logo();
    if (args.size() == 2) {
        // When an assets folder is given but yields no logo, the command fails instead of quietly
        // drawing the placeholder.
        const auto source = zedo::ui_kit::load_window_icon_source(zedo::base::utf8_path(args[1]));
        if (!source) {
            std::cerr << "art-dump: no logo in " << args[1] << "\n";
            return 1;
        }
        logo = *source;
    }
    // The icons are written only if every circle was.
    return dump_circles(dir) && dump_icons(dir, logo) ? 0 : 1;
}

// Built during static initialisation, before main runs. It is what hands out art_dump, which has
// no name outside this file.
const zedo::cli::CommandRegistration registration("art-dump", "write the circle art and window icons as PNG files",
                                                  art_dump);

} // namespace
