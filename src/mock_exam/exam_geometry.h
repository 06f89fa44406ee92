#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_bar.h"
#include "ui_kit/reference_layout.h"

// The geometry of the exam-room windows, laid out for a 1920x1080 screen: the work area, the status strip at
// the top of the screen, the 750x450 controller at its design position, and the controller's measured regions
// with the one hit test that painting and clicking share.
namespace zedo::mock_exam {

struct ReferenceRandomTheme;

/// A window rectangle as the toolkit takes it.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// A desktop work area in screen pixels.
using WorkArea = platform::DesktopRect;

/// The rectangle moved and shrunk into the work area below a top bar of `top_bar_height`, `margin` inside.
ScreenRect clamp_rect_to_work_area(int x, int y, int width, int height, const WorkArea& area, int top_bar_height = 0,
                                   int margin = 0);
/// The status strip across the top of the monitor that holds the work area. `work_area_has_top_bar` says the
/// work area was read with the strip already reserved.
ScreenRect reference_top_bar_geometry(const ui_kit::LayoutContract& layout, const WorkArea& area,
                                      bool work_area_has_top_bar = false);
/// The controller: at its design position on a 1920-wide work area, else centred below the strip.
ScreenRect centered_controller_geometry(const ui_kit::LayoutContract& layout, const WorkArea& area,
                                        bool work_area_has_top_bar = false);
/// The rectangle a top app bar reserves: (0, 0, width, height), each at least 1.
ScreenRect top_appbar_rect(int screen_width, int height);

/// A design-space rectangle of the 750x450 controller (x, y, width, height in design units).
using DesignRect = ScreenRect;

/// A horizontal span [left, right) of a band with the action it triggers.
struct BandTarget {
    std::string action;
    int left = 0;
    int right = 0;
};

/// "tabs", "toolbar", "body" and "footer" (a fresh copy).
std::map<std::string, DesignRect> controller_regions();
/// The (left, right) spans of the tabs within the 639-unit strip; the measured tables for six tabs ("wps",
/// the default, or "ms_office"), equal spans for other counts (0 counts as 6, a negative count as 1).
std::vector<std::pair<int, int>> controller_tab_bounds(int tab_count = 6, const std::string& variant = "wps");
/// The room (design units) of a tab's title: from its start 34 units into the tab to 4 units before its end.
int controller_tab_title_room(const std::pair<int, int>& bounds);
/// pin, minimize, maximize, dock_left, dock_right over the tab band.
std::vector<BandTarget> controller_window_controls();
/// previous, next, toolbox, candidate_folder, original_materials over the toolbar band.
std::vector<BandTarget> controller_toolbar_targets();
/// The tools of every Office operation section, in order.
std::vector<std::string> toolbox_entries();
/// The controller's ten colour roles: from the reference theme, or from the design tokens without one.
std::map<std::string, std::string> controller_render_palette(const ReferenceRandomTheme* theme);

/// What a click or hover over the controller means.
struct ControllerState {
    int tab_count = 6;
    std::string tab_variant = "wps";
    int current_index = 0;
    int item_count = 0;
};
struct ControllerHit {
    std::string action; ///< a window control, "tab", a toolbar target, "question", "previous" or "next"
    int index = -1;     ///< the tab or question for "tab" and "question"
    bool operator==(const ControllerHit&) const = default;
};
/// The action under a design point, or nothing.
std::optional<ControllerHit> controller_hit_target(double x, double y, const ControllerState& state = {});

/// Where a dialog of this size is centred on a screen (1920x1080 when the screen size is unknown, i.e. 0).
ScreenRect centered_dialog_geometry(int screen_width, int screen_height, int width, int height, int lift = 0);

} // namespace zedo::mock_exam
