/*
 * Holds the selection and the number grid of a question picker and hands the choice back through a
 * callback. A subclass has to call make_number_buttons() before place_numbers(): placing first
 * would record the column count with no buttons, and the same count later would return early.
 * Resize events reaching the event filter go through columns_for() to place_numbers(). Return runs
 * confirm(), which calls the callback before close(), as closing deletes the window.
 */
#include "pages/operation/ui/picker_base.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <algorithm>

namespace zedo::pages {

OperationPickerBase::OperationPickerBase(QWidget* page, base::Value::Items questions, std::vector<std::string> states,
                                         std::size_t current, std::function<void(std::size_t)> confirm)
    : QWidget(page, Qt::Window), m_questions(std::move(questions)), m_states(std::move(states)),
      m_selected(std::min(current, m_questions.empty() ? 0 : m_questions.size() - 1)), m_confirm(std::move(confirm))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("按题号选择题目");
}

long OperationPickerBase::count_in_state(const char* state) const
{
    return static_cast<long>(std::count(m_states.begin(), m_states.end(), state));
}

void OperationPickerBase::make_number_buttons(QWidget* canvas, QGridLayout* grid, ui_kit::PickerOptions look)
{
    m_grid = grid;
    for (std::size_t i = 0; i < m_questions.size(); ++i) {
        // A states list shorter than the question list is allowed; the questions past its end
        // count as unanswered.
        const std::string state = i < m_states.size() ? m_states[i] : "unanswered";
        m_buttons.push_back(
            new ui_kit::QuestionPickerButton(canvas, std::to_string(i + 1), state, [this, i] { select(i); }, look));
    }
}

void OperationPickerBase::place_numbers(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // Taken out first, so the grid does not hold the button in two cells. With 5 columns,
        // index 7 goes to row 1, column 2.
        m_grid->removeWidget(m_buttons[i]);
        m_grid->addWidget(m_buttons[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
}

void OperationPickerBase::mark_selected(std::size_t index)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->set_selected(i == index);
}

void OperationPickerBase::confirm()
{
    if (m_confirm && !m_questions.empty())
        m_confirm(m_selected);
    close();
}

void OperationPickerBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
    } else if (event->key() == Qt::Key_Escape) {
        close();
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool OperationPickerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        place_numbers(columns_for(static_cast<QWidget*>(watched)->width()));
    // The resize is only observed; it still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

} // namespace zedo::pages
