// What the home's buttons do: the routed feature buttons and the account actions.
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <exception>
#include <typeinfo>

#include "base/text.h"
#include "services/accounts/auth_client_error.h"
#include "shell/account_session.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/ui/async_dispatch.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::shell {

namespace {

// Turns a press on the home into a window or a message. A feature button is resolved to a route,
// the route to a registered factory, and the factory builds the page; account actions use the same
// registry with routes put together by hand. Pages that replace the home hide it first, so a build
// that throws has to bring it back before the reason is shown. The sign-in state is reached
// through the selector, and m_user is this window's own copy, re-read after steps that may change
// it.
QString qtext(const std::string& text) { return QString::fromStdString(text); }

/// The registry name a route's window is found under: its page class, or the settings window and the mock exam.
std::string window_name(const HomeRoute& route)
{
    // Settings and the mock exam are found under fixed names whatever page class the route
    // carries; the other kinds use the page class itself.
    switch (route.kind) {
    case RouteKind::system_settings: return "SystemSettingsDialog";
    case RouteKind::mock_exam: return "MockExam";
    default: return route.page_class;
    }
}

/// The title of a route's failure box.
std::string route_title(const HomeRoute& route, const std::string& button_text)
{
    if (route.kind == RouteKind::system_settings) {
        return "系统设置";
    }
    if (route.kind == RouteKind::mock_exam) {
        return "模拟考试";
    }
    // A route without its own title borrows the caption of the pressed button, so the failure box
    // still says what was being opened.
    return route.page_title.empty() ? button_text : route.page_title;
}

/// A readable type name of an exception for a failure without text.
std::string error_type_name(const std::exception& error)
{
    // A dynamic_cast also matches subclasses, so the first test that fits names the error.
    // Whatever fits none of them is reported as RuntimeError.
    if (dynamic_cast<const base::FileSystemError*>(&error) != nullptr) return "FileSystemError";
    if (dynamic_cast<const base::KeyError*>(&error) != nullptr) return "KeyError";
    if (dynamic_cast<const base::ValueError*>(&error) != nullptr) return "ValueError";
    return "RuntimeError";
}

} // namespace

ui_kit::PillButton* SubjectHomeShell::feature_button(const std::string& group_title, const std::string& text) const
{
    // The newline keeps title and text apart: "A" with "BC" and "AB" with "C" give different keys.
    // build_group stores the buttons under the same form of key, so both places have to change
    // together.
    const auto found = m_feature_buttons.find(group_title + "\n" + text);
    return found == m_feature_buttons.end() ? nullptr : found->second;
}

void SubjectHomeShell::_handle_feature_action(const std::string& button_text, const std::string& group_title)
{
    const HomeRoute route = resolve_home_route(m_runtime.code, group_title, button_text);
    if (route.kind == RouteKind::placeholder) {
        // The signal goes out before the box because the static box call blocks until the user
        // closes it.
        emit route_failed(qtext(PLACEHOLDER_TITLE), qtext(placeholder_message(button_text)));
        QMessageBox::information(nullptr, qtext(PLACEHOLDER_TITLE), qtext(placeholder_message(button_text)));
        return;
    }
    open_route(route, button_text);
}

void SubjectHomeShell::open_route(const HomeRoute& route, const std::string& button_text)
{
    const std::string title = route_title(route, button_text);
    // The lookup comes before anything is hidden, so an unregistered window leaves the home on
    // screen.
    const std::optional<HomePageFactory> factory = home_page_factory(window_name(route));
    if (!factory) {
        // The window of this route is not part of this build yet: say so instead of doing nothing.
        show_failure(page_open_error_title(title), page_open_error_message(title, "该功能窗口尚未接入本版本"));
        return;
    }
    // Operation pages leave here because _open_wps_operation_page does its own hiding, error
    // handling and one-page check.
    if (route.kind == RouteKind::operation_page) {
        _open_wps_operation_page(route);
        return;
    }
    // A settings window that still exists is brought forward instead of being built twice. The
    // QPointer turns null when that window is destroyed, and the next press then builds a new one.
    if (route.kind == RouteKind::system_settings && !m_open_page.isNull()) {
        ui_kit::show_window_without_fullscreen_flash(m_open_page);
        return;
    }
    const bool hides_home = route.kind == RouteKind::direct_page || route.kind == RouteKind::operation_page;
    // Hiding comes before the factory runs, which is why the catch block below has to know whether
    // it happened.
    if (hides_home) {
        hide();
    }
    try {
        QWidget* page = (*factory)(*this, route);
        if (route.kind == RouteKind::system_settings) {
            m_open_page = page;
        }
        // A factory may return null or a window it has already shown; neither is shown again here.
        if (page != nullptr && !page->isVisible()) {
            page->show();
        }
    } catch (const std::exception& error) {
        // A page that fails to open brings the home back with the reason, whichever way it was opened.
        if (hides_home) {
            ui_kit::show_window_without_fullscreen_flash(this);
        }
        show_failure(page_open_error_title(title),
                     page_open_error_message(title, wps_page_failure_reason(error.what(), error_type_name(error))));
    }
}

