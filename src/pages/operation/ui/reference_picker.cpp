/*
 * Builds a question picker whose preview can show a picture between the prompt and the hint of a
 * question. The constructor stacks a summary strip, a body with numbers and preview, and an action
 * strip, and the helpers hand back the inner widgets through pointers. select then drives the
 * display: it stores the index, has show_preview rebuild the document, and updates the selection
 * line and the marked number. It may run only once those widgets exist.
 */
#include "pages/operation/ui/reference_picker.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "pages/operation/ui/page_style.h"
#include "pages/operation/ui/picker_parts.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/python_picker_art.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

// The split function is stored before the body runs, because the select call at the end can
// already reach it through show_preview.
ReferenceOperationPicker::ReferenceOperationPicker(
    QWidget* page, Value::Items questions, std::vector<std::string> states, std::size_t current,
    std::function<std::pair<std::string, std::string>(const std::string&)> split,
    std::function<void(std::size_t)> confirm)
    : OperationPickerBase(page, std::move(questions), std::move(states), current, std::move(confirm)),
      m_split(std::move(split))
{
    // Placing the window also yields the height that the action strip at the bottom is built with.
    const int action_height = place_picker_window(this, "ReferenceOperationPicker");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(build_summary());
    auto* body = new QHBoxLayout;
    body->addWidget(build_numbers());
    // The helper writes the text widget into m_preview, which show_preview uses without a null
    // check.
    body->addWidget(picker_preview_panel(this, &m_preview), 1);
    column->addLayout(body, 1);
    QWidget* actions = picker_action_strip(
        this, action_height, &m_selected_label, [this] { this->confirm(); },
        [this] { close(); });
    column->addWidget(actions);
    // This comes after the action strip, since select writes to m_selected_label, which that strip
    // supplies.
    select(m_selected);
    setFocus();
}

QWidget* ReferenceOperationPicker::build_summary()
{
    return picker_summary_strip(
        this, picker_summary_text(m_questions.size(), count_in_state("correct"), count_in_state("wrong"), 0), &m_summary);
}

QWidget* ReferenceOperationPicker::build_numbers()
{
    // The panel helper sets this pointer, so the scroll area can be used only after that call.
    QScrollArea* scroll = nullptr;
    QWidget* panel = picker_number_panel(this, 5, 3, 8, 3, &scroll);
    QWidget* canvas = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* grid = new QGridLayout(canvas);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    make_number_buttons(canvas, grid, ui_kit::PickerOptions{true, false, true, true});
    scroll->setWidget(canvas);
    scroll->viewport()->installEventFilter(this);
    // Eleven circles is the starting row length. By the rule in columns_for, widths from 506 to
    // 551 pixels also give eleven, and 552 gives twelve.
    place_numbers(11);
    return panel;
}

// Rebuilds the preview from nothing for one question. The title is divided into prompt and hint
// only when there is a picture to put between them.
void ReferenceOperationPicker::show_preview(const Value& question)
{
    m_preview->clear();
    const std::string title = base::member_text(question, "title");
    const std::string image = base::member_text(question, "question_image");
    QTextCursor cursor(m_preview->document());
    const std::optional<QPixmap> photo =
        image.empty() ? std::nullopt : ui_kit::load_preview_photo(Value(image), 420, 320);
    // A question with no image name, or whose picture did not load, shows its title whole, so the
    // hint is still part of the text.
    if (!photo) {
        cursor.insertText(QString::fromStdString(title));
    } else {
        const auto [prompt, hint] = m_split(title);
        cursor.insertText(QString::fromStdString(prompt) + "\n");
        QTextBlockFormat indented;
        // The margin belongs to the block that holds the picture, so the picture is indented while
        // the prompt above keeps its place.
        indented.setLeftMargin(173);
        cursor.insertBlock(indented);
        // The address is just a key within this document. The picture has to be stored under it
        // before insertImage refers to the same key.
        m_preview->document()->addResource(QTextDocument::ImageResource, QUrl("picker://preview"), photo->toImage());
        cursor.insertImage("picker://preview");
        // A new block would otherwise take over the format of the one before it, so a default
        // format is passed to end the indent.
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText("\n");
        insert_picker_hint(m_preview, hint);
    }
    ui_kit::register_question_colors(m_preview);
}

void ReferenceOperationPicker::select(std::size_t index)
{
    // An index out of range leaves the selection, the preview and the selection line as they were.
    if (index >= m_questions.size())
        return;
    m_selected = index;
    show_preview(m_questions[index]);
    const std::string id = base::member_text(m_questions[index], "internal_id");
    m_selected_label->setText(picker_selection_text(index, id));
    mark_selected(index);
}

} // namespace zedo::pages
