/*
 * Builds the dialog that picks a question by its number: a summary strip on top, the number grid
 * beside a preview, and an action bar below. The constructor creates every part first and then
 * calls select(), which writes into them. After that, select() keeps the remembered index, the
 * preview, the selection line and the marked number in step.
 */
#include "pages/ui/operation_reference_picker.h"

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
#include "pages/ui/operation_page_style.h"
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

namespace {

/// One legend entry: a picker circle (or the wavy "marked" line) and its caption.
QWidget* legend_entry(QWidget* parent, const std::string& caption, const std::string& fill, const std::string& outline)
{
    auto* canvas = new ui_kit::Canvas(parent);
    canvas->setFixedSize(74, 30);
    // The caption decides the drawing: the "标记" entry becomes an orange line and ignores the fill
    // and outline passed in.
    if (caption == "标记") {
        ui_kit::ItemOptions line;
        line.fill = color("orange");
        line.width = 2;
        line.smooth = true;
        // The numbers are x, y pairs: from (4,17) up to (8,12), down to (12,17), and so on.
        // Smoothing rounds the zigzag into a wave.
        canvas->create_line({4, 17, 8, 12, 12, 17, 16, 12, 21, 17}, line);
    } else {
        ui_kit::paint_picker_circle(*canvas, 3, 5, 20, color(fill), color(outline));
    }
    ui_kit::ItemOptions text;
    text.text = caption;
    text.fill = color("ink");
    text.anchor = "w";
    text.font = ui_kit::font_for("body");
    canvas->create_text(30, 15, text);
    return canvas;
}

} // namespace

ReferenceOperationPicker::ReferenceOperationPicker(
    QWidget* page, Value::Items questions, std::vector<std::string> states, std::size_t current,
    std::function<std::pair<std::string, std::string>(const std::string&)> split,
    std::function<void(std::size_t)> confirm)
    : OperationPickerBase(page, std::move(questions), std::move(states), current, std::move(confirm)),
      m_split(std::move(split))
{
    // The arguments have been moved into the base and m_split by now, so the body must read the
    // members, not the parameters.
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("question_picker");
    const int width = ui_kit::layout_int(layout, "window_width");
    const int height = ui_kit::layout_int(layout, "window_height");
    ui_kit::center_window(this, width, height);
    setMinimumSize(width, height);
    setStyleSheet(QString("ReferenceOperationPicker { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(build_summary());
    auto* body = new QHBoxLayout;
    body->addWidget(build_numbers());
    QWidget* preview_panel = bordered_frame(this, "panel", "line");
    auto* preview_layout = new QVBoxLayout(preview_panel);
    m_preview = new QTextEdit(preview_panel);
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::NoFrame);
    // Breaking at any character keeps long unbroken text inside the panel without sideways
    // scrolling.
    m_preview->setWordWrapMode(QTextOption::WrapAnywhere);
    m_preview->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
    m_preview->viewport()->setCursor(Qt::ArrowCursor);
    m_preview->setStyleSheet("QTextEdit { padding: 10px 8px 14px 11px; border: none; }");
    m_preview->verticalScrollBar()->setFixedWidth(12);
    preview_layout->addWidget(m_preview);
    // The number panel has a fixed width, so the stretch gives the preview all the remaining
    // width.
    body->addWidget(preview_panel, 1);
    column->addLayout(body, 1);
    QWidget* actions = ui_kit::make_filled_frame(this, color("page"));
    actions->setFixedHeight(ui_kit::layout_int(layout, "action_height"));
    m_selected_label = styled_label(actions, "", "body", "ink");
    m_selected_label->move(182, 14);
    // The label stands outside any layout and is empty at this point, so it would not widen with
    // its text; the minimum reserves room for the selection line.
    m_selected_label->setMinimumWidth(400);
    // The explicit this-> is needed: a bare confirm would name the constructor's parameter, which
    // the lambda does not capture.
    make_page_button(
        actions, "确定选择", [this] { this->confirm(); }, primary_colours(102, 31), 102, 31, true)
        ->move(162, 43);
    make_page_button(
        actions, "取消", [this] { close(); }, toolbar_colours(102, 31), 102, 31, true)
        ->move(285, 43);
    column->addWidget(actions);
    // This must follow the creation of the preview, the number buttons and the selection line,
    // since it fills all three. With no questions it returns at once and they stay blank.
    select(m_selected);
    // Focus goes to the picker itself, so key presses arrive here and not at one of its children.
    setFocus();
}

QWidget* ReferenceOperationPicker::build_summary()
{
    QWidget* strip = ui_kit::make_filled_frame(this, color("panel"));
    strip->setFixedHeight(34);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(5, 2, 3, 2);
    auto* card = new ui_kit::Canvas(strip);
    card->setFixedSize(482, 30);
    ui_kit::ItemOptions outline;
    outline.fill = color("panel");
    outline.outline = color("line");
    ui_kit::rounded_rect(*card, 1, 1, 480, 29, 14, outline);
    const auto count = [this](const char* state) { return count_in_state(state); };
    // The counts are taken as the strip is built. With 20 questions, 12 correct and 3 wrong, the
    // line reads 20, 12 and 3; the other 5 appear only in the total.
    m_summary =
        styled_label(card,
                     "总题量：" + std::to_string(m_questions.size()) + "  做对：" + std::to_string(count("correct")) +
                         "  做错：" + std::to_string(count("wrong")) + "  标记：0",
                     "body", "ink");
    m_summary->setGeometry(12, 3, 460, 24);
    row->addWidget(card);
    // The stretch pushes the legend entries to the right end of the strip.
    row->addStretch(1);
    for (const auto& [caption, fill, outline_colour] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"未做", "panel", "choice_outline"},
                                                                        {"做对", "success", "success"},
                                                                        {"做错", "danger", "danger"},
                                                                        {"标记", "orange", "orange"}}) {
        row->addWidget(legend_entry(strip, caption, fill, outline_colour));
    }
    return strip;
}

