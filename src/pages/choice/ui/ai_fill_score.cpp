/*
 * Grades the typed answers of the current fill-in question and shows the result in a window of its
 * own. The texts are collected from the input fields, scored as a whole, written to the practice
 * model and recorded, and only then is the window built from the same score. Everything displayed
 * therefore agrees with what was recorded.
 */
#include "pages/choice/ui/ai_pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pages/choice/ai_fill.h"
#include "pages/choice/ai_multiple.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::pages {

namespace {

// Joins the accepted answers of one blank as alternatives: "a" and "b" become “a”，或填“b”. An empty
// list gives an empty text.
std::string quoted_answers(const std::vector<std::string>& answers)
{
    std::string text;
    for (const std::string& answer : answers) {
        text += (text.empty() ? "" : "，或填") + ("“" + answer + "”");
    }
    return text;
}

// Adds the lines for one blank: its number, the points, the accepted answers and what was typed. A
// blank earns its full points or none, and the colour of the last line shows which.
void add_blank_block(QWidget* body, QVBoxLayout* column, const AiFillBlankResult& blank)
{
    column->addWidget(choice_label(body, "第" + blank.number + "处：", "body_strong", "ink"));
    const double earned = blank.correct ? blank.points : 0.0;
    column->addWidget(choice_label(body,
                                   "满分" + decimal_points_text(blank.points) + "分，考生得" +
                                       (blank.correct ? decimal_points_text(earned) : "0") + "分",
                                   "body", "ink"));
    column->addWidget(choice_label(body, "标准答案描述：", "body", "ink"));
    auto* line = choice_label(body,
                              "填" + quoted_answers(blank.answers) + "得" + decimal_points_text(blank.points) +
                                  "分；考生答案：" + (blank.entry.empty() ? std::string("未填写") : blank.entry),
                              "body", blank.correct ? "correct_text" : "wrong_text");
    line->setWordWrap(true);
    column->addWidget(line);
    column->addSpacing(13);
}

} // namespace

// Each call grades the fields as they are now, replaces the stored answer and state, adds another
// practice record and opens another window. The returned pointer is valid only until that window
// is closed.
QWidget* AiComprehensiveFillPage::_open_ai_scoring_window()
{
    std::vector<std::string> typed;
    // The order of the fields is the order of the blanks, and an empty field is passed on as an
    // empty text so that later answers keep their places.
    for (QLineEdit* entry : m_entries) {
        typed.push_back(entry->text().toStdString());
    }
    ChoicePractice& model = practice();
    const AiFillScore score = score_ai_fill(model.current_question(), typed);
    // Answers and states are kept by question position, so both lists are indexed with the current
    // question.
    const auto at = static_cast<std::size_t>(model.current_question_index);
    model.selected_answers[at] = score.answer_text;
    model.question_states[at] = score.correct ? STATE_CORRECT : STATE_WRONG;
    services::PracticeRecord record;
    record.event_type = "score";
    record.answer = score.answer_text;
    record.correct = score.correct;
    record.score = score.earned;
    record.max_score = score.full;
    services::record_practice_answer(learning_page(), record);

    auto* window = new QWidget(this, Qt::Window);
    // The window flag makes this a separate window although the page is its parent. Closing it
    // deletes it, and destroying the page takes an open one along.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("评分"));
    ui_kit::center_window(window, 940, 720);
    fill_background(window, "panel");
    auto* outer = new QVBoxLayout(window);
    auto* scroll = new QScrollArea(window);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    fill_background(body, "panel");
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(30, 26, 30, 12);
    auto* heading =
        choice_label(body, "满分" + points_text(score.full) + "分，考生得" + points_text(score.earned) + "分",
                     "section_title", "ink");
    heading->setObjectName(QStringLiteral("score_heading"));
    column->addWidget(heading);
    column->addSpacing(14);
    for (const AiFillBlankResult& blank : score.blanks) {
        add_blank_block(body, column, blank);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    window->show();
    return window;
}

} // namespace zedo::pages
