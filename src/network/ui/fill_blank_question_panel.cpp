/*
 * Shows one question of the model, takes the answers typed into its blanks and displays how a
 * submit or a scoring turned out. Each edit goes straight into the model, so the answers are there
 * when the question is loaded again. The submit button, the total score button and Enter in a
 * blank all open the scoring object, which works back through the hooks given to it: it can store
 * the answers, ask for the starting data, fall back to the plain submit, pass on a record or
 * deliver a result. Both ways of finishing update badge, state and score line and then call
 * on_outcome, so that the owner can copy the new state.
 */
#include "network/ui/fill_blank_question_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "network/evaluation.h"
#include "network/result_texts.h"
#include "network/ui/question_content_view.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::network {
namespace {

// `role` and `colour` are names of design tokens, looked up once when the label is made; a later
// colour change has to set the style sheet again, as set_score_line does.
QLabel* styled_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet("color: " + QString::fromStdString(ui_kit::color(colour)) + ";");
    return label;
}

ui_kit::PillButton* primary_button(QWidget* parent, const std::string& text, std::function<void()> command, int width)
{
    ui_kit::PillButtonOptions options;
    options.width = width;
    options.height = 38;
    options.fill = ui_kit::color("primary");
    options.hover_fill = ui_kit::color("primary_hover");
    options.active_fill = ui_kit::color("primary_pressed");
    options.text_color = ui_kit::color("on_primary");
    return new ui_kit::PillButton(parent, text, std::move(command), options);
}

} // namespace

// The wrapper reads m_status only when a failure occurs, so the constructor can wrap actions
// before that label exists. It catches exceptions derived from std::exception and no others.
std::function<void()> FillBlankQuestionPanel::guarded(std::function<void()> action)
{
    // No exception may leave a widget callback: a failure ends the action and is shown in the status line.
    return [this, action = std::move(action)]() {
        try {
            action();
        } catch (const std::exception& error) {
            m_status->setText(QString::fromUtf8(error.what()));
        }
    };
}

// The model is held by reference and must outlive the panel.
FillBlankQuestionPanel::FillBlankQuestionPanel(QWidget* parent, FillBlankPageModel& model,
                                               std::shared_ptr<const NetworkRuleContent> content,
                                               std::filesystem::path content_root,
                                               std::function<void(const services::PracticeRecord&)> record,
                                               QWidget* side_parent)
    : QWidget(parent), m_model(model), m_content_root(std::move(content_root)), m_record(std::move(record))
{
    m_blanks.on_change = guarded([this] { store_answers(); });
    // Enter scores exactly like "提交答案": a question with rules is scored, never passed as unchecked.
    m_blanks.on_enter = guarded([this] { handle_submit_answer(); });
    // The hooks are matched by position: store the answers, give the starting data, plain submit,
    // save a record, show a result. They capture the panel, which owns the scoring object.
    m_scoring = std::make_unique<FillBlankScoring>(
        this, std::move(content),
        FillBlankScoringHooks{[this] { store_answers(); }, [this] { return current_start(); },
                              [this] { submit_blank_answer(); },
                              [this](const services::PracticeRecord& r) { m_record(r); },
                              [this](const NetworkScoringResult& result) { apply_result(result); }});
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(this);
    m_side = new QWidget(side_parent != nullptr ? side_parent : this);
    m_side->setFixedWidth(270);
    row->addWidget(area, 1);
    // With a `side_parent` the side widget is still built and filled, but it stays out of this
    // layout and the owner has to place it.
    if (side_parent == nullptr) {
        row->addWidget(m_side);
    }
    build_question_area(area);
    build_side(m_side);
    // Must come after both build steps, because loading writes to labels of the question area and
    // of the side cards.
    load_question(m_model.current_index());
}

void FillBlankQuestionPanel::build_question_area(QWidget* area)
{
    auto* column = new QVBoxLayout(area);
    auto* header = new QHBoxLayout();
    m_badge = new ui_kit::QuestionNumberBadge(area, "1");
    auto* heading = new QVBoxLayout();
    m_topic = styled_label(area, "", "body", "muted");
    m_title = styled_label(area, "", "body", "ink");
    m_title->setFont(ui_kit::to_qfont(ui_kit::question_font_for()));
    m_title->setWordWrap(true);
    heading->addWidget(m_topic);
    heading->addWidget(m_title);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    header->addLayout(heading, 1);
    column->addLayout(header);
    m_content_host = new QWidget(area);
    // The host gets its layout once; each load hands the same host to build_question_content for
    // the new question.
    m_content_host->setLayout(new QVBoxLayout());
    m_content_host->layout()->setContentsMargins(54, 0, 0, 0);
    column->addWidget(m_content_host);
    auto* footer = new QHBoxLayout();
    m_status = styled_label(area, "", "body", "muted");
    footer->addWidget(m_status, 1);
    footer->addWidget(primary_button(area, "提交答案", guarded([this] { handle_submit_answer(); }), 108));
    column->addLayout(footer);
    m_result_panel = new QWidget(area);
    m_result_panel->setLayout(new QVBoxLayout());
    m_score = styled_label(m_result_panel, "答案已保存，评分逻辑待接入", "body_strong", "muted");
    m_result_panel->layout()->addWidget(m_score);
    // Stays hidden until submit_blank_answer has an accepted answer to show; load_question hides
    // it again.
    m_result_panel->hide();
    column->addWidget(m_result_panel);
    column->addStretch(1);
}

