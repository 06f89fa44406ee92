/*
 * Opens the account windows from a subject home through its user action and checks what they show
 * for a signed-in user. Each test caches a user in the selector's signed-in state, builds a home
 * on that selector, refreshes its user name and then triggers the action. The dialog is read from
 * a timer callback while the action is still running, so its texts are copied into locals and
 * compared after it has closed.
 */
#include "pages/choice/ui/page_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/account_windows_start.h"
#include "shell/signed_in_state.h"
#include "shell/ui/change_password_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "shell/ui/user_info_dialog.h"

namespace zedo::app {
namespace {

class AccountWindowsStart : public ::testing::Test {
protected:
    void SetUp() override { register_account_windows(); }

    void sign_in(const char* phone, const char* nickname)
    {
        base::Value user = base::Value::map();
        user.as_map()["phone"] = base::Value(phone);
        user.as_map()["nickname"] = base::Value(nickname);
        fixture.selector().signed_in_state().cache_authenticated_user(user);
    }

    // Runs `action` on the home while a timer looks at the modal window it opens, reads it and closes it.
    template <typename Dialog, typename Read>
    bool open_and_read(shell::SubjectHomeShell& home, const std::string& action, Read read)
    {
        // Stays false if the action returns without a visible Dialog having been met, which fails
        // the caller's EXPECT_TRUE.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        // Timeouts are delivered only while an event loop runs, so the callback depends on the
        // modal window's own loop inside the action.
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            // The cast gives null for no modal window or one of another type; that tick does
            // nothing and the next looks again 10 ms later.
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                seen = true;
                read(*dialog);
                // Ends the dialog without accepting it, so the blocked action can return.
                dialog->reject();
            }
        });
        // Must start before the action, which does not return while the dialog is open.
        poll.start();
        home._handle_user_action(action);
        return seen;
    }

    pages::testing::ChoicePageFixture fixture;
};

TEST_F(AccountWindowsStart, UserInformationShowsTheSignedInUserAndSubject)
{
    sign_in("13800138000", "小明");
    shell::SubjectHomeShell* window = fixture.home("66", "{}");
    window->_refresh_user_name();
    QString title, phone, subject;
    EXPECT_TRUE(open_and_read<shell::UserInfoDialog>(*window, "user_info", [&](shell::UserInfoDialog& dialog) {
        title = dialog.windowTitle();
        phone = dialog.value_label("手机号")->text();
        subject = dialog.value_label("当前科目")->text();
    }));
    EXPECT_EQ(title, QStringLiteral("用户信息"));
    EXPECT_EQ(phone, QStringLiteral("13800138000"));
    EXPECT_TRUE(subject.contains(QStringLiteral("科目"))) << subject.toStdString();
    // Deleted here, while the fixture and its selector still exist.
    delete window;
}

TEST_F(AccountWindowsStart, ChangePasswordOpensForTheSignedInNumber)
{
    sign_in("13900139000", "小红");
    shell::SubjectHomeShell* window = fixture.home("14", "{}");
    window->_refresh_user_name();
    QString title, texts;
    EXPECT_TRUE(open_and_read<shell::ChangePasswordDialog>(
        *window, "change_password", [&](shell::ChangePasswordDialog& dialog) {
            title = dialog.windowTitle();
            // Gathers every label's text, so the check does not depend on which label holds the
            // number.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts += label->text() + "\n";
            }
        }));
    // The password of the signed-in number (shown masked) is changed, not recovered.
    EXPECT_EQ(title, QStringLiteral("修改密码"));
    // 13900139000 keeps its first three and last four digits; the four between become asterisks.
    EXPECT_TRUE(texts.contains(QStringLiteral("139****9000"))) << texts.toStdString();
    delete window;
}

} // namespace
} // namespace zedo::app
