// The sign-in, password and user information dialogs against the running local stand-in server (a real TLS
// server on 127.0.0.1 with a certificate authority made for this run), on a real Qt event loop.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/data_protection.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/account_session.h"
#include "shell/signed_in_state.h"
#include "shell/ui/change_password_dialog.h"
#include "shell/ui/login_dialog.h"
#include "shell/ui/user_info_dialog.h"
#include "support/account_test_helpers.h"
#include "support/control_events.h"
#include "support/dev_server_process.h"
#include "support/modal_answers.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/login_field.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

using namespace testing;
using base::Value;

constexpr const char* kSmsCode = "246810";
// Eleven digits, so it passes the dialog's local check before a request is sent.
constexpr const char* kPhone = "13812345678";

// Replaces the whole content, so a second call needs no clearing first. setText emits textChanged
// but not textEdited, and it works on a disabled field too.
void type_into(QLineEdit* entry, const std::string& text)
{
    entry->setText(QString::fromStdString(text));
}

// sendEvent delivers synchronously, so the key has been handled when this returns and the event
// may live on the stack. It goes straight to the given widget, whatever has the keyboard focus.
void press_return(QWidget* widget)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

std::string text_of(const QLabel* label)
{
    return label->text().toStdString();
}

std::string text_of(const QPushButton* button)
{
    return button->text().toStdString();
}

// The user information dialog shows this subject as "[66] Python 语言程序设计".
SubjectIdentity python_subject()
{
    SubjectIdentity subject;
    subject.code = "66";
    subject.name = "Python 语言程序设计";
    return subject;
}

// Members are initialised in the order written, and that order matters: the client needs the
// running server, the protector needs the folder, and the vault needs both folder and protector.
// Each test gets a new fixture and thus its own server process, so request counts start from zero.
class AccountDialogs : public ::testing::Test {
protected:
    zedo::testing::DevServerProcess server;
    zedo::testing::TempDir dir;
    std::shared_ptr<services::DesktopAuthClient> client =
        std::make_shared<services::DesktopAuthClient>(server.base_url(), server.opener());
    std::shared_ptr<platform::DataProtector> protector = zedo::testing::test_data_protector(dir.path());
    services::TokenVault vault{dir / "auth_session.dat", protector};
    SignedInState state{dir / "user_accounts.json"};
    std::filesystem::path assets = dir / "assets";
    // Stands in for the user at message boxes and prompts: last_box() gives the latest box as
    // "title|text", and prompt_answers are used up in order.
    ModalAnswers answers;

    void SetUp() override { write_placeholder_logo(assets); }

