/*
 * Builds the pieces from which the picker windows are put together: the window frame, the number
 * panel, the summary strip with its legend, the preview and the action strip. Each builder returns
 * a widget for the caller to place and hands out, through a pointer argument, the inner label,
 * text or scroll area the caller fills later. Colours and fonts come from the shared tokens. The
 * functions keep no state between calls, and the output pointers are written without a check, so
 * they must not be null.
 */
#include "pages/operation/ui/picker_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <tuple>
#include <vector>

#include "pages/operation/ui/page_style.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/python_picker_art.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using ui_kit::color;

namespace {

/// One legend entry: a picker circle (or the wavy "marked" line) and its caption.
QWidget* legend_entry(QWidget* parent, const std::string& caption, const std::string& fill, const std::string& outline,
                      PickerLegend legend)
{
    auto* canvas = new ui_kit::Canvas(parent);
    canvas->setFixedSize(74, 30);
    // The caption chooses the drawing: this entry gets the wavy line in either legend style, and
    // the colours passed for it are not used. Changing the caption text here or in the strip's
    // list would turn it into a circle.
    if (caption == "标记") {
        ui_kit::ItemOptions line;
        line.fill = color("orange");
        line.width = 2;
        line.smooth = true;
        canvas->create_line({4, 17, 8, 12, 12, 17, 16, 12, 21, 17}, line);
    } else if (legend == PickerLegend::plain_circles) {
        ui_kit::ItemOptions circle;
        circle.fill = color(fill);
        // Only the plain style replaces the outline of the "未做" circle; the picker style draws it
        // with the colour passed in.
        circle.outline = color(caption == "未做" ? "cool_line" : outline);
        circle.width = 2;
        canvas->create_oval(4, 6, 22, 24, circle);
    } else {
        ui_kit::paint_picker_circle(*canvas, 3, 5, 20, color(fill), color(outline));
    }
    ui_kit::ItemOptions text;
    text.text = caption;
    text.fill = color("ink");
    text.anchor = 'w';
    text.font = ui_kit::font_for("body");
    // Anchored at its left middle, so every caption starts at x = 30, clear of the mark, and is
    // centred in the 30-high canvas.
    canvas->create_text(30, 15, text);
    return canvas;
}

} // namespace

int place_picker_window(QWidget* window, const char* class_name)
{
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("question_picker");
    const int width = ui_kit::layout_int(layout, "window_width");
    const int height = ui_kit::layout_int(layout, "window_height");
    ui_kit::center_window(window, width, height);
    window->setMinimumSize(width, height);
    // The class selector keeps this background on the window itself instead of passing it to every
    // child.
    window->setStyleSheet(QString("%1 { background: %2; }").arg(class_name, QString::fromStdString(color("page"))));
    // The caller needs this height for picker_action_strip(), which does not read the layout
    // itself.
    return ui_kit::layout_int(layout, "action_height");
}

QScrollArea* picker_scroll_area(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    scroll->verticalScrollBar()->setSingleStep(50);
    return scroll;
}

QWidget* picker_number_panel(QWidget* parent, int left, int top, int right, int bottom, QScrollArea** scroll)
{
    QWidget* panel = bordered_frame(parent, "panel", "line");
    // The panel width is fixed, so the side margins decide how much is left for the numbers:
    // margins of 10 and 10 leave at most 532 pixels, scroll bar included.
    panel->setFixedWidth(552);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(left, top, right, bottom);
    *scroll = picker_scroll_area(panel);
    layout->addWidget(*scroll);
    return panel;
}

std::string picker_summary_text(std::size_t total, long correct, long wrong, long marked)
{
    return "总题量：" + std::to_string(total) + "  做对：" + std::to_string(correct) + "  做错：" +
           std::to_string(wrong) + "  标记：" + std::to_string(marked);
}

