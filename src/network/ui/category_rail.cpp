// The page helpers first: the learning services they include use the name "emit", which Qt defines as a macro.
#include "pages/choice/ui/question_page.h"

#include "network/ui/category_rail.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::network {

namespace {

constexpr int RAIL_WIDTH = 248;
constexpr int CARD_GAP = 7;

} // namespace

CategoryRail::CategoryRail(QWidget* parent, const std::vector<std::pair<std::string, int>>& categories,
                           std::function<void(int)> on_select)
    : ui_kit::RoundedContainer(parent, {ui_kit::color("sidebar"), ui_kit::color("line"), 24, 14, 18})
{
    setObjectName("network_category_rail");
    setFixedWidth(RAIL_WIDTH);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(pages::choice_label(body(), "章节知识点", "section_title", "ink"));
    column->addWidget(pages::choice_label(body(), "点击切换题库范围", "caption_strong", "muted"));
    column->addSpacing(8);
    m_scroll = new QScrollArea(body());
    m_scroll->setObjectName("network_category_scroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list is as wide as the visible area; only its height scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->verticalScrollBar()->setFixedWidth(8);
    column->addWidget(m_scroll, 1);
    auto* list = new QWidget(m_scroll);
    pages::fill_background(list, "sidebar");
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(CARD_GAP);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* card = new ui_kit::ChoiceCategoryCard(list, categories[i].first, std::to_string(categories[i].second),
                                                    [on_select, index] { on_select(index); });
        card->setMinimumWidth(0);
        card->installEventFilter(this);
        cards->addWidget(card);
        m_cards.push_back(card);
    }
    cards->addStretch(1);
    m_scroll->setWidget(list);
    m_scroll->viewport()->installEventFilter(this);
    set_selected(0);
}

void CategoryRail::set_selected(int index)
{
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->set_selected(static_cast<int>(i) == index);
    }
}

bool CategoryRail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel) {
        return ui_kit::RoundedContainer::eventFilter(watched, event);
    }
    // One unit per event whatever its size: up for a positive delta, down otherwise; a list that fits its view
    // goes back to the top. The rail keeps these events.
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->maximum() == 0) {
        bar->setValue(0);
    } else {
        const int step = (delta.y() != 0 ? delta.y() : delta.x()) > 0 ? -1 : 1;
        bar->setValue(bar->value() + step * bar->singleStep());
    }
    return true;
}

} // namespace zedo::network
