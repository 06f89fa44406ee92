#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/accounts/login_flow.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace zedo::services {
class DesktopAuthClient;
class TokenVault;
} // namespace zedo::services

namespace zedo::ui_kit {
class LoginField;
class PillButton;
} // namespace zedo::ui_kit

namespace zedo::shell {

class SignedInState;

/// The thread-safe queue through which the flow's workers hand completions to the dialog. The workers hold
/// it by shared pointer, so a completion that arrives after the dialog is gone lands here and is dropped.
class UiCallbackQueue {
public:
    void push(std::function<void()> callable);
    /// Takes every queued callable, oldest first.
    std::vector<std::function<void()>> take_all();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_items;
};

/// The modal sign-in window: the view of a LoginFlow. It turns clicks into flow operations, shows every
/// state the flow reports, drains the flow's completions on the user-interface thread every 15 ms and, on
/// success, stores the sign-in (the token file only with "记住登录") and closes with `result` set to the
/// signed-in number. The caller runs it with exec(); the object stays readable after it closed.
class LoginDialog : public QDialog, public services::LoginView {
    Q_OBJECT

public:
    /// `auth_client` defaults to a new account client. `vault` is the token file of a remembered sign-in,
    /// `state` the signed-in state that receives the user and token; both must outlive the dialog. The brand
    /// avatar and window icon come from `assets_dir`.
    LoginDialog(QWidget* master, std::shared_ptr<services::DesktopAuthClient> auth_client,
                const services::TokenVault& vault, SignedInState& state, std::filesystem::path assets_dir = {});
    ~LoginDialog() override;

    void render_state(const services::LoginState& state) override;
    void show_error(const std::string& message) override;
    void login_succeeded(const base::Value& reply) override;

    /// The flow's scheduler: queues a callable for the next drain. Safe from any thread.
    void _enqueue_ui_callback(std::function<void()> callable);

    /// The signed-in number after a successful sign-in.
    const std::optional<std::string>& result() const { return m_result; }
    services::LoginFlow& flow() { return *m_flow; }
    const std::string& mode() const { return m_mode; }
    /// Switches between "sms" and "password"; other names are ignored.
    void select_mode(const std::string& mode);
    /// True once the dialog started closing (cancel or success); nothing is shown after that.
    bool closing() const { return m_closing; }
    bool countdown_running() const { return m_countdown_timer->isActive(); }

    /// The controls, for the opener's tests.
    ui_kit::LoginField* phone_field() const { return m_phone; }
    ui_kit::LoginField* code_field() const { return m_code; }
    ui_kit::LoginField* password_field() const { return m_password; }
    QPushButton* send_button() const { return m_send; }
    ui_kit::PillButton* login_button() const { return m_login; }
    QCheckBox* remember_box() const { return m_remember; }
    QPushButton* forgot_link() const { return m_forgot; }
    QPushButton* tab(const std::string& mode) const { return mode == "sms" ? m_sms_tab : m_password_tab; }
    QLabel* status_label() const { return m_status; }
    QLabel* register_note() const { return m_note; }

    /// The actions behind the buttons.
    void send_code();
    void submit();
    void forgot_password();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void build();
    QWidget* build_tabs(QWidget* parent);
    QWidget* build_mode_panel(QWidget* parent);
    QWidget* build_footer(QWidget* parent);
    void style_tabs();
    void set_status(const std::string& text, bool error);
    void set_inputs_enabled(bool inputs, bool tabs, bool remember);
    void drain();
    void tick();
    void finish(int code);

    std::shared_ptr<services::DesktopAuthClient> m_client;
    const services::TokenVault& m_vault;
    SignedInState& m_state;
    std::filesystem::path m_assets_dir;
    std::shared_ptr<UiCallbackQueue> m_queue = std::make_shared<UiCallbackQueue>();
    std::unique_ptr<services::LoginFlow> m_flow;
    std::optional<std::string> m_result;
    std::string m_mode = "sms";
    bool m_closing = false;
    QTimer* m_pump = nullptr;
    QTimer* m_countdown_timer = nullptr;

    ui_kit::LoginField* m_phone = nullptr;
    ui_kit::LoginField* m_code = nullptr;
    ui_kit::LoginField* m_password = nullptr;
    QStackedWidget* m_mode_panel = nullptr;
    QPushButton* m_send = nullptr;
    ui_kit::PillButton* m_login = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_forgot = nullptr;
    QPushButton* m_sms_tab = nullptr;
    QPushButton* m_password_tab = nullptr;
    QFrame* m_sms_indicator = nullptr;
    QFrame* m_password_indicator = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace zedo::shell
