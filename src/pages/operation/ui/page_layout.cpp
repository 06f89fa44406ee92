// The operation page's window: the grid, the toolbar with its information strip, the scrolling question area
// with badge, prompt, image and hint, the fitting of the prompt's height and the side panel.
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "base/record_text.h"
#include "pages/operation/questions.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/question_reader.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/question_reader_style.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

using ui_kit::color;

// The grid must exist before the builders run, because they find their parent through
// `m_root_grid->parentWidget()`. Row 0 holds the toolbar across both columns; row 1 holds the
// question area in column 0, which takes the spare width, and the side panel in column 1.
void PythonBasicOperationPage::_build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* root = ui_kit::make_filled_frame(this, color("line"));
    outer->addWidget(root);
    m_root_grid = new QGridLayout(root);
    m_root_grid->setContentsMargins(0, 0, 0, 0);
    m_root_grid->setSpacing(0);
    m_root_grid->setRowMinimumHeight(0, ui_kit::layout_int(m_layout, "toolbar_height"));
    m_root_grid->setRowStretch(1, 1);
    m_root_grid->setColumnStretch(0, 1);
    m_root_grid->setColumnMinimumWidth(1, ui_kit::layout_int(m_layout, "side_width"));
    _build_toolbar();
    _build_question_area();
    _build_side_panel();
    _build_basic_compact_toolbar();
}

void PythonBasicOperationPage::_build_toolbar()
{
    QWidget* root = m_root_grid->parentWidget();
    m_toolbar = ui_kit::make_filled_frame(root, color("primary_soft"));
    m_toolbar->setFixedHeight(ui_kit::layout_int(m_layout, "toolbar_height"));
    m_root_grid->addWidget(m_toolbar, 0, 0, 1, 2);
    const std::vector<int> size = ui_kit::layout_tuple(m_layout, "toolbar_button");
    const int gap = ui_kit::layout_int(m_layout, "toolbar_button_gap");
    const std::vector<std::pair<std::string, std::function<void()>>> buttons = {
        {"返回", [this] { _return_home(); }},        {"上一题", [this] { _previous_question(); }},
        {"下一题", [this] { _next_question(); }},    {"抽题", [this] { _open_question_picker(); }},
        {"查找", [this] { _open_search_window(); }}, {"题库", [this] { _open_question_bank_filter(); }}};
    // Each button stands one width plus one gap after the previous one. With a width of 60 and a
    // gap of 6, the third lands at 7 + 2 * 66 = 139. The caption doubles as the key in
    // `m_toolbar_buttons`, so renaming one also changes what `toolbar_button` finds.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QWidget* button = make_page_button(m_toolbar, buttons[i].first, buttons[i].second, toolbar_colours(), size[0],
                                           size[1], _uses_reference_operation_shell());
        button->move(7 + static_cast<int>(i) * (size[0] + gap), 9);
        m_toolbar_buttons[buttons[i].first] = button;
    }
    m_strip = new QWidget(m_toolbar);
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // Order matters here: the sixth look belongs to the timer, which is taken off the back of the
    // list below.
    const std::pair<const char*, const char*> looks[] = {
        {"body_strong", "primary_text"}, {"body", "ink"}, {"body", "primary_text"}, {"body", "muted"}, {"body", "ink"},
        {"body_strong", "primary_text"}};
    for (const auto& [role, colour] : looks) {
        QLabel* label = styled_label(m_strip, "", role, colour);
        strip->addWidget(label);
        m_strip_labels.push_back(label);
    }
    strip->addStretch(1);
    // Popping the timer leaves five labels in `m_strip_labels`, so code walking that list doesn't
    // write over the time. The timer stays in the strip's layout.
    m_timer_label = m_strip_labels.back();
    m_timer_label->setContentsMargins(4, 0, 0, 0);
    m_strip_labels.pop_back();
    const std::vector<int> dock = ui_kit::layout_tuple(m_layout, "dock_button");
    // These three buttons get no position here because theirs depends on the toolbar's width;
    // `place_toolbar_widgets` moves them on each resize.
    m_toolbar_buttons["小窗\n置顶"] = make_page_button(
        m_toolbar, "小窗\n置顶", [this] { _open_pinned_question_window(); }, toolbar_colours(), 42, 38,
        _uses_reference_operation_shell());
    m_toolbar_buttons["左停靠"] = make_page_button(
        m_toolbar, "左停靠", [this] { _open_left_docked_question_window(); }, toolbar_colours(), dock[0] + 4, dock[1],
        _uses_reference_operation_shell());
    m_toolbar_buttons["右停靠"] = make_page_button(
        m_toolbar, "右停靠", [this] { _open_right_docked_question_window(); }, toolbar_colours(), dock[0] + 4, dock[1],
        _uses_reference_operation_shell());
    m_toolbar->installEventFilter(this);
}

