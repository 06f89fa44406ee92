/*
 * Drives a shown CategoryRail with wheel events, a click and a direct selection, and reads back
 * its scroll bar and cards. The rail is built from name and number pairs and a callback that
 * receives the index of the clicked card.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "network/ui/category_rail.h"
#include "support/control_events.h"
#include "ui_kit/ui/practice_buttons.h"

namespace zedo::network {
namespace {

// Sends the event straight to the target, with an empty pixel delta and the given vertical angle
// delta, so no real pointer position matters.
void wheel(QWidget* target, int delta)
{
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

std::vector<std::pair<std::string, int>> categories(int count)
{
    std::vector<std::pair<std::string, int>> list;
    for (int i = 0; i < count; ++i) {
        list.emplace_back("类别" + std::to_string(i + 1), 36);
    }
    return list;
}

// The wheel over a card or the list moves it one unit per event, whatever the delta, up for a positive one.
// Cards report their index on a click.
TEST(CategoryRail, WheelMovesOneUnitPerEventAndClicksReportTheCard)
{
    int clicked = -1;
    CategoryRail rail(nullptr, categories(12), [&clicked](int index) { clicked = index; });
    rail.resize(248, 320);
    rail.show();
    QScrollBar* bar = rail.scroll()->verticalScrollBar();
    // The layout settles in the event loop. The range must exceed two steps, or the two downward
    // events below would be cut off at the end of the bar.
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 2 * bar->singleStep(); }, 20000)) << bar->maximum();
    const auto& cards = rail.cards();
    wheel(cards[1], -360);
    EXPECT_EQ(bar->value(), bar->singleStep());
    // A delta of -1 moves as far as the -360 above: the sign counts, the size does not.
    wheel(rail.scroll()->viewport(), -1);
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
    wheel(cards[0], 120);
    EXPECT_EQ(bar->value(), bar->singleStep());

    EXPECT_TRUE(cards[0]->selected());
    // The callback only records the index, so the test moves the selection itself with
    // set_selected.
    zedo::testing::click(cards[3]);
    EXPECT_EQ(clicked, 3);
    rail.set_selected(3);
    EXPECT_FALSE(cards[0]->selected());
    EXPECT_TRUE(cards[3]->selected());
}

} // namespace
} // namespace zedo::network
