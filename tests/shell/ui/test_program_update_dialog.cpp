// The program update dialog offscreen: its texts and looks, the progress it shows, and that it can be closed
// only once the update has ended.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/ui/program_update_dialog.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

// Reads the colour the palette holds, not painted pixels, so it does not depend on fonts or
// smoothing.
QColor text_colour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}
QColor token(const char* name)
{
    return QColor(QString::fromStdString(ui_kit::color(name)));
}

// The amounts default to 0, and a total of 0 stands for an unknown size: the dialog then animates
// instead of showing a share.
services::ProgramUpdateEvent event(const std::string& phase, std::uint64_t downloaded = 0, std::uint64_t total = 0)
{
    services::ProgramUpdateEvent e;
    e.phase = phase;
    e.downloaded = downloaded;
    e.total = total;
    return e;
}

// The dialog can destroy itself after it is closed, so the fixture holds it in a QPointer.
// TearDown then deletes either the living dialog or null, which does nothing, and does so before
// `parent` is destroyed.
class ProgramUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.setGeometry(40, 40, 900, 600);
        parent.show();
        dialog = new ProgramUpdateDialog(&parent, "1.2.57");
    }
    void TearDown() override { delete dialog.data(); }

    QWidget parent;
    QPointer<ProgramUpdateDialog> dialog;
};

TEST_F(ProgramUpdateDialogTest, OpensModalOverTheParentWithTheCheckingState)
{
    // Nothing in the fixture calls show() on the dialog; the constructor alone makes it visible.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("检查更新"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_GE(dialog->width(), 480);
    EXPECT_GE(dialog->height(), 240);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "not resizable";
    // Centred over the parent.
    EXPECT_NEAR(dialog->geometry().center().x(), parent.frameGeometry().center().x(), 2);
    // The tolerance of two pixels absorbs the rounding of halves when the centres are computed.
    EXPECT_NEAR(dialog->geometry().center().y(), parent.frameGeometry().center().y(), 2);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), token("panel"));
    EXPECT_EQ(dialog->heading_label()->text(), QStringLiteral("检查软件更新"));
    EXPECT_EQ(text_colour(dialog->heading_label()), token("ink"));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("正在检查软件更新…"));
    EXPECT_EQ(text_colour(dialog->status_label()), token("muted"));
    EXPECT_EQ(dialog->detail_label()->text(), QStringLiteral("当前版本 v1.2.57"));
    EXPECT_TRUE(dialog->animating());
    EXPECT_TRUE(dialog->busy());
    EXPECT_FALSE(dialog->close_button()->isEnabled());
}

TEST_F(ProgramUpdateDialogTest, ADialogOverASmallParentNearTheEdgeStaysOnScreen)
{
    QWidget small;
    small.setGeometry(0, 0, 120, 80);
    small.show();
    // The dialog is at least 480 by 240. Centred on a parent whose middle is near (60, 40), it
    // would start near (-180, -80), so its position has to be moved back onto the screen. Being
    // declared after `small`, it is destroyed first; the other order would let the parent delete
    // an object on the stack.
    ProgramUpdateDialog over_small(&small, "1.2.57");
    EXPECT_GE(over_small.x(), 0);
    EXPECT_GE(over_small.y(), 0);
    over_small.finish("已是最新版本", "当前软件版本 v1.2.57");
}

TEST_F(ProgramUpdateDialogTest, ProgressShowsPhasesAndTheDownloadAmount)
{
    dialog->show_progress(event("downloading", 0, 3 * 1048576));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("正在下载新版本…"));
    EXPECT_FALSE(dialog->animating());
    EXPECT_EQ(dialog->detail_label()->text(), QStringLiteral("0.0 / 3.0 MB"));
    // 1572864 is 1.5 times 1048576, hence "1.5 / 3.0 MB": the amounts are divided by 1048576 and
    // shown with one decimal.
    dialog->show_progress(event("downloading", 1572864, 3 * 1048576));
    EXPECT_EQ(dialog->detail_label()->text(), QStringLiteral("1.5 / 3.0 MB"));
    // Half of the bar, checked without fixing the scale it counts in.
    EXPECT_EQ(dialog->progress_bar()->value() * 2, dialog->progress_bar()->maximum());

    // A download without a total and any other phase bring the animation back and keep the detail line.
    dialog->show_progress(event("downloading"));
    EXPECT_TRUE(dialog->animating());
    dialog->show_progress(event("installing"));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("正在校验并安装更新…"));
    EXPECT_TRUE(dialog->animating());
    // The event without a total left the last known amounts standing, and so did the change of
    // phase.
    EXPECT_EQ(dialog->detail_label()->text(), QStringLiteral("1.5 / 3.0 MB"));
    dialog->show_progress(event("retrying"));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("正在重新连接更新服务器…"));
}