QWidget* SubjectHomeShell::_open_wps_operation_page(const HomeRoute& route)
{
    const std::optional<HomePageFactory> factory = home_page_factory(route.page_class);
    const std::string title = route.page_title.empty() ? route.page_class : route.page_title;
    if (!factory) {
        show_failure(page_open_error_title(title), page_open_error_message(title, "该功能窗口尚未接入本版本"));
        return nullptr;
    }
    // Only subject 15 keeps a single operation page; for other subjects the active page is not
    // recorded and the opening mark is not set.
    const bool one_page = m_runtime.code == "15";
    if (one_page) {
        if (QWidget* open = m_active_operation_page) {
            // Pages say through this property that they are on their way back to the home.
            if (open->property(OPERATION_PAGE_RETURNING_PROPERTY).toBool()) {
                // The returning page is deleted at once, not with deleteLater, so it is gone
                // before its successor is built.
                delete open;
                m_active_operation_page = nullptr;
            } else {
                open->raise();
                open->activateWindow();
                return open;
            }
        }
        // A second press can arrive while the first opening is still running, for instance through
        // processEvents below. It is refused with null.
        if (m_opening_operation_page) {
            return nullptr;
        }
        m_opening_operation_page = true;
    }
    // The destructor clears the mark on every way out, early returns and exceptions included;
    // otherwise one failed opening would block all later ones. For other subjects active is false
    // and the mark stays untouched.
    struct OpeningMark {
        bool& mark;
        bool active;
        ~OpeningMark() { if (active) mark = false; }
    } opening{m_opening_operation_page, one_page};
    hide();
    // A QPointer is used because events handled during the opening may destroy the page; the
    // method then returns null, not a dangling pointer.
    QPointer<QWidget> page;
    try {
        page = (*factory)(*this, route);
        if (one_page) {
            // The page is recorded before it is shown, so a press handled by processEvents finds
            // it and raises it.
            m_active_operation_page = page;
        }
        if (page && page->property(OPERATION_PAGE_SINGLE_FRAME_PROPERTY).toBool()) {
            // A page built hidden appears in one frame: fully opaque, drawn, then raised.
            page->setWindowOpacity(1.0);
            page->setProperty("_initial_display_complete", true);
            page->show();
            page->raise();
            page->activateWindow();
            // Pending events are handled here so that the page is painted before the method
            // returns.
            QApplication::processEvents();
        } else if (page && !page->isVisible()) {
            page->show();
        }
        return page;
    } catch (const std::exception& error) {
        // If the factory itself threw, page is still null and the delete does nothing. If a later
        // step threw, the half-opened page is removed before the home returns.
        m_active_operation_page = nullptr;
        delete page.data();
        ui_kit::show_window_without_fullscreen_flash(this);
        show_failure(page_open_error_title(title),
                     page_open_error_message(title, wps_page_failure_reason(error.what(), error_type_name(error))));
        return nullptr;
    }
}

void SubjectHomeShell::show_failure(const std::string& title, const std::string& text)
{
    emit route_failed(qtext(title), qtext(text));
    QMessageBox::critical(this, qtext(title), qtext(text));
}