QWidget* picker_summary_strip(QWidget* parent, const std::string& summary, QLabel** label, PickerLegend legend)
{
    QWidget* strip = ui_kit::make_filled_frame(parent, color("panel"));
    strip->setFixedHeight(34);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(5, 2, 3, 2);
    auto* card = new ui_kit::Canvas(strip);
    card->setFixedSize(482, 30);
    ui_kit::ItemOptions outline;
    outline.fill = color("panel");
    outline.outline = color("line");
    // Drawn one pixel inside the 482x30 canvas so that the outline is not cut off. The label is a
    // child of the canvas and lies over the drawing.
    ui_kit::rounded_rect(*card, 1, 1, 480, 29, 14, outline);
    *label = styled_label(card, summary, "body", "ink");
    (*label)->setGeometry(12, 3, 460, 24);
    row->addWidget(card);
    // The stretch takes up the spare width, which keeps the card at the left and the legend at the
    // right.
    row->addStretch(1);
    for (const auto& [caption, fill, outline_colour] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"未做", "panel", "choice_outline"},
                                                                        {"做对", "success", "success"},
                                                                        {"做错", "danger", "danger"},
                                                                        {"标记", "orange", "orange"}}) {
        row->addWidget(legend_entry(strip, caption, fill, outline_colour, legend));
    }
    return strip;
}

QWidget* picker_preview_panel(QWidget* parent, QTextEdit** text)
{
    QWidget* panel = bordered_frame(parent, "panel", "line");
    auto* layout = new QVBoxLayout(panel);
    auto* preview = new QTextEdit(panel);
    preview->setReadOnly(true);
    preview->setFrameShape(QFrame::NoFrame);
    // Breaks at any character, so long text without spaces cannot run past the right edge.
    preview->setWordWrapMode(QTextOption::WrapAnywhere);
    preview->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
    // Set on the viewport because that is the widget under the mouse, and it carries the text
    // cursor shape by default.
    preview->viewport()->setCursor(Qt::ArrowCursor);
    preview->setStyleSheet("QTextEdit { padding: 10px 8px 14px 11px; border: none; }");
    preview->verticalScrollBar()->setFixedWidth(12);
    layout->addWidget(preview);
    *text = preview;
    return panel;
}

void insert_picker_hint(QTextEdit* preview, const std::string& hint)
{
    // A separate cursor on the document appends after the existing text and leaves the preview's
    // own cursor and selection alone.
    QTextCursor cursor(preview->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat marker;
    marker.setForeground(QColor(QString::fromStdString(color("danger"))));
    marker.setFont(ui_kit::to_qfont(ui_kit::font_for("body_strong")));
    cursor.insertText("提示：", marker);
    // The empty format is passed on purpose: without it the hint would go on in the marker's
    // colour and strong font.
    cursor.insertText(QString::fromStdString(hint), QTextCharFormat());
}

QWidget* picker_action_strip(QWidget* parent, int height, QLabel** selected, std::function<void()> confirm,
                             std::function<void()> cancel)
{
    // The children are placed by fixed coordinates, not by a layout. The buttons end at y = 74 (43
    // + 31), so a smaller `height` would cut them off. The label starts empty and needs its
    // minimum width, since it does not grow when its text is set later.
    QWidget* actions = ui_kit::make_filled_frame(parent, color("page"));
    actions->setFixedHeight(height);
    *selected = styled_label(actions, "", "body", "ink");
    (*selected)->move(182, 14);
    (*selected)->setMinimumWidth(400);
    make_page_button(actions, "确定选择", std::move(confirm), primary_colours(102, 31), 102, 31, true)->move(162, 43);
    make_page_button(actions, "取消", std::move(cancel), toolbar_colours(102, 31), 102, 31, true)->move(285, 43);
    return actions;
}

QString picker_selection_text(std::size_t index, const std::string& internal_id)
{
    // Index 0 with an empty id gives "选中第1题  内部编号：-".
    return QString::fromStdString("选中第" + std::to_string(index + 1) + "题  内部编号：" +
                                  (internal_id.empty() ? std::string("-") : internal_id));
}

} // namespace zedo::pages
