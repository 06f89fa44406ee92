// The chapter office page's own window: the toolbar of chapter buttons with the information labels and the dock
// box, the category rail, the question area with the chapter badge and the side panel of the six actions.
#include "services/learning/desktop_learning.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "base/record_text.h"
#include "pages/office/ui/chapter_badge.h"
#include "pages/office/ui/chapter_pages.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;
using ui_kit::layout_int;

namespace {

QString css(const std::string& token)
{
    return QString::fromStdString(color(token));
}

/// The look of a flat button inside a one-pixel frame: fill, text, pressed fill and pressed text.
QString flat_button_style(const std::string& fill, const std::string& text, const std::string& pressed_fill,
                          const std::string& pressed_text, const char* extra = "")
{
    // The multi-argument arg() replaces all markers in one pass, so a percent sign inside a value
    // is not taken for another marker. The extra rules apply to the resting state and carry over
    // to the pressed one, which overrides just the two colours.
    return QString("QPushButton { background: %1; color: %2; border: none; %5 }"
                   " QPushButton:pressed { background: %3; color: %4; }")
        .arg(css(fill), css(text), css(pressed_fill), css(pressed_text), QString::fromUtf8(extra));
}

void set_fill(QWidget* frame, const std::string& colour)
{
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(css(colour)));
    frame->setPalette(palette);
}

QWidget* filled_frame(QWidget* parent, const std::string& colour, int width, int height)
{
    QWidget* frame = ui_kit::make_filled_frame(parent, color(colour));
    frame->setFixedSize(width, height);
    return frame;
}

/// The display lines of a laid-out document; the text lines when the layout has none yet.
int display_lines(QTextDocument* document)
{
    int lines = 0;
    // A block that has not been laid out counts zero lines. Three blocks wrapped into 2, 1 and 4
    // lines give 7; a sum of 0 means no layout yet.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() != nullptr ? block.layout()->lineCount() : 0;
    return lines > 0 ? lines : document->blockCount();
}

} // namespace

// The returned button sits inside a frame that forms its border. Callers therefore place
// button->parentWidget(); moving the button itself would shift it within the frame.
QPushButton* _chapter_button(QWidget* parent, const std::string& text, std::function<void()> command, int width,
                             int height, const std::string& font_role)
{
    QWidget* frame = filled_frame(parent, "primary", width, height);
    auto* button = new QPushButton(QString::fromStdString(text), frame);
    // The one-pixel inset leaves the frame's colour visible on all sides: an 80 by 30 frame holds
    // a 78 by 28 button.
    button->setGeometry(1, 1, width - 2, height - 2);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for(font_role)));
    button->setStyleSheet(flat_button_style("primary_soft", "primary_text", "primary_soft_hover", "primary_text"));
    QObject::connect(button, &QPushButton::clicked, button, [command = std::move(command)] { command(); });
    return button;
}

// Wraps a command for use as a button handler: a standard exception becomes an error notice under
// the given title, because Qt does not support exceptions that leave a slot. Exceptions of other
// types still pass through.
std::function<void()> WpsChapterOfficeQuestionPage::guarded(const std::string& title, std::function<void()> command)
{
    return [this, title, command = std::move(command)] {
        try {
            command();
        } catch (const std::exception& error) {
            show_notice({PageNotice::Kind::error, title, error.what()});
        }
    };
}

