/*
 * Builds the window in which a question is picked by its number, with state counts and a legend on
 * top, number buttons at the left, a preview at the right and the confirm and cancel buttons
 * below. The constructor creates the widgets first, then lays out the numbers and calls select,
 * which needs the badge and the preview to exist. select records the index, refreshes the preview
 * side and marks the matching number. Questions and states are matched by index, and the list of
 * states may be the shorter one.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "pages/operation/questions.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

namespace {

/// One legend entry: a circle in its colours and the caption to its right.
QWidget* legend_entry(QWidget* parent, const std::string& caption, const std::string& fill, const std::string& outline)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    auto* circle = new QLabel(entry);
    // The side of 20 and the border radius of 10 belong together: a radius of half the side turns
    // the square label into a circle.
    circle->setFixedSize(20, 20);
    circle->setStyleSheet(QString("background: %1; border: 2px solid %2; border-radius: 10px;")
                              .arg(QString::fromStdString(color(fill)), QString::fromStdString(color(outline))));
    row->addWidget(circle);
    row->addWidget(styled_label(entry, caption, "body_strong", "ink"));
    return entry;
}

} // namespace

OperationQuestionPicker::OperationQuestionPicker(QWidget* page, Value::Items questions, std::vector<std::string> states,
                                                 std::size_t current, std::function<void(std::size_t)> confirm)
    : OperationPickerBase(page, std::move(questions), std::move(states), current, std::move(confirm))
{
    ui_kit::center_window(this, 980, 620);
    setMinimumSize(860, 560);
    setStyleSheet(QString("OperationQuestionPicker { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    QWidget* summary = bordered_frame(this, "panel", "line");
    summary->setFixedHeight(56);
    auto* summary_row = new QHBoxLayout(summary);
    summary_row->setContentsMargins(18, 0, 12, 0);
    // The count looks at one state at a time, so the right and wrong figures need not add up to
    // the total; a question in neither state is included in the total alone.
    const auto count = [this](const char* state) { return count_in_state(state); };
    m_summary =
        styled_label(summary,
                     "总题量：" + std::to_string(m_questions.size()) + "    做对：" + std::to_string(count("correct")) +
                         "    做错：" + std::to_string(count("wrong")) + "    标记：0",
                     "body_strong", "ink");
    summary_row->addWidget(m_summary, 1);
    summary_row->addWidget(legend_entry(summary, "做错", "danger", "danger"));
    summary_row->addWidget(legend_entry(summary, "做对", "success", "success"));
    // The fill has the same colour name as the summary frame, so this entry relies on its
    // differently coloured outline to be seen.
    summary_row->addWidget(legend_entry(summary, "未做", "panel", "cool_line"));
    column->addWidget(summary);

    auto* body = new QHBoxLayout;
    QWidget* number_panel = bordered_frame(this, "panel", "line");
    number_panel->setFixedWidth(520);
    auto* number_layout = new QVBoxLayout(number_panel);
    number_layout->setContentsMargins(10, 10, 10, 10);
    auto* scroll = new QScrollArea(number_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    // No parent is given because setWidget below hands the frame to the scroll area, which then
    // owns and deletes it.
    QWidget* numbers = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* grid = new QGridLayout(numbers);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    make_number_buttons(numbers, grid);
    scroll->setWidget(numbers);
    // The filter sits on the viewport because its width, without the scroll bar, is the room the
    // number grid really has.
    scroll->viewport()->installEventFilter(this);
    number_layout->addWidget(scroll);
    body->addWidget(number_panel);
    QWidget* preview = bordered_frame(this, "panel", "line");
    auto* preview_layout = new QVBoxLayout(preview);
    // The "1" stands until select sets the real number. With an empty question list select returns
    // early and it stays.
    m_badge = new ui_kit::QuestionNumberBadge(preview, "1");
    preview_layout->addWidget(m_badge, 0, Qt::AlignLeft);
    m_preview = new QTextEdit(preview);
    m_preview->setReadOnly(true);
    // Breaking at any character keeps long unbroken text, such as a path, within the width of the
    // preview.
    m_preview->setWordWrapMode(QTextOption::WrapAnywhere);
    m_preview->setFont(ui_kit::to_qfont(ui_kit::question_font_for("question_body")));
    m_preview->verticalScrollBar()->setFixedWidth(12);
    ui_kit::register_question_colors(m_preview);
    preview_layout->addWidget(m_preview, 1);
    body->addWidget(preview, 1);
    column->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(260);
    // The lambda needs "this->" because the constructor parameter is also called confirm and would
    // hide the method; that parameter has already been moved into the base.
    buttons->addWidget(soft_button(
        this, "确定选择", [this] { this->confirm(); }, true, 120));
    buttons->addSpacing(14);
    buttons->addWidget(soft_button(
        this, "取消", [this] { close(); }, false, 110));
    buttons->addStretch(1);
    column->addLayout(buttons);
    place_numbers(11); // eleven to a row until the viewport is first resized
    // This fills the badge and the preview for the starting question, so it has to come after both
    // have been created.
    select(m_selected);
    setFocus();
}

// Makes the question at this zero-based index the current one and brings the badge, the preview
// and the marked number into line with it.
void OperationQuestionPicker::select(std::size_t index)
{
    // An index past the end changes nothing, so the earlier selection and its preview stay. This
    // also covers an empty question list.
    if (index >= m_questions.size())
        return;
    m_selected = index;
    const Value& question = m_questions[index];
    const std::string number = base::member_text(question, "number");
    // A record without a number shows its position counted from one, so index 4 becomes "5".
    m_badge->set_number(number.empty() ? std::to_string(index + 1) : number);
    // A question beyond the end of the states is passed on with an empty state instead of reading
    // past the vector.
    m_badge->set_result(badge_result(index < m_states.size() ? m_states[index] : ""));
    const std::string id = base::member_text(question, "internal_id");
    const std::string score = base::member_text(question, "score");
    // Plain text keeps characters such as "<" in a title from being read as markup. A missing
    // identifier appears as "-" and a missing score as "0".
    m_preview->setPlainText(QString::fromStdString("内部编号：" + (id.empty() ? std::string("-") : id) + "    满分：" +
                                                   (score.empty() ? std::string("0") : score) + "分\n\n" +
                                                   base::member_text(question, "title")));
    mark_selected(index);
}

} // namespace zedo::pages
