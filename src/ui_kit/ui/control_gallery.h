#pragma once

#include <QWidget>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zedo::ui_kit {

/// One page of the control gallery: a file stem and the widget that shows the controls in their states.
struct GalleryPage {
    std::string name;
    QWidget* widget = nullptr;
};

/// Builds the gallery pages (buttons and fields, choice and picker widgets, containers and the scoring window's
/// views), shows them and lets their animations settle. Pictures for the option cards are generated into
/// `asset_dir`. The caller owns the widgets.
std::vector<GalleryPage> build_control_gallery(const std::filesystem::path& asset_dir);

/// Builds the gallery and saves every page as "<name>.png" in `dir`; returns the files written. Throws
/// base::FileSystemError when a picture cannot be written.
std::vector<std::filesystem::path> save_control_gallery(const std::filesystem::path& dir);

} // namespace zedo::ui_kit
