/*
 * Runs the modal window that sets a new password. The constructor builds the widgets and takes
 * from the signed-in state whether the SMS row shows. send_code and confirm check their input
 * first, then pass run_tk_async a worker that holds copies of the values it needs; the completion
 * clears m_busy and reports the outcome. m_busy admits one request at a time across both buttons,
 * and m_closing refuses new ones once the fade has begun. A successful change goes through
 * finish_success to QDialog::done, while a refusal that concerns the token drops it and brings up
 * the SMS row in the same window.
 */
#include "shell/ui/change_password_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/text.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/login_flow.h"
#include "shell/signed_in_state.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/async_dispatch.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

constexpr const char* kNotice = "提示";

// Tests bytes against '0' to '9', so "012345" passes and "12345" does not. Two full-width digits
// also make 6 bytes in UTF-8, but none of those bytes lies in the range, so they are refused.
bool six_ascii_digits(const std::string& code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

using Done = std::function<void(std::optional<base::Value>, std::optional<services::AuthClientError>)>;

// The error a finished request reports; an outcome that lost its error counts as the generic failure.
services::AuthClientError failure_of(const std::optional<services::AuthClientError>& error)
{
    return error ? *error : ui_kit::AsyncErrorTraits<services::AuthClientError>::generic_failure();
}

} // namespace

std::string masked_phone(const std::string& phone)
{
    if (phone.empty()) {
        return "未登录";
    }
    // The length and the cuts count code points rather than bytes, so a character that takes
    // several bytes is never split.
    const QList<uint> points = QString::fromStdString(phone).toUcs4();
    // The head takes 3 characters and the tail 4, so from 8 upwards they cannot overlap and at
    // least one character stays hidden. "12345678901" becomes "123****8901", and "12345678"
    // becomes "123****5678", which hides just the 4.
    if (points.size() < 8) {
        return phone;
    }
    const QString head = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 3);
    const QString tail = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + points.size() - 4), 4);
    return (head + "****" + tail).toStdString();
}

// A null `client` is replaced by a new one, so m_client is set in either case. The mode is worked
// out once, here; later switch_to_sms alone changes it.
ChangePasswordDialog::ChangePasswordDialog(QWidget* master, base::Value user,
                                           std::shared_ptr<services::DesktopAuthClient> client, SignedInState& state,
                                           bool force_recovery, std::filesystem::path assets_dir)
    : QDialog(master), m_user(std::move(user)),
      m_client(client ? std::move(client) : std::make_shared<services::DesktopAuthClient>()), m_state(state),
      m_force_recovery(force_recovery), m_mode(password_change_ui_state(state, force_recovery))
{
    // build must come first: show_sms_row touches the row, the input and the send button that
    // build creates.
    build(assets_dir);
    show_sms_row(m_mode.requires_sms);
}

// Gives empty text when m_user is not a map or has no text under "phone"; masked_phone then shows
// "未登录" in the number field.
std::string ChangePasswordDialog::phone() const
{
    const base::Value* phone = m_user.is_map() ? m_user.get("phone") : nullptr;
    return phone != nullptr && phone->is_text() ? phone->as_text() : std::string();
}

void ChangePasswordDialog::build(const std::filesystem::path& assets_dir)
{
    ui_kit::RoundedPanel* card = ui_kit::setup_account_window(
        this, "change_password", m_force_recovery ? "找回密码" : "修改密码", {460, 32, 28, 28, 24}, assets_dir);
    QWidget* frame = card->window_frame();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* heading = ui_kit::make_role_label(frame, "修改登录密码", "page_title", "ink");
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // Kept in a member because switch_to_sms replaces its text while the window is open.
    m_description = ui_kit::make_role_label(frame, m_mode.description, "auxiliary", "muted");
    m_description->setAlignment(Qt::AlignCenter);
    column->addWidget(m_description);
    column->addSpacing(18);
    column->addWidget(build_fields(frame));
    column->addStretch(1);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(10);
    actions->addStretch(1);
    ui_kit::PillButtonOptions primary;
    primary.width = 150;
    primary.height = 40;
    primary.fill = ui_kit::color("orange_button");
    primary.hover_fill = ui_kit::color("orange_button_hover");
    primary.active_fill = ui_kit::color("orange_button_active");
    primary.text_color = ui_kit::color("on_primary");
    m_submit = new ui_kit::PillButton(frame, "确认修改", [this]() { confirm(); }, primary);
    // "取消" destroys the window at once, without the fade.
    auto* cancel = new ui_kit::PillButton(
        frame, "取消", [this]() { QDialog::done(QDialog::Rejected); }, ui_kit::plain_pill(110, 40));
    actions->addWidget(m_submit);
    actions->addWidget(cancel);
    actions->addStretch(1);
    column->addLayout(actions);
}

