/*
 * Builds the window in which the user picks a question by number, and lays out its grid of buttons
 * by hand. The constructor makes one button per entry of the page's question bank. A click goes to
 * select(), which moves the highlight and fills the preview, while the practice page stays on its
 * question until confirm() loads the chosen position. Positions are 0-based indexes into the bank
 * throughout, and 1 is added only for display. layout_buttons() runs once at construction and
 * again on each resize.
 */
#include "pages/choice/ui/question_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "pages/choice/ui/dialogs.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

namespace {

// Explains the button colours. The strip and its dots belong to the widget tree of `parent`, so
// the caller only has to place the result in a layout.
QWidget* legend(QWidget* parent, bool reference)
{
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const std::tuple<const char*, const char*, const char*> items[] = {{"未做", "panel", "cool_line"},
                                                                       {"做对", "success", "success"},
                                                                       {"做错", "danger", "danger"},
                                                                       {"标记", "orange_soft", "orange"}};
    for (const auto& [word, fill, outline] : items) {
        auto* dot = new QLabel(strip);
        dot->setFixedSize(18, 18);
        // A radius of 9 is half of the 18 pixel side, which turns the square label into a circle.
        dot->setStyleSheet(
            QStringLiteral("background: %1; border: 2px solid %2; border-radius: 9px;")
                .arg(QString::fromStdString(ui_kit::color(fill)), QString::fromStdString(ui_kit::color(outline))));
        row->addWidget(dot);
        row->addWidget(choice_label(strip, word, reference ? "body" : "body_strong", "ink"));
        row->addSpacing(8);
    }
    return strip;
}

} // namespace

ChoiceQuestionPicker::ChoiceQuestionPicker(ChoiceQuestionPage& page)
    : QWidget(&page, Qt::Window), m_page(page), m_reference(page.uses_reference_layout()),
      m_selected(page.practice().current_question_index)
{
    // Closing by any route destroys the picker, so a raw pointer to it must not be used after
    // close(). Being a child of the page, it is also destroyed with the page.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("按题号选择题目"));
    ui_kit::center_window(this, m_reference ? 1084 : 980, m_reference ? 682 : 620);
    setMinimumSize(m_reference ? 900 : 860, m_reference ? 600 : 560);
    fill_background(this, "page");
    const ChoicePractice& practice = page.practice();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    auto* summary = new QWidget(this);
    fill_background(summary, "panel");
    summary->setFixedHeight(m_reference ? 34 : 56);
    auto* summary_row = new QHBoxLayout(summary);
    summary_row->setContentsMargins(m_reference ? 12 : 18, 0, 0, 0);
    // The summary and the buttons are a snapshot taken when the picker opens.
    m_summary = choice_label(summary,
                             "总题量：" + std::to_string(practice.question_bank.size()) + "    做对：" +
                                 std::to_string(practice.count_state(STATE_CORRECT)) + "    做错：" +
                                 std::to_string(practice.count_state(STATE_WRONG)) + "    标记：" +
                                 std::to_string(practice.marked_count()),
                             m_reference ? "body" : "body_strong", "ink");
    summary_row->addWidget(m_summary);
    summary_row->addStretch(1);
    summary_row->addWidget(legend(summary, m_reference));
    column->addWidget(summary);

    auto* body = new QHBoxLayout();
    auto* scroll = new QScrollArea(this);
    scroll->setFixedWidth(m_reference ? 552 : 520);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    m_grid = new QWidget(scroll);
    fill_background(m_grid, "panel");
    ui_kit::PickerOptions look;
    look.reference_compact = m_reference;
    look.crisp = page.crisp_choice_controls();
    look.roomy = page.subject().code == "66";
    for (std::size_t i = 0; i < practice.question_bank.size(); ++i) {
        const int position = static_cast<int>(i);
        // The callback captures the position by value, because the loop variable is gone by the
        // time of the click. The button captioned "5" calls select(4).
        auto* button = new ui_kit::QuestionPickerButton(
            m_grid, std::to_string(i + 1), practice.picker_state(i), [this, position] { select(position); }, look);
        m_buttons.push_back(button);
    }
    // Buttons were added in bank order, so entry i of both lists is the same question. The copy is
    // needed because a vector of derived pointers does not convert to a vector of QWidget
    // pointers.
    services::bind_picker_notes(page, std::vector<QWidget*>(m_buttons.begin(), m_buttons.end()),
                                practice.question_bank);
    scroll->setWidget(m_grid);
    body->addWidget(scroll);
    m_preview = choice_label(this, "", m_reference ? "body" : "question_body", "ink");
    m_preview->setWordWrap(true);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui_kit::register_question_colors(m_preview);
    body->addWidget(m_preview, 1);
    column->addLayout(body, 1);

    auto* actions = new QWidget(this);
    actions->setFixedHeight(m_reference ? 99 : 72);
    auto* action_row = new QHBoxLayout(actions);
    action_row->setContentsMargins(m_reference ? 164 : 260, 0, 0, 0);
    // Only the reference layout gets this line, which is why select() tests the pointer before
    // writing to it.
    if (m_reference) {
        m_selection_line = choice_label(actions, "", "body", "ink");
        action_row->addWidget(m_selection_line);
    }
    auto* ok = choice_soft_button(
        actions, "确定选择", [this] { confirm(); }, true, 120, page.crisp_choice_controls());
    auto* cancel = choice_soft_button(
        actions, "取消", [this] { close(); }, false, 110, page.crisp_choice_controls());
    ok->setFixedSize(120, 38);
    cancel->setFixedSize(110, 38);
    action_row->addWidget(ok);
    action_row->addWidget(cancel);
    action_row->addStretch(1);
    column->addWidget(actions);
    // The grid has no final width yet, so a starting width is passed in. In the legacy layout 500
    // is the 520 of the scroll area less 12 for the scroll bar and the 8 that resizeEvent() also
    // takes off.
    layout_buttons(m_reference ? 520 : 500);
    // Must come last, as it writes to the buttons, the preview and the selection line. With an
    // empty bank it returns at once and the preview stays blank.
    select(m_selected);
}

