#pragma once

#include <QTextOption>
#include <functional>
#include <string>

#include "ui_kit/ui/practice_buttons.h"

class QBoxLayout;
class QFont;
class QLabel;
class QScrollArea;
class QTextEdit;
class QWidget;

// The looks the operation page's windows share: labels by text role and colour token, and its buttons.
namespace zedo::pages {

/// A label in the font of a text role (none: the default font) and the colour of a token.
QLabel* styled_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour);
/// Gives a label the font of a typography role (none when empty) and a colour token on a clear background.
QLabel* style_label(QLabel* label, const std::string& role, const std::string& colour);

/// The question prompt of an operation page: read-only, frameless, never scrolling itself (the page scrolls),
/// arrow cursor, `panel` background, text in the colour token `ink`, the document margin given.
QTextEdit* question_prompt_edit(QWidget* parent, const QFont& font, QTextOption::WrapMode wrap,
                                const std::string& ink, int margin);

/// Fills `host` (`margin` pixels in) with the question area's scroll area: frameless, vertical only, with the
/// 12-pixel scroll bar; its content follows its width.
QScrollArea* add_question_scroll_area(QWidget* host, int margin);

/// A frame filled with a colour token and outlined by another (`sides` "all" or "left"), 1 pixel wide unless given.
QWidget* bordered_frame(QWidget* parent, const std::string& fill, const std::string& outline,
                        const std::string& sides = "all", int width = 1);

/// The colours of the toolbar buttons: `panel`, hover `hover_background`, pressed `selected_background`, text
/// `ink`, outline `border_default`.
ui_kit::ToolbarButtonOptions toolbar_colours(int width = 60, int height = 28);
/// The primary colours: `primary`, `primary_hover`, `primary_pressed`, text `on_primary`, outline `primary`.
ui_kit::ToolbarButtonOptions primary_colours(int width, int height);
/// The colours of a side-panel action: primary for "总评分", soft with a focus outline for the answers, the
/// toolbar colours otherwise.
ui_kit::ToolbarButtonOptions action_colours(const std::string& action, int width, int height);

/// A toolbar button: a PracticeToolbarButton on the reference look, a PillButton in the same colours otherwise.
QWidget* make_page_button(QWidget* parent, const std::string& text, std::function<void()> command,
                          ui_kit::ToolbarButtonOptions colours, int width, int height, bool reference);

/// The rounded soft button of the dialogs, 38 high: primary, or `primary_soft` with `primary_text`.
QWidget* soft_button(QWidget* parent, const std::string& text, std::function<void()> command, bool primary = false,
                     int width = 86);

/// Adds the "题目来源" card of a side panel to `column` and returns its source text label (wrapping at `wrap`).
QLabel* add_source_card(QWidget* panel, QBoxLayout* column, int wrap);

/// Centres a window at the size of a dialog layout (`window_width` by `window_height`) with its minimum size.
void size_window_from_layout(QWidget* window, const std::string& kind);

} // namespace zedo::pages