// Offsets count back from the right edge. At a width of 1000 the strip starts at 456 and ends at
// 895 in the reference shell or 871 otherwise, just before the pin button at 899; the two dock
// buttons are stacked at 948. The captions must match those used in `_build_toolbar`, since
// `operator[]` would insert a null button for an unknown key and the move would dereference it.
void PythonBasicOperationPage::place_toolbar_widgets()
{
    const int width = m_toolbar->width();
    const int strip_width = _uses_reference_operation_shell() ? 439 : 415;
    m_strip->setGeometry(width - 544, 0, strip_width, m_toolbar->height());
    m_toolbar_buttons["小窗\n置顶"]->move(width - 101, 4);
    m_toolbar_buttons["左停靠"]->move(width - 52, 4);
    m_toolbar_buttons["右停靠"]->move(width - 52, 24);
}

// Builds the content grid: the badge in column 0 beside prompt (row 0), image (row 1) and hint
// (row 2) in column 1. The reference shell and the plain pages share this structure and differ in
// margins, fonts, wrapping and colours. The prompt has to be created before the hint, which copies
// its font.
void PythonBasicOperationPage::_build_question_area()
{
    const bool reference = _uses_reference_operation_shell();
    m_host = ui_kit::make_filled_frame(m_root_grid->parentWidget(), color("panel"));
    m_root_grid->addWidget(m_host, 1, 0);
    m_scroll = add_question_scroll_area(m_host, 0);
    // Created without a parent because `setWidget` hands ownership to the scroll area.
    m_content = ui_kit::make_filled_frame(nullptr, color("panel"));
    m_scroll->setWidget(m_content);
    m_content_grid = new QGridLayout(m_content);
    m_content_grid->setColumnStretch(1, 1);
    // Row 3 stays empty and soaks up spare height, which keeps the prompt, image and hint together
    // at the top when the question is short.
    m_content_grid->setRowStretch(3, 1);
    m_content_grid->setVerticalSpacing(0);
    if (reference) {
        m_content_grid->setContentsMargins(28, 28, 40, 32);
    } else {
        m_content_grid->setContentsMargins(22, 14, 22, 14);
    }
    const bool narrow_badge = reference && m_question_kind != BASIC_OPERATION;
    m_content_grid->setHorizontalSpacing(narrow_badge ? 2 : 12);
    m_badge = new ui_kit::QuestionNumberBadge(m_content, "1", 38, true, reference);
    // Spanning three rows with top alignment keeps the badge level with the prompt's start without
    // its height stretching the prompt's row.
    m_content_grid->addWidget(m_badge, 0, 0, 3, 1, Qt::AlignTop);
    m_badge->setContentsMargins(0, 2, 0, 0);
    services::bind_question_badge(*this, m_badge);

    m_prompt = question_prompt_edit(
        m_content, ui_kit::to_qfont(reference ? ui_kit::reader_font() : ui_kit::question_font_for("question_regular")),
        reference ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere,
        reference ? "reader_text" : "ink", reference ? 6 : 1);
    // Only the title half of the placeholder is shown; its hint half is dropped.
    m_prompt->setPlainText(
        QString::fromStdString(split_prompt_hint(base::member_text(m_kind_config, "placeholder_title")).first));
    m_content_grid->addWidget(m_prompt, 0, 1);
    m_content_grid->setRowMinimumHeight(0, 0);
    // Both the edit and its viewport are watched: the viewport's width decides the wrapping, and
    // wheel events over the text arrive at the viewport rather than at the edit.
    m_prompt->installEventFilter(this);
    m_prompt->viewport()->installEventFilter(this);

    m_image_label = new QLabel(m_content);
    m_image_label->setAlignment(reference ? Qt::AlignHCenter : Qt::AlignLeft);
    m_image_label->hide();
    m_content_grid->addWidget(m_image_label, 1, 1);

    m_hint_band = ui_kit::make_filled_frame(m_content, color(reference ? "reader_hint_background" : "panel"));
    auto* hint = new QHBoxLayout(m_hint_band);
    hint->setContentsMargins(reference ? 14 : 0, reference ? 14 : 0, reference ? 12 : 0, reference ? 14 : 0);
    QLabel* caption = reference ? styled_label(m_hint_band, "作答提示", "", "reader_secondary")
                                : styled_label(m_hint_band, "提示：", "body_strong", "danger");
    if (reference) {
        QFont bold = m_prompt->font();
        bold.setBold(true);
        caption->setFont(bold);
    }
    caption->setAlignment(Qt::AlignTop);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    hint->addWidget(caption, 0, Qt::AlignTop);
    m_hint_label = styled_label(m_hint_band, "", reference ? "" : "body", reference ? "reader_secondary" : "ink");
    if (reference)
        m_hint_label->setFont(m_prompt->font());
    m_hint_label->setWordWrap(true);
    m_hint_label->setMaximumWidth(760);
    hint->addWidget(m_hint_label, 1);
    hint->addStretch(1);
    // The extra cell puts the vertical gap outside the band. Margins on the band itself would be
    // painted in the hint's background colour.
    auto* hint_cell = new QWidget(m_content);
    auto* hint_cell_layout = new QVBoxLayout(hint_cell);
    hint_cell_layout->setContentsMargins(0, reference ? 24 : 16, 0, reference ? 24 : 18);
    hint_cell_layout->addWidget(m_hint_band);
    m_content_grid->addWidget(hint_cell, 2, 1);
    ui_kit::register_question_colors(m_prompt);
    ui_kit::register_question_colors(m_hint_band);

    // Plain pages get no toast from this builder, so `m_toast` is set here for the reference shell
    // only.
    if (reference)
        build_resource_toast();
    m_host->installEventFilter(this);
}

