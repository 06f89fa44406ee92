/*
 * Builds the frame around the question: the toolbar across the top grid row, the category rail at
 * the left and the side panel at the right. Toolbar items are positioned by hand instead of by a
 * layout, so place_toolbar_items recomputes them from the right edge after building, on a toolbar
 * resize and when the label texts change. The builders read the layout, the look flags and
 * m_practice, which must be set before they run. Toolbar buttons are registered by caption, and
 * later placement finds the dock buttons that way.
 */
#include "pages/choice/ui/question_page.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

// Pixels between the strip's right edge and the toolbar's when the dock buttons are shown. The
// topmost button starts 101 from the edge, which leaves 4 between them.
constexpr int INFO_RIGHT_GAP = 105;

} // namespace

// Makes a button in the look of the page and registers it without placing it; the caller moves it.
// The caption doubles as the key for toolbar_button.
ui_kit::CanvasControl* ChoiceQuestionPage::add_toolbar_button(QWidget* parent, const std::string& caption,
                                                             std::function<void()> command, int width, int height)
{
    ui_kit::CanvasControl* button = nullptr;
    if (m_reference) {
        ui_kit::ToolbarButtonOptions options;
        options.width = width;
        options.height = height;
        options.outline = ui_kit::color(m_crisp ? "choice_outline" : "border_default");
        button = new ui_kit::PracticeToolbarButton(parent, caption, guarded(std::move(command)), options);
    } else {
        ui_kit::PillButtonOptions options;
        options.width = width;
        options.height = height;
        options.fill = ui_kit::color("panel");
        options.hover_fill = ui_kit::color("hover_background");
        options.active_fill = ui_kit::color("selected_background");
        options.text_color = ui_kit::color("ink");
        options.outline = ui_kit::color(m_crisp ? "choice_outline" : "border_default");
        button = new ui_kit::PillButton(parent, caption, guarded(std::move(command)), options);
    }
    button->setFixedSize(width, height);
    m_toolbar_buttons.emplace_back(caption, button);
    return button;
}

// Compares the whole caption as given at creation. The first match wins, and a button that was not
// built gives null, which callers must check.
ui_kit::CanvasControl* ChoiceQuestionPage::toolbar_button(const std::string& caption) const
{
    for (const auto& [text, button] : m_toolbar_buttons) {
        if (text == caption) {
            return button;
        }
    }
    return nullptr;
}

void ChoiceQuestionPage::_build_toolbar()
{
    // A positive override from the page wins over the layout's value; the button width below
    // follows the same rule.
    const int height = m_toolbar_height > 0 ? m_toolbar_height : ui_kit::layout_int(m_layout, "toolbar_height");
    if (m_toolbar_side_margin > 0) {
        // An outlined panel kept off the window sides.
        auto* holder = new QWidget(this);
        fill_background(holder, "page");
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(m_toolbar_side_margin, 0, m_toolbar_side_margin, 0);
        m_toolbar = new QWidget(holder);
        m_toolbar->setObjectName("choice_page_toolbar");
        // WA_StyledBackground makes a plain QWidget paint its style sheet, and the object name in
        // the selector keeps the border off the child widgets.
        m_toolbar->setAttribute(Qt::WA_StyledBackground);
        m_toolbar->setStyleSheet(QString::fromStdString("#choice_page_toolbar { background: " +
                                                        ui_kit::color("panel") + "; border: 1px solid " +
                                                        ui_kit::color("line") + "; }"));
        row->addWidget(m_toolbar);
        m_grid->addWidget(holder, 0, 0, 1, 3);
    } else {
        m_toolbar = new QWidget(this);
        fill_background(m_toolbar, "primary_soft");
        m_grid->addWidget(m_toolbar, 0, 0, 1, 3);
    }
    m_toolbar->setFixedHeight(height);
    std::vector<int> size = ui_kit::layout_tuple(m_layout, "toolbar_button");
    if (m_toolbar_button_width > 0) {
        size.at(0) = m_toolbar_button_width;
    }
    // Centres the buttons: a height of 46 and a button height of 34 give y = 6.
    const int button_y = (height - size.at(1)) / 2;
    const int gap = ui_kit::layout_int(m_layout, "toolbar_button_gap");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"返回", [this] { _return_home(); }},        {"上一题", [this] { _previous_question(); }},
        {"下一题", [this] { _next_question(); }},    {"抽题", [this] { _open_question_picker(); }},
        {"查找", [this] { _open_search_window(); }}, {"题库", [this] { _open_question_bank_filter(); }},
    };
    // Lays the buttons out from the left: with width 70 and gap 5 they start at 7, 82, 157 and so
    // on. After the loop x is the next free slot, which the memorization button uses.
    int x = 7;
    for (const auto& [caption, command] : commands) {
        static_cast<QWidget*>(add_toolbar_button(m_toolbar, caption, command, size.at(0), size.at(1)))->move(x, button_y);
        x += size.at(0) + gap;
    }
    // In the other cases the button does not exist, so code that changes its caption tests the
    // pointer first.
    if (!m_reference && m_memorization_shown) {
        m_memorization_button = add_toolbar_button(
            m_toolbar, "背题模式", [this] { _toggle_memorization_mode(); }, 84, size.at(1));
        static_cast<QWidget*>(m_memorization_button)->move(x, button_y);
    }
    // Must exist before place_toolbar_items runs, which uses the strip without a null check.
    m_info_strip = build_info_strip(m_toolbar);
    m_topmost_button = add_toolbar_button(
        m_toolbar, m_topmost_caption, [this] { _toggle_topmost(); }, m_topmost_width, 38);
    // The two dock buttons are 19 high and share a column: placed at y = 4 and y = 24, they leave
    // one pixel between them.
    if (m_dock_shown) {
        const int dock_width = ui_kit::layout_tuple(m_layout, "dock_button").at(0) + 4;
        add_toolbar_button(
            m_toolbar, "左停靠", [this] { _dock_window("left"); }, dock_width, 19);
        add_toolbar_button(
            m_toolbar, "右停靠", [this] { _dock_window("right"); }, dock_width, 19);
    }
    // Lets eventFilter see the toolbar's own resizes, after which the right-hand items have to
    // move.
    m_toolbar->installEventFilter(this);
    place_toolbar_items();
}

