/*
 * Lets the user switch several options of a question on and off and grades them together on
 * request. m_toggled holds the letters as displayed, while stored answers, records and grading use
 * the bank's letters, so each way out passes through ai_bank_letters. Selecting only marks the
 * cards and saves the answer; the grade button then reveals the right options, the points and the
 * explanation. Loading a question empties the selection.
 */
#include "pages/choice/ui/ai_pages.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "pages/choice/ai_multiple.h"
#include "shell/ui/subject_home.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

ChoicePageHooks multiple_hooks()
{
    ChoicePageHooks hooks;
    hooks.class_name = "AiMultipleChoicePage";
    hooks.kind_label = "多项选择题";
    hooks.bank = [](const shell::SubjectHomeShell& home, const ChoiceBankContext& context) {
        return ai_multiple_choice_bank(
            shell::question_bank_for_subject_code(context.subject_code, std::nullopt, home.subject_runtime()));
    };
    // The hook extends the question the base page has built, so the base option cards and letter
    // maps stay in use.
    hooks.extend_question = add_ai_multiple_fields;
    return hooks;
}

} // namespace

// Builds the grading button shared by this page and the fill-in page. The parent owns the button
// and is also the context of the connection, so whatever the command captures must live as long as
// the parent.
QWidget* ai_grade_button(QWidget* parent, std::function<void()> command)
{
    auto* button = new QPushButton(QStringLiteral("总评分"), parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for("body_strong")));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 7px; }"
                       "QPushButton:pressed { background: %4; color: %5; }")
            .arg(ui_kit::token_css("orange_soft"), ui_kit::token_css("orange_dark"),
                 ui_kit::token_css("choice_outline"), ui_kit::token_css("orange"), ui_kit::token_css("ink")));
    QObject::connect(button, &QPushButton::clicked, parent, std::move(command));
    return button;
}

AiMultipleChoicePage::AiMultipleChoicePage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                           ChoicePageOptions options)
    : ChoiceQuestionPage(home, std::move(subject), std::move(options), multiple_hooks())
{
    m_grade_button = ai_grade_button(practice_side_panel(), guarded([this] { _grade_current_question(); }));
    // The cast gives null when the panel's layout is not a box layout, and the button is then left
    // out of the layout. Index 0 puts it above everything already in the panel.
    if (auto* column = qobject_cast<QBoxLayout*>(practice_side_panel()->layout())) {
        auto* padded = new QHBoxLayout();
        padded->setContentsMargins(34 - 8, 13, 34 - 8, 13);
        padded->addWidget(m_grade_button);
        column->insertLayout(0, padded);
    }
    // The base constructor showed question 1 with the base steps; show it again with this page's own.
    _load_question(0);
}

// The base step must come first: it shows the question, and the two texts set here have to be the
// ones that remain. Clearing m_toggled keeps letters of the previous question out of the next
// answer.
void AiMultipleChoicePage::_load_question(int index)
{
    ChoiceQuestionPage::_load_question(index);
    m_toggled.clear();
    answer_label()->setText(QString::fromStdString(ai_multiple_answer_label(practice())));
    explanation_text_label()->setText(QString::fromStdString(ai_multiple_explanation(practice())));
}

void AiMultipleChoicePage::_select_answer(const std::string& display_letter)
{
    // erase returns 0 when the letter was not selected, and only then is it added. Clicking A, C
    // and A again leaves just C.
    if (!m_toggled.erase(display_letter)) {
        m_toggled.insert(display_letter);
    }
    // The bank letters come as a sorted set, so the answer does not depend on the order of clicks:
    // if displayed A and C stand for bank letters D and B, it is "B,D".
    const std::string answer = join_letters(ai_bank_letters(practice(), m_toggled), ",");
    ChoicePractice& model = practice();
    model.selected_answers[static_cast<std::size_t>(model.current_question_index)] = answer;
    for (ui_kit::ChoiceOptionCard* card : option_cards()) {
        // Before grading, "correct" serves only as the look of a selected card and tells nothing
        // about the solution. Every card is set, so marks left by an earlier grading vanish as
        // well.
        card->set_result(m_toggled.contains(card->value()) ? std::optional<std::string>("correct") : std::nullopt);
    }
    _status("已选择：" + (m_toggled.empty() ? std::string("无") : join_letters(m_toggled, "、")) +
            "。点击右侧“总评分”查看得分。");
    // Each click is recorded, with the full score but neither a verdict nor earned points, as
    // those are known only after grading.
    services::PracticeRecord record;
    record.answer = answer;
    record.max_score = ai_multiple_score(model.current_question());
    services::record_practice_answer(learning_page(), record);
}

// Grades the current selection, which may be empty, and shows the outcome on the cards, the badge
// and the score label. The selection is kept, so the user can change it and grade again.
void AiMultipleChoicePage::_grade_current_question()
{
    ChoicePractice& model = practice();
    const Value& question = model.current_question();
    const std::set<std::string> chosen = ai_bank_letters(model, m_toggled);
    const AiMultipleGrade grade = grade_ai_multiple(question, chosen);
    const std::string state = grade.correct ? STATE_CORRECT : STATE_WRONG;
    model.question_states[static_cast<std::size_t>(model.current_question_index)] = state;
    for (ui_kit::ChoiceOptionCard* card : option_cards()) {
        const bool right = model.is_correct_display(card->value());
        const bool toggled = m_toggled.contains(card->value());
        // Right options are marked even when they were not chosen. If A and C are right and A and
        // B were chosen, A and C show as correct, B as wrong and D stays plain.
        card->set_result(right     ? std::optional<std::string>("correct")
                         : toggled ? std::optional<std::string>("wrong")
                                   : std::nullopt);
    }
    question_badge()->set_result(state);
    score_label()->setText(QString::fromStdString("考生得" + points_text(grade.earned) + "分"));
    set_label_colour(score_label(), grade.correct ? "correct_text" : "wrong_text");
    explanation_panel()->show();
    _status("评分完成：本题得" + decimal_points_text(grade.earned) + "分。");
    services::PracticeRecord record;
    // The event type sets this record apart from those written on each click, and the answer again
    // uses bank letters, so it stays comparable across different option orders.
    record.event_type = "score";
    record.answer = join_letters(chosen, ",");
    record.correct = grade.correct;
    record.score = grade.earned;
    record.max_score = ai_multiple_score(question);
    services::record_practice_answer(learning_page(), record);
}

} // namespace zedo::pages
