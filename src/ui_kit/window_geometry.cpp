#include "ui_kit/window_geometry.h"

#include <algorithm>
#include <system_error>

namespace zedo::ui_kit {

WindowPosition centred_position(int screen_width, int screen_height, int width, int height)
{
    // Integer division truncates toward zero, which is what a negative difference must not produce: clamp it.
    return {std::max(0, (screen_width - width) / 2), std::max(0, (screen_height - height) / 2)};
}

std::filesystem::path safe_resolve_path(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (!error) {
        const fs::path resolved = fs::weakly_canonical(absolute, error);
        if (!error) {
            return resolved;
        }
    }
    if (path.is_absolute()) {
        return path;
    }
    const fs::path current = fs::current_path(error);
    return error ? path : current / path;
}

} // namespace zedo::ui_kit
