#pragma once

#include <string>

// Where a pointer on the Python exam's controller lands in the 750x450 reference screenshot, for a window of
// any size, docked at an edge or not. The controller picture is re-composed for the window's size (the header
// spans the width, the body is centred, the footer sits at the bottom), so its live controls move with it; these
// mappings give back the reference point a control has in the screenshot, or (-1, -1) off every live control.
namespace zedo::mock_exam {

/// A point in the 750x450 reference space; (-1, -1) is no control.
struct ReferencePoint {
    double x = -1;
    double y = -1;
    bool operator==(const ReferencePoint&) const = default;
    bool live() const { return x >= 0 && y >= 0; }
};

/// Half of (size - reference), rounded down (toward minus infinity): where a reference body is centred.
int centring_offset(int size, int reference);

/// Height of the header (the tabs and the title-bar buttons).
inline constexpr int PYTHON_HEADER_HEIGHT = 46;

/// A point of the header (y below 46) of a `width`-wide window; `dock_edge` "left", "right" or empty. Docked,
/// the restore glyph maps to the maximise button (695) and the one arrow to the other edge's dock button.
ReferencePoint python_header_point(double x, double y, int width, const std::string& dock_edge);

/// A point of the control page's controller: the header, else the body centred in the window.
ReferencePoint controller_point(double x, double y, int width, int height, const std::string& dock_edge);

/// A point of the operation section's controller: the header, the toolbar band (y 46 to below 95) with its left
/// part kept and its right part at the right edge, the footer band (the bottom 45 pixels); the body is no control
/// (the question text lies on a canvas of its own).
ReferencePoint operation_point(double x, double y, int width, int height, const std::string& dock_edge);

/// Whether a press at a window point may drag the window: neither docked nor maximised, y below 46 and x in the
/// blank strip of the title bar, from 430 to below (width - 111).
bool python_drag_strip(double x, double y, int width, bool docked_or_maximized);

} // namespace zedo::mock_exam