    // The dialog has no parent, so the returned pointer is its only owner. The exposure check is
    // an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<LoginDialog> open_login()
    {
        auto dialog = std::make_unique<LoginDialog>(nullptr, client, vault, state, assets);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Requests a code through the dialog and waits for the countdown the server asks for.
    void send_code(LoginDialog& dialog, const std::string& phone)
    {
        type_into(dialog.phone_field()->entry(), phone);
        dialog.send_button()->click();
        // The text must match while the count still stands at 60, before the next tick changes it.
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(wait_until([&] { return text_of(dialog.send_button()) == "60 秒后重试"; }, 20000))
            << text_of(dialog.send_button()) << " / " << text_of(dialog.status_label());
    }

    // Signs the number in by SMS without a dialog and keeps the token in memory as verified.
    void sign_in_directly(const std::string& phone)
    {
        // Both client calls block until the reply is there, so no event loop has to run between
        // them.
        client->send_sms(phone);
        store_successful_sign_in(client->sms_login(phone, kSmsCode), false, vault, state);
    }

    // Fetches the log anew on each call and counts exact path matches since the server started.
    // Where earlier steps already used a route, a test has to compare with a count taken
    // beforehand.
    std::size_t requests_to(const std::string& path) const
    {
        std::size_t count = 0;
        // Held in a named variable so that the items stay alive for the whole loop.
        const Value log = server.requests();
        for (const Value& entry : log.items()) {
            count += entry.get("path")->as_text() == path ? 1 : 0;
        }
        return count;
    }
};

TEST_F(AccountDialogs, SmsSignInCountsDownShowsAWrongCodeAndRemembersTheLogin)
{
    auto dialog = open_login();
    EXPECT_EQ(dialog->windowTitle(), "用户登录");
    EXPECT_EQ(dialog->size(), QSize(480, 520));
    EXPECT_EQ(text_of(dialog->register_note()), "未注册手机号验证后自动注册");
    send_code(*dialog, kPhone);
    EXPECT_FALSE(dialog->send_button()->isEnabled());
    EXPECT_TRUE(dialog->countdown_running());
    // This tick comes from the dialog's real timer, driven by the event loop inside wait_until.
    ASSERT_TRUE(wait_until([&] { return text_of(dialog->send_button()) == "59 秒后重试"; }, 20000));
    EXPECT_TRUE(save_screenshot(dialog.get(), "login_dialog_countdown.png"));

    type_into(dialog->code_field()->entry(), "000000");
    dialog->submit();
    ASSERT_TRUE(wait_until([&] { return text_of(dialog->status_label()) == "验证码错误或已过期"; }, 20000));
    EXPECT_EQ(dialog->status_label()->palette().color(QPalette::WindowText).name().toUpper().toStdString(),
              ui_kit::color("error_text"));
    // The round trip for the wrong code may span a tick, so 59 and 58 are both right. A return to
    // "获取验证码" would mean that the failed login had reset the countdown.
    const std::string after_error = text_of(dialog->send_button());
    EXPECT_TRUE(after_error == "59 秒后重试" || after_error == "58 秒后重试") << after_error; // counting goes on
    EXPECT_TRUE(dialog->countdown_running());
    EXPECT_TRUE(save_screenshot(dialog.get(), "login_dialog_wrong_code.png"));

    // The spaces around the code must be trimmed, or the server would refuse it.
    type_into(dialog->code_field()->entry(), std::string(" ") + kSmsCode + " ");
    // No event loop runs between the two key presses, so the second one surely arrives before the
    // first reply can be handled.
    press_return(dialog.get());
    press_return(dialog.get()); // a second Return while the first request runs starts nothing
    ASSERT_TRUE(wait_until([&] { return dialog->isHidden(); }, 20000));
    EXPECT_EQ(dialog->result(), std::optional<std::string>(kPhone));
    // One request for the wrong code and one for the right code; a third would come from the
    // repeated Return.
    EXPECT_EQ(requests_to("/api/client/auth/sms/login"), 2u);
    EXPECT_TRUE(std::filesystem::exists(vault.path()));
    EXPECT_TRUE(state.current_bearer_token_is_verified());

    // A later start restores the remembered sign-in from the token file alone.
    SignedInState next_run{dir / "user_accounts.json"};
    const auto restored = restore_authenticated_session(*client, vault, next_run);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->phone, kPhone);
    EXPECT_EQ(next_run.get_current_bearer_token(), state.get_current_bearer_token());
}

TEST_F(AccountDialogs, UntickedRememberDeletesTheTokenFile)
{
    // Puts a token file in place first, so its absence at the end proves a deletion and not just
    // that nothing was saved.
    vault.save("an-earlier-token");
    auto dialog = open_login();
    dialog->remember_box()->setChecked(false);
    send_code(*dialog, kPhone);
    type_into(dialog->code_field()->entry(), kSmsCode);
    // 59 direct ticks take the count from 60 to 1 without a minute's wait. No event loop runs
    // inside the loop, so the real timer cannot add a tick of its own.
    for (int second = 60; second > 1; --second) {
        dialog->flow().tick_countdown();
    }
    EXPECT_EQ(text_of(dialog->send_button()), "1 秒后重试");
    dialog->flow().tick_countdown(); // the end of the countdown allows another code
    EXPECT_EQ(text_of(dialog->send_button()), "获取验证码");
    EXPECT_TRUE(dialog->send_button()->isEnabled());
    EXPECT_FALSE(dialog->countdown_running());
    // Goes through mouse events at a point inside the button, whereas other tests call submit()
    // directly.
    click(dialog->login_button(), {20, 20});
    ASSERT_TRUE(wait_until([&] { return dialog->isHidden(); }, 20000));
    EXPECT_EQ(dialog->result(), std::optional<std::string>(kPhone));
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
    SignedInState next_run{dir / "user_accounts.json"};
    // Without a token file there is nothing to restore, even though the accounts file is still in
    // the same folder.
    EXPECT_FALSE(restore_authenticated_session(*client, vault, next_run));
}

