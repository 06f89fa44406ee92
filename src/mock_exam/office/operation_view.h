#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

// What the Office operation section window shows, computed without windows: its checked items, the section
// order of its tabs, its colours and tab icons, the question prompt and the score texts.
namespace zedo::mock_exam {

using base::Value;

struct ReferenceRandomTheme;

/// The operation items of the paper (`build_wps_operation_items`), checked: a paper with sections must be a
/// valid snapshot of its subject ("Office模拟考试试卷快照结构不完整。"), one without must have exactly five
/// items ("一级WPS操作题结构不完整。"), and there must be items ("Office模拟考试缺少操作题。"); base::ValueError.
Value validated_wps_operation_items(const Value& paper);

/// (code, title) of the six tabs: the paper's `sections` when they are exactly six maps with a code and a
/// title, else the default order (choice, basic operation, internet, WPS writer, spreadsheet, presentation).
std::vector<std::pair<std::string, std::string>> operation_section_order(const Value& paper);

/// The controller palette with the roles muted, disabled, border, current_question, warning and on_color
/// added or replaced, from the reference theme or the design tokens.
std::map<std::string, std::string> operation_render_palette(const ReferenceRandomTheme* theme);

struct OperationTabIcon {
    std::string fill;
    std::string foreground;
    std::string label;
};
/// The small square of a section's tab.
OperationTabIcon operation_tab_icon(const std::string& section_code, const ReferenceRandomTheme* theme,
                                    const std::map<std::string, std::string>& palette);

/// The labels of the window buttons: pin, minimise, maximise, dock left, dock right.
std::vector<std::string> operation_window_controls();

/// A score as text: whole numbers without fraction, else at most two decimals without trailing zeros; a value
/// that is no number as its text, an empty one as "0".
std::string format_score(const Value& score);

/// The prompt of an item: the pending text, the task list (with the file-operation header), else the title.
std::string operation_prompt_text(const Value& item);

} // namespace zedo::mock_exam
