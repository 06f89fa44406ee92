/*
 * Builds the profile window and runs a nickname change through it. The constructor takes over the
 * user and lays out header, rows and buttons; change_nickname then asks for a name, hands the
 * request to run_tk_async and, on success, stores the updated profile and closes through finish.
 * m_busy keeps a second request from starting while one is pending, and m_closing marks the fade,
 * so that a close event after it is let through. A failed request leaves the window open for
 * another try.
 */
#include "shell/ui/user_info_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/text.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/desktop_auth.h"
#include "shell/account_session.h"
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
constexpr const char* kSignInFirst = "请先登录账号后再修改昵称";

// Falls back in steps: a non-empty nickname, then the phone number, then a fixed text for nobody
// signed in. A nickname stored as an empty text counts as none.
std::string display_name(const std::optional<LocalUserProfile>& user)
{
    if (user && user->nickname() && !user->nickname()->empty()) {
        return *user->nickname();
    }
    return user && !user->phone.empty() ? user->phone : "未登录用户";
}

} // namespace

UserInfoDialog::UserInfoDialog(QWidget* master, std::optional<LocalUserProfile> user, SubjectIdentity subject,
                               std::shared_ptr<services::DesktopAuthClient> client, SignedInState& state,
                               std::filesystem::path assets_dir)
    : QDialog(master), m_user(std::move(user)), m_subject(std::move(subject)),
      m_client(client ? std::move(client) : std::make_shared<services::DesktopAuthClient>()), m_state(state)
{
    build(assets_dir);
}

// A row name other than the first two gives the subject label, so a misspelt name does not come
// back as null.
QLabel* UserInfoDialog::value_label(const std::string& row) const
{
    if (row == "手机号") {
        return m_phone_value;
    }
    return row == "昵称" ? m_nickname_value : m_subject_value;
}

void UserInfoDialog::build(const std::filesystem::path& assets_dir)
{
    ui_kit::RoundedPanel* card =
        ui_kit::setup_account_window(this, "user_info", "用户信息", {600, 30, 26, 26, 24}, assets_dir);
    QWidget* frame = card->window_frame();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGridLayout();
    header->setHorizontalSpacing(18);
    // The avatar spans both header rows, with the name and the badge stacked to its right.
    header->addWidget(ui_kit::make_brand_avatar(frame, assets_dir, 82, true), 0, 0, 2, 1);
    m_name = ui_kit::make_role_label(frame, display_name(m_user), "page_title", "ink");
    header->addWidget(m_name, 0, 1);
    QLabel* badge = ui_kit::make_role_label(frame, "卡沃博士计算机二级", "body_strong", "orange_dark");
    badge->setStyleSheet(QString("QLabel { background: %1; padding: 6px 14px; }")
                             .arg(QString::fromStdString(ui_kit::color("orange_soft"))));
    header->addWidget(badge, 1, 1, Qt::AlignLeft);
    // The empty third column takes the spare width, which keeps name and badge next to the avatar.
    header->setColumnStretch(2, 1);
    column->addLayout(header);
    column->addSpacing(22);
    column->addWidget(build_rows(frame));
    column->addSpacing(6);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(10);
    // This stretch and the equal one after the buttons share the spare width, so the pair stays
    // centred.
    actions->addStretch(1);
    m_rename = new ui_kit::PillButton(
        frame, "修改昵称", [this]() { change_nickname(); }, ui_kit::soft_orange_pill(128, 40));
    auto* close = new ui_kit::PillButton(
        frame, "关闭", [this]() { QDialog::done(QDialog::Rejected); }, ui_kit::plain_pill(128, 40));
    actions->addWidget(m_rename);
    actions->addWidget(close);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
}

