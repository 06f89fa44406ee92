#pragma once

#include <QImage>
#include <filesystem>
#include <optional>
#include <vector>

class QWidget;

namespace zedo::ui_kit {

/// The file names of the window art in the assets folder.
inline constexpr const char* BRAND_LOGO_FILE = "zedo_python66_logo.png";
inline constexpr const char* TASKBAR_LOGO_FILE = "zedo_taskbar_logo.png";

/// The window art `name` of the content root's assets folder `assets_dir`; a null picture when it is missing or
/// unreadable, or when the folder or the file is a link (the picture would not be the content root's).
QImage read_window_art(const std::filesystem::path& assets_dir, const char* name);

/// The icon sizes, in the order they are handed to the window.
const std::vector<int>& WINDOW_ICON_PHOTO_SIZES();

/// The icon set made from a source picture: a Lanczos-resized square of every size, the ones of 64 px or less
/// with their colour channels sharpened (unsharp mask 0.65, 125 %, 1) and their transparency kept.
std::vector<QImage> window_icon_images(const QImage& source);

/// The icon source of an assets folder: the taskbar logo when it exists, else the brand logo; absent when
/// neither can be read.
std::optional<QImage> load_window_icon_source(const std::filesystem::path& assets_dir);

/// Sets the icon set as the icon of this window and the default of windows created later. False, with nothing
/// changed, when the icons cannot be built.
bool apply_window_icon(QWidget* window, const std::filesystem::path& assets_dir);

/// The brand logo in a circle on a transparent square of `size`: the logo is scaled down to fit (never enlarged,
/// aspect kept) and centred, then its own transparency is multiplied by a circle touching the edges, so padding
/// that was transparent stays transparent. With `outline`, a ring of the brand colour inset by 1 px and 2.5 % of
/// the size wide (at least 1 px) is drawn on it. Throws base::ValueError for a null logo or a size below 1.
QImage render_brand_avatar(const QImage& logo, int size, bool outline = true);

} // namespace zedo::ui_kit
