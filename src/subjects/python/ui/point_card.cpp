/*
 * Builds and runs one card in the score report's list of scoring points. The row is read once, in
 * the constructor, and turned into label texts; afterwards only layout and colours change. Mouse
 * and key input on the title becomes the signals activated and moved, which the card passes to its
 * PointCardActions callbacks. The card does not select itself: its owner decides and calls
 * repaint_state with the result.
 */
#include "subjects/python/ui/point_card.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdio>
#include <string>

#include "base/record_text.h"
#include "subjects/python/score_report.h"
#include "subjects/python/ui/score_report_widgets.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::subjects {

namespace {

// Numbers are shown from 1 and padded to two digits, so index 0 becomes 01. A row without a
// description gets a generic title.
QString card_title(std::size_t index, const base::Value& row) {
    const std::string description = short_text(text_member(row, "description"), REPORT_TITLE_LIMIT);
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    return QString::fromStdString(std::string(number) + "  " + (description.empty() ? "评分点" : description));
}

} // namespace

PointCardButton::PointCardButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setContentsMargins(10, 8, 10, 8);
}

void PointCardButton::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    emit activated();
    // Accepting stops the event from travelling on to the card's own mousePressEvent, which would
    // select the point a second time.
    event->accept();
}

void PointCardButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit activated();
        break;
    case Qt::Key_Up:
        emit moved(-1);
        break;
    case Qt::Key_Down:
        emit moved(1);
        break;
    case Qt::Key_Home:
        emit moved(-2);
        break;
    case Qt::Key_End:
        emit moved(2);
        break;
    // Other keys go to the base class and skip the accept below, so that parent widgets can still
    // handle them.
    default:
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Both callbacks must be set, since they are called without a check and an empty std::function
// throws.
PointCard::PointCard(std::size_t index, const base::Value& row, PointCardActions actions, QWidget* parent)
    : QFrame(parent), m_index(index), m_actions(std::move(actions)), m_button(new PointCardButton(card_title(index, row), this)),
      m_score(new QLabel(this)), m_status(new QLabel(this)), m_file(new QLabel(this)), m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("pointCard"));
    style_label(m_button, "body_strong");
    m_score->setText(QString::fromStdString(format_score(row.get("earned")) + " / " + format_score(row.get("score")) + " 分"));
    style_label(m_score, "data");
    m_status->setText(QString::fromStdString(point_status(row)));
    style_label(m_status, "tag", point_status_colour(row));
    const std::string file = short_text(text_member(row, "target_file"), REPORT_FILE_LIMIT);
    m_file->setText(QString::fromStdString(file.empty() ? "未指定文件" : file));
    style_label(m_file, "auxiliary", "text_auxiliary");
    m_file->setWordWrap(true);
    m_score->setContentsMargins(12, 0, 6, 4);
    m_status->setContentsMargins(12, 0, 12, 4);
    m_file->setContentsMargins(12, 0, 12, 9);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(0);
    m_grid->addWidget(m_button, 0, 0, 1, 2);
    place_score_line(false);
    connect(m_button, &PointCardButton::activated, this, [this] { m_actions.select(m_index); });
    connect(m_button, &PointCardButton::moved, this, [this](int step) { m_actions.move(step); });
    repaint_state(false);
}

// Side by side, score and status share row 1 and the file sits in row 2; stacked, they take rows 1
// and 2 and the file moves to row 3. The title keeps row 0. On the first call the removals find
// nothing to remove.
void PointCard::place_score_line(bool stacked) {
    m_stacked = stacked;
    m_grid->removeWidget(m_score);
    m_grid->removeWidget(m_status);
    m_grid->removeWidget(m_file);
    m_grid->addWidget(m_score, 1, 0, 1, stacked ? 2 : 1, Qt::AlignLeft);
    m_grid->addWidget(m_status, stacked ? 2 : 1, stacked ? 0 : 1, 1, stacked ? 2 : 1,
                      stacked ? Qt::AlignLeft : Qt::AlignRight);
    m_grid->addWidget(m_file, stacked ? 3 : 2, 0, 1, 2);
}

void PointCard::repaint_state(bool selected) {
    m_selected = selected;
    // Selection wins over hover, so pointing at the selected card does not change its look.
    const char* background = selected ? "selected_background" : (m_hovered ? "hover_background" : "card_background");
    const char* border = selected ? "border_focus" : (m_hovered ? "card_hover_border" : "border_default");
    setStyleSheet(QStringLiteral("QFrame#pointCard { background: %1; border: 1px solid %2; }")
                      .arg(ui_kit::token_css(background), ui_kit::token_css(border)));
}

void PointCard::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    repaint_state(m_selected);
    QFrame::enterEvent(event);
}

void PointCard::leaveEvent(QEvent* event) {
    m_hovered = false;
    repaint_state(m_selected);
    QFrame::leaveEvent(event);
}

// Receives clicks on the card outside the title, including those its plain labels leave unhandled,
// and moves focus to the title so that the keys work from there.
void PointCard::mousePressEvent(QMouseEvent* event) {
    m_actions.select(m_index);
    m_button->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PointCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int needed = m_score->fontMetrics().horizontalAdvance(m_score->text()) +
                       m_status->fontMetrics().horizontalAdvance(m_status->text()) + 34;
    // Text widths of 100 and 80 need 100 + 80 + 34 = 214 pixels: a card 214 wide keeps one line,
    // one 213 wide stacks. The grid is rebuilt only when the answer changes, not on every resize.
    const bool stacked = needed > width();
    if (stacked != m_stacked) {
        place_score_line(stacked);
    }
}

} // namespace zedo::subjects
