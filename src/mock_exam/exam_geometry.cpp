/*
 * Works out where the exam windows go in screen pixels and what a point on the controller means in
 * its own 750x450 units. Nothing here keeps state: window positions are computed from a layout
 * contract and a work area, and both controller placement paths end in the same clamp. On the
 * design-width path the controller's row is measured from the top of the status strip, so the
 * strip's geometry is computed first. The hit test reads the same tab, window-control and toolbar
 * tables that this code hands out, so a change to a table also moves the click targets.
 */
#include "mock_exam/exam_geometry.h"

#include <algorithm>
#include <cmath>

#include "mock_exam/reference_theme.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {

namespace {

// A key that is absent and a key that holds something other than an int both give the fallback.
int layout_int_or(const ui_kit::LayoutContract& layout, const char* key, int fallback)
{
    const auto found = layout.find(key);
    if (found == layout.end())
        return fallback;
    if (const int* value = std::get_if<int>(&found->second))
        return *value;
    return fallback;
}

// The number of elements is not checked here, so callers test size() before they index the result.
std::optional<std::vector<int>> layout_tuple_of(const ui_kit::LayoutContract& layout, const char* key)
{
    const auto found = layout.find(key);
    if (found == layout.end())
        return std::nullopt;
    if (const auto* value = std::get_if<std::vector<int>>(&found->second))
        return *value;
    return std::nullopt;
}

// Floor division, as the layout arithmetic rounds toward minus infinity.
int floor_div(int a, int b)
{
    // C++ division truncates toward zero, so a remainder with operands of opposite sign needs one
    // step down: -5 / 2 gives -2 and becomes -3.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Width shared out among equally wide tabs; it ends at 639, where the first window control begins.
constexpr int kTabStrip = 639;

} // namespace

ScreenRect clamp_rect_to_work_area(int x, int y, int width, int height, const WorkArea& area, int top_bar_height,
                                   int margin)
{
    // A negative margin counts as 0, so it can't push the usable area beyond the work area.
    const int m = std::max(0, margin);
    const int usable_left = area.left + m;
    const int usable_top = area.top + std::max(0, top_bar_height) + m;
    // The usable area stays at least 1 pixel wide and high even when the margins eat up the whole
    // work area, which keeps the limits below from crossing.
    const int usable_right = std::max(usable_left + 1, area.right - m);
    const int usable_bottom = std::max(usable_top + 1, area.bottom - m);
    ScreenRect rect;
    // The size is fixed before the position because the rightmost and lowest allowed start depends
    // on the shrunken size. With a work area 0 to 1920 wide, margin 8 and width 750, a requested x
    // of 1500 becomes 1912 - 750 = 1162.
    rect.width = std::min(std::max(1, width), usable_right - usable_left);
    rect.height = std::min(std::max(1, height), usable_bottom - usable_top);
    rect.x = std::max(usable_left, std::min(x, usable_right - rect.width));
    rect.y = std::max(usable_top, std::min(y, usable_bottom - rect.height));
    return rect;
}

ScreenRect reference_top_bar_geometry(const ui_kit::LayoutContract& layout, const WorkArea& area,
                                      bool work_area_has_top_bar)
{
    const int height = layout_int_or(layout, "top_bar_height", 40);
    const int width = std::max(1, area.right - area.left);
    const auto design = layout_tuple_of(layout, "design_size");
    int top = area.top;
    // A work area exactly as wide as the design is taken to lie on a monitor of the design height.
    // With a design of 1920x1080, an area from 40 to 1080 puts the strip at 0, while an area from
    // -1040 to 0 on a monitor above puts it at 0 - 1080 = -1080.
    if (design && design->size() >= 2 && width == (*design)[0]) {
        const int design_height = (*design)[1];
        if (area.top >= 0 && area.top < design_height && area.bottom > 0 && area.bottom <= design_height)
            top = 0;
        else
            top = area.bottom - design_height;
    } else if (work_area_has_top_bar && area.top >= height) {
        // The area already starts below the strip, so the strip lies directly above it: an area
        // top of 40 with height 40 gives 0.
        top = area.top - height;
    }
    return {area.left, top, width, height};
}

ScreenRect centered_controller_geometry(const ui_kit::LayoutContract& layout, const WorkArea& area,
                                        bool work_area_has_top_bar)
{
    const int width = ui_kit::layout_int(layout, "controller_width");
    const int height = ui_kit::layout_int(layout, "controller_height");
    const int margin = layout_int_or(layout, "work_margin", 8);
    const int top_bar = layout_int_or(layout, "top_bar_height", 40);
    const auto design = layout_tuple_of(layout, "design_size");
    const auto design_rect = layout_tuple_of(layout, "controller_rect");
    // Both tuples need at least two values before they are indexed; otherwise, or at another
    // width, the controller is centred.
    if (design && design->size() >= 2 && design_rect && design_rect->size() >= 2 &&
        area.right - area.left == (*design)[0]) {
        // The design offset counts from the strip's top, not the work area's, so the controller
        // lands on the same row whether or not the area already leaves out the strip.
        const ScreenRect strip = reference_top_bar_geometry(layout, area, work_area_has_top_bar);
        return clamp_rect_to_work_area(area.left + (*design_rect)[0], strip.y + (*design_rect)[1], width, height, area,
                                       0, margin);
    }
    // When the work area already excludes the strip, reserving its height again would push the
    // controller too low.
    const int reserved = work_area_has_top_bar ? 0 : top_bar;
    const int usable_top = area.top + reserved;
    // The lower bound of 0 starts an oversized controller at the area's edge, and the clamp then
    // shrinks it. For a 1366x768 area, a 750x450 controller and 40 reserved, x is 308 and y is 40
    // + 139 = 179.
    const int x = area.left + std::max(0, floor_div(area.right - area.left - width, 2));
    const int y = usable_top + std::max(0, floor_div(area.bottom - usable_top - height, 2));
    return clamp_rect_to_work_area(x, y, width, height, area, reserved, margin);
}

ScreenRect top_appbar_rect(int screen_width, int height)
{
    return {0, 0, std::max(1, screen_width), std::max(1, height)};
}

// The four bands stack without gaps: 46 + 45 + 314 + 45 = 450. The hit test repeats their edges
// 46, 91 and 405 as literals, so both places must change together.
std::map<std::string, DesignRect> controller_regions()
{
    return {{"tabs", {0, 0, 750, 46}},
            {"toolbar", {0, 46, 750, 45}},
            {"body", {0, 91, 750, 314}},
            {"footer", {0, 405, 750, 45}}};
}

// A tab spanning 0 to 83 leaves 45 units; one narrower than 38 gives 0 instead of a negative room.
int controller_tab_title_room(const std::pair<int, int>& bounds)
{
    return std::max(0, bounds.second - bounds.first - 34 - 4);
}

std::vector<std::pair<int, int>> controller_tab_bounds(int tab_count, const std::string& variant)
{
    if (tab_count == 0)
        tab_count = 6;
    if (tab_count < 0)
        tab_count = 1;
    if (tab_count == 6) {
        // This table ends at 529, so the stretch from there to 639 belongs to no tab; the other
        // table fills the strip.
        if (variant == "ms_office")
            return {{0, 83}, {83, 184}, {184, 256}, {256, 344}, {344, 442}, {442, 529}};
        return {{0, 83}, {83, 184}, {184, 256}, {256, 353}, {353, 451}, {451, 639}};
    }
    std::vector<std::pair<int, int>> bounds;
    // Multiplying before dividing keeps rounding from adding up: neighbours share an edge and the
    // last tab ends exactly at 639. Four tabs get the edges 0, 159, 319, 479 and 639.
    for (int i = 0; i < tab_count; ++i)
        bounds.emplace_back(i * kTabStrip / tab_count, (i + 1) * kTabStrip / tab_count);
    return bounds;
}

std::vector<BandTarget> controller_window_controls()
{
    return {{"pin", 639, 661},
            {"minimize", 661, 683},
            {"maximize", 683, 706},
            {"dock_left", 706, 728},
            {"dock_right", 728, 750}};
}

// The spans leave gaps, such as 185 to 196 and 389 to 624, where a click does nothing.
std::vector<BandTarget> controller_toolbar_targets()
{
    return {{"previous", 7, 96},
            {"next", 96, 185},
            {"toolbox", 196, 272},
            {"candidate_folder", 280, 389},
            {"original_materials", 624, 742}};
}

std::vector<std::string> toolbox_entries()
{
    return {"Outlook Express", "Internet Explorer", "WPS Office"};
}

std::map<std::string, std::string> controller_render_palette(const ReferenceRandomTheme* theme)
{
    // role, reference key, design token
    static const char* const roles[][3] = {
        {"tab_fill", "tab_blue", "primary"},
        {"tab_inactive", "controller_blue", "primary_hover"},
        {"top_bar", "top_dark_blue", "primary"},
        {"toolbar", "panel_gray", "secondary_background"},
        {"body", "white", "input_background"},
        {"button", "button_blue", "primary"},
        {"text", "text", "text_primary"},
        {"on_color", "white", "on_primary"},
        {"border", "top_dark_blue", "primary_text"},
        {"marked", "marked", "wrong"},
    };
    // A theme with a different profile is treated like no theme, so its colours are not mixed with
    // the design tokens.
    const bool reference = theme && theme->profile == REFERENCE_RANDOM_PROFILE;
    std::map<std::string, std::string> palette;
    for (const auto& role : roles)
        palette[role[0]] = reference ? reference_color(theme, role[1]) : ui_kit::color(role[2]);
    return palette;
}

// Picks the band by y first, then the target by x. Spans include their left edge and exclude their
// right, so a point on a shared edge belongs to one target: x = 661 is "minimize", not "pin".
std::optional<ControllerHit> controller_hit_target(double x, double y, const ControllerState& state)
{
    const int index = state.current_index;
    const int count = std::max(0, state.item_count);
    if (y >= 0 && y < 46) {
        for (const auto& control : controller_window_controls())
            if (control.left <= x && x < control.right)
                return ControllerHit{control.action};
        const auto tabs = controller_tab_bounds(state.tab_count, state.tab_variant);
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].first <= x && x < tabs[i].second)
                return ControllerHit{"tab", static_cast<int>(i)};
        return std::nullopt;
    }
    if (y >= 46 && y < 91) {
        for (const auto& target : controller_toolbar_targets()) {
            if (!(target.left <= x && x < target.right))
                continue;
            // A button that can't move gives no hit at all, so hover and click both see it as
            // inactive. With no items, "next" is inactive as well.
            if (target.action == "previous" && index <= 0)
                return std::nullopt;
            if (target.action == "next" && (count <= 0 || index >= count - 1))
                return std::nullopt;
            return ControllerHit{target.action};
        }
        return std::nullopt;
    }
    if (y >= 405 && y <= 450) {
        // Question marks are centred every 43 units from 28 and reach 17 to each side, so index 2
        // covers 97 to 131. Only x is compared; the full height of the footer counts.
        for (int i = 0; i < count; ++i)
            if (std::abs(x - (28 + 43 * i)) <= 17)
                return ControllerHit{"question", i};
        // The footer's own buttons follow the same limits as the toolbar's: nothing before the
        // first question or after the last.
        if (x >= 562 && x < 652)
            return index > 0 ? std::optional<ControllerHit>(ControllerHit{"previous"}) : std::nullopt;
        if (x >= 652 && x <= 742)
            return count > 0 && index < count - 1 ? std::optional<ControllerHit>(ControllerHit{"next"}) : std::nullopt;
    }
    return std::nullopt;
}

ScreenRect centered_dialog_geometry(int screen_width, int screen_height, int width, int height, int lift)
{
    // One unusable dimension replaces both, so a real width is never paired with an assumed
    // height.
    if (screen_width <= 0 || screen_height <= 0) {
        screen_width = 1920;
        screen_height = 1080;
    }
    const int x = std::max(0, floor_div(screen_width - width, 2));
    // A positive lift raises the dialog above centre, but not past the top edge. A 600x400 dialog
    // on 1920x1080 with lift 40 lands at y = 340 - 40 = 300. An oversized dialog starts at 0 and
    // keeps its size.
    const int y = std::max(0, floor_div(screen_height - height, 2) - lift);
    return {x, y, width, height};
}

} // namespace zedo::mock_exam