TEST_F(ProgramUpdateDialogTest, ClosesOnlyAfterFinishAndThenIsDestroyed)
{
    // close() returns false when the window refuses the close event. Escape is tried separately
    // because it is a key press and not a call to close().
    EXPECT_FALSE(dialog->close());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible()) << "busy: neither close nor Escape ends it";

    dialog->finish("检查更新失败", "网络连接或更新校验失败，请稍后重试。", true);
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(dialog->heading_label()->text(), QStringLiteral("检查更新失败"));
    EXPECT_EQ(text_colour(dialog->heading_label()), token("wrong_text"));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("网络连接或更新校验失败，请稍后重试。"));
    // A maximum of 1 ends the busy look, which Qt draws for a range from 0 to 0. The value then
    // tells the outcome: 0 for an error, 1 for success.
    EXPECT_EQ(dialog->progress_bar()->maximum(), 1);
    EXPECT_EQ(dialog->progress_bar()->value(), 0);
    EXPECT_TRUE(dialog->close_button()->isEnabled());
    // Progress that arrives late changes nothing.
    dialog->show_progress(event("downloading", 5, 10));
    EXPECT_EQ(dialog->status_label()->text(), QStringLiteral("网络连接或更新校验失败，请稍后重试。"));

    QTest::mouseClick(dialog->close_button(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 20000)) << "closed after finish, it is destroyed";
}

TEST_F(ProgramUpdateDialogTest, ASuccessfulFinishFillsTheBarInInk)
{
    dialog->finish("已是最新版本", "当前软件版本 v1.2.57");
    EXPECT_EQ(text_colour(dialog->heading_label()), token("ink"));
    EXPECT_EQ(dialog->progress_bar()->value(), 1);
    EXPECT_FALSE(dialog->animating());
}

TEST_F(ProgramUpdateDialogTest, TheCloseButtonDrawsNoFocusRing)
{
    dialog->finish("已是最新版本", "当前软件版本 v1.2.57");
    // A plain button beside it shows that the style does draw keyboard focus, so the comparison can fail.
    // Neither is a default button, whose frame would hide what the focus alone does.
    auto* plain = new QPushButton(QStringLiteral("关闭"), dialog);
    // Push buttons inside a dialog are auto-default unless told otherwise, and would take on the
    // default frame when focused.
    plain->setAutoDefault(false);
    plain->resize(dialog->close_button()->size());
    plain->show();
    // Qt sets this attribute when focus is moved by keyboard, and styles may draw the focus ring
    // only while it is set. Focus is moved by code here, so the test sets it by hand.
    dialog->setAttribute(Qt::WA_KeyboardFocusChange);
    // A label takes no focus by default. This one serves as the place where focus rests while a
    // button is grabbed without it.
    dialog->heading_label()->setFocusPolicy(Qt::StrongFocus);
    // Moves focus to the button or away to the heading, waits until that has taken effect, and
    // returns the button's picture. Each call sets its own state, so the order in which the two
    // arguments of a comparison are evaluated does not matter.
    const auto looks = [&](QPushButton* button, bool focused) {
        QWidget* target = focused ? static_cast<QWidget*>(button) : dialog->heading_label();
        target->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->hasFocus() == focused; }, 20000));
        return button->grab().toImage();
    };
    // A widget reports focus only while its window is the active one, so without this the waits in
    // `looks` could time out.
    dialog->activateWindow();
    EXPECT_NE(looks(plain, true), looks(plain, false));
    EXPECT_EQ(looks(dialog->close_button(), true), looks(dialog->close_button(), false));
}

} // namespace
} // namespace zedo::shell