// The toast is a child of the host but isn't added to its layout, so it can float over the
// question area without shifting it. It starts hidden, and this method gives it a size but no
// position.
void PythonBasicOperationPage::build_resource_toast()
{
    m_toast = bordered_frame(m_host, "panel_soft", "line");
    m_toast->setFixedSize(222, 101);
    auto* toast_layout = new QVBoxLayout(m_toast);
    QLabel* text = styled_label(m_toast, "抽取资源成功!\n请打开考生文件夹做题", "body_strong", "orange_dark");
    text->setAlignment(Qt::AlignCenter);
    toast_layout->addWidget(text);
    m_toast->hide();
}

// Runs on each resize of the host. Plain pages keep the fixed margins from `_build_question_area`.
void PythonBasicOperationPage::refresh_content_width()
{
    if (!_uses_reference_operation_shell())
        return;
    const auto [left, right] = ui_kit::reader_padding(m_host->width());
    apply_reference_padding(left, right);
}

void PythonBasicOperationPage::apply_reference_padding(int left, int right)
{
    // The reading column is at most 980 pixels wide and centred in what the padding leaves.
    const int viewport = m_scroll->viewport()->width();
    // Clamped to 1 so that padding wider than the viewport can't pass a zero or negative width.
    const ui_kit::ReaderColumn column = ui_kit::reader_column(std::max(1, viewport - left - right));
    // With a viewport of 1200 and 40 of padding on each side, 1120 remain; a column of 980 leaves
    // 140 spare, so 70 goes to each side and both margins become 110.
    const int spare = std::max(0, viewport - left - right - column.width) / 2;
    const QMargins margins = m_content_grid->contentsMargins();
    m_content_grid->setContentsMargins(left + spare, margins.top(), right + spare, margins.bottom());
}

