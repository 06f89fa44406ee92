#pragma once

// The page header first: it keeps the learning services ahead of the Qt headers.
#include "pages/choice/ui/question_page.h"

#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace zedo::ui_kit {
class CanvasControl;
class QuestionPickerButton;
} // namespace zedo::ui_kit

namespace zedo::pages {

class ChoiceQuestionPage;

/// The "查找" window: keyword search over the page's current list; releasing the mouse on a row shows that
/// question and closes the window.
class ChoiceSearchWindow : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceSearchWindow(ChoiceDialogHost& host);

    /// Runs the search with the entry's text.
    void run_search();
    QLineEdit* entry() const { return m_entry; }
    QLabel* hint() const { return m_hint; }
    /// The result rows (each a widget whose release opens its question) and the placeholder text, if shown.
    const std::vector<QWidget*>& rows() const { return m_rows; }
    QString placeholder_text() const;

private:
    void add_row(int position, const base::Value& question, const std::vector<std::string>& tokens);

    ChoiceDialogHost& m_host;
    bool m_reference = false;
    QLineEdit* m_entry = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_list_layout = nullptr;
    QLabel* m_placeholder = nullptr;
    std::vector<QWidget*> m_rows;
};

/// The "按题号选择题目" window: a number grid with the questions' states, a preview and the confirm buttons.
class ChoiceQuestionPicker : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceQuestionPicker(ChoiceQuestionPage& page);

    const std::vector<ui_kit::QuestionPickerButton*>& buttons() const { return m_buttons; }
    QLabel* summary() const { return m_summary; }
    QLabel* preview() const { return m_preview; }
    int selected() const { return m_selected; }
    /// Selects a position (the preview follows).
    void select(int position);
    /// "确定选择": shows the selected question and closes.
    void confirm();
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout_buttons(int width);

    ChoiceQuestionPage& m_page;
    bool m_reference = false;
    int m_selected = 0;
    int m_columns = 1;
    QWidget* m_grid = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_selection_line = nullptr;
    std::vector<ui_kit::QuestionPickerButton*> m_buttons;
};

/// The "设置题库版本" window of the choice pages: all questions, the latest one to three exam sessions, or the
/// ticked sessions.
class ChoiceBankFilter : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceBankFilter(ChoiceDialogHost& host);

    /// The radio buttons in order: all, recent 1, 2, 3, custom.
    const std::vector<QRadioButton*>& modes() const { return m_modes; }
    const std::vector<QCheckBox*>& ticks() const { return m_ticks; }
    /// "确定选择": applies the choice; the window closes only when the list was replaced.
    void apply();

private:
    ChoiceDialogHost& m_host;
    std::vector<long long> m_sessions;
    std::vector<QRadioButton*> m_modes;
    std::vector<QCheckBox*> m_ticks;
};

} // namespace zedo::pages
