// The operation page's side panel with its actions and source card, and the compact toolbar of the small and
// docked windows.
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "pages/operation/questions.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

using ui_kit::color;

// Fills the fixed-width right column from top to bottom: the action buttons, the source card, then
// a stretch that keeps both at the top. `m_source_label` starts empty and is the part to update
// when the question changes.
void PythonBasicOperationPage::_build_side_panel()
{
    m_side_panel = bordered_frame(m_root_grid->parentWidget(), "sidebar", "line", "left",
                                  ui_kit::layout_int(m_layout, "separator_width"));
    m_side_panel->setFixedWidth(ui_kit::layout_int(m_layout, "side_width"));
    m_root_grid->addWidget(m_side_panel, 1, 1);
    auto* column = new QVBoxLayout(m_side_panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* actions = new QWidget(m_side_panel);
    auto* grid = new QGridLayout(actions);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // Keyed by the captions in `SIDE_ACTIONS`, which sets the order. A caption there without an
    // entry here makes `commands.at` throw `std::out_of_range`, so change the two together. The
    // toolbox command looks its button up when clicked, because `m_side_buttons` is still to be
    // filled at this point.
    const std::map<std::string, std::function<void()>> commands = {
        {"考生文件夹", [this] { _open_candidate_folder(); }},
        {"工具箱", [this] { _open_python_toolbox_menu(m_side_buttons["工具箱"]); }},
        {"抽取资源", [this] { _extract_materials(); }},
        {"查看原始素材", [this] { _open_original_materials_window(); }},
        {"满分答案", [this] { _apply_reference_answer(); }},
        {"总评分", [this] { _open_scoring_result_window(); }}};
    const std::vector<int> size = ui_kit::layout_tuple(m_layout, "action_button");
    for (std::size_t i = 0; i < SIDE_ACTIONS().size(); ++i) {
        const std::string& text = SIDE_ACTIONS()[i];
        auto* button =
            new ui_kit::PracticeToolbarButton(actions, text, commands.at(text), action_colours(text, size[0], size[1]));
        // Fills two columns row by row: index 3 goes to row 1, column 1.
        grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
        m_side_buttons[text] = button;
    }
    column->addWidget(actions);
    auto* card_cell = new QWidget(m_side_panel);
    auto* card_layout = new QVBoxLayout(card_cell);
    card_layout->setContentsMargins(12, 18, 12, 0);
    QWidget* card = bordered_frame(card_cell, "panel", "border_default");
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(12, 10, 12, 12);
    inner->addWidget(styled_label(card, "题目来源", "caption_strong", "primary_text"));
    m_source_label = styled_label(card, "", "auxiliary", "muted");
    m_source_label->setWordWrap(true);
    m_source_label->setMaximumWidth(ui_kit::layout_int(m_layout, "source_wraplength") - 28);
    inner->addWidget(m_source_label);
    card_layout->addWidget(card);
    column->addWidget(card_cell);
    column->addStretch(1);
}

// Puts a second toolbar into the same grid cells as the full one, hidden at first. Only one of the
// two should be visible at a time, or they overlap.
void PythonBasicOperationPage::_build_basic_compact_toolbar()
{
    if (!_uses_reference_operation_shell())
        return;
    m_compact_toolbar = ui_kit::make_filled_frame(m_root_grid->parentWidget(), color("primary_soft"));
    m_compact_toolbar->setFixedHeight(ui_kit::layout_int(m_layout, "toolbar_height"));
    m_root_grid->addWidget(m_compact_toolbar, 0, 0, 1, 2);
    // Each entry is caption, x position, width and command. The first four follow a step of 66 (7,
    // 73, 139, 205) and end at 265; the restore button stands apart, from 355 to 438. These
    // positions are fixed and don't follow the window's width.
    const std::vector<std::tuple<std::string, int, int, std::function<void()>>> buttons = {
        {"上一题", 7, 60, [this] { _previous_question(); }},
        {"下一题", 73, 60, [this] { _next_question(); }},
        {"文件夹", 139, 60, [this] { _open_candidate_folder(); }},
        {"评分", 205, 60, [this] { _open_scoring_result_window(); }},
        {"恢复窗口", 355, 83, [this] { _restore_basic_full_window(); }}};
    for (const auto& [text, x, width, command] : buttons) {
        QWidget* button = make_page_button(m_compact_toolbar, text, command, toolbar_colours(), width, 28, true);
        button->move(x, 9);
        m_compact_buttons[text] = button;
    }
    m_compact_toolbar->hide();
}

// Uses `find` rather than `operator[]`, so an unknown caption gives null without adding an entry.
ui_kit::PracticeToolbarButton* PythonBasicOperationPage::side_action_button(const std::string& text) const
{
    const auto found = m_side_buttons.find(text);
    return found == m_side_buttons.end() ? nullptr : found->second;
}

// The caption must match exactly, including the line break inside the one for the pinned small
// window. Unknown captions give null.
QWidget* PythonBasicOperationPage::toolbar_button(const std::string& text) const
{
    const auto found = m_toolbar_buttons.find(text);
    return found == m_toolbar_buttons.end() ? nullptr : found->second;
}

// Gives null for any caption on plain pages, because `_build_basic_compact_toolbar` returns there
// before filling the map.
QWidget* PythonBasicOperationPage::compact_button(const std::string& text) const
{
    const auto found = m_compact_buttons.find(text);
    return found == m_compact_buttons.end() ? nullptr : found->second;
}

} // namespace zedo::pages
