/*
 * Adapts the base choice page to two subjects by passing hooks to its constructor and, for the
 * Office page, overriding some steps. The Office hooks supply the bank, extra question fields and
 * a session date. Its overrides treat questions with observed scores apart, since an option there
 * can earn part of the mark; other questions take the base path. The WPS page passes just a class
 * name and keeps the base behaviour.
 */
#include "pages/choice/ui/level2_pages.h"

#include <QLabel>

#include "pages/choice/office_level2.h"
#include "shell/ui/subject_home.h"
#include "subjects/ms65/verified_choices.h"
#include "ui_kit/ui/choice_option_card.h"

namespace zedo::pages {

namespace {

// The bank hook captures a copied flag instead of the options reference, so it can still be called
// after the options are gone.
ChoicePageHooks office_hooks(const ChoicePageOptions& options)
{
    ChoicePageHooks hooks;
    hooks.class_name = "MsOfficeLevel2ChoiceQuestionPage";
    const bool chapter_page = options.chapter.has_value();
    hooks.bank = [chapter_page](const shell::SubjectHomeShell& home, const ChoiceBankContext&) {
        Value bank = shell::question_bank_for_subject_code("65", OFFICE_PUBLIC_CHAPTER, home.subject_runtime());
        // The vetted Office questions join only the full-bank page of a home with a runtime.
        if (!chapter_page && home.subject_runtime() != nullptr) {
            bank = subjects::with_verified_office_choices(bank, shell::content_root_for_home(&home));
        }
        // Runs last, over the merged list, so the vetted questions pass through the same step as
        // the public ones.
        return office_level2_choice_bank(bank);
    };
    hooks.extend_question = add_office_scoring_fields;
    hooks.extra_dates = {{78, "2026年9月"}};
    return hooks;
}

ChoicePageHooks wps_hooks()
{
    ChoicePageHooks hooks;
    hooks.class_name = "WpsOfficeLevel2ChoiceQuestionPage";
    return hooks;
}

} // namespace

// options goes to the base without std::move because office_hooks reads it in the same argument
// list, where the order of evaluation is not fixed.
MsOfficeLevel2ChoiceQuestionPage::MsOfficeLevel2ChoiceQuestionPage(shell::SubjectHomeShell& home,
                                                                   shell::SubjectIdentity subject,
                                                                   ChoicePageOptions options)
    : ChoiceQuestionPage(home, std::move(subject), options, office_hooks(options))
{
    // The base constructor showed question 1 with the base steps; show it again with this page's own.
    _load_question(0);
}

void MsOfficeLevel2ChoiceQuestionPage::_load_question(int index)
{
    // The base load comes first: rendering writes the plain answer text, which would overwrite the
    // label set below.
    ChoiceQuestionPage::_load_question(index);
    const Value& question = practice().current_question();
    if (has_observed_scores(question)) {
        answer_label()->setText(QString::fromStdString(office_answer_label(practice())));
    }
}

void MsOfficeLevel2ChoiceQuestionPage::_render_analysis_image()
{
    const Value& question = practice().current_question();
    const bool vetted = is_office_vetted_chapter(question_text(question, "chapter"));
    const bool has_analysis =
        !question_text(question, "analysis").empty() || !question_text(question, "analysis_image").empty();
    // Heading and text are hidden just for a vetted question with neither analysis text nor image.
    // The base call below still runs in that case, so the image label follows the current
    // question.
    const bool show = !vetted || has_analysis;
    explanation_heading()->setVisible(show);
    explanation_text_label()->setVisible(show);
    ChoiceQuestionPage::_render_analysis_image();
}

void MsOfficeLevel2ChoiceQuestionPage::_apply_memorization_highlights()
{
    const Value& question = practice().current_question();
    if (!has_observed_scores(question)) {
        ChoiceQuestionPage::_apply_memorization_highlights();
        return;
    }
    const double full = question_score(question);
    for (ui_kit::ChoiceOptionCard* card : option_cards()) {
        // Cards carry the displayed letter while scores are kept by bank letter, so the letter is
        // translated first. One missing from the map is used as it stands.
        const auto bank = practice().shown.display_to_bank.find(card->value());
        const std::optional<double> points =
            observed_score(question, bank == practice().shown.display_to_bank.end() ? card->value() : bank->second);
        // Full marks alone count as correct: with a full score of 2, options worth 2, 1 and 0 show
        // as correct, dim and dim. An option without an observed score is dim too.
        card->set_result(points && *points == full ? "correct" : "dim");
    }
}

void MsOfficeLevel2ChoiceQuestionPage::_select_answer(const std::string& display_letter)
{
    const OfficeAnswer answer = office_choice_answer(practice(), display_letter);
    switch (answer.kind) {
    case OfficeAnswerKind::Base:
        ChoiceQuestionPage::_select_answer(display_letter);
        return;
    case OfficeAnswerKind::Ignored:
        return;
    case OfficeAnswerKind::Partial:
        break;
    }
    // A partly scored option borrows the wrong look, and the label tells the difference:
    // points_text "1" reads "考生得1分". It is recorded like other answers.
    show_answer_outcome(display_letter, "wrong", "考生得" + answer.points_text + "分", "部分得分", "wrong_text");
    record_answer(answer.answer);
}

WpsOfficeLevel2ChoiceQuestionPage::WpsOfficeLevel2ChoiceQuestionPage(shell::SubjectHomeShell& home,
                                                                     shell::SubjectIdentity subject,
                                                                     ChoicePageOptions options)
    : ChoiceQuestionPage(home, std::move(subject), std::move(options), wps_hooks())
{
}

} // namespace zedo::pages
