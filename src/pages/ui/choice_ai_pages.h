#pragma once

#include "pages/ui/choice_question_page.h"

#include <set>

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

/// The "总评分" button of the AI pages' side panels.
QWidget* ai_grade_button(QWidget* parent, std::function<void()> command);

} // namespace zedo::pages
