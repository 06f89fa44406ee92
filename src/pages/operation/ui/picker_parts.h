#pragma once

#include <QString>
#include <functional>
#include <string>

class QLabel;
class QScrollArea;
class QTextEdit;
class QWidget;

// The strips and panels the "按题号选择题目" windows of the reference look share.
namespace zedo::pages {

/// Sizes, centres and colours a picker window by the picker dialog layout (its size also the minimum) and
/// returns the height of its action strip. `class_name` names the window's class for its style sheet.
int place_picker_window(QWidget* window, const char* class_name);

/// A frameless scroll area whose content follows its width, with the 12-pixel scroll bar of the pickers.
QScrollArea* picker_scroll_area(QWidget* parent);

/// The bordered number panel of the pickers, 552 wide, holding `scroll` (made here) inside `margins`.
QWidget* picker_number_panel(QWidget* parent, int left, int top, int right, int bottom, QScrollArea** scroll);

/// How the legend draws its state circles: the picker circles of the reference pickers, or the plain circles of
/// the chapter picker (from (4, 6) to (22, 24), 2-pixel outline, "未做" outlined in `cool_line`).
enum class PickerLegend { picker_circles, plain_circles };

/// The 34-high summary strip: a rounded card holding `summary` (the label is returned through `label`) and the
/// legend of the four states at the right.
QWidget* picker_summary_strip(QWidget* parent, const std::string& summary, QLabel** label,
                              PickerLegend legend = PickerLegend::picker_circles);

/// "总题量：{}  做对：{}  做错：{}  标记：{}".
std::string picker_summary_text(std::size_t total, long correct, long wrong, long marked);

/// The bordered preview panel; its read-only text block (character wrap, body font, arrow cursor) is returned
/// through `text`.
QWidget* picker_preview_panel(QWidget* parent, QTextEdit** text);

/// Inserts "提示：" in the danger colour and strong body font, then `hint` in the plain format.
void insert_picker_hint(QTextEdit* preview, const std::string& hint);

/// The action strip `height` high: the selection line at (182, 14) (returned through `selected`), "确定选择" and
/// "取消".
QWidget* picker_action_strip(QWidget* parent, int height, QLabel** selected, std::function<void()> confirm,
                             std::function<void()> cancel);

/// "选中第{}题  内部编号：{}" with the position from 1 and the internal id ("-" when empty).
QString picker_selection_text(std::size_t index, const std::string& internal_id);

} // namespace zedo::pages
