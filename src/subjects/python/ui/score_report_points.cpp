// The point list of the Python score report: filtering, selection and the inspector that follows it.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "base/errors.h"
#include "base/record_text.h"
#include "subjects/python/score_report.h"
#include "subjects/python/ui/point_card.h"
#include "subjects/python/ui/score_report.h"
#include "subjects/python/ui/score_report_widgets.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::subjects {

// Builds the list column and its widgets but applies no filter: m_visible, the count and the
// empty-state text are filled only when filter_points runs. That call needs the buttons, cards and
// labels made here, so this must come first.
QWidget* PythonScoreReport::build_point_list() {
    auto* list = new QFrame(this);
    list->setObjectName(QStringLiteral("reportPointList"));
    list->setStyleSheet(QStringLiteral("QFrame#reportPointList { background: %1; border: 1px solid %2; }")
                            .arg(ui_kit::token_css("card_background"), ui_kit::token_css("border_default")));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(16, 14, 16, 10);
    auto* title = new QLabel(QStringLiteral("评分点"), list);
    style_label(title, "body_large_strong");
    m_count = new QLabel(list);
    style_label(m_count, "tag", "text_secondary");
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(m_count);
    column->addLayout(heading);
    auto* filters = new QGridLayout;
    filters->setContentsMargins(12, 0, 12, 10);
    filters->setHorizontalSpacing(6);
    m_all_button = new ReportButton(QStringLiteral("全部评分点"), [this] { filter_points("all"); }, SELECTED_PALETTE, list, 7, 6);
    m_review_button = new ReportButton(QStringLiteral("待改进"), [this] { filter_points("review"); }, PLAIN_PALETTE, list, 7, 6);
    filters->addWidget(m_all_button, 0, 0);
    filters->addWidget(m_review_button, 0, 1);
    filters->setColumnStretch(0, 1);
    filters->setColumnStretch(1, 1);
    column->addLayout(filters);

    // The vertical bar stays on even when a filter leaves few cards, so the cards keep the same
    // width whether or not the list overflows.
    m_list_view = new QScrollArea(list);
    m_list_view->setFrameShape(QFrame::NoFrame);
    m_list_view->setWidgetResizable(true);
    m_list_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list_view->setStyleSheet(QStringLiteral("QScrollArea { background: %1; } QScrollBar:vertical { width: 10px; }")
                                   .arg(ui_kit::token_css("card_background")));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("reportCards"));
    holder->setStyleSheet(
        QStringLiteral("QWidget#reportCards { background: %1; }").arg(ui_kit::token_css("card_background")));
    m_card_layout = new QVBoxLayout(holder);
    m_card_layout->setContentsMargins(8, 0, 3, 0);
    m_card_layout->setSpacing(8);
    // Cards report their row index in m_input.rows, not their place among the visible cards. Steps
    // are the codes that move_selection understands.
    const PointCardActions actions{[this](std::size_t index) { select_point(index); },
                                   [this](int step) { move_selection(step); }};
    // One card per row, in row order, so m_cards[i] belongs to row i. move_selection and
    // reveal_selected index m_cards by row and rely on this. Filtering hides cards and does not
    // rebuild them.
    for (std::size_t index = 0; index < m_input.rows.items().size(); ++index) {
        auto* card = new PointCard(index, m_input.rows.items()[index], actions, holder);
        m_cards.push_back(card);
        m_card_layout->addWidget(card);
    }
    m_empty_state = new QLabel(holder);
    style_label(m_empty_state, "body", "text_secondary");
    m_empty_state->setAlignment(Qt::AlignCenter);
    m_empty_state->setWordWrap(true);
    m_empty_state->setContentsMargins(12, 30, 12, 30);
    m_card_layout->addWidget(m_empty_state);
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // out.
    m_card_layout->addStretch(1);
    // The holder was created without a parent; the scroll area takes ownership of it here.
    m_list_view->setWidget(holder);
    // Wheel events arrive at the viewport, not at the scroll area, so eventFilter compares against
    // this same object.
    m_list_view->viewport()->installEventFilter(this);
    auto* view_row = new QHBoxLayout;
    view_row->setContentsMargins(8, 0, 5, 0);
    view_row->addWidget(m_list_view);
    column->addLayout(view_row, 1);
    return list;
}

