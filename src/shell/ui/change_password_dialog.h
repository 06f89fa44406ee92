#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "shell/account_session.h"

class QLabel;
class QLineEdit;

namespace zedo::services {
class DesktopAuthClient;
}

namespace zedo::ui_kit {
class PillButton;
} // namespace zedo::ui_kit

namespace zedo::shell {

class SignedInState;

/// The number as the password window shows it: the first 3 characters, "****" and the last 4; a text of
/// fewer than 8 characters unchanged, and an empty one as "未登录".
std::string masked_phone(const std::string& phone);

/// The modal window that sets a new password, directly with the verified sign-in, or after an SMS code when
/// the sign-in is not verified or the user forgot the password (`force_recovery`, title "找回密码"). The mode
/// changes once at most: a direct change that the server refuses for the token switches to SMS verification.
/// Requests run on workers through run_tk_async; clicks while one runs do nothing. The caller runs it with
/// exec(); `result` is "password_updated" after a change.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT

public:
    /// `user` is a map with at least `phone`; `client` defaults to a new account client; `state` must
    /// outlive the dialog.
    ChangePasswordDialog(QWidget* master, base::Value user, std::shared_ptr<services::DesktopAuthClient> client,
                         SignedInState& state, bool force_recovery = false, std::filesystem::path assets_dir = {});

    const std::optional<std::string>& result() const { return m_result; }
    const PasswordChangeUiState& password_mode() const { return m_mode; }
    bool busy() const { return m_busy; }

    /// The controls, for tests.
    QLineEdit* code_input() const { return m_code; }
    QLineEdit* new_password_input() const { return m_new_password; }
    QLineEdit* confirm_input() const { return m_confirm; }
    QWidget* sms_row() const { return m_sms_row; }
    ui_kit::PillButton* send_button() const { return m_send; }
    ui_kit::PillButton* confirm_button() const { return m_submit; }
    QLabel* description_label() const { return m_description; }

    /// "发送验证码" and "确认修改".
    void send_code();
    void confirm();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build(const std::filesystem::path& assets_dir);
    QWidget* build_fields(QWidget* parent);
    void show_sms_row(bool visible);
    void switch_to_sms();
    void finish_success();
    std::string phone() const;

    base::Value m_user;
    std::shared_ptr<services::DesktopAuthClient> m_client;
    SignedInState& m_state;
    bool m_force_recovery = false;
    PasswordChangeUiState m_mode;
    bool m_busy = false;
    bool m_closing = false;
    std::optional<std::string> m_result;

    QLabel* m_description = nullptr;
    QWidget* m_sms_row = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_new_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    ui_kit::PillButton* m_send = nullptr;
    ui_kit::PillButton* m_submit = nullptr;
};

} // namespace zedo::shell
