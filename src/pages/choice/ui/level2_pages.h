#pragma once

#include "pages/choice/ui/question_page.h"

namespace zedo::pages {

/// The subject-65 choice page: the public-foundation bank with the vetted Office questions, whose options may
/// earn part of the score; legacy layout.
class MsOfficeLevel2ChoiceQuestionPage : public ChoiceQuestionPage {
    Q_OBJECT

public:
    MsOfficeLevel2ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                     ChoicePageOptions options = {});

    void _load_question(int index) override;
    void _select_answer(const std::string& display_letter) override;

protected:
    void _apply_memorization_highlights() override;
    void _render_analysis_image() override;
};

/// The subject-67 choice page: the base page over the subject's bank.
class WpsOfficeLevel2ChoiceQuestionPage : public ChoiceQuestionPage {
    Q_OBJECT

public:
    WpsOfficeLevel2ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                      ChoicePageOptions options = {});
};

} // namespace zedo::pages