// Rebuilds m_visible as ascending row indexes for the mode, then ends in select_point or
// show_nothing_selected, so the inspector matches the list. An unknown mode throws before any
// state changes.
void PythonScoreReport::filter_points(const std::string& mode) {
    if (mode != "all" && mode != "review") {
        throw base::ValueError("Unknown score-report filter: " + mode);
    }
    m_filter_mode = mode;
    m_visible.clear();
    for (std::size_t index = 0; index < m_input.rows.items().size(); ++index) {
        if (mode == "all" || point_needs_review(m_input.rows.items()[index])) {
            m_visible.push_back(index);
        }
    }
    for (PointCard* card : m_cards) {
        card->setHidden(std::find(m_visible.begin(), m_visible.end(), card->index()) == m_visible.end());
    }
    m_all_button->set_palette(mode == "all" ? SELECTED_PALETTE : PLAIN_PALETTE);
    m_review_button->set_palette(mode == "review" ? SELECTED_PALETTE : PLAIN_PALETTE);
    m_count->setText(QStringLiteral("%1 项").arg(m_visible.size()));
    m_empty_state->setHidden(!m_visible.empty());
    if (m_visible.empty()) {
        show_nothing_selected();
    } else {
        const auto& rows = m_input.rows.items();
        // Gives the row index of the first visible row that passes the test, or an empty optional
        // when none does.
        const auto first_where = [&](auto test) {
            const auto found = std::find_if(m_visible.begin(), m_visible.end(), [&](std::size_t i) { return test(rows[i]); });
            return found == m_visible.end() ? std::optional<std::size_t>() : std::optional<std::size_t>(*found);
        };
        // A selection that is still visible is kept. Otherwise the first row needing review wins,
        // then the first passed row, then the first visible one. With rows 0, 1 and 2 visible,
        // nothing selected and only row 2 needing review, row 2 is chosen although it is last.
        std::optional<std::size_t> choice;
        if (m_selected && std::find(m_visible.begin(), m_visible.end(), *m_selected) != m_visible.end()) {
            choice = m_selected;
        }
        choice = choice ? choice : first_where(point_needs_review);
        choice = choice ? choice : first_where(point_passed);
        select_point(choice.value_or(m_visible.front()));
    }
    // The old scroll offset belonged to a different set of visible cards, so the list starts again
    // from its top.
    m_list_view->verticalScrollBar()->setValue(0);
}

void PythonScoreReport::show_nothing_selected() {
    const auto& rows = m_input.rows.items();
    // Looks at all rows, not just the visible ones, because the longer text below says that every
    // point has passed. It is used only when no row is ignored.
    const bool some_ignored = std::any_of(rows.begin(), rows.end(), point_ignored);
    // Must be cleared before repaint_cards, which reads m_selected to decide which card is marked.
    m_selected.reset();
    if (rows.empty()) {
        m_empty_state->setText(QStringLiteral("暂无评分点"));
    } else {
        m_empty_state->setText(some_ignored ? QStringLiteral("暂无待改进项") : QStringLiteral("全部评分点已通过\n暂无待改进项"));
    }
    m_inspector_title->setText(rows.empty() ? QStringLiteral("暂无评分点") : QStringLiteral("暂无待改进项"));
    m_inspector_status->clear();
    m_requirement->set_text("");
    m_standard->set_text("");
    m_candidate->set_text("");
    repaint_cards();
}