// Sets up the root grid that the other builders fill: the toolbar takes row 0, and row 1 holds the
// rail, the question area and the side panel in columns 0, 1 and 2.
void WpsChapterOfficeQuestionPage::_build_toolbar()
{
    // Rail | question | side panel under a toolbar across all three.
    m_root_grid->setColumnStretch(0, 0);
    // Extra window width goes to the question column alone; the outer two keep their layout
    // widths.
    m_root_grid->setColumnStretch(1, 1);
    m_root_grid->setColumnStretch(2, 0);
    m_root_grid->setColumnMinimumWidth(0, layout_int(m_chapter_layout, "rail_width"));
    m_root_grid->setColumnMinimumWidth(1, layout_int(m_chapter_layout, "question_width"));
    m_root_grid->setColumnMinimumWidth(2, layout_int(m_chapter_layout, "side_width"));
    const int separator = layout_int(m_chapter_layout, "separator_width");
    m_toolbar = bordered_frame(m_root_grid->parentWidget(), "panel", "line", "all", separator);
    m_toolbar->setFixedHeight(layout_int(m_chapter_layout, "toolbar_height"));
    m_root_grid->addWidget(m_toolbar, 0, 0, 1, 3);

    const int width = layout_int(m_chapter_layout, "toolbar_button_width");
    const int height = layout_int(m_chapter_layout, "toolbar_button_height");
    const int gap = layout_int(m_chapter_layout, "toolbar_button_gap");
    const std::vector<std::pair<std::string, std::function<void()>>> buttons = {
        {"返回", [this] { _return_home(); }},        {"上一题", [this] { _previous_question(); }},
        {"下一题", [this] { _next_question(); }},    {"抽题", [this] { _open_question_picker(); }},
        {"查找", [this] { _open_search_window(); }}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button =
            _chapter_button(m_toolbar, buttons[i].first, guarded(buttons[i].first, buttons[i].second), width, height);
        // The buttons are placed by hand, not by a layout. With a width of 70 and a gap of 5, the
        // frames start at 9, 84 and 159.
        button->parentWidget()->move(9 + static_cast<int>(i) * (width + gap), 9);
        // The caption is the key, so captions must differ from one another and from those of the
        // dock box, which uses the same map.
        m_toolbar_buttons[buttons[i].first] = button;
    }

    // The kind, total, number, internal-id and full-score labels the operation page fills, then the timer.
    m_strip = new QWidget(m_toolbar);
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // The last of these six labels is the timer; the five before it are the ones the operation
    // page fills, and their order matters to it.
    for (const char* colour : {"primary_text", "ink", "primary_text", "muted", "ink", "primary_text"}) {
        QLabel* label = styled_label(m_strip, "", "body", colour);
        strip->addWidget(label);
        m_strip_labels.push_back(label);
    }
    m_strip_labels.front()->setText(QString::fromStdString(m_constants.subject_title));
    m_timer_label = m_strip_labels.back();
    m_timer_label->setContentsMargins(6, 0, 6, 0);
    m_timer_label->setText("00:00:00");
    // The timer leaves the list so that code writing the information labels by position does not
    // touch it.
    m_strip_labels.pop_back();
    build_dock_box();
    // By now both the strip and the dock box exist, and place_toolbar_widgets needs both of them.
    m_toolbar->installEventFilter(this);
}

void WpsChapterOfficeQuestionPage::build_dock_box()
{
    const int width = layout_int(m_chapter_layout, "dock_button_width");
    const int height = layout_int(m_chapter_layout, "dock_button_height");
    m_dock_box = new QWidget(m_toolbar);
    // The size fits the positions below: one tall button at the left, and two stacked from x 48.
    // The lower one starts at y 20, so a button height of up to 18 stays inside the 38 pixels, and
    // a width of up to 42 inside the 90.
    m_dock_box->setFixedSize(90, 38);
    const std::vector<std::tuple<std::string, int, int, int, std::function<void()>>> docks = {
        {"小窗\n置顶", 0, 0, 38, [this] { _open_pinned_question_window(); }},
        {"左停靠", 48, 0, height, [this] { _open_left_docked_question_window(); }},
        {"右停靠", 48, 20, height, [this] { _open_right_docked_question_window(); }}};
    for (const auto& [text, x, y, h, command] : docks) {
        QPushButton* button = _chapter_button(m_dock_box, text, guarded(text, command), width, h, "tiny");
        button->parentWidget()->move(x, y);
        // The caption is stored as written, so the key of the first button contains its line
        // break.
        m_toolbar_buttons[text] = button;
    }
}

// The strip and the dock box belong to no layout of the toolbar, so they have to be placed again
// whenever the toolbar's width or the label texts change.
void WpsChapterOfficeQuestionPage::place_toolbar_widgets()
{
    const int width = m_toolbar->width();
    // The strip must take the size of its current texts first, because its right-aligned position
    // is worked out from its width.
    m_strip->adjustSize();
    // In a toolbar 1000 wide, a strip of 500 starts at 394 and ends at 894, nine pixels before the
    // dock box at 903. The lower bound of 0 keeps the start of a long strip from sliding out at
    // the left.
    m_strip->move(std::max(0, width - 106 - m_strip->width()), 12);
    m_dock_box->move(width - 7 - m_dock_box->width(), 4);
}

