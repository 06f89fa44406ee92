#pragma once

#include "pages/choice/ui/question_page.h"

#include <QPixmap>
#include <set>

class QLineEdit;
class QTextEdit;

namespace zedo::pages {

/// The multiple-choice page of the AI subject: options are toggled, and "总评分" grades the toggled set.
class AiMultipleChoicePage : public ChoiceQuestionPage {
    Q_OBJECT

public:
    AiMultipleChoicePage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject, ChoicePageOptions options = {});

    void _load_question(int index) override;
    void _select_answer(const std::string& display_letter) override;
    /// Grades the toggled options of the shown question.
    void _grade_current_question();
    const std::set<std::string>& toggled() const { return m_toggled; }
    QWidget* grade_button() const { return m_grade_button; }

private:
    std::set<std::string> m_toggled;
    QWidget* m_grade_button = nullptr;
};

/// The comprehensive-fill page of the AI subject: the prompt with inline numbered blanks, one entry per blank,
/// and "总评分", which scores the entries and opens a score window.
class AiComprehensiveFillPage : public ChoiceQuestionPage {
    Q_OBJECT

public:
    AiComprehensiveFillPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                            ChoicePageOptions options = {});

    void _load_question(int index) override;
    void _select_answer(const std::string&) override {}
    /// Scores the entries, records the score and opens a "评分" window (returned).
    QWidget* _open_ai_scoring_window();

    QTextEdit* prompt() const { return m_prompt; }
    QLabel* question_number() const { return m_number; }
    const std::vector<QLineEdit*>& entries() const { return m_entries; }
    int inline_blank_count() const { return m_inline_blanks; }
    QLabel* source_label() const { return m_source; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_fill_area();
    void render_prompt(const std::string& title);
    void adjust_prompt_height();

    QTextEdit* m_prompt = nullptr;
    QLabel* m_number = nullptr;
    QWidget* m_answers = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_source = nullptr;
    std::vector<QLineEdit*> m_entries;
    int m_inline_blanks = 0;
    bool m_height_pending = false;
};

/// The circled number of a blank, as a picture.
QPixmap ai_fill_number_badge(const std::string& number);

/// The "总评分" button of the AI pages' side panels.
QWidget* ai_grade_button(QWidget* parent, std::function<void()> command);

} // namespace zedo::pages
