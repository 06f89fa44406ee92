/*
 * Maps between the exam controller's picture and its meaning: profile sections become tabs, design
 * points become actions or outline boxes, and section codes become texts, icons and colours. The
 * functions keep no changing state, so results depend on the arguments and on fixed tables. The
 * tabs from controller_tab_targets() are passed back into controller_click(), where a tab's
 * position in the list must match the hit index. In the office shell, control_box() and
 * controller_click() test tabs, window controls and the entry button in the same order, so that
 * the outline and the click agree; a change to one belongs in the other too.
 */
#include "mock_exam/controller_surface.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {

namespace {

// Only the first "%s" is replaced, and a pattern without one comes back unchanged. The name is
// inserted as plain text, so a percent sign in it has no effect.
std::string format_name(const char* pattern, const std::string& name)
{
    std::string text(pattern);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

bool point_inside(double x, double y, const DesignBox& box)
{
    return box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;
}

bool choice_entry_blocked(const Value* attempt)
{
    // No attempt, or one that is not a map, blocks nothing. An empty status is read as
    // "not_started".
    if (!attempt || !attempt->is_map())
        return false;
    const std::string status = records::text_or_empty(*attempt, "choice_status");
    return (status.empty() ? std::string("not_started") : status) == "submitted";
}

std::vector<ControllerTabTarget> controller_tab_targets(const ExamProfile& profile)
{
    std::vector<ControllerTabTarget> targets;
    for (const Value& section : profile.sections.items()) {
        ControllerTabTarget target{mock_exam::member_text(section, "code"), mock_exam::member_text(section, "title"), std::nullopt};
        // The choice section keeps an empty index, which controller_click() turns into the
        // "choice" action.
        if (target.code != "choice")
            target.operation_index = operation_start_index(profile, target.code);
        targets.push_back(std::move(target));
    }
    return targets;
}

std::string control_window_action(double x, double y)
{
    // The tab count and variant are fixed here, so the answer depends on the point alone. A hit on
    // a tab is filtered out below, because its action is not among the window controls.
    const auto hit = controller_hit_target(x, y, ControllerState{6, "wps", 0, 0});
    if (!hit)
        return {};
    for (const BandTarget& control : controller_window_controls())
        if (control.action == hit->action)
            return hit->action;
    return {};
}

std::vector<std::pair<std::string, int>> controller_window_labels()
{
    // Labels are paired with the controls by position. The order must follow
    // controller_window_controls(), and a sixth control would read past the end of this table.
    static const char* const labels[] = {"⌖", "—", "□", "≪", "≫"};
    std::vector<std::pair<std::string, int>> pairs;
    const auto controls = controller_window_controls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        pairs.emplace_back(labels[i], controls[i].left);
    return pairs;
}

std::string controller_section_name(const ControllerTabTarget* target)
{
    static const std::map<std::string, std::string> names = {
        {"basic_operation", "基本操作题"}, {"web", "上网题"},          {"wps_word", "WPS文字题"},
        {"wps_sheet", "WPS表格题"},        {"wps_presentation", "WPS演示题"}, {"ms_word", "字处理题"},
        {"ms_excel", "电子表格题"},        {"ms_powerpoint", "演示文稿题"},
    };
    if (!target)
        return "操作题";
    // A known code takes its name from the table even if the profile gives a title. The title
    // serves other codes, and the general name is used when that is empty too.
    const auto named = names.find(target->code);
    if (named != names.end())
        return named->second;
    return target->title.empty() ? "操作题" : target->title;
}

ControllerPageCopy controller_page_copy(const ControllerTabTarget* target)
{
    // Null and the choice tab share one text, whose notices are particular to that section. The
    // other sections get their name filled into common sentences.
    if (!target || target->code == "choice")
        return {"点击下方【开始作答】按钮，启动选择题考试程序，按照题目要求作答试题。",
                "开始作答",
                {"作答选择题时键盘被封锁，使用键盘无效，考生须使用鼠标答题。",
                 "选择题部分只能进入一次，退出后不能再次进入。", "选择题部分不单独计时。"}};
    const std::string name = controller_section_name(target);
    return {format_name("点击下方【开始作答】按钮，启动%s考试程序，按照题目要求作答试题。", name),
            "开始作答",
            {format_name("作答%s时，请按照题目要求在考生文件夹中完成操作。", name),
             "作答文件必须按题目要求保存，否则将影响考试评分。", format_name("%s部分不单独计时。", name)}};
}

std::string controller_start_mode(const Value& config)
{
    // A configuration that is not a map counts as a new start, since the test for a map comes
    // before the member is read.
    return config.is_map() && !mock_exam::member_text(config, "_mock_exam_resume_attempt_id").empty() ? "resume" : "drawing";
}

std::filesystem::path controller_reference_asset(const std::string& subject_code,
                                                 const std::optional<std::filesystem::path>& content_root)
{
    return reference_asset_folder(content_root) /
           (subject_code == "15" ? "ms_desktop_control_start.png" : "desktop_control_start.png");
}

std::string controller_tab_variant(const std::string& subject_code)
{
    // The variant is derived from the file name of the picture, so the tab table and the picture
    // cannot disagree about the subject.
    return controller_reference_asset(subject_code).filename() == "ms_desktop_control_start.png" ? "ms_office"
                                                                                                : "wps";
}

std::int64_t remaining_seconds(double deadline_at, double now)
{
    // Adding 0.999 before cutting off the fraction rounds up: 59.2 s left becomes 60.199 and gives
    // 60, while exactly 60 stays 60. The negated test below also catches NaN, which must not reach
    // the integer cast.
    const double left = deadline_at - now + 0.999;
    if (!(left > 0))
        return 0;
    return static_cast<std::int64_t>(left);
}

std::string clock_text(std::int64_t seconds)
{
    // Negative input shows as "0:00". Hours are not split off: 3725 seconds give "62:05".
    seconds = std::max<std::int64_t>(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::optional<DesignBox> control_box(double x, double y, bool office_shell, int tab_count, const std::string& variant)
{
    if (office_shell) {
        const auto hit = controller_hit_target(x, y, ControllerState{tab_count, variant, 0, 0});
        if (hit && hit->action == "tab") {
            const auto bounds = controller_tab_bounds(tab_count, variant).at(static_cast<std::size_t>(hit->index));
            return DesignBox{static_cast<double>(bounds.first), 0, static_cast<double>(bounds.second), 46};
        }
        if (hit && !control_window_action(x, y).empty())
            return DesignBox{639, 0, 750, 46};
        if (point_inside(x, y, CONTROLLER_BUTTON_BOX))
            return CONTROLLER_BUTTON_BOX;
        return std::nullopt;
    }
    if (y >= 0 && y <= 48 && x >= 80 && x < 430) {
        // Cells of the strip are 115 wide and start at 80. For x = 200, floor(120 / 115) is 1, so
        // the box runs from 195 to 310. The minimum keeps the last box inside the strip, which
        // ends at 430.
        const double i = std::floor((x - 80) / 115);
        const double left = 80 + 115 * i;
        return DesignBox{left, 0, std::min(430.0, left + 115), 48};
    }
    if (point_inside(x, y, CATALOGUE_BUTTON_BOX))
        return CATALOGUE_BUTTON_BOX;
    return std::nullopt;
}

ControllerClick controller_click(double x, double y, bool office_shell, const std::vector<ControllerTabTarget>& tabs,
                                 const std::string& variant, int active_tab)
{
    const auto open_tab = [&](std::size_t index) -> ControllerClick {
        // An index outside the list and a tab without an operation index both lead to the choice
        // section, so no caller has to check first.
        if (index >= tabs.size() || !tabs[index].operation_index)
            return {"choice"};
        return {"operation", -1, *tabs[index].operation_index};
    };
    if (office_shell) {
        const int tab_count = static_cast<int>(tabs.size());
        const auto hit = controller_hit_target(x, y, ControllerState{tab_count, variant, 0, 0});
        if (hit && hit->action == "tab") {
            // In the ms_office variant a tab click only selects, and the entry button then opens
            // the selected tab. In the other variant the tab click opens the section directly.
            if (variant == "ms_office")
                return {"select_tab", hit->index};
            return open_tab(static_cast<std::size_t>(hit->index));
        }
        // A hit that is neither a tab nor a window control falls through to the button test.
        if (hit) {
            const std::string action = control_window_action(x, y);
            if (!action.empty())
                return {action};
        }
        if (point_inside(x, y, CONTROLLER_BUTTON_BOX)) {
            if (variant == "ms_office" && !tabs.empty()) {
                const int last = static_cast<int>(tabs.size()) - 1;
                // The selected tab is forced into the list: with three tabs, 7 becomes 2 and -1
                // becomes 0. The test for an empty list above keeps the upper bound from being -1,
                // which std::clamp does not allow.
                return open_tab(static_cast<std::size_t>(std::clamp(active_tab, 0, last)));
            }
            return {"choice"};
        }
        return {};
    }
    if (y >= 0 && y <= 48) {
        // Window controls are tested before the fixed strip regions, so they win where both would
        // match. The regions exclude their right edge: x = 195 belongs to the second one.
        const std::string action = control_window_action(x, y);
        if (!action.empty())
            return {action};
        if (x >= 80 && x < 195)
            return {"operation", -1, 0};
        if (x >= 195 && x < 310)
            return {"operation", -1, 3};
        if (x >= 310 && x < 430)
            return {"operation", -1, 5};
        return {};
    }
    if (point_inside(x, y, CATALOGUE_BUTTON_BOX))
        return {"choice"};
    return {};
}

std::string office_tab_icon(std::string_view section_code)
{
    static const std::array<std::pair<std::string_view, const char*>, 9> icons = {{
        {"choice", "▤"}, {"basic_operation", "▣"}, {"web", "@"}, {"wps_word", "W"}, {"wps_sheet", "S"},
        {"wps_presentation", "P"}, {"ms_word", "W"}, {"ms_excel", "E"}, {"ms_powerpoint", "P"},
    }};
    for (const auto& [code, icon] : icons) {
        if (code == section_code)
            return icon;
    }
    // An unknown code gets the same glyph as "basic_operation".
    return "▣";
}

ControllerTabIcon controller_tab_icon(const std::string& section_code, const ReferenceRandomTheme* theme,
                                      const std::map<std::string, std::string>& palette)
{
    // Per code: the fill and label tokens without the theme, and the theme colour of an office program's icon
    // (empty: the palette's body colour with a palette label colour).
    struct Row {
        const char* fill;
        const char* foreground;
        const char* theme_fill;
        const char* theme_foreground;
    };
    static const std::map<std::string, Row> rows = {
        {"choice", {"card_background", "primary_text", "", "top_bar"}},
        {"basic_operation", {"card_background", "text_secondary", "", "text"}},
        {"web", {"card_background", "text_primary", "", "text"}},
        {"wps_word", {"brand", "on_primary", "word_icon", "on_color"}},
        {"wps_sheet", {"primary_pressed", "on_primary", "sheet_icon", "on_color"}},
        {"wps_presentation", {"wrong_text", "on_primary", "presentation_icon", "on_color"}},
        {"ms_word", {"brand", "on_primary", "word_icon", "on_color"}},
        {"ms_excel", {"primary_pressed", "on_primary", "sheet_icon", "on_color"}},
        {"ms_powerpoint", {"wrong_text", "on_primary", "presentation_icon", "on_color"}},
    };
    const auto row = rows.find(section_code);
    const std::string label = row == rows.end() ? "▣" : office_tab_icon(section_code);
    // Unknown codes take the design tokens even when a theme is given, so neither the theme nor
    // the palette is read for them.
    if (row == rows.end())
        return {ui_kit::color("card_background"), ui_kit::color("primary_text"), label};
    if (!theme)
        return {ui_kit::color(row->second.fill), ui_kit::color(row->second.foreground), label};
    // The dereference tests for an empty string by its first character. From here on the palette
    // must contain "body" and the label colours named in the table, as at() throws
    // std::out_of_range for a missing key.
    const std::string fill = *row->second.theme_fill ? reference_color(theme, row->second.theme_fill)
                                                     : palette.at("body");
    return {fill, palette.at(row->second.theme_foreground), label};
}

} // namespace zedo::mock_exam
