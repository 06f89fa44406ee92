// The check before a program update restarts the application: only the root, the update dialog and the note
// windows may be open.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/ui/program_update_controller.h"

namespace zedo::shell {
namespace {

bool idle(QWidget* root, const QWidget* dialog, const std::vector<const QWidget*>& notes = {})
{
    try {
        ensure_home_idle(root, dialog, notes);
        return true;
    } catch (const services::RestartRefusedError& error) {
        EXPECT_STREQ(error.what(), "请先结束正在进行的作答并关闭其他对话框，再检查更新。");
        return false;
    }
}

TEST(HomeIdleTest, OnlyTheAllowedWindowsMayBeOpen)
{
    QWidget root;
    root.show();
    auto* dialog = new QWidget(&root, Qt::Dialog);
    dialog->show();
    EXPECT_TRUE(idle(&root, dialog));

    // A practice page below the root, and a window made without any parent, both hold the restart.
    auto* practice = new QWidget(&root, Qt::Window);
    practice->show();
    EXPECT_FALSE(idle(&root, dialog));
    practice->hide();
    EXPECT_TRUE(idle(&root, dialog)) << "a closed window that was kept is not open";
    {
        QWidget loose;
        loose.show();
        EXPECT_FALSE(idle(&root, dialog));
    }

    // Open note editors may stay; a menu that happens to be open is part of its window.
    auto* note = new QWidget(&root, Qt::Window);
    note->show();
    EXPECT_FALSE(idle(&root, dialog));
    EXPECT_TRUE(idle(&root, dialog, {note}));
    QMenu menu(&root);
    menu.addAction(QStringLiteral("复制"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 20000));
    EXPECT_TRUE(idle(&root, dialog, {note}));
    menu.hide();
}

} // namespace
} // namespace zedo::shell