// Creates the labels mostly empty; update_toolbar_info fills them for each question. The fixed
// width is a starting value that the reference look may enlarge later.
QWidget* ChoiceQuestionPage::build_info_strip(QWidget* toolbar)
{
    auto* strip = new QWidget(toolbar);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_kind_label = choice_label(strip, m_kind_text, "body_strong", "primary_text");
    m_toolbar_total = choice_label(strip, "", "body", "ink");
    m_toolbar_number = choice_label(strip, "", "body", "primary_text");
    m_toolbar_internal = choice_label(strip, "", "body", "muted");
    m_toolbar_score = choice_label(strip, "", "body", "ink");
    m_timer_label = choice_label(strip, "00:00:00", "body_strong", "primary_text");
    for (QLabel* label : {m_kind_label, m_toolbar_total, m_toolbar_number, m_toolbar_internal, m_toolbar_score}) {
        row->addWidget(label);
    }
    row->addSpacing(4);
    row->addWidget(m_timer_label);
    row->addStretch(1);
    strip->setFixedSize(m_reference ? 422 : 400, 28);
    return strip;
}

void ChoiceQuestionPage::place_toolbar_items()
{
    // Label updates also lead here, so a page without a toolbar is let through.
    if (m_toolbar == nullptr) {
        return;
    }
    // Falls back to the page's width while the toolbar has no usable width of its own.
    const int right = m_toolbar->width() > 1 ? m_toolbar->width() : width();
    if (m_reference) {
        // The reference strip grows with its labels and keeps its right edge in place.
        m_info_strip->setFixedWidth(std::max(422, m_info_strip->sizeHint().width() + 4));
    }
    // Without dock buttons the gap is the topmost button plus 8 pixels on either side: width 36
    // gives 52.
    const int info_gap = m_dock_shown ? INFO_RIGHT_GAP : m_topmost_width + 16;
    // Uses the strip's width, so it has to follow the resizing above. With right = 1200, a gap of
    // 105 and a strip of 400, x is 695.
    m_info_strip->move(right - info_gap - m_info_strip->width(), (m_toolbar->height() - m_info_strip->height()) / 2);
    if (m_topmost_button != nullptr) {
        // Without the dock buttons the topmost button takes their place at the right edge.
        const int x = m_dock_shown ? right - 101 : right - 8 - m_topmost_width;
        static_cast<QWidget*>(m_topmost_button)->move(x, m_topmost_width > 42 ? 13 : 4);
    }
    // The lookups return null when the dock buttons were left out, and the moves are then skipped.
    if (auto* left = toolbar_button("左停靠")) {
        static_cast<QWidget*>(left)->move(right - 52, 4);
    }
    if (auto* right_dock = toolbar_button("右停靠")) {
        static_cast<QWidget*>(right_dock)->move(right - 52, 24);
    }
}