QWidget* ChangePasswordDialog::build_fields(QWidget* parent)
{
    auto* fields = new QWidget(parent);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(ui_kit::make_role_label(fields, "绑定手机号", "body_strong", "muted"));
    QLabel* number = ui_kit::make_role_label(fields, masked_phone(phone()), "body_large_strong", "ink");
    number->setObjectName("masked_phone");
    number->setStyleSheet(
        QString("QLabel { background: %1; border: 1px solid %2; padding: 4px 10px; }")
            .arg(QString::fromStdString(ui_kit::color("panel_soft")), QString::fromStdString(ui_kit::color("line"))));
    column->addWidget(number);

    // The caption, the input and the send button sit in a widget of their own, so one setVisible
    // call hides or shows all three.
    m_sms_row = new QWidget(fields);
    auto* sms_column = new QVBoxLayout(m_sms_row);
    sms_column->setContentsMargins(0, 6, 0, 0);
    sms_column->setSpacing(4);
    sms_column->addWidget(ui_kit::make_role_label(m_sms_row, "短信验证码", "body_strong", "muted"));
    auto* code_row = new QHBoxLayout();
    code_row->setSpacing(12);
    m_code = ui_kit::make_account_input(m_sms_row, false);
    m_send = new ui_kit::PillButton(
        m_sms_row, "发送验证码", [this]() { send_code(); }, ui_kit::soft_orange_pill(132, 38));
    m_send->set_text("发送验证码");
    // The stretch factor gives the input the width that the send button leaves over.
    code_row->addWidget(m_code, 1);
    code_row->addWidget(m_send);
    sms_column->addLayout(code_row);
    column->addWidget(m_sms_row);

    column->addSpacing(6);
    column->addWidget(ui_kit::make_role_label(fields, "新密码", "body_strong", "muted"));
    m_new_password = ui_kit::make_account_input(fields, true);
    column->addWidget(m_new_password);
    column->addSpacing(6);
    column->addWidget(ui_kit::make_role_label(fields, "确认新密码", "body_strong", "muted"));
    m_confirm = ui_kit::make_account_input(fields, true);
    column->addWidget(m_confirm);
    return fields;
}

// Changes the row, its input and its button together, so the constructor and switch_to_sms need
// just this one call to move between the two modes.
void ChangePasswordDialog::show_sms_row(bool visible)
{
    m_sms_row->setVisible(visible);
    m_code->setEnabled(visible);
    m_send->set_disabled(!visible);
}

// Updates m_mode as well as the label, so password_mode() agrees with what is on screen. confirm
// asks m_state, not m_mode, whether a code is needed, so this call changes what is shown and the
// token decides what is demanded.
void ChangePasswordDialog::switch_to_sms()
{
    m_mode.requires_sms = true;
    m_mode.description = "登录状态已失效，请完成手机短信验证。";
    m_description->setText(QString::fromStdString(m_mode.description));
    show_sms_row(true);
}

void ChangePasswordDialog::send_code()
{
    // Without recovery, a verified token means the change needs no code, so no SMS is requested.
    // In recovery the token does not count and the code can be requested in any sign-in state.
    if (m_busy || m_closing || (!m_force_recovery && m_state.current_bearer_token_is_verified())) {
        return;
    }
    const std::string number = phone();
    if (!services::is_mainland_phone(number)) {
        ui_kit::show_warning(this, kNotice, "当前账号未绑定有效手机号，无法验证身份。");
        return;
    }
    // Set before the request starts and shared with confirm, so neither button can start a second
    // request until the completion runs.
    m_busy = true;
    // The worker gets its own shared pointer and a copy of the number, so it does not depend on
    // the dialog's members while it runs.
    auto client = m_client;
    ui_kit::run_tk_async<base::Value, services::AuthClientError>(
        this, [client, number]() { return send_password_reset_sms(*client, number); },
        Done([this](std::optional<base::Value> reply, std::optional<services::AuthClientError> error) {
            // Cleared for success and failure alike, so a failed request can be tried again.
            m_busy = false;
            if (!reply) {
                ui_kit::show_warning(this, kNotice, failure_of(error).message());
                return;
            }
            ui_kit::show_information(this, "短信验证码", "验证码已发送，请查看手机短信。");
        }));
}