// Places the buttons row by row without a Qt layout. `width` matters only in the legacy layout,
// since the reference layout has 14 columns whatever the width.
void ChoiceQuestionPicker::layout_buttons(int width)
{
    const bool roomy = m_page.subject().code == "66";
    // A width of 500 gives 500 / 44 = 11 columns, or 500 / 46 = 10 for subject 66. The lower bound
    // of 1 keeps the modulo below from dividing by zero in a very narrow grid.
    m_columns = m_reference ? 14 : std::max(1, width / (roomy ? 46 : 44));
    const int gap = roomy ? 3 : 4;
    int x = gap;
    int y = m_reference ? 0 : 5;
    int height = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // With 11 columns, index 11 (caption "12") starts the second row. If the buttons are 36
        // high, its y in the legacy layout is 5 + 36 + 5 = 46.
        if (i > 0 && static_cast<int>(i) % m_columns == 0) {
            x = gap;
            y += height + (m_reference ? 10 : 5);
        }
        ui_kit::QuestionPickerButton* button = m_buttons[i];
        // A button without a real size yet is measured by the size it will draw at, so the first
        // pass does not stack the buttons on each other.
        const QSize size = button->size().isValid() && button->width() > 1
                               ? button->size()
                               : QSize(button->draw_width(), button->draw_height());
        static_cast<QWidget*>(button)->move(x, y);
        x += size.width() + 2 * gap;
        height = size.height();
    }
    // The grid has no layout to report its height, so this minimum is what makes the scroll area
    // scroll down to the last row.
    m_grid->setMinimumHeight(y + height + 5);
}

void ChoiceQuestionPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_buttons(m_grid->width() - 8);
}

void ChoiceQuestionPicker::select(int position)
{
    const ChoicePractice& practice = m_page.practice();
    // Also rejects every position when the bank is empty. m_selected changes only after this test,
    // so a refused call leaves the earlier choice in place.
    if (position < 0 || position >= static_cast<int>(practice.question_bank.size())) {
        return;
    }
    m_selected = position;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->set_selected(static_cast<int>(i) == position);
    }
    const Value& question = practice.question_bank[static_cast<std::size_t>(position)];
    // Each option adds its own line break in front, so a blank line separates title and options:
    // title T with options A and B gives "T", an empty line, "A", "B". Without an option sequence
    // only the title is shown.
    std::string text = question_text(question, "title") + "\n";
    if (const Value* options = question.as_map().find("options"); options && options->is_sequence()) {
        for (const Value& option : options->items()) {
            text += '\n';
        text += choice_option_parts(option).text;
        }
    }
    m_preview->setText(QString::fromStdString(text));
    if (m_selection_line != nullptr) {
        const std::string id = question_text(question, "internal_id");
        m_selection_line->setText(QString::fromStdString("选中第" + std::to_string(position + 1) + "题    内部编号：" +
                                                         (id.empty() ? std::string("-") : id)));
    }
}

void ChoiceQuestionPicker::confirm()
{
    // Loads the last position select() accepted, or the question that was current at opening if
    // nothing else was chosen.
    m_page._load_question(m_selected);
    close();
}

} // namespace zedo::pages