// Just observes the resizes and passes the event on to the base, so the watched widgets still
// handle it. The reader padding is followed once a content column exists.
bool ChoiceQuestionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolbar && event->type() == QEvent::Resize) {
        place_toolbar_items();
    }
    if (watched == m_question_host && m_content_column != nullptr && event->type() == QEvent::Resize) {
        follow_reader_padding();
    }
    return QWidget::eventFilter(watched, event);
}

// Needs the knowledge points loaded and must run before _build_categories, which reads both
// results. A widest label of 230 gives a rail of 280, while 150 stays at the minimum of 242. The
// height likewise is the line spacing plus 16, but at least 46.
void ChoiceQuestionPage::widen_python_rail()
{
    // The rail of subject 66 grows to its widest label (name, a blank and the count in brackets).
    const QFontMetrics metrics(ui_kit::to_qfont(ui_kit::font_for("body")));
    int widest = 0;
    for (const KnowledgePoint& point : m_practice->knowledge_points) {
        const QString label = QString::fromStdString(point.name + " (" + std::to_string(point.count) + ")");
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    m_rail_width = std::max(242, widest + 50);
    m_category_height = std::max(46, metrics.lineSpacing() + 16);
}

void ChoiceQuestionPage::_build_categories()
{
    m_rail = new QWidget(this);
    fill_background(m_rail, "sidebar");
    m_rail->setFixedWidth(m_rail_width);
    m_grid->addWidget(m_rail, 1, 0);
    auto* outer = new QVBoxLayout(m_rail);
    outer->setContentsMargins(8, 11, 8, 8);
    m_rail_scroll = new QScrollArea(m_rail);
    m_rail_scroll->setFrameShape(QFrame::NoFrame);
    m_rail_scroll->setWidgetResizable(true);
    m_rail_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar appears only while the list is taller than the visible area.
    m_rail_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rail_scroll->verticalScrollBar()->setFixedWidth(10);
    outer->addWidget(m_rail_scroll);
    auto* list = new QWidget(m_rail_scroll);
    fill_background(list, "sidebar");
    auto* column = new QVBoxLayout(list);
    // The right margin keeps the buttons clear of the scroll bar.
    column->setContentsMargins(0, 0, 5, 0);
    column->setSpacing(ui_kit::layout_int(m_layout, "category_button_gap"));
    const auto& points = m_practice->knowledge_points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each button captures its index by value, so the buttons must stay in the order of
        // knowledge_points for _select_category to pick the right one.
        auto* button = new ui_kit::PracticeCategoryButton(list, points[i].name, std::to_string(points[i].count),
                                                         guarded([this, i] { _select_category(static_cast<int>(i)); }),
                                                         m_category_height, true);
        button->setFixedHeight(m_category_height);
        button->set_selected(i == 0);
        column->addWidget(button);
        m_category_buttons.push_back(button);
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    // Set after the list has its layout, as QScrollArea requires for the content to be sized and
    // shown.
    m_rail_scroll->setWidget(list);
}

// Builds the right column. The source text starts empty and is filled when a question is drawn;
// wrapping and the width limit keep a long one inside the panel.
void ChoiceQuestionPage::_build_side_info()
{
    m_side = new QWidget(this);
    fill_background(m_side, "sidebar");
    m_side->setFixedWidth(ui_kit::layout_int(m_layout, "side_width"));
    m_grid->addWidget(m_side, 1, 2);
    auto* column = new QVBoxLayout(m_side);
    column->setContentsMargins(8, 3, 8, 8);
    if (!m_reference) {
        column->addWidget(choice_label(m_side, "题目来源", "body_strong", "primary_text"));
    }
    m_source_text = choice_label(m_side, "", "body", "ink");
    m_source_text->setWordWrap(true);
    m_source_text->setMaximumWidth(255 + 8);
    column->addWidget(m_source_text);
    // The reference look has no answer state label, which is why m_answer_state is tested for null
    // before use. The suggested time is a fixed text and does not depend on the question.
    if (!m_reference) {
        auto* state_row = new QHBoxLayout();
        state_row->addWidget(choice_label(m_side, "答题状态", "body", "ink"));
        m_answer_state = choice_label(m_side, "未作答", "body", "primary_text");
        state_row->addWidget(m_answer_state, 0, Qt::AlignRight);
        column->addLayout(state_row);
        auto* time_row = new QHBoxLayout();
        time_row->addWidget(choice_label(m_side, "建议用时", "body", "ink"));
        time_row->addWidget(choice_label(m_side, "60 秒", "body", "primary_text"), 0, Qt::AlignRight);
        column->addLayout(time_row);
    }
    column->addStretch(1);
}

} // namespace zedo::pages