// The local checks run in the order rule, repetition, code, and the first that fails shows its
// message and ends the attempt. The request starts only when all have passed, with the typed text
// still in the fields after any refusal.
void ChangePasswordDialog::confirm()
{
    if (m_busy || m_closing) {
        return;
    }
    const std::string password = m_new_password->text().toStdString();
    // The validator reports a bad password by throwing. The user sees the fixed rule text, not the
    // exception's own message, and other exception types are not caught here.
    try {
        validate_desktop_password(password);
    } catch (const base::ValueError&) {
        ui_kit::show_warning(this, kNotice, std::string(PASSWORD_RULE_MESSAGE));
        return;
    }
    if (m_confirm->text().toStdString() != password) {
        ui_kit::show_warning(this, kNotice, "两次输入的新密码不一致。");
        return;
    }
    // The code is stripped, so blanks around a pasted code do not fail the six-digit test. Both
    // passwords are compared and sent exactly as typed.
    const std::string code = base::strip(m_code->text().toStdString());
    // The token is asked about anew on each click, because it can lose its verified state while
    // the window is open. Recovery demands the code whatever the token says.
    if ((m_force_recovery || !m_state.current_bearer_token_is_verified()) && !six_ascii_digits(code)) {
        ui_kit::show_warning(this, kNotice, "请输入6位短信验证码。");
        return;
    }
    m_busy = true;
    auto client = m_client;
    SignedInState* state = &m_state; // outlives the dialog, so the worker may use it after the window is gone
    // The number, the code and the password are read here, before the worker starts, because
    // widgets may be used only on the user-interface thread.
    const std::string number = phone();
    const bool recovery = m_force_recovery;
    ui_kit::run_tk_async<base::Value, services::AuthClientError>(
        this,
        [client, state, number, code, password, recovery]() {
            return change_authenticated_password(*client, *state, number, code, password, recovery);
        },
        Done([this](std::optional<base::Value> reply, std::optional<services::AuthClientError> error) {
            m_busy = false;
            if (reply) {
                finish_success();
                return;
            }
            const services::AuthClientError failure = failure_of(error);
            // The token has to go before the user tries again: while m_state reports a verified
            // one, send_code returns without sending and confirm asks for no code. The passwords
            // stay in their fields, so just the code is left to enter.
            if (_token_error(failure)) {
                m_state.clear_current_bearer_token();
                switch_to_sms();
                ui_kit::show_warning(this, kNotice, "登录状态已失效，请获取短信验证码后重试。");
                return;
            }
            ui_kit::show_warning(this, kNotice, failure.message());
        }));
}

// Sets the result before the window closes, so the caller finds it as soon as exec() returns.
void ChangePasswordDialog::finish_success()
{
    m_result = "password_updated";
    ui_kit::show_information(this, "修改密码", "密码已更新，下次可使用手机号+密码登录。");
    // Set before the fade, so clicks during it do nothing and a close event goes to the base class
    // instead of starting a second fade.
    m_closing = true;
    // The pointer turns null if the dialog is destroyed before the fade's callback runs, which
    // then does nothing.
    QPointer<ChangePasswordDialog> self(this);
    ui_kit::fade_out_and_destroy(this, [self]() {
        if (self) {
            self->QDialog::done(QDialog::Accepted);
        }
    });
}

// The first close event is refused and starts the fade, whose callback ends exec() with Rejected.
// With m_closing set, a later close event is handled by QDialog as usual.
void ChangePasswordDialog::closeEvent(QCloseEvent* event)
{
    // The close box fades the window out; the fade's end closes it for good.
    if (!m_closing) {
        event->ignore();
        m_closing = true;
        QPointer<ChangePasswordDialog> self(this);
        ui_kit::fade_out_and_destroy(this, [self]() {
            if (self) {
                self->QDialog::done(QDialog::Rejected);
            }
        });
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zedo::shell