void WpsChapterOfficeQuestionPage::_build_question_area()
{
    build_rail();
    const int separator = layout_int(m_chapter_layout, "separator_width");
    m_host = bordered_frame(m_root_grid->parentWidget(), "panel", "line", "all", separator);
    m_root_grid->addWidget(m_host, 1, 1);
    m_scroll = add_question_scroll_area(m_host, separator);

    const int padx = layout_int(m_chapter_layout, "question_padx");
    const int pady = layout_int(m_chapter_layout, "question_pady");
    // No parent is given because the scroll area takes ownership of its widget in setWidget.
    m_content = ui_kit::make_filled_frame(nullptr, color("panel"));
    // The content is never narrower than 320 pixels plus the padding.
    m_content->setMinimumWidth(320 + 2 * padx);
    m_scroll->setWidget(m_content);
    m_content_grid = new QGridLayout(m_content);
    m_content_grid->setContentsMargins(padx, pady, padx, pady);
    m_content_grid->setHorizontalSpacing(layout_int(m_chapter_layout, "prompt_gap"));
    m_content_grid->setVerticalSpacing(10);
    m_content_grid->setColumnStretch(1, 1);
    // Nothing is placed in row 2 here; it takes the spare height so that the prompt and the image
    // stay at the top.
    m_content_grid->setRowStretch(2, 1);

    // The badge stands two rows high: beside the prompt and the image under it.
    m_badge = new WpsChapterQuestionNumberBadge(m_content, "1", layout_int(m_chapter_layout, "badge_size"));
    m_content_grid->addWidget(m_badge, 0, 0, 2, 1, Qt::AlignTop);
    services::bind_question_badge(*this, m_badge);

    m_prompt = question_prompt_edit(m_content, ui_kit::to_qfont(ui_kit::question_font_for("body")),
                                    QTextOption::WrapAnywhere, "ink", 1);
    // A provisional height of five text lines, which fit_prompt_height replaces once the text can
    // be measured.
    m_prompt->setFixedHeight(5 * QFontMetrics(m_prompt->font()).lineSpacing() + 2);
    m_content_grid->addWidget(m_prompt, 0, 1);
    m_prompt->installEventFilter(this);
    // In a Qt scroll area the mouse and paint events of the text go to the viewport, not to the
    // edit around it, so both are watched.
    m_prompt->viewport()->installEventFilter(this);
    ui_kit::register_question_colors(m_prompt);

    m_image_label = new QLabel(m_content);
    m_image_label->setAlignment(Qt::AlignLeft);
    // A hidden widget is left out of the grid's layout, so the prompt stands alone until a picture
    // is shown.
    m_image_label->hide();
    m_content_grid->addWidget(m_image_label, 1, 1);

    // The page has no hint line; the operation page still writes to one, which stays hidden.
    m_hint_band = new QWidget(m_content);
    // The label is a child of the band, so hiding the band keeps it out of sight whatever text it
    // is given.
    m_hint_label = new QLabel(m_hint_band);
    m_hint_band->hide();
    m_host->installEventFilter(this);
}

// Makes the prompt as tall as its text: it wraps the document at the current viewport width,
// derives a number of lines from the result and fixes the height to match. It has to run again
// after a change of text, font or width.
void WpsChapterOfficeQuestionPage::fit_prompt_height()
{
    // Setting the width or the height can cause layout and resize events that lead back here; the
    // flag ends such a nested call at once.
    if (m_fitting || m_prompt == nullptr)
        return;
    m_fitting = true;
    QTextDocument* document = m_prompt->document();
    // The wrap width must be set before anything is measured, since line count and document height
    // follow from it. It is kept at 1 or more because a negative text width turns wrapping off in
    // Qt.
    document->setTextWidth(std::max(1, m_prompt->viewport()->width()));
    // At least 1, as the document height is divided by it below.
    const int line = std::max(1, QFontMetrics(m_prompt->font()).lineSpacing());
    const Value question = _current_question();
    const Value* segments = question.get("prompt_segments");
    // Segments count as embedded content for this record key alone, and only if the list is not
    // empty; other prompts are measured by their text lines.
    const bool embedded = m_constants.record_key == "wps_chapter_record" && segments != nullptr &&
                          segments->is_sequence() && segments->size() > 0;
    int lines = 0;
    if (embedded) {
        // Embedded pictures make the prompt as tall as its laid-out content.
        lines = std::max(3, static_cast<int>(std::ceil(document->size().height() / line)));
    } else {
        const int limit = static_cast<int>(base::integer_member(m_kind_config, "prompt_max_lines").value_or(120));
        // One spare line is added, then the limit and the minimum apply. With a limit of 120, 1
        // line gives 3, 7 lines give 8 and 150 give 120. The minimum is applied last, so it wins
        // over a limit below 3.
        lines = std::max(3, std::min(display_lines(document) + 1, limit));
    }
    // The document margin lies both above and below the text, so it counts twice.
    const int height = lines * line + 2 * static_cast<int>(document->documentMargin());
    // The height is compared too, since a new font can change it with the same number of lines.
    // Setting it only on a difference spares a needless layout.
    if (lines != m_prompt_lines || m_prompt->height() != height) {
        m_prompt_lines = lines;
        m_prompt->setFixedHeight(height);
    }
    m_fitting = false;
}

