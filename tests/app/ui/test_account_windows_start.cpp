#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/account_windows_start.h"
#include "services/desktop_auth.h"
#include "services/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/subject_directory.h"
#include "shell/subject_home_classes.h"
#include "shell/ui/change_password_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "shell/ui/user_info_dialog.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

class AccountWindowsStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::SelectorSetup setup;
        setup.app_dir = m_dir.path();
        setup.start_catalog = shell::normalize_catalog(shell::default_catalog());
        setup.catalog = shell::build_selector_catalog(setup.start_catalog);
        setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
        setup.token_vault = std::make_shared<services::TokenVault>(m_dir / "auth_session.dat");
        setup.signed_in = std::make_shared<shell::SignedInState>(m_dir / "user_accounts.json");
        selector = std::make_unique<shell::SubjectSelectorApp>(std::move(setup));
        register_account_windows();
    }

    shell::SubjectHomeShell* home(const std::string& code)
    {
        shell::SubjectRuntimeContext runtime;
        runtime.code = code;
        runtime.subject.code = code;
        runtime.subject.name = "二级Python语言程序设计";
        runtime.profile = shell::subject_profile_for(code);
        runtime.home_config = shell::home_config_for_subject(code);
        return shell::create_subject_home(selector.get(), std::move(runtime));
    }

    void sign_in(const char* phone, const char* nickname)
    {
        base::Value user = base::Value::map();
        user.as_map()["phone"] = base::Value(phone);
        user.as_map()["nickname"] = base::Value(nickname);
        selector->signed_in_state().cache_authenticated_user(user);
    }

    // Runs `action` on the home while a timer looks at the modal window it opens, reads it and closes it.
    template <typename Dialog, typename Read>
    bool open_and_read(shell::SubjectHomeShell& home, const std::string& action, Read read)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                seen = true;
                read(*dialog);
                dialog->reject();
            }
        });
        poll.start();
        home._handle_user_action(action);
        return seen;
    }

    zedo::testing::TempDir m_dir;
    std::unique_ptr<shell::SubjectSelectorApp> selector;
};

TEST_F(AccountWindowsStart, UserInformationShowsTheSignedInUserAndSubject)
{
    sign_in("13800138000", "小明");
    shell::SubjectHomeShell* window = home("66");
    window->_refresh_user_name();
    QString title, phone, subject;
    EXPECT_TRUE(open_and_read<shell::UserInfoDialog>(*window, "user_info", [&](shell::UserInfoDialog& dialog) {
        title = dialog.windowTitle();
        phone = dialog.value_label("手机号")->text();
        subject = dialog.value_label("当前科目")->text();
    }));
    EXPECT_EQ(title, QStringLiteral("用户信息"));
    EXPECT_EQ(phone, QStringLiteral("13800138000"));
    EXPECT_TRUE(subject.contains(QStringLiteral("二级Python语言程序设计"))) << subject.toStdString();
    delete window;
}

TEST_F(AccountWindowsStart, ChangePasswordOpensForTheSignedInNumber)
{
    sign_in("13900139000", "小红");
    shell::SubjectHomeShell* window = home("14");
    window->_refresh_user_name();
    QString title, texts;
    EXPECT_TRUE(open_and_read<shell::ChangePasswordDialog>(
        *window, "change_password", [&](shell::ChangePasswordDialog& dialog) {
            title = dialog.windowTitle();
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts += label->text() + "\n";
            }
        }));
    // The password of the signed-in number (shown masked) is changed, not recovered.
    EXPECT_EQ(title, QStringLiteral("修改密码"));
    EXPECT_TRUE(texts.contains(QStringLiteral("139****9000"))) << texts.toStdString();
    delete window;
}

} // namespace
} // namespace zedo::app