TEST_F(AccountDialogs, ASignInThatCannotBeStoredStaysOpenAndHoldsNoToken)
{
    // The vault's parent folder cannot be created where a regular file already stands, so saving
    // fails after the server has accepted the login.
    zedo::testing::write_file_text(dir / "blocker", "a file where the token folder must go");
    const services::TokenVault blocked{dir / "blocker" / "auth_session.dat", protector};
    LoginDialog dialog(nullptr, client, blocked, state, assets);
    dialog.show();
    send_code(dialog, kPhone);
    type_into(dialog.code_field()->entry(), kSmsCode);
    dialog.submit();
    ASSERT_TRUE(wait_until([&] { return text_of(dialog.status_label()) == "登录信息保存失败，请稍后重试"; }, 20000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.result());
    // The token must not stay in memory either: the user would otherwise be signed in while the
    // dialog reports a failure.
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_FALSE(dialog.login_button()->disabled()); // the flow was reopened: the user may try again
    EXPECT_TRUE(dialog.phone_field()->entry()->isEnabled());
}

TEST_F(AccountDialogs, PasswordSignInAndLocalChecks)
{
    // Creates the account on the server beforehand, since a password login needs a password
    // already set.
    server.control("POST", "/_dev/users", Value(base::Map{{"phone", kPhone}, {"password", "abc12345"}}));
    auto dialog = open_login();
    type_into(dialog->phone_field()->entry(), "12345");
    dialog->send_button()->click();
    // Checked right after the click with no waiting: five digits fail the local check, so the
    // message appears synchronously. The zero count below confirms that no code was requested.
    EXPECT_EQ(text_of(dialog->status_label()), "请输入正确的11位中国大陆手机号");
    dialog->forgot_password(); // an invalid number opens nothing
    EXPECT_EQ(text_of(dialog->status_label()), "请输入正确的11位中国大陆手机号");
    EXPECT_EQ(requests_to("/api/client/auth/sms/send"), 0u);

    dialog->tab("password")->click();
    EXPECT_EQ(dialog->mode(), "password");
    EXPECT_EQ(text_of(dialog->status_label()), ""); // a tab click clears the status line
    EXPECT_EQ(text_of(dialog->register_note()), "");
    EXPECT_TRUE(save_screenshot(dialog.get(), "login_dialog_password.png"));
    type_into(dialog->phone_field()->entry(), kPhone);
    type_into(dialog->password_field()->entry(), "wrong-pass1");
    dialog->submit();
    ASSERT_TRUE(wait_until([&] { return !text_of(dialog->status_label()).empty(); }, 20000));
    EXPECT_FALSE(dialog->result());
    // The same dialog accepts another attempt after a refused password; the phone number stays in
    // its field.
    type_into(dialog->password_field()->entry(), "abc12345");
    dialog->submit();
    ASSERT_TRUE(wait_until([&] { return dialog->isHidden(); }, 20000));
    EXPECT_EQ(dialog->result(), std::optional<std::string>(kPhone));
}

TEST_F(AccountDialogs, EscapeWhileSigningInDropsTheLateReply)
{
    // The delay must be set before submit() so that Escape arrives while the request is still
    // under way.
    server.set_fault(Value(base::Map{{"path", "/api/client/auth/password/login"}, {"delay_ms", 800}}));
    server.control("POST", "/_dev/users", Value(base::Map{{"phone", kPhone}, {"password", "abc12345"}}));
    auto dialog = open_login();
    dialog->select_mode("password");
    type_into(dialog->phone_field()->entry(), kPhone);
    type_into(dialog->password_field()->entry(), "abc12345");
    dialog->submit();
    // submit() sets the busy look and locks the fields before it returns, so these checks need no
    // event loop.
    EXPECT_EQ(dialog->login_button()->text(), "登录中…");
    EXPECT_TRUE(dialog->login_button()->loading());
    EXPECT_FALSE(dialog->phone_field()->entry()->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    ASSERT_TRUE(wait_until([&] { return dialog->isHidden(); }));
    // The reply comes 800 ms after the request arrived, after the window closed: a window past it, in which
    // nothing may come of it.
    ASSERT_TRUE(wait_until([&] { return server.received("/api/client/auth/password/login"); }));
    // At most 800 ms remain once the server has the request, so 1500 ms leaves about 700 ms for
    // the reply to travel and be handled.
    zedo::testing::run_timers_due_within(1500);
    // The late reply carries a valid login, so each place it could leave a trace is checked: the
    // result, the token and user in memory, and the token file.
    EXPECT_FALSE(dialog->result());
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_FALSE(state.get_current_user());
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
}

TEST_F(AccountDialogs, ForgotPasswordRecoversBySmsAndSwitchesToPasswordMode)
{
    server.control("POST", "/_dev/users", Value(base::Map{{"phone", kPhone}, {"password", "old12345"}}));
    auto dialog = open_login();
    type_into(dialog->phone_field()->entry(), kPhone);
    // The recovery window runs inside the sign-in dialog; the test drives it once it is up.
    QTimer::singleShot(0, [&]() {
        // A failed ASSERT inside the lambda leaves only the lambda, not the test.
        ASSERT_TRUE(wait_until([] { return qobject_cast<ChangePasswordDialog*>(QApplication::activeModalWidget()); }));
        auto* recovery = qobject_cast<ChangePasswordDialog*>(QApplication::activeModalWidget());
        EXPECT_EQ(recovery->windowTitle(), "找回密码");
        EXPECT_TRUE(recovery->sms_row()->isVisible());
        EXPECT_TRUE(save_screenshot(recovery, "change_password_recovery.png"));
        type_into(recovery->new_password_input(), "newpass123");
        type_into(recovery->confirm_input(), "newpass123");
        recovery->confirm(); // no code yet
        EXPECT_EQ(answers.last_box(), "提示|请输入6位短信验证码。");
        recovery->send_code();
        // An if with ADD_FAILURE takes the place of ASSERT here because the recovery window has to
        // be closed before leaving; otherwise forgot_password() would never return.
        if (!wait_until([&] { return answers.last_box() == "短信验证码|验证码已发送，请查看手机短信。"; }, 20000)) {
            ADD_FAILURE() << answers.last_box();
            recovery->reject(); // lets the sign-in dialog go on so the test ends
            return;
        }
        type_into(recovery->code_input(), kSmsCode);
        // Success closes the recovery window, which lets the blocked forgot_password() call below
        // return.
        recovery->confirm();
    });
    dialog->forgot_password();
    EXPECT_EQ(answers.last_box(), "修改密码|密码已更新，下次可使用手机号+密码登录。");
    EXPECT_EQ(dialog->mode(), "password");
    EXPECT_EQ(text_of(dialog->status_label()), "密码已更新，请登录");
    // Exactly one reset request: the confirmation without a code was stopped locally.
    EXPECT_EQ(requests_to("/api/client/auth/password/reset"), 1u);
    // Logs in with the new password to show that the server really stored it, beyond what the
    // dialog reports.
    EXPECT_TRUE(client->password_login(kPhone, "newpass123").get("token"));
}

TEST_F(AccountDialogs, DirectPasswordChangeAndTheSwitchAfterATokenError)
{
    sign_in_directly(kPhone);
    ChangePasswordDialog dialog(nullptr, Value(base::Map{{"phone", kPhone}}), client, state, false, assets);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "修改密码");
    EXPECT_FALSE(dialog.sms_row()->isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("masked_phone")->text().toStdString(), "138****5678");
    EXPECT_TRUE(save_screenshot(&dialog, "change_password_direct.png"));
    // Signing in already requested a code, so the count is compared with this value instead of
    // zero.
    const std::size_t sends_before = requests_to("/api/client/auth/sms/send");
    dialog.send_code(); // a verified sign-in needs no code
    EXPECT_EQ(requests_to("/api/client/auth/sms/send"), sends_before);

    // Eight letters meet the length rule but contain no digit. The confirmation field is still
    // empty, yet the message is about strength, so the password rule is checked before the two
    // entries are compared.
    type_into(dialog.new_password_input(), "abcdefgh");
    dialog.confirm();
    EXPECT_EQ(answers.last_box(), "提示|密码至少8位，且必须同时包含字母和数字");
    type_into(dialog.new_password_input(), "abc12345");
    type_into(dialog.confirm_input(), "abc12346");
    dialog.confirm();
    EXPECT_EQ(answers.last_box(), "提示|两次输入的新密码不一致。");

    // Only the server knows that the token has expired; the dialog still holds it as verified. The
    // next confirmation is therefore sent, refused, and answered by switching the dialog to SMS
    // verification.
    server.expire_tokens(kPhone);
    type_into(dialog.confirm_input(), "abc12345");
    dialog.confirm();
    ASSERT_TRUE(wait_until([&] { return answers.last_box() == "提示|登录状态已失效，请获取短信验证码后重试。"; }, 20000));
    // The refused token is dropped from the shared state, so other users of that state no longer
    // see a sign-in.
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_TRUE(dialog.password_mode().requires_sms);
    EXPECT_EQ(dialog.description_label()->text().toStdString(), "登录状态已失效，请完成手机短信验证。");
    EXPECT_TRUE(dialog.sms_row()->isVisible());
    dialog.confirm(); // the second attempt needs a code now
    EXPECT_EQ(answers.last_box(), "提示|请输入6位短信验证码。");

    sign_in_directly(kPhone); // signed in again: the direct change goes through with the token alone
    // A new dialog is needed because the first one has already switched to requiring a code.
    ChangePasswordDialog direct(nullptr, Value(base::Map{{"phone", kPhone}}), client, state, false, assets);
    direct.show();
    type_into(direct.new_password_input(), "abc12345");
    type_into(direct.confirm_input(), "abc12345");
    direct.confirm();
    ASSERT_TRUE(wait_until([&] { return direct.result().has_value(); }, 20000));
    EXPECT_EQ(direct.result(), std::optional<std::string>("password_updated"));
    // One request was refused with the expired token and one succeeded. The weak password, the
    // mismatch and the missing code were all caught before sending.
    EXPECT_EQ(requests_to("/api/client/auth/password/set"), 2u);
    EXPECT_TRUE(client->password_login(kPhone, "abc12345").get("token"));
}

TEST_F(AccountDialogs, NicknameChangeIsVisibleAfterAReload)
{
    sign_in_directly(kPhone);
    UserInfoDialog dialog(nullptr, state.get_current_user(), python_subject(), client,
                          state, assets);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "用户信息");
    // Without a nickname the phone number serves as the displayed name; once one is set, the
    // nickname takes its place.
    EXPECT_EQ(dialog.name_label()->text().toStdString(), kPhone);
    EXPECT_EQ(dialog.value_label("昵称")->text().toStdString(), "未设置");
    EXPECT_EQ(dialog.value_label("当前科目")->text().toStdString(), "[66] Python 语言程序设计");
    EXPECT_TRUE(save_screenshot(&dialog, "user_info_dialog.png"));

    // One answer for each change_nickname() call below: cancelled, blank, then a name with spaces
    // around it. The order has to match the calls.
    answers.prompt_answers = {std::nullopt, std::string("   "), std::string("  小卡  ")};
    dialog.change_nickname(); // cancelled: nothing sent
    EXPECT_EQ(requests_to("/api/client/me/profile"), 0u);
    // Three spaces are empty after trimming, so this is refused with a message, unlike the
    // cancelled prompt before it.
    dialog.change_nickname();
    EXPECT_EQ(answers.last_box(), "提示|昵称不能为空");
    dialog.change_nickname();
    ASSERT_TRUE(wait_until([&] { return dialog.result().has_value(); }, 20000));
    EXPECT_EQ(answers.last_box(), "修改成功|昵称已更新。");
    // The stored nickname has lost its surrounding spaces: "  小卡  " becomes "小卡".
    EXPECT_EQ(dialog.user()->nickname(), std::optional<std::string>("小卡"));
    // Waited for separately, since the result can be set before the window has closed.
    ASSERT_TRUE(wait_until([&] { return dialog.isHidden(); }));

    // A second state object on the same file sees only what was written to disk, not what the
    // first one holds in memory.
    SignedInState reloaded{dir / "user_accounts.json"};
    ASSERT_TRUE(reloaded.get_current_user());
    EXPECT_EQ(reloaded.get_current_user()->nickname(), std::optional<std::string>("小卡"));
    UserInfoDialog again(nullptr, reloaded.get_current_user(), python_subject(), client,
                         reloaded, assets);
    EXPECT_EQ(again.name_label()->text().toStdString(), "小卡");
    // Asks the server as well, so the change is confirmed in the dialog, in the local file and in
    // the account itself.
    const Value me = client->get_me(*state.get_current_bearer_token());
    EXPECT_EQ(me.get("user")->get("nickname")->as_text(), "小卡");
}

TEST_F(AccountDialogs, NicknameChangeNeedsASignIn)
{
    UserInfoDialog dialog(nullptr, std::nullopt, python_subject(), client, state, assets);
    EXPECT_EQ(dialog.name_label()->text().toStdString(), "未登录用户");
    EXPECT_EQ(dialog.value_label("手机号")->text().toStdString(), "未登录");
    dialog.change_nickname();
    EXPECT_EQ(answers.last_box(), "提示|请先登录账号后再修改昵称");
    // The sign-in check comes before the prompt, so the user is not asked for a name that could
    // not be saved.
    EXPECT_EQ(answers.prompts_seen, 0);
}

// The mask keeps the first three and last four characters, so 13812345678 becomes 138****5678. A
// text of seven characters has nothing between those ends to hide and is returned unchanged, while
// an empty one gives the signed-out label.
TEST(MaskedPhone, ShortTextsStayAndLongOnesAreMasked)
{
    EXPECT_EQ(masked_phone(""), "未登录");
    EXPECT_EQ(masked_phone("1381234"), "1381234");
    EXPECT_EQ(masked_phone("13812345678"), "138****5678");
}

} // namespace
} // namespace zedo::shell