void WpsChapterOfficeQuestionPage::build_rail()
{
    const int separator = layout_int(m_chapter_layout, "separator_width");
    m_rail = bordered_frame(m_root_grid->parentWidget(), "sidebar", "sidebar_panel_line", "all", separator);
    m_rail->setFixedWidth(layout_int(m_chapter_layout, "rail_width"));
    m_root_grid->addWidget(m_rail, 1, 0);
    const int margin = layout_int(m_chapter_layout, "category_margin_x");
    auto* column = new QVBoxLayout(m_rail);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(layout_int(m_chapter_layout, "category_gap"));
    const int height = layout_int(m_chapter_layout, "category_height");
    // The counts are read once, when the rail is built; refresh_rail changes colours and leaves
    // the captions alone.
    for (const auto& [name, count] : m_navigation->category_counts()) {
        QWidget* frame = ui_kit::make_filled_frame(m_rail, color("sidebar_panel_line"));
        frame->setFixedHeight(height);
        auto* inside = new QVBoxLayout(frame);
        // The one-pixel margins let the frame's fill show around the button as its border.
        inside->setContentsMargins(1, 1, 1, 1);
        auto* button = new QPushButton(QString::fromStdString(name + " (" + std::to_string(count) + ")"), frame);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The caption also holds the count, as in "Tables (12)", so the bare name is kept as a
        // property for refresh_rail to compare.
        button->setProperty("category", QString::fromStdString(name));
        // The handler holds its own copy of the name, because the loop's reference is gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this, guarded(name, [this, name] { _select_chapter_category(name); }));
        inside->addWidget(button);
        column->addWidget(frame);
        m_category_frames.push_back(frame);
        // Frames and buttons are appended in pairs: refresh_rail relies on the same index meaning
        // the same category in both lists.
        m_category_buttons.push_back(button);
    }
    column->addStretch(1);
    // The buttons have no style sheet until this first call, which needs both lists complete.
    refresh_rail();
}

// Recolours every entry from the navigation's active category, so it must be called after that
// changes. If no name matches, all entries take the inactive look.
void WpsChapterOfficeQuestionPage::refresh_rail()
{
    const std::string active = m_navigation->active_category();
    for (std::size_t i = 0; i < m_category_buttons.size(); ++i) {
        const bool on = m_category_buttons[i]->property("category").toString().toStdString() == active;
        // The border is the frame's fill and the rest is the button's style sheet, so both must
        // change together for an entry to look selected.
        set_fill(m_category_frames[i], on ? "primary" : "sidebar_panel_line");
        m_category_buttons[i]->setStyleSheet(flat_button_style(on ? "panel" : "sidebar", on ? "primary_text" : "ink",
                                                               "primary_soft_hover", "primary_text",
                                                               "text-align: left; padding-left: 9px;"));
    }
}

void WpsChapterOfficeQuestionPage::_build_side_panel()
{
    const int separator = layout_int(m_chapter_layout, "separator_width");
    const int side = layout_int(m_chapter_layout, "side_width");
    m_side_panel = bordered_frame(m_root_grid->parentWidget(), "sidebar", "sidebar_panel_line", "all", separator);
    m_side_panel->setFixedWidth(side);
    m_root_grid->addWidget(m_side_panel, 1, 2);
    const int width = layout_int(m_chapter_layout, "side_button_width");
    const int height = layout_int(m_chapter_layout, "side_button_height");
    const int gap_x = layout_int(m_chapter_layout, "side_button_gap_x");
    const int gap_y = layout_int(m_chapter_layout, "side_button_gap_y");
    const int top = layout_int(m_chapter_layout, "side_button_top");
    // The pair of columns is centred in the panel.
    const int left = (side - (2 * width + gap_x)) / 2;
    const std::vector<std::pair<std::string, std::function<void()>>> actions = {
        {"考生文件夹", [this] { _open_candidate_folder(); }},
        {"工具箱", [this] { _open_toolbox(); }},
        {"抽取资源", [this] { _extract_materials(); }},
        {"查看原始素材", [this] { _open_original_materials_window(); }},
        {"满分答案", [this] { _apply_full_score_answer(); }},
        {"总评分", [this] { _open_scoring_result_window(); }}};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        QPushButton* button = _chapter_button(m_side_panel, actions[i].first,
                                              guarded(actions[i].first, actions[i].second), width, height);
        // The actions fill the rows from left to right, two in each: index 3 goes to row 1, column
        // 1.
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2);
        button->parentWidget()->move(left + column * (width + gap_x), top + row * (height + gap_y));
        // The prefix keeps these keys apart from the toolbar captions in the shared map.
        m_toolbar_buttons["side:" + actions[i].first] = button;
    }
    build_resource_toast();
}

} // namespace zedo::pages