// Takes a row index. One that is not in m_visible is silently ignored, which also keeps the row
// lookup below within range, since m_visible holds only valid row indexes.
void PythonScoreReport::select_point(std::size_t index) {
    if (std::find(m_visible.begin(), m_visible.end(), index) == m_visible.end()) {
        return;
    }
    m_selected = index;
    const base::Value& row = m_input.rows.items()[index];
    // Room for the 20 digits of the largest 64-bit number and the terminator. Numbers are shown
    // from 1 with at least two digits: index 0 gives 01, index 99 gives 100.
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    m_inspector_title->setText(QStringLiteral("评分点 ") + QString::fromLatin1(number));
    m_inspector_status->setText(QString::fromStdString(point_status(row) + "  ·  " + format_score(row.get("earned")) +
                                                       " / " + format_score(row.get("score")) + " 分"));
    style_label(m_inspector_status, "tag", point_status_colour(row));
    m_requirement->set_text(format_point_requirements(row));
    m_standard->set_text(text_member(row, "standard"));
    m_candidate->set_text(text_member(row, "candidate"));
    repaint_cards();
    m_reveal.start();
}

// Moves through positions in m_visible, so hidden cards are skipped. Step -2 goes to the first, 2
// to the last, -1 back and any other value forward, without wrapping at either end. With rows 1, 4
// and 6 visible and 4 selected, step 1 selects row 6, and a further step 1 stays there.
void PythonScoreReport::move_selection(int step) {
    if (m_visible.empty()) {
        return;
    }
    const auto at = m_selected ? std::find(m_visible.begin(), m_visible.end(), *m_selected) : m_visible.end();
    std::size_t position = at == m_visible.end() ? 0 : static_cast<std::size_t>(at - m_visible.begin());
    // Step -1 at the first position is caught here because position is unsigned and decrementing
    // zero would wrap to a huge index.
    if (step == -2 || (step == -1 && position == 0)) {
        position = step == -2 ? 0 : position;
    } else if (step == 2) {
        position = m_visible.size() - 1;
    } else if (step == -1) {
        --position;
    } else if (position + 1 < m_visible.size()) {
        ++position;
    }
    select_point(m_visible[position]);
    // The position is turned back into a row index to find the card, and the keyboard focus
    // follows the selection to its button.
    m_cards[m_visible[position]]->button()->setFocus(Qt::OtherFocusReason);
}

// Tells every card its state, so the previously selected card loses its mark in the same pass that
// marks the new one. With no selection, none is marked.
void PythonScoreReport::repaint_cards() {
    for (PointCard* card : m_cards) {
        card->repaint_state(m_selected && *m_selected == card->index());
    }
}

// Replaces the scroll area's own wheel handling. Returning true consumes the event, so the list
// does not also scroll by its default amount; everything else goes to the base class.
bool PythonScoreReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_list_view->viewport() || event->type() != QEvent::Wheel) {
        return QFrame::eventFilter(watched, event);
    }
    // A notch of 120 is one unit; a finer non-zero delta (touchpads) still moves one unit its way.
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // A positive delta moves the list up, so the sign is turned: 240 gives -2 units and -120 gives
    // 1. A delta of 30 divides to zero and is raised to -1 below.
    int units = -(delta / 120);
    if (units == 0 && delta != 0) {
        units = delta > 0 ? -1 : 1;
    }
    QScrollBar* bar = m_list_view->verticalScrollBar();
    // One unit is a tenth of the visible height, 40 pixels for a view of 400, and at least one
    // pixel for a very small view. The bar itself clamps the value to its range.
    bar->setValue(bar->value() + units * std::max(1, m_list_view->viewport()->height() / 10));
    return true;
}

// Does nothing without a selection, or when the selected row has no card in m_cards.
void PythonScoreReport::reveal_selected() {
    // Before the window is shown the list has no geometry yet, and it starts at its top anyway.
    if (m_selected && *m_selected < m_cards.size() && m_list_view->isVisible()) {
        // Scrolls only as far as needed: a card above the view comes to its top, one below to its bottom.
        m_list_view->ensureWidgetVisible(m_cards[*m_selected], 0, 0);
    }
}

} // namespace zedo::subjects
