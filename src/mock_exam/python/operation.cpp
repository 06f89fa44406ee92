/*
 * Answers the questions the Python operation windows ask without holding any window itself: which
 * action lies under a point, where a section starts, how the sidebar is placed, which command
 * opens IDLE and whether the time notice is due. The click functions turn coordinates into action
 * names or indexes and leave acting on them to the caller. No state is kept between calls, so
 * page, count and time are passed in.
 */
#include "mock_exam/python/operation.h"
#include "base/paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper_detail.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

bool flag_set(const Value& config, const char* key)
{
    const Value* value = config.get(key);
    // Only a real boolean true counts; a number or a text is taken as not set.
    return value && value->is_bool() && value->as_bool();
}

bool ends_with_py(const std::string& name)
{
    if (name.size() < 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    // The unsigned char parameter matters, as `tolower` is undefined for negative values, which
    // bytes of UTF-8 names can be. "A.PY" passes and "a.pyw" does not.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".py";
}

} // namespace

std::map<std::string, std::string> python_operation_colours(const ReferenceRandomTheme* theme)
{
    std::map<std::string, std::string> colours = ui_kit::COLORS();
    if (theme == nullptr)
        return colours;
    // design-token role, exam-room colour
    static const char* const roles[][2] = {
        {"card_background", "white"}, {"secondary_background", "panel_gray"}, {"primary_text", "text"},
        {"text_primary", "text"},     {"border_control", "border_blue_gray"}, {"on_primary", "white"},
        {"border_hover", "selected"}, {"primary_pressed", "tab_blue"},
    };
    // Only the listed roles are overwritten; the others keep their standard colours.
    for (const auto& role : roles)
        colours[role[0]] = reference_color(theme, role[1]);
    return colours;
}

// The section code wins; without one, the title is looked up and must match exactly. An unknown
// title gives an empty text.
std::string python_item_section(const Value& item)
{
    const std::string code = mock_exam::member_text(item, "section_code");
    if (!code.empty())
        return code;
    const std::string title = mock_exam::member_text(item, "section");
    for (const detail::PythonSection& section : detail::PYTHON_SECTIONS)
        if (title == section.title)
            return section.code;
    return "";
}

std::optional<int> python_header_action(double design_x)
{
    if (design_x < 1560 || design_x >= 1720)
        return std::nullopt;
    // The strip holds four cells of 40 units, numbered 0 to 3: x = 1605 gives 45 / 40, cut to 1.
    return static_cast<int>((design_x - 1560) / 40);
}

bool is_submit_top_point(double design_x, double design_y)
{
    // Both ends are inclusive here, unlike the half-open ranges of the other header hits.
    return design_x >= 1824 && design_x <= 1920 && design_y >= 0 && design_y <= 40;
}

std::string python_chrome_action(double x, double y)
{
    if (y < 0 || y >= 46)
        return "";
    // Each range includes its start and excludes its end, so x = 661 belongs to "minimize" alone.
    static const struct {
        double from;
        double below;
        const char* action;
    } buttons[] = {{639, 661, "pin"},       {661, 683, "minimize"},  {683, 706, "maximize"},
                   {706, 728, "dock_left"}, {728, 750, "dock_right"}};
    for (const auto& button : buttons)
        if (x >= button.from && x < button.below)
            return button.action;
    return "";
}

WorkArea python_sidebar_rect(const std::string& edge, const WorkArea& work_area)
{
    // At most 500 wide, narrower on a small work area, and never below 1. On an area from 0 to
    // 1920, the right edge gives 1420 to 1920; any edge other than "right" docks left.
    const int width = std::max(1, std::min(500, work_area.right - work_area.left));
    WorkArea rect = work_area;
    if (edge == "right")
        rect.left = rect.right - width;
    else
        rect.right = rect.left + width;
    return rect;
}