QWidget* UserInfoDialog::build_rows(QWidget* parent)
{
    auto* rows = new QWidget(parent);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(5);
    grid->setHorizontalSpacing(8);
    // Each row has its own placeholder, so an absent user still gives a full grid. Unlike the
    // header, the nickname row does not fall back to the number.
    const std::string phone = m_user && !m_user->phone.empty() ? m_user->phone : "未登录";
    const std::string nickname = m_user && m_user->nickname() && !m_user->nickname()->empty() ? *m_user->nickname()
                                                                                               : "未设置";
    const std::string subject = "[" + m_subject.code + "] " + m_subject.name;
    int row = 0;
    // Adds one label and value pair in the next grid row and returns the value label for the
    // members. It captures `row` by reference, so the order of the calls is the order on screen.
    auto add_row = [&](const char* label_text, const std::string& value) {
        QLabel* label = ui_kit::make_role_label(rows, label_text, "body_strong", "muted");
        // The width of ten zeros in the label's own font gives the rows one common label column
        // that follows the font size.
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QString(10, QChar('0'))));
        QLabel* shown = ui_kit::make_role_label(rows, value, "body_strong", "ink");
        shown->setWordWrap(true);
        shown->setMaximumWidth(500);
        shown->setStyleSheet(QString("QLabel { background: %1; padding: 8px 12px; }")
                                 .arg(QString::fromStdString(ui_kit::color("panel_soft"))));
        grid->addWidget(label, row, 0);
        grid->addWidget(shown, row, 1);
        ++row;
        return shown;
    };
    m_phone_value = add_row("手机号", phone);
    m_nickname_value = add_row("昵称", nickname);
    m_subject_value = add_row("当前科目", subject);
    grid->setColumnStretch(1, 1);
    return rows;
}

// Checks run from cheap to costly: state of the window, signed-in user, typed text, token. Each
// failed check returns before m_busy is set, so the button works again at once.
void UserInfoDialog::change_nickname()
{
    if (m_busy || m_closing) {
        return;
    }
    if (!m_user || m_user->phone.empty()) {
        ui_kit::show_warning(this, kNotice, kSignInFirst);
        return;
    }
    // The prompt starts with the present nickname, or empty when the profile has none.
    const auto typed = ui_kit::ask_text(this, "修改昵称", "请输入新的昵称：", m_user->nickname().value_or(""));
    // Nothing typed means the prompt was cancelled, which ends quietly; an empty text is an answer
    // and gets a warning below.
    if (!typed) {
        return;
    }
    const std::string nickname = base::strip(*typed);
    if (nickname.empty()) {
        ui_kit::show_warning(this, kNotice, "昵称不能为空");
        return;
    }
    // Read after the prompt has closed, since the sign-in state may change while the user is
    // typing.
    const auto token = m_state.get_current_bearer_token();
    if (!token) {
        ui_kit::show_warning(this, kNotice, kSignInFirst);
        return;
    }
    m_busy = true;
    // The work gets its own share of the client and copies of token and nickname, so it reads no
    // dialog member. The state is passed as a plain pointer and has to live until the work is
    // done.
    auto client = m_client;
    SignedInState* state = &m_state;
    ui_kit::run_tk_async<LocalUserProfile, services::AuthClientError>(
        this,
        [client, state, token = *token, nickname]() {
            return update_authenticated_nickname(*client, token, nickname, *state);
        },
        std::function<void(std::optional<LocalUserProfile>, std::optional<services::AuthClientError>)>(
            [this](std::optional<LocalUserProfile> updated, std::optional<services::AuthClientError> error) {
                // Cleared first, on success and failure alike, or a failed request would block
                // every later try.
                m_busy = false;
                // Without a profile the error's own message is shown, or the general one when no
                // error came with it.
                if (!updated) {
                    ui_kit::show_warning(this, kNotice,
                                 error ? error->message() : std::string(ui_kit::CLIENT_ERROR_MESSAGE));
                    return;
                }
                // User and result are set before finish, so that the caller finds both in place
                // when exec() returns.
                m_user = std::move(updated);
                m_result = "nickname_updated";
                ui_kit::show_information(this, "修改成功", "昵称已更新。");
                finish(QDialog::Accepted);
            }));
}

// Starts the fade and ends the dialog with `code` only when the fade calls back. m_closing is set
// at once, which stops a new rename during the fade.
void UserInfoDialog::finish(int code)
{
    m_closing = true;
    // The dialog may be deleted before the fade ends; the guarded pointer is null then and the
    // callback does nothing.
    QPointer<UserInfoDialog> self(this);
    ui_kit::fade_out_and_destroy(this, [self, code]() {
        if (self) {
            self->QDialog::done(code);
        }
    });
}

// The first close request is refused and turned into a fade that ends as Rejected. Once m_closing
// is set, the event goes to QDialog; refusing it again would start a second fade.
void UserInfoDialog::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        event->ignore();
        finish(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zedo::shell