void FillBlankQuestionPanel::build_side(QWidget* side)
{
    auto* column = new QVBoxLayout(side);
    column->addWidget(primary_button(side, "总评分", guarded([this] { m_scoring->open(); }), 112));
    column->addWidget(styled_label(side, "题目来源", "body_strong", "ink"));
    m_source = styled_label(side, "", "body", "muted");
    m_source->setWordWrap(true);
    m_source->setMaximumWidth(210);
    column->addWidget(m_source);
    column->addWidget(styled_label(side, "答题状态", "body_strong", "ink"));
    m_state = styled_label(side, "未作答", "body", "muted");
    column->addWidget(m_state);
    column->addWidget(styled_label(side, "题型", "body_strong", "ink"));
    // Set once, since the page title stands for the question type and loading a question does not
    // touch this label.
    m_type = styled_label(side, m_model.page().page_title, "body", "muted");
    column->addWidget(m_type);
    column->addStretch(1);
}

// Loads in two passes, because the number of blanks is known only once the content has been built.
// The first pass, with 0 blanks, just makes the question current; the second asks for the stored
// texts with the real count, for example 3 after three blanks were made.
void FillBlankQuestionPanel::load_question(std::size_t index)
{
    m_model.load_question(index, 0);
    const ContentContext context{m_model.page().page_title, m_model.page().subject_code, m_model.current_question(),
                                 m_content_root, question_texts};
    build_question_content(m_content_host, m_blanks, context);
    // Uses the index the model holds after the first pass and not the argument, so both passes
    // stay on the same question.
    const LoadedQuestion loaded = m_model.load_question(m_model.current_index(), m_blanks.size());
    // Restoring does not trigger on_change, so showing a question does not store its answers
    // again.
    m_blanks.restore(loaded.blank_texts);
    m_badge->set_number(loaded.badge_number);
    m_badge->set_result(loaded.badge_result);
    m_topic->setText(QString::fromStdString(loaded.topic));
    m_title->setText(QString::fromStdString(loaded.title));
    m_result_panel->hide();
    const base::Value& question = m_model.current_question();
    const base::Value* own = question.is_map() ? question.as_map().find("source_text") : nullptr;
    // The owner's callback wins when it is set. Without it the question's own field is shown, and
    // a missing field or one that is not text gives an empty line.
    m_source->setText(QString::fromStdString(
        source_text ? source_text(question) : own != nullptr && own->is_text() ? own->as_text() : std::string()));
    m_state->setText(QString::fromStdString(loaded.state_label));
    m_status->setText(QString::fromStdString(loaded.status));
}

void FillBlankQuestionPanel::store_answers()
{
    m_model.store_blank_answers(m_blanks.texts());
}

// Gathers what a scoring starts from: the question and its answers as they stand at this call. The
// flag is false for a question without blanks, and a missing stored answer is passed as empty
// text.
ScoringStart FillBlankQuestionPanel::current_start() const
{
    const std::vector<std::string> texts = m_blanks.texts();
    return {{m_model.page().page_title, m_model.page().subject_code, m_model.current_question()},
            blank_answer_values(texts, !texts.empty(), m_model.stored_answer(m_model.current_index()).value_or(""))};
}

void FillBlankQuestionPanel::handle_submit_answer()
{
    m_scoring->open();
}

void FillBlankQuestionPanel::set_score_line(const std::string& text, const std::string& colour)
{
    m_score->setText(QString::fromStdString(text));
    m_score->setStyleSheet("color: " + QString::fromStdString(ui_kit::color(colour)) + ";");
}

void FillBlankQuestionPanel::submit_blank_answer()
{
    const std::vector<std::string> texts = m_blanks.texts();
    const PlainSubmitOutcome outcome =
        m_model.plain_submit(texts, m_model.stored_answer(m_model.current_index()).value_or(""));
    m_status->setText(QString::fromStdString(outcome.status));
    // A refused submit changes the status line and nothing else: badge, score line and answer
    // state stay, nothing is recorded and on_outcome is not called.
    if (outcome.refused) {
        return;
    }
    // "answered" means there is no verdict, so the badge drops its result; any other state is
    // passed to the badge as it is.
    if (outcome.state == "answered") {
        m_badge->set_result(std::nullopt);
    } else {
        m_badge->set_result(outcome.state);
    }
    set_score_line(outcome.score_line, outcome.score_colour);
    m_result_panel->show();
    m_state->setText("已作答");
    m_record(outcome.record);
    if (on_outcome) {
        on_outcome();
    }
}

// Turns a score into one of two states: only full marks count as "correct", so 9 of 10 points is
// "wrong". No record is made here, since the scoring object has a hook of its own for that.
void FillBlankQuestionPanel::apply_result(const NetworkScoringResult& result)
{
    const std::string state = result.full_marks() ? "correct" : "wrong";
    // Applies to the model's current question, and has to come before on_outcome, whose receiver
    // reads the states from the model.
    m_model.set_current_state(state);
    m_badge->set_result(state);
    m_state->setText("已作答");
    set_score_line(score_line_text(result), result.full_marks() ? "correct_text" : "wrong_text");
    if (on_outcome) {
        on_outcome();
    }
}

} // namespace zedo::network
