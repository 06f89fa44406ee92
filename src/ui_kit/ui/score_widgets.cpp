/*
 * Builds the parts of the score windows: a summary row, a score badge, a row of score cards and a
 * scrolling detail panel. The functions keep no state of their own; they create or arrange widgets
 * under the parent they are given, and Qt's parent links own the results. The card row and the
 * panel install a layout on the widget passed in, so it must not have one yet. The Word variants
 * forward to the general office functions.
 */
#include "ui_kit/ui/score_widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "ui_kit/score_presentation.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

// Takes a finished colour value, not a token name, since the result colour is chosen by the
// caller.
QLabel* badge_label(QWidget* parent, const std::string& text, const char* role, const std::string& colour)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName("score_badge_part");
    label->setFont(role_qfont(role));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QString::fromStdString(colour)));
    label->setPalette(palette);
    return label;
}

} // namespace

void pack_scoring_summary(QBoxLayout* row, QWidget* title, QWidget* score_group, int title_right_margin)
{
    row->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addSpacing(title_right_margin);
    // The stretch takes up all spare width, which pushes the score group to the right edge.
    row->addStretch(1);
    row->addWidget(score_group, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QFrame* create_score_result_badge(QWidget* parent, double earned_points, const std::string& result_colour,
                                  int padding_x, int padding_y)
{
    auto* frame = new QFrame(parent);
    // A plain QFrame does not paint its Window colour unless auto fill is on.
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(color("primary_soft"))));
    frame->setPalette(palette);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(padding_x, padding_y, padding_x, padding_y);
    // No spacing is needed: the first and last texts carry their own blanks.
    row->setSpacing(0);
    // The points use a different font role from the words around them, so the three labels are
    // aligned on the text baseline instead of their boxes.
    row->addWidget(badge_label(frame, "考生得分 ", "body_strong", result_colour), 0, Qt::AlignBaseline);
    row->addWidget(badge_label(frame, score_badge_text(earned_points), "display_large", result_colour), 0,
                   Qt::AlignBaseline);
    row->addWidget(badge_label(frame, " 分", "body_strong", result_colour), 0, Qt::AlignBaseline);
    return frame;
}

QGridLayout* layout_wps_office_operation_score_cards(QWidget* container, QWidget* score_card,
                                                     const std::vector<QWidget*>& metric_cards, int score_width,
                                                     const std::string& uniform_group)
{
    auto* grid = new QGridLayout(container);
    grid->setObjectName(QString::fromStdString(uniform_group));
    grid->setSizeConstraint(QLayout::SetNoConstraint); // the container does not follow its content
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setRowStretch(0, 1);
    grid->addWidget(score_card, 0, 0);
    // The extra 5 pixels match the card's right margin set below: with a score_width of 344 the
    // column is at least 349 wide.
    grid->setColumnMinimumWidth(0, score_width + 5);
    grid->setColumnStretch(0, 0);
    score_card->setMinimumWidth(score_width);
    score_card->setContentsMargins(0, 0, 5, 0);
    for (std::size_t i = 0; i < metric_cards.size(); ++i) {
        // Column 0 belongs to the score card, so metric card 0 goes to column 1.
        const int column = static_cast<int>(i) + 1;
        // With no grid spacing, these margins alone separate the cards: two neighbours have 5 + 5
        // = 10 pixels between their contents.
        metric_cards[i]->setContentsMargins(5, 0, 5, 0);
        // Ignored drops the cards' width hints, so long content cannot claim a larger share. In a
        // container 1000 wide with the first column at 349, three cards get (1000 - 349) / 3 = 217
        // pixels each.
        metric_cards[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        grid->addWidget(metric_cards[i], 0, column);
        grid->setColumnStretch(column, 1); // equal shares: the uniform group
    }
    return grid;
}

QGridLayout* layout_wps_word_score_cards(QWidget* container, QWidget* score_card,
                                         const std::vector<QWidget*>& metric_cards, int score_width)
{
    return layout_wps_office_operation_score_cards(container, score_card, metric_cards, score_width,
                                                   WPS_WORD_METRIC_GROUP);
}

ScoreDetailPanel create_wps_office_operation_score_detail_panel(QWidget* parent)
{
    auto* row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* view = new QScrollArea(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setWidgetResizable(true); // the body takes the view's width and the scroll region follows it
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner bar is only hidden; it still tracks range and value, which the outer bar relies
    // on.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(color("panel_soft"))));
    view->setPalette(palette);
    QWidget* body = make_filled_frame(view, color("panel_soft"));
    // The scroll area takes ownership of the body here.
    view->setWidget(body);
    auto* scroll_bar = new QScrollBar(Qt::Vertical, parent);
    scroll_bar->setFixedWidth(10);
    // The visible bar drives the view's own (hidden) bar, so the two always agree.
    QScrollBar* inner = view->verticalScrollBar();
    QObject::connect(inner, &QScrollBar::rangeChanged, scroll_bar, &QScrollBar::setRange);
    QObject::connect(inner, &QScrollBar::valueChanged, scroll_bar, &QScrollBar::setValue);
    // The two value connections form a circle, but it ends by itself: a scroll bar emits
    // valueChanged only when its value really changes.
    QObject::connect(scroll_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    row->addWidget(view, 1);
    row->addWidget(scroll_bar, 0);
    return {body, view, scroll_bar};
}

ScoreDetailPanel create_wps_word_score_detail_panel(QWidget* parent)
{
    return create_wps_office_operation_score_detail_panel(parent);
}

} // namespace zedo::ui_kit
