#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"
#include "mock_exam/exam_profile.h"

// The pure side of the exam-room controller: its tabs and their entry-page texts, the window controls, the
// clock text and the boxes the pointer outlines.
namespace zedo::mock_exam {

using base::Value;

struct ReferenceRandomTheme;

/// A box (left, top, right, bottom) in the controller's 750x450 design space.
struct DesignBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const DesignBox&) const = default;
};

/// The inclusive test of a point against a box.
bool point_inside(double x, double y, const DesignBox& box);

/// Whether the attempt's one entry to the choice section is used up (`choice_status` "submitted").
bool choice_entry_blocked(const Value* attempt);


/// One controller tab per profile section.
struct ControllerTabTarget {
    std::string code;
    std::string title;
    std::optional<std::int64_t> operation_index; ///< none for the choice section
    bool operator==(const ControllerTabTarget&) const = default;
};
std::vector<ControllerTabTarget> controller_tab_targets(const ExamProfile& profile);

/// The window action ("pin", "minimize", "maximize", "dock_left", "dock_right") at a design point, else empty.
std::string control_window_action(double x, double y);

/// The labels of the five window controls with their left edges.
std::vector<std::pair<std::string, int>> controller_window_labels();

/// The Chinese name of a section on the entry page.
std::string controller_section_name(const ControllerTabTarget* target);

/// The entry page of a tab (null: the choice tab).
struct ControllerPageCopy {
    std::string intro;
    std::string button;
    std::array<std::string, 3> notices;
};
ControllerPageCopy controller_page_copy(const ControllerTabTarget* target);
inline ControllerPageCopy wps_choice_controller_copy() { return controller_page_copy(nullptr); }
inline constexpr DesignBox CONTROLLER_BUTTON_BOX{314, 166, 434, 207};
inline constexpr DesignBox CATALOGUE_BUTTON_BOX{305, 155, 445, 220};

/// The band of the subject's name on the Office strip: left, right and the text's left edge (1920 design width).
struct StripOverlay {
    int left = 90;
    int right = 1020;
    int text_left = 105;
};
inline constexpr StripOverlay wps_top_subject_overlay() { return {}; }

/// "resume" for a configuration with a resume id, else "drawing".
std::string controller_start_mode(const Value& config);

/// The screenshot under the controller: the MS Office one for subject 15, else the WPS one.
std::filesystem::path controller_reference_asset(const std::string& subject_code,
                                                 const std::optional<std::filesystem::path>& content_root = {});
/// "ms_office" for subject 15, else "wps".
std::string controller_tab_variant(const std::string& subject_code);

/// Whole seconds left, rounded up, never below 0.
std::int64_t remaining_seconds(double deadline_at, double now);
/// The clock text "%d:%02d": minutes (not wrapped at the hour) and seconds.
std::string clock_text(std::int64_t seconds);

/// The glyph of a section tab.
std::string office_tab_icon(std::string_view section_code);

/// The icon of a controller tab: box fill, label colour and label ("W", "S", "▤", ...).
struct ControllerTabIcon {
    std::string fill;
    std::string foreground;
    std::string label;
    bool operator==(const ControllerTabIcon&) const = default;
};
/// The icon of a section's tab, in design-token colours without the reference theme and in the theme's and
/// the controller palette's colours with it (`palette` is `controller_render_palette` of the theme).
ControllerTabIcon controller_tab_icon(const std::string& section_code, const ReferenceRandomTheme* theme,
                                      const std::map<std::string, std::string>& palette);

/// The box the pointer outlines at a design point, or none. `office_shell` uses the tab table of the variant.
std::optional<DesignBox> control_box(double x, double y, bool office_shell, int tab_count = 6,
                                     const std::string& variant = "wps");

/// What a click on the controller asks for.
struct ControllerClick {
    std::string action;                     ///< a window action, "select_tab", "choice", "operation" or empty
    int tab = -1;                           ///< for "select_tab"
    std::int64_t operation_index = 0;       ///< for "operation"
    bool operator==(const ControllerClick&) const = default;
};
/// The meaning of a click at a design point. `active_tab` is the ms_office variant's selected tab.
ControllerClick controller_click(double x, double y, bool office_shell, const std::vector<ControllerTabTarget>& tabs,
                                 const std::string& variant, int active_tab);

} // namespace zedo::mock_exam
