/*
 * Drives the sign-in window as the view of a LoginFlow. Clicks and keys read the fields and call
 * the flow, whose completions come back through the shared queue and run in drain on the
 * user-interface thread. The flow then shows its progress through render_state and show_error, and
 * login_succeeded stores the sign-in. A one-second timer passes tick_countdown to the flow while
 * it reports a countdown. finish is the common way out: it sets m_closing, after which the flow's
 * callbacks and the button actions return early.
 */
#include "shell/ui/login_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "base/text.h"
#include "services/accounts/desktop_auth.h"
#include "shell/account_session.h"
#include "shell/signed_in_state.h"
#include "shell/ui/change_password_dialog.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/login_field.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

constexpr int kPumpIntervalMs = 15;
constexpr int kCountdownIntervalMs = 1000;

} // namespace

void UiCallbackQueue::push(std::function<void()> callable)
{
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(callable));
}

std::vector<std::function<void()>> UiCallbackQueue::take_all()
{
    std::lock_guard lock(m_mutex);
    // Swaps in an empty list under the lock and lets the caller run the callables after it is
    // released. A callable may therefore push another one without a deadlock.
    return std::exchange(m_items, {});
}

LoginDialog::LoginDialog(QWidget* master, std::shared_ptr<services::DesktopAuthClient> auth_client,
                         const services::TokenVault& vault, SignedInState& state, std::filesystem::path assets_dir)
    : QDialog(master), m_client(auth_client ? std::move(auth_client) : std::make_shared<services::DesktopAuthClient>()),
      m_vault(vault), m_state(state), m_assets_dir(std::move(assets_dir))
{
    // Single-shot on purpose: drain starts it again after its batch, so the next 15 ms count from
    // the end of the work.
    m_pump = new QTimer(this);
    m_pump->setSingleShot(true);
    connect(m_pump, &QTimer::timeout, this, &LoginDialog::drain);
    m_countdown_timer = new QTimer(this);
    m_countdown_timer->setSingleShot(true);
    connect(m_countdown_timer, &QTimer::timeout, this, &LoginDialog::tick);
    // The widgets must exist before select_mode, render_state and the focus call use them. The
    // button handlers made here read m_flow only when clicked, so it may still be null.
    build();
    // The workers get only the queue, never the dialog, so a late completion cannot reach a closed window.
    auto scheduler = [queue = m_queue](std::function<void()> callable) { queue->push(std::move(callable)); };
    m_flow = std::make_unique<services::LoginFlow>(m_client, *this, scheduler);
    select_mode("sms");
    render_state({});
    m_pump->start(kPumpIntervalMs);
    m_phone->entry()->setFocus(Qt::OtherFocusReason);
}

LoginDialog::~LoginDialog()
{
    // Covers a dialog destroyed without finish. At this point the widgets still exist, because the
    // base class deletes them later.
    if (m_flow) {
        m_flow->close();
    }
}

void LoginDialog::_enqueue_ui_callback(std::function<void()> callable)
{
    m_queue->push(std::move(callable));
}

void LoginDialog::drain()
{
    // Works on the batch as it was when taken; what is queued meanwhile waits for the next round.
    // m_closing is tested before each callable because the one before it may have closed the
    // dialog.
    for (auto& callable : m_queue->take_all()) {
        if (m_closing) {
            return; // the flow is closed; what is left belongs to a window that is going away
        }
        try {
            callable();
        } catch (const std::exception&) {
            // A failing completion stops the pump, as a toolkit error would; the flow has already moved on.
            return;
        }
    }
    if (!m_closing) {
        m_pump->start(kPumpIntervalMs);
    }
}

// The timer fires once per start. render_state starts it again when the flow next reports
// "code_countdown".
void LoginDialog::tick()
{
    if (!m_closing) {
        m_flow->tick_countdown();
    }
}

void LoginDialog::select_mode(const std::string& mode)
{
    if (mode != "sms" && mode != "password") {
        return;
    }
    m_mode = mode;
    // Clears a message that belonged to the other tab. Callers that want to show one must set it
    // after select_mode.
    set_status({}, false);
    m_mode_panel->setCurrentIndex(mode == "sms" ? 0 : 1);
    m_note->setText(mode == "sms" ? "未注册手机号验证后自动注册" : "");
    style_tabs();
}

void LoginDialog::set_status(const std::string& text, bool error)
{
    m_status->setText(QString::fromStdString(text));
    ui_kit::set_label_colour(m_status, ui_kit::color(error ? "error_text" : "text_secondary"));
}

void LoginDialog::set_inputs_enabled(bool inputs, bool tabs, bool remember)
{
    for (ui_kit::LoginField* field : {m_phone, m_code, m_password}) {
        field->set_state(inputs ? "normal" : "disabled");
    }
    m_sms_tab->setEnabled(tabs);
    m_password_tab->setEnabled(tabs);
    m_forgot->setEnabled(tabs);
    m_remember->setEnabled(remember);
}

