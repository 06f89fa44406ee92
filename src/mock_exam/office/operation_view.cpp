// The texts, colours and tab order of the Office operation section window.

#include "mock_exam/office/operation_view.h"

#include <cmath>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/record_text.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/question_sessions.h"
#include "mock_exam/reference_theme.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {

// The order of the checks decides which message the user sees: the snapshot check comes first,
// then the five-item rule, then the test for no items.
Value validated_wps_operation_items(const Value& paper)
{
    Value items = build_wps_operation_items(paper);
    const Value* sections = paper.is_map() ? paper.get("sections") : nullptr;
    // A `sections` value that is missing, not a list or an empty list counts as no sections, so
    // such a paper is held to the five-item rule instead of the snapshot check.
    const bool with_sections = sections != nullptr && sections->is_list() && !sections->items().empty();
    std::string subject = mock_exam::member_text(paper, "subject_code");
    if (subject.empty())
        subject = "14";
    if (with_sections && !valid_office_paper_snapshot(paper, subject))
        throw base::ValueError("Office模拟考试试卷快照结构不完整。");
    if (!with_sections && items.items().size() != 5)
        throw base::ValueError("一级WPS操作题结构不完整。");
    // Reached with no items only by a paper with sections, because one without sections and
    // without items has already failed the five-item rule.
    if (items.items().empty())
        throw base::ValueError("Office模拟考试缺少操作题。");
    return items;
}

std::vector<std::pair<std::string, std::string>> operation_section_order(const Value& paper)
{
    std::vector<std::pair<std::string, std::string>> order;
    const Value* sections = paper.is_map() ? paper.get("sections") : nullptr;
    // The stored sections are used as a whole or not at all. If the third one lacks a title, the
    // loop stops with two entries, the size test below fails and the default order is returned, so
    // stored and default tabs are not mixed.
    if (sections != nullptr && sections->is_list() && sections->items().size() == 6) {
        for (const Value& section : sections->items()) {
            const std::string code = mock_exam::member_text(section, "code");
            const std::string title = mock_exam::member_text(section, "title");
            if (code.empty() || title.empty())
                break;
            order.emplace_back(code, title);
        }
        if (order.size() == 6)
            return order;
    }
    return {{"choice", "选择题"},   {"basic_operation", "基本操作"}, {"web", "上网"},
            {"wps_word", "WPS文字"}, {"wps_sheet", "WPS表格"},       {"wps_presentation", "WPS演示"}};
}

// `theme` may be null, which selects the design tokens. The controller palette must already hold
// `tab_fill`, since `at` throws std::out_of_range for a missing key.
std::map<std::string, std::string> operation_render_palette(const ReferenceRandomTheme* theme)
{
    std::map<std::string, std::string> palette = controller_render_palette(theme);
    palette["tabs"] = palette.at("tab_fill");
    // role, reference key, design token
    static const char* const roles[][3] = {
        {"muted", "muted_dark", "text_secondary"},     {"disabled", "disabled", "disabled_background"},
        {"border", "border_blue_gray", "border_hover"}, {"current_question", "selected", "primary"},
        {"warning", "instruction_yellow", "warning_background"}, {"marked", "marked", "wrong"},
        {"on_color", "white", "on_primary"},
    };
    // Column one is the role written, column two the key read with a theme, column three the token
    // read without one. `warning`, for example, becomes `instruction_yellow` or
    // `warning_background`. The assignment overwrites a role that the controller palette already
    // set.
    for (const auto& role : roles)
        palette[role[0]] = theme != nullptr ? reference_color(theme, role[1]) : ui_kit::color(role[2]);
    return palette;
}

