#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"
#include "ui_kit/ui/question_badges.h"

class QGridLayout;
class QLabel;
class QTextEdit;

namespace zedo::pages {

/// What the "按题号选择题目" windows of the operation pages share: a snapshot of the page's list and states, the
/// selection, a grid of numbered circles that reflows when its viewport is resized, and Return to confirm or
/// Escape to close. The windows differ in their layout and in how they show the selected question.
class OperationPickerBase : public QWidget {
    Q_OBJECT

public:
    /// Shows question `index` as the selected one; an index past the list is ignored.
    virtual void select(std::size_t index) = 0;
    /// Hands the selection to the page (when the list is not empty) and closes.
    virtual void confirm();
    std::size_t selected() const { return m_selected; }
    int columns() const { return m_columns; }
    QLabel* summary_label() const { return m_summary; }
    QTextEdit* preview_text() const { return m_preview; }
    const std::vector<ui_kit::QuestionPickerButton*>& number_buttons() const { return m_buttons; }

protected:
    /// A window of `page` starting on `current` (clamped to the list); `confirm` loads the chosen question.
    OperationPickerBase(QWidget* page, base::Value::Items questions, std::vector<std::string> states,
                        std::size_t current, std::function<void(std::size_t)> confirm);

    /// How many questions are in `state` ("correct", "wrong").
    long count_in_state(const char* state) const;
    /// Makes the numbered circle of every question on `canvas` (the grid it is laid out in).
    void make_number_buttons(QWidget* canvas, QGridLayout* grid, ui_kit::PickerOptions look = {});
    /// Puts the circles in rows of `columns` (at least one); the same count as now changes nothing.
    void place_numbers(int columns);
    /// Highlights the circle of question `index` alone.
    void mark_selected(std::size_t index);
    /// The columns that fit a number viewport `width` pixels wide.
    virtual int columns_for(int width) const = 0;

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    base::Value::Items m_questions;
    std::vector<std::string> m_states;
    std::size_t m_selected = 0;
    std::function<void(std::size_t)> m_confirm;
    QGridLayout* m_grid = nullptr;
    int m_columns = 0;
    QLabel* m_summary = nullptr;
    QTextEdit* m_preview = nullptr;
    std::vector<ui_kit::QuestionPickerButton*> m_buttons;
};

} // namespace zedo::pages