// Sets every control from the state's name alone, so it does not matter which state came before.
// During "code_countdown" the fields, the tabs and the login button work and only the send button
// is off; "logging_in" and "success" lock them all.
void LoginDialog::render_state(const services::LoginState& state)
{
    if (m_closing) {
        return;
    }
    // Both branches yield a temporary string, and binding it to a const reference keeps it alive
    // to the end of the function. An empty name counts as "idle", which the constructor uses for
    // the first display.
    const std::string& name = state.name.empty() ? std::string("idle") : state.name;
    const bool locked = name == "logging_in" || name == "success";
    set_inputs_enabled(!locked, !locked && name != "sending_code", !locked);
    m_login->set_text(name == "logging_in" ? "登录中…" : "登录");
    m_login->set_loading(name == "logging_in");
    m_login->set_disabled(name != "idle" && name != "code_countdown");
    if (name == "sending_code") {
        m_send->setText("发送中…");
    } else if (name == "code_countdown") {
        m_send->setText(QString::fromStdString(std::to_string(state.seconds.value_or(0)) + " 秒后重试"));
    } else {
        m_send->setText("获取验证码");
    }
    m_send->setEnabled(name == "idle");
    if (name == "idle") {
        set_status({}, false);
    } else if (name == "sending_code") {
        set_status("正在发送验证码…", false);
    }
    if (name != "code_countdown") {
        m_countdown_timer->stop();
    } else if (!m_countdown_timer->isActive()) {
        // Started only when it is not running, since a restart at each render would put off the
        // next tick by a full second.
        m_countdown_timer->start(kCountdownIntervalMs);
    }
}

void LoginDialog::show_error(const std::string& message)
{
    if (m_closing) {
        return;
    }
    set_status(message.empty() ? std::string(services::UNEXPECTED_ERROR_MESSAGE) : message, true);
}

void LoginDialog::login_succeeded(const base::Value& reply)
{
    if (m_closing) {
        return;
    }
    std::string phone;
    try {
        phone = store_successful_sign_in(reply, m_remember->isChecked(), m_vault, m_state);
    } catch (const std::exception&) {
        // The server accepted the sign-in but it could not be kept here: nothing of it stays in memory.
        m_state.clear_current_bearer_token();
        // Comes before show_error because rendering "idle" clears the status line and would wipe
        // the message.
        m_flow->recover_from_local_failure();
        show_error(std::string(LOGIN_SAVE_FAILED_MESSAGE));
        return;
    }
    m_result = phone;
    finish(QDialog::Accepted);
}

void LoginDialog::send_code()
{
    if (m_closing) {
        return;
    }
    set_status({}, false);
    m_flow->send_code(m_phone->entry()->text().toStdString());
}

void LoginDialog::submit()
{
    if (m_closing) {
        return;
    }
    set_status({}, false);
    const std::string phone = m_phone->entry()->text().toStdString();
    if (m_mode == "sms") {
        // The code is stripped of surrounding blanks, but the password below goes to the flow
        // exactly as typed.
        m_flow->sms_login(phone, base::strip(m_code->entry()->text().toStdString()));
    } else {
        m_flow->password_login(phone, m_password->entry()->text().toStdString());
    }
}

void LoginDialog::forgot_password()
{
    const std::string& name = m_flow->state().name;
    // render_state disables the link in these same states; the test here also covers direct calls.
    if (m_closing || name == "sending_code" || name == "logging_in" || name == "success") {
        return;
    }
    const std::string phone = base::strip(m_phone->entry()->text().toStdString());
    if (!services::is_mainland_phone(phone)) {
        show_error(std::string(services::INVALID_PHONE_MESSAGE));
        m_phone->entry()->setFocus(Qt::OtherFocusReason);
        return;
    }
    QPointer<LoginDialog> alive(this);
    ChangePasswordDialog recovery(this, base::Value(base::Map{{"phone", phone}}), m_client, m_state, true,
                                  m_assets_dir);
    recovery.exec();
    // exec() runs its own event loop, so this dialog can start to close while the recovery window
    // is open.
    if (!alive || m_closing) {
        return;
    }
    activateWindow();
    if (recovery.result() == std::optional<std::string>("password_updated")) {
        // select_mode clears the status line, so the message has to follow it.
        select_mode("password");
        set_status("密码已更新，请登录", false);
    }
}

void LoginDialog::cancel()
{
    if (m_closing) {
        return;
    }
    m_result.reset();
    finish(QDialog::Rejected);
}

void LoginDialog::finish(int code)
{
    // Every way out closes the flow first, so results that arrive later are dropped.
    m_closing = true;
    m_flow->close();
    m_countdown_timer->stop();
    m_pump->stop();
    QPointer<LoginDialog> self(this);
    ui_kit::fade_out_and_destroy(this, [self, code]() {
        if (self) {
            self->QDialog::done(code);
        }
    });
}

// Handles Enter and Escape before QDialog can, whose own handling would press a default button or
// call reject.
void LoginDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        submit();
        event->accept(); // the key goes no further
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Turns the title bar's close into cancel, which closes the flow and fades the window. Once
// m_closing is set, the event goes to QDialog.
void LoginDialog::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog's own way to dismiss a window leads here too, so it cannot skip closing the flow and
// stopping the timers.
void LoginDialog::reject()
{
    cancel();
}

} // namespace zedo::shell