// The palette is read only when a theme is given, and then it must hold `on_color`, `body`,
// `top_bar` and `text`, as `operation_render_palette` is expected to be its source. Without a
// theme the colours come from the design tokens alone.
OperationTabIcon operation_tab_icon(const std::string& code, const ReferenceRandomTheme* theme,
                                    const std::map<std::string, std::string>& palette)
{
    const std::string label = office_tab_icon(code);
    const auto token = [](const char* name) { return ui_kit::color(name); };
    if (code == "wps_word" || code == "ms_word")
        return theme ? OperationTabIcon{reference_color(theme, "word_icon"), palette.at("on_color"), "W"}
                     : OperationTabIcon{token("brand"), token("on_primary"), "W"};
    if (code == "wps_sheet" || code == "ms_excel")
        return theme ? OperationTabIcon{reference_color(theme, "sheet_icon"), palette.at("on_color"), label}
                     : OperationTabIcon{token("primary_pressed"), token("on_primary"), label};
    if (code == "wps_presentation" || code == "ms_powerpoint")
        return theme ? OperationTabIcon{reference_color(theme, "presentation_icon"), palette.at("on_color"), "P"}
                     : OperationTabIcon{token("wrong_text"), token("on_primary"), "P"};
    // Sections other than the three document kinds share the body fill under a theme and differ
    // only in the foreground, where `choice` takes the top bar colour.
    if (theme != nullptr && (code == "choice" || code == "basic_operation" || code == "web"))
        return {palette.at("body"), palette.at(code == "choice" ? "top_bar" : "text"), label};
    if (code == "basic_operation")
        return {token("card_background"), token("text_secondary"), label};
    if (code == "web")
        return {token("card_background"), token("text_primary"), label};
    // Serves `choice` without a theme, and an unknown section code with or without one.
    return {token("card_background"), token("primary_text"), label};
}

std::vector<std::string> operation_window_controls()
{
    return {"⌖", "—", "□", "≪", "≫"};
}

std::string format_score(const Value& score)
{
    if (score.is_null())
        return "0";
    // A bool is kept out of the number path, so it is shown as its config text and not formatted
    // as a score.
    const std::optional<double> number = score.is_bool() ? std::nullopt : base::number_of(score);
    if (!number) {
        const std::string text = config_text(score);
        return text.empty() ? "0" : text;
    }
    // The finite test is needed because floor of infinity equals infinity and would pass as a
    // whole number. So 20.0 gives "20", while 2.5 goes on to the two-decimal form and gives "2.5".
    if (std::isfinite(*number) && *number == std::floor(*number))
        return base::format_fixed(*number, 0);
    return base::format_fixed(*number, 2, true);
}

std::string operation_prompt_text(const Value& item)
{
    const std::string status = mock_exam::member_text(item, "status");
    // An item without a status is treated as ready; any other text than "ready" shows the pending
    // form with the section title, the score and the status message.
    if (!status.empty() && status != "ready") {
        const std::string title = mock_exam::member_text(item, "section_title");
        const std::string message = mock_exam::member_text(item, "status_message");
        const Value* score = item.get("score");
        return (title.empty() ? "待接入题型" : title) + "（" + format_score(score ? *score : Value()) + "分）\n\n" +
               (message.empty() ? PENDING_MESSAGE : message);
    }
    const Value* payload = item.get("payload");
    const Value* tasks = payload != nullptr && payload->is_map() ? payload->get("tasks") : nullptr;
    if (tasks != nullptr && tasks->is_list() && !tasks->items().empty()) {
        std::string text = mock_exam::member_text(item, "section_code") == "basic_operation"
                               ? "Windows 基本操作题，不限制操作的方式\n******** 本题型共有5小题 ********\n\n"
                               : "请根据题目要求，完成下列操作：\n\n";
        std::size_t number = 0;
        // `number` is both the counter and the separator test: the first task gets no line break
        // before it, so two tasks give "1. a" and "2. b" on separate lines. A task with no text or
        // title still takes its number, which keeps the numbering equal to the place in the list.
        for (const Value& task : tasks->items()) {
            std::string line = task.is_map() ? mock_exam::member_text(task, "text") : config_text(task);
            if (task.is_map() && line.empty())
                line = mock_exam::member_text(task, "title");
            text.append(number ? "\n" : "").append(std::to_string(number + 1)).append(". ").append(line);
            ++number;
        }
        return text;
    }
    return mock_exam::member_text(item, "title");
}

} // namespace zedo::mock_exam
