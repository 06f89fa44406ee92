#pragma once

#include <filesystem>

namespace zedo::ui_kit {

/// A window position on screen.
struct WindowPosition {
    int x = 0;
    int y = 0;

    bool operator==(const WindowPosition&) const = default;
};

/// Where a window of the given size sits centred on a screen: half the difference in each direction, truncated
/// and never negative (a window larger than the screen starts at its top-left corner).
WindowPosition centred_position(int screen_width, int screen_height, int width, int height);

/// The path as an absolute path with links resolved as far as it exists. When resolving fails with a file-system
/// error (a link loop, a folder that cannot be read), the path itself if it is absolute, else the path joined to
/// the current working folder. Never throws a file-system error.
std::filesystem::path safe_resolve_path(const std::filesystem::path& path);

} // namespace zedo::ui_kit