// The three bands of y do not overlap, so their order is free. Points in the gaps between buttons
// give an empty click.
PythonOperationClick python_operation_click(double x, double y, std::size_t count, std::int64_t page_start)
{
    if (y >= 10 && y <= 48 && x < 430) {
        if (x < 80)
            return {"choice", "", 0};
        if (x < 195)
            return {"section", "basic_operation", 0};
        if (x < 310)
            return {"section", "simple_application", 0};
        return {"section", "comprehensive_application", 0};
    }
    if (y >= 405 && y <= 450) {
        const double numbers_end = count <= 6 ? 230 : 510;
        if (x >= 0 && x <= numbers_end) {
            // Numbers are 36 units apart, starting at 2. With `page_start` 6, x = 75 gives
            // floor(73 / 36) = 2 and so index 8. `floor` turns x = 1 into -1, which the range
            // check rejects on the first page, where a plain cast would give 0.
            const auto index = page_start + static_cast<std::int64_t>(std::floor((x - 2) / 36));
            if (index >= 0 && index < static_cast<std::int64_t>(count))
                return {"question", "", index};
            return {};
        }
        if (x >= 645)
            return {"next", "", 0};
        if (x >= 550)
            return {"previous", "", 0};
        return {};
    }
    if (y >= 50 && y <= 95) {
        if (x < 95)
            return {"previous", "", 0};
        if (x < 190)
            return {"next", "", 0};
        if (x < 275)
            return {"toolbox", "", 0};
        if (x < 405)
            return {"folder", "", 0};
        if (x >= 620)
            return {"originals", "", 0};
    }
    return {};
}

std::int64_t python_section_start(const Value& items, const std::string& section_code)
{
    if (items.is_sequence()) {
        const auto& list = items.items();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (mock_exam::member_text(list[i], "section_code") == section_code)
                return static_cast<std::int64_t>(i);
    }
    // Reached when no item carries the section: fixed starting positions are used, and 0 for any
    // other code.
    if (section_code == "simple_application")
        return 3;
    if (section_code == "comprehensive_application")
        return 5;
    return 0;
}

std::vector<std::string> python_idle_command(const std::vector<std::string>& interpreter,
                                             const fs::path& question_folder)
{
    std::vector<std::string> command = interpreter;
    command.push_back("-m");
    command.push_back("idlelib");
    std::vector<std::string> files;
    std::error_code error;
    // The error-code overloads make an unreadable folder end the loop instead of throwing; IDLE
    // then opens without a file. Subfolders are not searched.
    for (fs::directory_iterator it(question_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && ends_with_py(base::path_utf8(it->path().filename())))
            files.push_back(base::path_utf8(it->path()));
    }
    // Directory order is unspecified, so the smallest path is chosen to open the same file each
    // time.
    if (!files.empty())
        command.push_back(*std::min_element(files.begin(), files.end()));
    return command;
}

bool python_time_notice_due(const Value& config, const Value& attempt, double now)
{
    // Exams shorter than five minutes get no notice; a missing duration does not prevent it.
    const auto duration = positive_integer(config.get("duration_minutes"));
    if (duration && *duration < 5)
        return false;
    const double deadline = member_number(config.get("_mock_exam_deadline_at"));
    if (std::isnan(deadline))
        return false;
    const double left = deadline - now;
    // Due from exactly 300 seconds left down to just above 0.
    if (left <= 0 || left > 300)
        return false;
    if (flag_set(config, "_mock_exam_submission_in_progress") || flag_set(config, "_mock_exam_submission_finished"))
        return false;
    if (mock_exam::member_text(attempt, "status") != "in_progress")
        return false;
    // The mark is only read here. The caller has to store it after showing the notice, or the
    // notice stays due on later calls.
    const Value& metadata = records::map_or_empty(attempt.get("metadata"));
    const Value* shown = metadata.get("python_five_minute_notice");
    return !(shown && shown->is_bool() && shown->as_bool());
}

} // namespace zedo::mock_exam
