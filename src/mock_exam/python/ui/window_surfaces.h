#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

// The pictures of the Python exam's controller for any window size. The controller is a 750x450 reference
// screenshot; a window of another size, maximised to the work area or docked as a side bar gets a picture
// composed from the screenshot's parts: the title band stretched over the width, the tabs at the left, the
// title-bar buttons at the right (docked: the restore glyph and one arrow), the body centred (docked: the
// side bar's instructions) or, for the operation section, the toolbar and footer bands stretched with their
// buttons at the edges. Off on top, the pin button shows the unpinned glyph.
namespace zedo::mock_exam {

/// The 16x16 alpha mask of the unpinned glyph, row by row: white is painted through it onto the blank pin.
const std::array<std::uint8_t, 256>& unpinned_glyph_mask();

/// The control page's picture of a width x height window. `source` is the 750x450 reference screenshot (any
/// other size is scaled to it first); `dock_edge` is "left", "right" or empty. At exactly 750x450, neither
/// maximised nor docked, the picture is the screenshot itself (with the unpinned glyph when not on top).
QImage controller_surface(const QImage& source, int width, int height, const std::string& dock_edge, bool maximized,
                          bool topmost = true);

/// The operation section's picture of a width x height window over its composed 750x450 shell (same rules).
QImage operation_surface(const QImage& source, int width, int height, const std::string& dock_edge, bool maximized,
                         bool topmost = true);

/// The side bar's instruction texts, in order, with their reference heights.
struct SidebarNotice {
    int y;
    const char* text;
};
const std::array<SidebarNotice, 4>& python_sidebar_notices();

} // namespace zedo::mock_exam