QWidget* ReferenceOperationPicker::build_numbers()
{
    QWidget* panel = bordered_frame(this, "panel", "line");
    panel->setFixedWidth(552);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(5, 3, 8, 3);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    scroll->verticalScrollBar()->setSingleStep(50);
    QWidget* canvas = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* grid = new QGridLayout(canvas);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    make_number_buttons(canvas, grid, ui_kit::PickerOptions{true, false, true, true});
    // The frame was created without a parent; the scroll area takes ownership here. Qt wants the
    // layout in place before this call, or the content may not show.
    scroll->setWidget(canvas);
    scroll->viewport()->installEventFilter(this);
    layout->addWidget(scroll);
    // The buttons must exist before they are placed. The panel's 552 pixels less 13 of margins and
    // 12 of scroll bar leave about 527, just under 48 for each of 11 columns, spacing included.
    place_numbers(11);
    return panel;
}

void ReferenceOperationPicker::show_preview(const Value& question)
{
    m_preview->clear();
    const std::string title = base::member_text(question, "title");
    const std::string image = base::member_text(question, "question_image");
    QTextCursor cursor(m_preview->document());
    // An empty image name skips the loading. With no photo to show, the title is printed whole,
    // without being split into prompt and hint.
    const std::optional<QPixmap> photo =
        image.empty() ? std::nullopt : ui_kit::load_preview_photo(Value(image), 420, 320);
    if (!photo) {
        cursor.insertText(QString::fromStdString(title));
    } else {
        const auto [prompt, hint] = m_split(title);
        cursor.insertText(QString::fromStdString(prompt) + "\n");
        QTextBlockFormat indented;
        indented.setLeftMargin(173);
        // The left margin of 173 belongs to this block alone and shifts the image to the right.
        cursor.insertBlock(indented);
        // The image is registered under this name before it is inserted, because the document
        // looks it up by the same name when drawing.
        m_preview->document()->addResource(QTextDocument::ImageResource, QUrl("picker://preview"), photo->toImage());
        cursor.insertImage("picker://preview");
        // A new block would otherwise inherit the image's margin, so a default format is passed to
        // bring the hint back to the left edge.
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText("\n");
        QTextCharFormat marker;
        marker.setForeground(QColor(QString::fromStdString(color("danger"))));
        marker.setFont(ui_kit::to_qfont(ui_kit::font_for("body_strong")));
        cursor.insertText("提示：", marker);
        // The empty format stops the hint from taking over the marker's red colour and strong
        // font.
        cursor.insertText(QString::fromStdString(hint), QTextCharFormat());
    }
    ui_kit::register_question_colors(m_preview);
}

void ReferenceOperationPicker::select(std::size_t index)
{
    // The guard keeps m_selected a valid index and makes the call harmless on an empty list. The
    // index is unsigned, so one comparison covers the range.
    if (index >= m_questions.size())
        return;
    m_selected = index;
    show_preview(m_questions[index]);
    const std::string id = base::member_text(m_questions[index], "internal_id");
    // Positions count from 0 but are shown from 1, so index 4 reads "选中第5题". A question without an
    // internal id shows "-".
    m_selected_label->setText(QString::fromStdString("选中第" + std::to_string(index + 1) + "题  内部编号：" +
                                                     (id.empty() ? std::string("-") : id)));
    mark_selected(index);
}

} // namespace zedo::pages