void SubjectHomeShell::_handle_user_action(const std::string& action)
{
    SignedInState& state = m_selector->signed_in_state();
    if (action == "logout") {
        // Without a token there is nobody to sign out, so the same action opens the sign-in
        // instead.
        if (!state.get_current_bearer_token()) {
            _ensure_logged_in();
            return;
        }
        const LogoutResult result = logout_authenticated_user(*m_selector->setup().token_vault, state);
        // A refused sign-out leaves m_user and the shown name as they are.
        if (!result.ok) {
            QMessageBox::warning(this, QStringLiteral("提示"), qtext(result.message));
            return;
        }
        m_user.reset();
        _refresh_user_name();
        return;
    }
    if (action == "user_info" || action == "change_password") {
        if (!m_user) {
            _ensure_logged_in();
            return;
        }
        // The user is read again because the sign-in may have ended since m_user was last set; the
        // window opens only if a user is still there.
        _refresh_user_name();
        if (m_user) {
            HomeRoute route{RouteKind::direct_page, action == "user_info" ? "UserInfoDialog" : "ChangePasswordDialog",
                            action == "user_info" ? "用户信息" : "修改密码", MockAction::none, {}};
            open_account_window(route);
        }
        return;
    }
    if (action == "check_update") {
        open_account_window({RouteKind::direct_page, "ProgramUpdateController", "检查更新", MockAction::none, {}});
        return;
    }
    // Any action not matched above ends here, "about" included.
    emit route_failed(qtext(PLACEHOLDER_TITLE), qtext(placeholder_message("关于")));
    QMessageBox::information(this, qtext(PLACEHOLDER_TITLE), qtext(placeholder_message("关于")));
}

void SubjectHomeShell::open_account_window(const HomeRoute& route)
{
    const std::optional<HomePageFactory> factory = home_page_factory(route.page_class);
    if (!factory) {
        show_failure(page_open_error_title(route.page_title),
                     page_open_error_message(route.page_title, "该功能窗口尚未接入本版本"));
        return;
    }
    try {
        if (QWidget* window = (*factory)(*this, route); window != nullptr && !window->isVisible()) {
            window->show();
        }
    } catch (const std::exception& error) {
        show_failure(page_open_error_title(route.page_title),
                     page_open_error_message(route.page_title, wps_page_failure_reason(error.what(), error_type_name(error))));
    }
    // This runs after a failed opening too, since the window may have changed the user before it
    // threw.
    _refresh_user_name();
}

void SubjectHomeShell::_ensure_logged_in()
{
    m_user = m_selector->signed_in_state().get_current_user();
    // Both a user and a token are required; a remembered user without a token still gets the
    // sign-in dialog.
    if (!m_user || !m_selector->signed_in_state().get_current_bearer_token()) {
        if (!m_selector->open_login_dialog(this)) {
            _refresh_user_name();
            return;
        }
    }
    // After the dialog m_user still holds the value from before it, so it has to be refreshed
    // before the nickname is checked.
    _refresh_user_name();
    if (m_user && !m_user->nickname()) {
        ask_nickname();
    }
}

void SubjectHomeShell::ask_nickname()
{
    bool accepted = false;
    const QString entered = QInputDialog::getText(this, QStringLiteral("设置昵称"),
                                                  QStringLiteral("请输入昵称，昵称会显示在界面上的“姓名”处："),
                                                  QLineEdit::Normal, QString(), &accepted);
    std::string nickname = base::strip(entered.toStdString());
    // Cancelling does not skip the update: a cancelled or blank entry sends the phone number as
    // the nickname.
    if (!accepted || nickname.empty()) {
        nickname = m_user->phone;
    }
    // The token is fetched after the dialog closes, because the sign-in may have ended while it
    // was open.
    const std::optional<std::string> token = m_selector->signed_in_state().get_current_bearer_token();
    if (!token) {
        return;
    }
    std::shared_ptr<services::DesktopAuthClient> client = m_selector->setup().auth_client;
    std::shared_ptr<SignedInState> state = m_selector->setup().signed_in;
    // The work captures shared pointers and copies instead of the home, so the client and the
    // state stay alive for as long as the request needs them.
    ui_kit::run_tk_async<LocalUserProfile, services::AuthClientError>(
        this, [client, state, token = *token, nickname] {
            return update_authenticated_nickname(*client, token, nickname, *state);
        },
        [this](std::optional<LocalUserProfile>, std::optional<services::AuthClientError> error) {
            if (error) {
                QMessageBox::warning(this, QStringLiteral("提示"), qtext(error->what()));
                return;
            }
            // The returned profile is ignored; the refresh reads the current user from the shared
            // state, which was handed to the update.
            _refresh_user_name();
        });
}

} // namespace zedo::shell
