/*
 * Puts the practice controls through pointer, key and focus events and reads the result from the
 * canvas items they draw, which are found by tag. The controls differ in what counts as a click:
 * some need the release to fall inside, others accept it anywhere after a press. Some state
 * changes are animated, so their final colours are awaited, while others are checked at once.
 * Crisp variants draw their circles as images, where the plain ones use ovals. Expected colours
 * come from the token names, which ties the tests to a role and not to a fixed shade.
 */
#include <gtest/gtest.h>

#include "support/control_events.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {
namespace {

using namespace testing;

// Looks up the single item with a tag. With several matches the test is marked failed and the
// first is returned; with none, at(0) throws, which ends the test before a missing item could be
// dereferenced. The reference points to an item of the canvas, so it is read at once and not kept
// across a redraw.
const CanvasItem& only(const Canvas& canvas, const std::string& tag)
{
    const auto ids = canvas.find_withtag(tag);
    EXPECT_EQ(ids.size(), 1u) << tag;
    return *canvas.item(ids.at(0));
}

TEST(PracticeToolbarButton, RadiusFocusOutlineAndKeys)
{
    // The three results fit a third of the height held between 4 and 8: 28 is capped at 8, 15
    // gives 5, and 9 is raised from 3 to 4.
    EXPECT_EQ(toolbar_button_radius(28), 8);
    EXPECT_EQ(toolbar_button_radius(15), 5);
    EXPECT_EQ(toolbar_button_radius(9), 4);

    int runs = 0;
    QWidget window;
    auto* button = new PracticeToolbarButton(&window, "上一题", [&runs]() { ++runs; });
    ToolbarButtonOptions black;
    black.outline = color("choice_outline");
    auto* exam = new PracticeToolbarButton(&window, "交卷", {}, black);
    // The qualified name is needed because the canvas has a move of its own, which shifts items by
    // tag and hides the widget's. Placing this button lower keeps it clear of the first one.
    exam->QWidget::move(0, 40);
    window.show();
    // Keyboard focus can only be gained once the window is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    ASSERT_TRUE(wait_until([button]() { return button->hasFocus(); }));
    EXPECT_EQ(only(*button, "button_shape").options.outline, color("border_focus"));
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(button->current_fill(), color("selected_background")); // the flash
    // The flash ends by itself. Which colour follows depends on whether the pointer happens to
    // rest on the button, so both endings are accepted.
    ASSERT_TRUE(wait_until([button]() {
        return button->current_fill() == color(button->hovered() ? "hover_background" : "panel");
    }));

    exam->setFocus();
    ASSERT_TRUE(wait_until([exam]() { return exam->hasFocus(); }));
    // An outline given in the options stays even with focus, unlike the default one above.
    EXPECT_EQ(only(*exam, "button_shape").options.outline, color("choice_outline"));

    press(button);
    drag_to(button, {200, 200});
    release(button, {200, 200});
    EXPECT_EQ(runs, 2); // the press ended outside
    click(button);
    EXPECT_EQ(runs, 3);
}

TEST(PracticeCategoryButton, LabelSelectionAndReleaseAnywhere)
{
    int runs = 0;
    PracticeCategoryButton row(nullptr, "A", "12", [&runs]() { ++runs; });
    row.resize(200, 31);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    leave(&row); // the offscreen pointer rests on the window's corner
    // The count is added to the label in brackets.
    EXPECT_EQ(only(row, "category_label").options.text, "A (12)");
    EXPECT_EQ(only(row, "category_box").options.fill, color("panel"));
    row.set_selected(true);
    EXPECT_EQ(only(row, "category_box").options.fill, color("selected_background"));
    EXPECT_EQ(only(row, "category_box").options.outline, color("border_focus"));
    EXPECT_EQ(only(row, "category_label").options.fill, color("primary_text"));
    press(&row);
    drag_to(&row, {500, 500});
    release(&row, {500, 500});
    EXPECT_EQ(runs, 1); // this row counts the release wherever the pointer is
    release(&row);
    EXPECT_EQ(runs, 1); // a release without a press runs nothing
    // The last argument asks for the crisp form, whose outline has the choice colour even when
    // unselected.
    PracticeCategoryButton crisp(nullptr, "B", "3", {}, 31, true);
    EXPECT_EQ(only(crisp, "category_box").options.outline, color("choice_outline"));
}

TEST(ChoiceCategoryCard, GeometryAndAnimatedSelection)
{
    int runs = 0;
    ChoiceCategoryCard card(nullptr, "单选题", "40", [&runs]() { ++runs; });
    card.resize(300, 62);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(only(card, "category_card").coords[0], 2 + 14);
    // The chip is placed from the right edge, here at 254, so it follows the width of the card.
    EXPECT_EQ(only(card, "count_chip").coords[0], 300 - 58 + 12);
    EXPECT_EQ(only(card, "category_count").coords, (std::vector<double>{265, 30}));
    card.set_selected(true);
    // The selection fades in. The fill equals the selected colour only when the progress has
    // reached exactly 1.
    ASSERT_TRUE(wait_until([&card]() { return card.selection_progress() == 1.0; }));
    EXPECT_EQ(only(card, "category_card").options.fill, color("selected_background"));
    press(&card);
    // A held press shrinks the card slightly.
    EXPECT_DOUBLE_EQ(card.current_scale(), 0.99);
    release(&card);
    EXPECT_EQ(runs, 1);
    press(&card);
    // Leaving the card cancels the press, so the release that follows runs nothing and the count
    // stays at 1.
    leave(&card);
    release(&card);
    EXPECT_EQ(runs, 1);
}

TEST(QuestionNumberBadge, PalettesInsetAndCrisp)
{
    QuestionNumberBadge badge(nullptr, "7", 54, false);
    // The inset is 4 on each side: 54 - 4 = 50. The smaller badge below uses 3, so 40 - 3 = 37.
    EXPECT_EQ(only(badge, "badge_circle").coords, (std::vector<double>{4, 4, 50, 50}));
    EXPECT_EQ(only(badge, "badge_circle").options.width, 3);
    badge.set_result("wrong");
    EXPECT_EQ(badge.current_palette(), (BadgePalette{color("wrong_background"), color("wrong"), color("wrong_text")}));
    EXPECT_EQ(only(badge, "badge_number").options.fill, color("wrong_text"));
    QuestionNumberBadge small(nullptr, "12", 40, true);
    EXPECT_EQ(only(small, "badge_circle").coords, (std::vector<double>{3, 3, 37, 37}));
    small.set_result("correct");
    // This badge was built with the fourth argument true and may take a while to reach its new
    // palette; the first one, built with false, is checked right after the change.
    ASSERT_TRUE(wait_until([&small]() { return small.current_palette().fill == color("correct_background"); }));
    QuestionNumberBadge crisp(nullptr, "3", 54, false, true);
    EXPECT_EQ(only(crisp, "badge_circle").kind, ItemKind::Image);
}

TEST(ChoiceOptionCard, SelectionPaletteDotAndGlyph)
{
    std::vector<std::string> chosen;
    ChoiceOptionCard card(nullptr, "B", "选项内容", [&chosen](const std::string& value) { chosen.push_back(value); });
    card.resize(600, 62);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_TRUE(card.find_withtag("selected_dot").empty());
    card.set_selected(true);
    // A selected card takes the same palette as a correct answer. Waiting for the drawn palette,
    // and not for the flag, lets the animation finish.
    ASSERT_TRUE(wait_until([&card]() {
        return card.drawn_palette() == choice_option_palette(std::string("correct"), 0.0);
    }));
    // The dot is 10 wide and centred on x = 32, the same x as the glyph.
    EXPECT_EQ(only(card, "selected_dot").coords, (std::vector<double>{27, 27, 37, 37}));
    EXPECT_EQ(only(card, "option_glyph").options.text, "✓");
    EXPECT_EQ(only(card, "option_glyph").coords, (std::vector<double>{32, 31}));
    EXPECT_EQ(only(card, "option_text").coords, (std::vector<double>{70, 31}));

    // The flags after the result value are positional: compact, then crisp, then reader layout.
    ChoiceOptionCard compact(nullptr, "A", "甲", {}, {base::Value(), true});
    compact.set_selected(true);
    EXPECT_EQ(compact.drawn_palette().fill, color("correct_background")); // compact cards change at once
    EXPECT_TRUE(compact.find_withtag("option_glyph").empty());
    EXPECT_EQ(only(compact, "selected_dot").coords, (std::vector<double>{5, 19, 15, 29}));

    ChoiceOptionCard crisp(nullptr, "C", "丙", {}, {base::Value(), false, true});
    crisp.set_result("wrong");
    // In the crisp form the circle and its dot are one image, and no glyph is drawn over it.
    EXPECT_EQ(only(crisp, "selected_dot").kind, ItemKind::Image);
    EXPECT_TRUE(crisp.find_withtag("option_glyph").empty());

    click(&card);
    EXPECT_EQ(chosen, std::vector<std::string>{"B"});
    press(&card);
    // A card needs the release inside it, so this press chooses nothing and the list keeps its
    // single entry.
    drag_to(&card, {-50, -50});
    release(&card, {-50, -50});
    EXPECT_EQ(chosen.size(), 1u);
}

TEST(ChoiceOptionCard, QuestionColourOverridesTheText)
{
    auto settings = get_question_typography_settings();
    settings.font_color = "#123456";
    // These settings are shared and not owned by one card. The second call below therefore also
    // removes the override for tests that run later.
    apply_question_typography_settings(settings);
    ChoiceOptionCard card(nullptr, "A", "甲", {});
    EXPECT_EQ(only(card, "option_text").options.fill, "#123456");
    settings.font_color = "";
    apply_question_typography_settings(settings);
    card.redraw();
    EXPECT_EQ(only(card, "option_text").options.fill, color("text_primary"));
}

TEST(ChoiceOptionCard, ReaderLayoutGrowsWithItsTextAndKeepsTheDotLevel)
{
    QWidget host;
    host.resize(420, 400);
    const std::string long_text(60, 'x');
    std::string words;
    // Two hundred characters with spaces cannot fit on one line of a 300 px card, so the text has
    // to wrap.
    for (int i = 0; i < 40; ++i) {
        words += "word ";
    }
    auto* card = new ChoiceOptionCard(&host, "A", words, {}, {base::Value(), false, false, true});
    card->setGeometry(0, 0, 300, 52);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The card sets its own height once its text has been laid out, which may happen after the
    // window is shown.
    ASSERT_TRUE(wait_until([card]() { return card->height() > 52; }));
    const auto text_box = card->bbox("reader_option_text");
    ASSERT_TRUE(text_box);
    // The height is the bottom of the text plus a margin of 14.
    EXPECT_EQ(card->height(), static_cast<int>(text_box->bottom()) + 14);
    const auto dot = card->bbox("option_dot");
    ASSERT_TRUE(dot);
    EXPECT_LT(dot->top(), 14 + 20); // level with the first line, not centred on the card
    EXPECT_EQ(only(*card, "reader_option_text").options.anchor, "nw");
}

TEST(QuestionPickerButton, SizesCrispDiametersAndSmoothForm)
{
    QuestionPickerButton plain(nullptr, "1", "unanswered", {});
    EXPECT_EQ(plain.size(), QSize(38, 38));
    // The flags are positional: compact, crisp, smooth, then the roomier size, which makes the
    // button 40 px wide instead of 38.
    QuestionPickerButton roomy(nullptr, "1", "correct", {}, {false, false, false, true});
    EXPECT_EQ(roomy.size(), QSize(40, 40));
    EXPECT_EQ(only(roomy, "picker_glyph").coords, (std::vector<double>{31, 31}));
    QuestionPickerButton compact(nullptr, "1", "wrong", {}, {true});
    EXPECT_EQ(compact.size(), QSize(28, 36));
    // The circle is 22 across and centred in the 28 by 36 button, at (14, 18).
    EXPECT_EQ(only(compact, "picker_circle").coords, (std::vector<double>{3, 7, 25, 29}));

    QuestionPickerButton crisp(nullptr, "5", "marked", {}, {false, true});
    EXPECT_EQ(crisp.crisp_diameter(), 32);
    crisp.set_selected(true);
    // Selection is shown by a larger picture, 38 instead of 32, where the plain form adds a
    // separate ring.
    EXPECT_EQ(crisp.crisp_diameter(), 38);
    EXPECT_EQ(only(crisp, "picker_circle").kind, ItemKind::Image);

    plain.set_selected(true);
    EXPECT_EQ(only(plain, "selected_ring").coords, (std::vector<double>{1, 1, 37, 37}));
    EXPECT_EQ(only(plain, "picker_circle").options.outline, color("orange"));
    EXPECT_EQ(only(plain, "picker_number").options.text, "1");

    QuestionPickerButton smooth(nullptr, "9", "unanswered", {}, {false, false, true, true});
    // In the smooth form the number changes colour with the selection, as it has to stay readable
    // on the picture behind it.
    EXPECT_EQ(only(smooth, "picker_number").options.fill, color("reader_text"));
    smooth.set_selected(true);
    EXPECT_EQ(only(smooth, "picker_number").options.fill, color("on_primary"));
    EXPECT_EQ(only(smooth, "picker_circle").kind, ItemKind::Image);
    EXPECT_TRUE(smooth.find_withtag("picker_glyph").empty());
}

TEST(QuestionPickerButton, ReleaseAfterPressRunsOnceWherever)
{
    int runs = 0;
    QuestionPickerButton picker(nullptr, "3", "unanswered", [&runs]() { ++runs; });
    enter(&picker);
    EXPECT_EQ(picker.find_withtag("hover_ring").size(), 1u);
    press(&picker);
    drag_to(&picker, {300, 300});
    release(&picker, {300, 300});
    // As with the category row, a press is enough and the release may fall outside.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(picker.find_withtag("hover_ring").empty()); // the plain form after the command
    // The earlier release used up the press, so this one has nothing to complete.
    release(&picker);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace zedo::ui_kit