// Sets the prompt to the full height of its wrapped text, as it has no scroll bars of its own.
// Runs when the prompt or its viewport is resized, because a new width changes the line breaks.
void PythonBasicOperationPage::fit_prompt_height()
{
    // Setting the fixed height below resizes the prompt, which leads back here through
    // `eventFilter`. The flag stops that nested call, so it must be cleared on any exit added
    // after this point.
    if (m_fitting)
        return;
    m_fitting = true;
    QTextDocument* document = m_prompt->document();
    // Lays the text out at the current width first; otherwise the block positions measured below
    // could belong to an older width.
    document->setTextWidth(std::max(1, m_prompt->viewport()->width()));
    // At least 1, since the total height is divided by it.
    const int line = std::max(1, QFontMetrics(m_prompt->font()).lineSpacing());
    // The text's own height: the bottom of its last block, not the page the widget lays it out on.
    const QRectF last = document->documentLayout()->blockBoundingRect(document->lastBlock());
    // If the last block ends at 118 and the document margin is 6, the total is 124; at 20 per line
    // that is 6.2, rounded up to 7 lines. The reference shell uses the 124 as the height and the
    // line count only to notice changes. Without a valid block rectangle, one line per block is
    // assumed.
    const double total = last.isValid() ? last.bottom() + document->documentMargin()
                                        : static_cast<double>(document->blockCount() * line);
    int lines = std::max(1, static_cast<int>(std::ceil(total / line)));
    int height = static_cast<int>(std::ceil(total));
    if (!_uses_reference_operation_shell()) {
        // The plain pages reserve lines below the text and never show fewer than five.
        lines = ui_kit::question_prompt_height(lines, m_kind_config,
                                              ui_kit::question_prompt_line_reserve(m_subject.code, prompt_section_code()));
        // Whole lines plus the margin above and below: 8 lines of 20 with a margin of 1 give 162.
        height = lines * line + 2 * static_cast<int>(document->documentMargin());
    }
    // Both values are compared because the text can change height within the same line count.
    // Skipping an unchanged result avoids a needless layout pass.
    if (lines != m_prompt_lines || m_prompt->height() != height) {
        m_prompt_lines = lines;
        m_prompt->setFixedHeight(height);
    }
    m_fitting = false;
}

// Shows the question's image, or hides the label when there is no path or loading fails. Both of
// those also clear `m_shown_image`, so a later call with the same path tries to load again instead
// of trusting the remembered picture.
void PythonBasicOperationPage::_render_question_image(const base::Value& question)
{
    const std::string path = base::member_text(question, "question_image");
    if (path.empty()) {
        m_image_label->hide();
        m_shown_image.clear();
        return;
    }
    const int prompt_width = m_prompt ? m_prompt->width() : 444;
    // The image stays 24 narrower than the prompt, within 100 to 420: a prompt of 300 gives 276,
    // one of 110 gives 100. A width of 24 or less is treated as not laid out yet and gives 420, as
    // does the fallback of 444 when there is no prompt.
    const int width = prompt_width > 24 ? std::min(420, std::max(100, prompt_width - 24)) : 420;
    // The picture is reused only when both path and width match, because it was loaded for that
    // width. A file changed on disk under the same path isn't read again.
    if (path == m_shown_image && width == m_shown_image_width) {
        m_image_label->show();
        return;
    }
    const std::optional<QPixmap> photo = ui_kit::load_preview_photo(base::Value(path), width, 320);
    if (!photo) {
        m_image_label->hide();
        m_shown_image.clear();
        return;
    }
    m_image_label->setPixmap(*photo);
    m_image_label->setContentsMargins(0, 0, 0, m_question_kind == SIMPLE_APPLICATION ? 27 : 18);
    m_image_label->show();
    m_shown_image = path;
    m_shown_image_width = width;
}

// Positive units move down and negative ones up, each by three single steps of the bar. The bar
// clamps the value to its own range.
void PythonBasicOperationPage::scroll_question_area(int units)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // When the content fits there is nothing to scroll, so the view is put back to the top.
    if (m_content->height() <= m_scroll->viewport()->height()) {
        bar->setValue(0);
        return;
    }
    bar->setValue(bar->value() + units * bar->singleStep() * 3);
}

// Resizes are handled here and still passed on, so the watched widgets process them as usual. Only
// the wheel over the prompt is swallowed.
bool PythonBasicOperationPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_toolbar)
            place_toolbar_widgets();
        if (watched == m_prompt || watched == m_prompt->viewport())
            fit_prompt_height();
        if (watched == m_host)
            refresh_content_width();
    }
    if (event->type() == QEvent::Wheel && (watched == m_prompt || watched == m_prompt->viewport())) {
        // The prompt never scrolls itself: the wheel moves the whole question area and goes no further.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One wheel notch is 120. Turning it away from the user gives +120, hence -1 unit, which
        // moves the view up.
        scroll_question_area(-(wheel->angleDelta().y() / 120));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zedo::pages
