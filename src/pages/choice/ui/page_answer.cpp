/*
 * Carries a question through the page: drawing it, taking and recording the answer, moving on, and
 * timing it. The position, the list and the modes live in m_practice, and the widgets are refilled
 * from there, so a change of question or mode is followed by a reload. A click on an option runs
 * _select_answer, then show_answer_outcome, then record_answer, which saves a learning record and,
 * given an app directory, a device event. Derived pages can swap whole areas of the page, which
 * clears the widget pointers belonging to them.
 */
#include "pages/choice/ui/question_page.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "services/sync/learning_events.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_reader_style.h"

namespace zedo::pages {

namespace {

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string count_text(std::size_t position, std::size_t total)
{
    return "当前第 " + std::to_string(position) + " 题，共 " + std::to_string(total) + " 题。";
}

} // namespace

// Redraws the question area from the practice state, so the current index and the shown options
// must be settled before the call. A page that called replace_question_area must not come here,
// because the badge and labels are null from then on.
void ChoiceQuestionPage::render_question()
{
    const Value& question = m_practice->current_question();
    m_badge->set_number(question_text(question, "number"));
    // Clears the previous question's result. The memorization highlights may set it again, so they
    // have to run later.
    m_badge->set_result(std::nullopt);
    if (m_topic_label != nullptr) {
        m_topic_label->setText(qtext(question_text(question, "category") + " · " + question_text(question, "type")));
    }
    m_question_text->setText(qtext(question_text(question, "title")));
    render_image(m_question_image, question_text(question, "question_image"), 480);
    render_options();
    if (m_practice->memorization_mode) {
        // Works on the option cards, so it must follow render_options.
        _apply_memorization_highlights();
    }
    // The panel's texts are filled now but stay hidden; show_answer_outcome merely has to reveal
    // them.
    m_explanation_panel->hide();
    m_score_label->setText(QStringLiteral("考生得0分"));
    set_label_colour(m_score_label, uses_reader_style() ? "reader_secondary" : "muted");
    m_answer_label->setText(qtext(m_practice->answer_label_text()));
    m_explanation_text->setText(qtext(m_practice->explanation_text()));
    _render_analysis_image();
    m_source_text->setText(qtext(m_practice->source_text(question)));
    if (m_answer_state != nullptr) {
        m_answer_state->setText(m_practice->memorization_mode ? QStringLiteral("已作答") : QStringLiteral("未作答"));
        set_label_colour(m_answer_state, "mint_dark");
    }
    update_toolbar_info();
    if (m_mark_button != nullptr) {
        set_button_caption(m_mark_button, m_practice->is_marked(question) ? "取消标记" : "标记本题");
    }
    _status(
        count_text(static_cast<std::size_t>(m_practice->current_question_index) + 1, m_practice->question_bank.size()));
    // Before _start_timer has run, drawing a question leaves the clock alone; afterwards each
    // drawn question starts again from zero.
    if (m_timer_started) {
        _reset_timer();
    }
}

void ChoiceQuestionPage::render_options()
{
    for (ui_kit::ChoiceOptionCard* card : m_option_cards) {
        // deleteLater keeps an old card alive until control returns to the event loop, so it is
        // hidden at once to keep it from showing beside the new ones.
        card->hide();
        card->deleteLater();
    }
    m_option_cards.clear();
    for (const OptionParts& option : m_practice->shown.options) {
        ui_kit::OptionCardOptions look;
        look.image_path = option.image.empty() ? Value() : Value(option.image);
        look.compact = true;
        look.crisp = true;
        look.reader = uses_reader_style();
        // The click goes through the virtual _select_answer, so a derived page's own grading
        // applies to cards built here.
        auto* card = new ui_kit::ChoiceOptionCard(
            m_options_frame, option.letter, option.text,
            [this](const std::string& letter) { guarded([this, letter] { _select_answer(letter); })(); }, look);
        m_options_layout->addWidget(card);
        m_option_cards.push_back(card);
    }
}

void ChoiceQuestionPage::update_toolbar_info()
{
    const Value& question = m_practice->current_question();
    const std::string internal_id = question_text(question, "internal_id");
    const std::string score = question_text(question, "score");
    m_toolbar_total->setText(qtext(" 共" + std::to_string(m_practice->question_bank.size()) + "题 "));
    m_toolbar_number->setText(qtext("第" + std::to_string(m_practice->current_question_index + 1) + "题 "));
    m_toolbar_internal->setText(qtext("内部编号：" + (internal_id.empty() ? std::string("-") : internal_id) + " "));
    m_toolbar_score->setText(qtext("满分：" + (score.empty() ? std::string("0") : score) + "分 "));
    // The new texts can change the width of the info strip, which is placed by hand from the right
    // edge.
    place_toolbar_items();
}

void ChoiceQuestionPage::_render_analysis_image()
{
    render_image(m_explanation_image, question_text(m_practice->current_question(), "analysis_image"), 640);
}

// Marks the standard answer without a click: if B is correct, B becomes "correct" and the other
// cards "dim". These highlights do not go through record_answer.
void ChoiceQuestionPage::_apply_memorization_highlights()
{
    m_practice->fill_memorized_answer();
    for (ui_kit::ChoiceOptionCard* card : m_option_cards) {
        card->set_result(m_practice->is_correct_display(card->value()) ? "correct" : "dim");
    }
    m_badge->set_result("correct");
}

void ChoiceQuestionPage::_select_answer(const std::string& display_letter)
{
    // No value means the practice refused the answer. Returning here leaves the cards as they are
    // and records nothing.
    const std::optional<ChoiceAnswer> answer = m_practice->answer(display_letter);
    if (!answer) {
        _status("背题模式中已显示标准答案；退出背题模式后可自行作答。");
        return;
    }
    // Taken as text, so the label shows the score as the bank writes it: "1" gives "考生得1分".
    const std::string score = question_text(m_practice->current_question(), "score");
    show_answer_outcome(display_letter, answer->correct ? "correct" : "wrong",
                        answer->correct ? "考生得" + score + "分" : "考生得0分", answer->correct ? "已答对" : "已答错",
                        answer->correct ? "correct_text" : "wrong_text");
    record_answer(*answer);
}

void ChoiceQuestionPage::show_answer_outcome(const std::string& letter, const std::string& result,
                                             const std::string& score_text, const std::string& state_text,
                                             const std::string& colour)
{
    for (ui_kit::ChoiceOptionCard* card : m_option_cards) {
        // The chosen card alone gets a result and the others are cleared, so picking B after A
        // removes A's mark. A wrong choice does not point out the correct card.
        card->set_result(card->value() == letter ? std::optional<std::string>(result) : std::nullopt);
    }
    m_badge->set_result(result);
    m_score_label->setText(qtext(score_text));
    set_label_colour(m_score_label, colour);
    m_explanation_panel->show();
    if (m_answer_state != nullptr) {
        m_answer_state->setText(qtext(state_text));
        set_label_colour(m_answer_state, colour);
    }
    _status("已选择 " + letter + "，解析已展开。");
}

// Stores the bank letter instead of the displayed one, so the record does not depend on how the
// options were arranged on screen.
void ChoiceQuestionPage::record_answer(const ChoiceAnswer& answer)
{
    services::PracticeRecord record;
    record.answer = answer.bank_letter;
    record.correct = answer.correct;
    record.score = answer.score;
    record.max_score = answer.max_score;
    // Refreshed before each record because a filter or category change can replace the list.
    m_learning.question_bank_size = m_practice->question_bank.size();
    services::record_practice_answer(m_learning, record);
    // record_device_answer makes the same test for its other callers; here it spares building the
    // event.
    if (m_app_dir.empty()) {
        return;
    }
    record_device_answer(m_practice->answer_event(answer));
}

void ChoiceQuestionPage::record_device_answer(const ChoiceAnswerEvent& event)
{
    if (m_app_dir.empty()) {
        return;
    }
    base::Map payload;
    payload["topic_source_id"] = Value(event.topic_source_id);
    payload["subject_id"] = Value(event.subject_id);
    payload["user_result"] = Value(event.user_result);
    payload["is_correct"] = Value(event.is_correct);
    // Without a phone number the event is filed under the fixed name "local-user".
    services::sync::record_event_safely(m_app_dir, "answer", Value(std::move(payload)),
                                        m_user_phone.empty() ? "local-user" : m_user_phone);
}

void ChoiceQuestionPage::_previous_question()
{
    if (m_practice->current_question_index <= 0) {
        _status("已经是第一题。");
        return;
    }
    _load_question(m_practice->current_question_index - 1);
}

void ChoiceQuestionPage::_next_question()
{
    // With 10 questions, index 9 is the last, as 9 + 1 reaches the size. The cast keeps the
    // comparison signed.
    if (m_practice->current_question_index + 1 >= static_cast<int>(m_practice->question_bank.size())) {
        _status("已经是最后一题。");
        return;
    }
    _load_question(m_practice->current_question_index + 1);
}

// The practice switches first, and the buttons then follow its category_index instead of the
// argument, so they show the category really in force. The message comes last because drawing
// question 0 writes its own status.
void ChoiceQuestionPage::_select_category(int index)
{
    m_practice->select_category(index);
    for (std::size_t i = 0; i < m_category_buttons.size(); ++i) {
        m_category_buttons[i]->set_selected(static_cast<int>(i) == m_practice->category_index);
    }
    _load_question(0);
    const auto& points = m_practice->knowledge_points;
    // With no knowledge points, at() would throw, so the message is skipped.
    if (!points.empty()) {
        const KnowledgePoint& point = points.at(static_cast<std::size_t>(m_practice->category_index));
        _status("已切换到 " + point.name + "，共 " + std::to_string(point.count) + " 题。");
    }
}

void ChoiceQuestionPage::_toggle_memorization_mode()
{
    const bool on = m_practice->toggle_memorization();
    if (m_memorization_button != nullptr) {
        set_button_caption(m_memorization_button, on ? "退出背题" : "背题模式");
    }
    // Reloading the same position redraws the cards with or without highlights. It also rewrites
    // the status line, hence the message after it.
    _load_question(m_practice->current_question_index);
    _status(on ? "背题模式已开启：正确答案已突出显示。" : "已切换回练习模式。");
}

// Changes just the caption and the status line. The question is not redrawn, so an answer already
// shown stays visible and the timer runs on.
void ChoiceQuestionPage::_toggle_question_mark()
{
    const bool marked = m_practice->toggle_mark();
    if (m_mark_button != nullptr) {
        set_button_caption(m_mark_button, marked ? "取消标记" : "标记本题");
    }
    _status(marked ? "已标记本题。" : "已取消本题标记。");
}

void ChoiceQuestionPage::restart_timer()
{
    if (m_timer_started) {
        _reset_timer();
    }
}

// Puts another widget in the rail's grid cell. Its minimum width must be set beforehand, as it is
// copied to the column here.
void ChoiceQuestionPage::replace_category_rail(QWidget* rail)
{
    m_grid->removeWidget(m_rail);
    m_rail->hide();
    m_rail->deleteLater();
    // The buttons and the scroll area die with the old rail, so their pointers are dropped now.
    m_category_buttons.clear();
    m_rail_scroll = nullptr;
    m_rail = rail;
    m_grid->setColumnMinimumWidth(0, rail->minimumWidth());
    m_grid->addWidget(rail, 1, 0);
}

// Swaps the middle and right columns for a derived page's widgets and sends later status texts to
// its label.
void ChoiceQuestionPage::replace_question_area(QWidget* host, QWidget* side, QLabel* status)
{
    for (QWidget* old : {m_question_host, m_side}) {
        m_grid->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // The widgets of the base area go with it; the page that replaced them shows its questions itself.
    m_option_cards.clear();
    // The old widgets are deleted later by the event loop; null pointers let the checks elsewhere
    // skip them instead of touching freed objects.
    m_badge = nullptr;
    m_topic_label = m_question_text = m_question_image = m_score_label = m_answer_label = nullptr;
    m_explanation_heading = m_explanation_text = m_explanation_image = m_source_text = m_answer_state = nullptr;
    m_options_frame = m_explanation_panel = nullptr;
    m_options_layout = nullptr;
    m_mark_button = nullptr;
    m_question_host = host;
    m_side = side;
    m_grid->addWidget(host, 1, 1);
    m_grid->addWidget(side, 1, 2);
    m_status_label = status;
}

void ChoiceQuestionPage::_start_timer()
{
    m_timer_started = true;
    _reset_timer();
}

// Restarts from zero with a new one-shot timer, which _tick_timer starts again after each second.
// The old one is cancelled first so that two timers never count together.
void ChoiceQuestionPage::_reset_timer()
{
    _cancel_timer();
    m_elapsed_seconds = 0;
    _update_timer_label();
    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, [this] { _tick_timer(); });
    m_tick->start(1000);
}

void ChoiceQuestionPage::_tick_timer()
{
    ++m_elapsed_seconds;
    _update_timer_label();
    m_tick->start(1000);
}

void ChoiceQuestionPage::_update_timer_label()
{
    if (m_timer_label == nullptr) {
        return;
    }
    char text[32];
    // 3725 seconds give 01:02:05: one hour, 62 minutes modulo 60, and 5 seconds left.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", m_elapsed_seconds / 3600, m_elapsed_seconds / 60 % 60,
                  m_elapsed_seconds % 60);
    m_timer_label->setText(QString::fromLatin1(text));
}

void ChoiceQuestionPage::_cancel_timer()
{
    if (m_tick != nullptr) {
        // Stopped before the deferred deletion so it cannot fire in between. Clearing the pointer
        // makes a second call harmless.
        m_tick->stop();
        m_tick->deleteLater();
        m_tick = nullptr;
    }
}

} // namespace zedo::pages
