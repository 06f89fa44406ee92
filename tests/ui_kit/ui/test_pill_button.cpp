/*
 * Drives a pill-shaped button and a login field with synthetic pointer events, then reads the
 * result from their canvas items, found by tag, and from their state accessors. Redraws may
 * replace items, so the checks look them up again after a change. Commands, the spinner and focus
 * changes finish through the event loop, which is why several tests wait for a state instead of
 * checking it at once.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>

#include "support/control_events.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/login_field.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

using namespace testing;

// The probe is process-wide; clearing it in TearDown restores normal motion even when an assertion
// ends the test early.
class ReducedMotion : public ::testing::Test {
protected:
    void TearDown() override { set_reduced_motion_probe({}); }
};

// Returns one entry for each caption item, so comparing with a one-element list also proves that a
// redraw left no duplicate behind.
std::vector<std::string> captions(const Canvas& canvas)
{
    std::vector<std::string> texts;
    for (int id : canvas.find_withtag("caption")) {
        texts.push_back(canvas.item(id)->options.text);
    }
    return texts;
}

TEST(PillButton, DrawsTheRoundedShapeAndCaption)
{
    PillButton button(nullptr, "登录", {});
    ASSERT_EQ(button.find_withtag("button_shape").size(), 1u);
    const CanvasItem* shape = button.item(button.find_withtag("button_shape")[0]);
    EXPECT_EQ(shape->kind, ItemKind::Polygon);
    EXPECT_TRUE(shape->options.smooth);
    // The outline's first point lies on the top edge just past the rounded corner, at x = 1 + 9 =
    // 10 and y = 1.
    EXPECT_EQ(shape->coords[0], 1 + 9); // border inset 1, radius 9
    EXPECT_EQ(shape->coords[1], 1);
    EXPECT_EQ(shape->options.fill, color("dark"));
    EXPECT_EQ(captions(button), std::vector<std::string>{"登录"});
    const CanvasItem* caption = button.item(button.find_withtag("caption")[0]);
    // The anchor is the middle of the default width: 168 / 2 = 84.
    EXPECT_EQ(caption->coords[0], 84);
    const auto caption_box = button.bbox("caption");
    ASSERT_TRUE(caption_box);
    EXPECT_NEAR(caption_box->center().x(), 84, 0.5); // centred on its anchor, not right-aligned
    EXPECT_EQ(caption->options.fill, color("on_primary"));
    EXPECT_EQ(button.width(), 168);
    EXPECT_EQ(button.height(), 44);
}

TEST(PillButton, OneCommandPerClickAndNoneAfterLeaving)
{
    int runs = 0;
    PillButton button(nullptr, "保存", [&runs]() { ++runs; });
    click(&button);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button.command_pending());
    click(&button); // before the event loop is idle again: ignored
    EXPECT_EQ(runs, 1);
    // The pending flag is cleared only from the event loop, so the next click counts once the loop
    // has run.
    ASSERT_TRUE(wait_until([&button]() { return !button.command_pending(); }));
    click(&button);
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(wait_until([&button]() { return !button.command_pending(); }));

    // Releasing outside cancels the click: no command runs, and both the pressed state and the
    // scale are reset.
    press(&button);
    drag_to(&button, {400, 400}); // out of the button with the button held
    release(&button, {400, 400});
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(button.pressed());
    EXPECT_EQ(button.current_scale(), 1.0);
}

TEST(PillButton, CommandOpeningAModalLoopGetsNoSecondCall)
{
    int runs = 0;
    // The command has to click its own button, which does not exist yet when the lambda is built;
    // the pointer is filled in before the first click.
    PillButton* target = nullptr;
    PillButton button(nullptr, "打开", [&runs, &target]() {
        ++runs;
        // A click made while the command's own loop runs (as a modal dialog would) is not a second call.
        click(target);
    });
    target = &button;
    click(&button);
    EXPECT_EQ(runs, 1);
}

TEST(PillButton, DisabledAndLoadingBlockPresses)
{
    int runs = 0;
    PillButton button(nullptr, "登录", [&runs]() { ++runs; });
    button.set_disabled(true);
    click(&button);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(button.current_fill(), color("disabled_background"));
    EXPECT_EQ(button.item(button.find_withtag("caption")[0])->options.fill, color("text_disabled"));
    EXPECT_EQ(button.cursor().shape(), Qt::ForbiddenCursor);
    button.set_disabled(false);
    EXPECT_EQ(button.current_fill(), color("dark"));

    button.set_loading(true);
    click(&button);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(button.find_withtag("caption").empty());
    ASSERT_EQ(button.find_withtag("spinner").size(), 1u);
    const CanvasItem* arc = button.item(button.find_withtag("spinner")[0]);
    EXPECT_EQ(arc->kind, ItemKind::Arc);
    EXPECT_EQ(arc->options.extent, 255);
    // The spinner's box is 16 px square around the button's centre (84, 22): 84 - 8 = 76 to 92
    // across, and 22 - 8 = 14 to 30 down.
    EXPECT_EQ(arc->coords, (std::vector<double>{76, 14, 92, 30}));
    button.redraw();
    button.redraw();
    EXPECT_TRUE(button.spinner_scheduled());
    // Gives -1 when no spinner item exists, so polling does not index an empty list.
    const auto spinner_start = [&button] {
        const std::vector<int> spinner = button.find_withtag("spinner");
        return spinner.empty() ? -1.0 : button.item(spinner[0])->options.start;
    };
    const double start = spinner_start();
    // Each turn moves the arc's start angle, so a changed angle proves that a timer step ran; the
    // single item checked next shows that the step replaced the old arc.
    ASSERT_TRUE(wait_until([&] { return spinner_start() != start; })) << "the spinner turns";
    EXPECT_EQ(button.find_withtag("spinner").size(), 1u);
    button.set_loading(false);
    EXPECT_FALSE(button.spinner_scheduled());
    // A window of a few spinner steps: no step may come back.
    zedo::testing::run_timers_due_within(3 * motion_duration("instant"));
    EXPECT_FALSE(button.spinner_scheduled());
    EXPECT_EQ(captions(button), std::vector<std::string>{"登录"});
}

TEST(PillButton, RedrawingWhileLoadingKeepsOneSpinnerTimer)
{
    PillButton button(nullptr, "登录", {});
    button.set_loading(true);
    button.redraw();
    button.redraw();
    // Counts only running timers, because a stopped one may still be a child of the button.
    auto active_timers = [&button]() {
        int count = 0;
        for (auto* timer : button.findChildren<QTimer*>()) {
            count += timer->isActive() ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(active_timers(), 1);
    // Each step replaces its timer: over a window of a few steps there is never more than one.
    for (int step = 0; step < 3; ++step) {
        // Each pass covers the length of one spinner step, so a step that left its old timer
        // running would show up as a count of 2.
        zedo::testing::run_timers_due_within(motion_duration("instant"));
        EXPECT_EQ(active_timers(), 1) << step;
    }
    button.set_loading(false);
    EXPECT_EQ(active_timers(), 0);
}

TEST_F(ReducedMotion, PressScalesUnlessMotionIsReduced)
{
    PillButton button(nullptr, "确定", {});
    enter(&button);
    press(&button);
    EXPECT_DOUBLE_EQ(button.current_scale(), 0.98);
    EXPECT_EQ(button.current_fill(), color("primary_pressed"));
    const CanvasItem* shape = button.item(button.find_withtag("button_shape")[0]);
    // At scale 0.98 the 44 px height loses 0.02 * 44 = 0.88 px, half of it at the top, so the top
    // edge moves from 1 to 1.44.
    EXPECT_NEAR(shape->coords[1], 1 + 0.02 * 44 / 2, 1e-9);
    // The pointer is still inside after the release, so the fill goes to the hover colour and not
    // to the resting one.
    release(&button);
    EXPECT_EQ(button.current_fill(), color("dark_hover"));

    set_reduced_motion_probe([]() { return true; });
    // A new button pressed under the probe keeps scale 1.0, whereas the one above shrank.
    PillButton calm(nullptr, "确定", {});
    press(&calm);
    EXPECT_DOUBLE_EQ(calm.current_scale(), 1.0);
}

TEST(PillButton, CaptionFitting)
{
    // Two lines are used only when they allow a larger size than one line.
    const CaptionFit roomy = fit_button_caption("开始练习", 168, 44);
    EXPECT_EQ(roomy.text, "开始练习");
    EXPECT_EQ(roomy.size_px, 13);
    // Four characters in 40 px split evenly, two and two; with five, as below, the first line
    // takes the extra one.
    const CaptionFit narrow = fit_button_caption("开始练习", 40, 44);
    EXPECT_EQ(narrow.text, "开始\n练习");
    const CaptionFit five = fit_button_caption("模拟考试啊", 44, 44);
    EXPECT_EQ(five.text, "模拟考\n试啊");
    const CaptionFit blank = fit_button_caption("Open the file now", 40, 44);
    EXPECT_EQ(blank.text, "Open the file now"); // never split, drawn at 8 px when nothing fits
    EXPECT_EQ(blank.size_px, 8);
    EXPECT_EQ(fit_button_caption("确定", 20, 44).text, "确定"); // two characters are never split
}

TEST(PillButton, SetSizeAndTextRedraw)
{
    PillButton button(nullptr, "账户", {});
    // The new size applies at once, and the later text change must leave one shape and one
    // caption, not a second set on top.
    button.set_size(70, 36);
    EXPECT_EQ(button.width(), 70);
    EXPECT_EQ(button.height(), 36);
    button.set_text("我的账户");
    EXPECT_EQ(captions(button).size(), 1u);
    EXPECT_EQ(button.find_withtag("button_shape").size(), 1u);
}

TEST(LoginField, OutlineFollowsHoverFocusAndState)
{
    QWidget window;
    auto* field = new LoginField(&window, '*', 44);
    field->resize(320, 44);
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(field->entry()->echoMode(), QLineEdit::Password);
    // The entry is inset 16 px at the sides and 8 px above and below: 320 - 2 * 16 = 288 wide and
    // 44 - 2 * 8 = 28 high.
    EXPECT_EQ(field->entry()->geometry(), QRect(16, 8, 288, 28));
    field->entry()->clearFocus(); // the window gave its only field the focus
    ASSERT_TRUE(wait_until([field]() { return !field->focused(); }));
    // Hover has to end on both the entry and the field around it, or the outline would start in
    // the hover colour.
    leave(field->entry()); // the offscreen pointer rests on the window's corner
    leave(field);
    // Looks the shape up on each call, so the id stays valid after a redraw.
    auto outline = [field]() {
        return field->item(field->find_withtag("field_shape")[0])->options.outline;
    };
    EXPECT_EQ(outline(), color("border_control"));
    enter(field);
    EXPECT_EQ(outline(), color("border_hover"));
    // The click lands on the field around the entry and still has to bring focus; the focus colour
    // then wins over hover, since the pointer has not left.
    press(field);
    release(field);
    ASSERT_TRUE(wait_until([field]() { return field->focused(); }));
    EXPECT_EQ(outline(), color("border_focus"));
    ASSERT_EQ(field->find_withtag("focus_ring").size(), 1u);
    EXPECT_EQ(field->item(field->find_withtag("field_shape")[0])->coords[1], 3);

    field->set_state("disabled");
    EXPECT_TRUE(field->find_withtag("focus_ring").empty()); // never while disabled
    EXPECT_EQ(field->item(field->find_withtag("field_shape")[0])->options.fill, color("disabled_background"));
    EXPECT_TRUE(field->entry()->property("zedo_styled").toBool());
}

} // namespace
} // namespace zedo::ui_kit
