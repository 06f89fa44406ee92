#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

class QGridLayout;
class QLabel;
class QTextEdit;

namespace zedo::shell {
class QuestionPickerButton;
}

namespace zedo::pages {

/// "按题号选择题目" of the subject-66 programming page: numbered circles coloured by state (11 to a row at first,
/// then the grid width divided by 46), a preview of the selected question's prompt with its image and hint, and
/// the selection line.
class ReferenceOperationPicker : public QWidget {
    Q_OBJECT

public:
    /// `split` divides a title into prompt and hint (the page's own rule); `confirm` loads the chosen question.
    ReferenceOperationPicker(QWidget* page, base::Value::Items questions, std::vector<std::string> states,
                             std::size_t current,
                             std::function<std::pair<std::string, std::string>(const std::string&)> split,
                             std::function<void(std::size_t)> confirm);

    void select(std::size_t index);
    void confirm();
    std::size_t selected() const { return m_selected; }
    int columns() const { return m_columns; }
    QLabel* summary_label() const { return m_summary; }
    QLabel* selected_label() const { return m_selected_label; }
    QTextEdit* preview_text() const { return m_preview; }
    const std::vector<shell::QuestionPickerButton*>& number_buttons() const { return m_buttons; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_summary();
    QWidget* build_numbers();
    void lay_out_numbers(int columns);
    void show_preview(const base::Value& question);

    base::Value::Items m_questions;
    std::vector<std::string> m_states;
    std::size_t m_selected = 0;
    std::function<std::pair<std::string, std::string>(const std::string&)> m_split;
    std::function<void(std::size_t)> m_confirm;
    QWidget* m_canvas = nullptr;
    QGridLayout* m_grid = nullptr;
    int m_columns = 0;
    QLabel* m_summary = nullptr;
    QLabel* m_selected_label = nullptr;
    QTextEdit* m_preview = nullptr;
    std::vector<shell::QuestionPickerButton*> m_buttons;
};

} // namespace zedo::pages
