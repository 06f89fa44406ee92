#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"
#include "shell/home_routing.h"
#include "shell/subject_home_classes.h"
#include "shell/subject_runtime.h"
#include "shell/user_store.h"

class QLabel;
class QTimer;

namespace zedo::ui_kit {
class Canvas;
class PillButton;
} // namespace zedo::ui_kit

namespace zedo::shell {

class SubjectHomeShell;
class SubjectSelectorApp;

/// The property an operation page sets to true once it starts returning to the home.
inline constexpr const char* OPERATION_PAGE_RETURNING_PROPERTY = "_returning_home";
/// The property of an operation page built hidden that the home shows in one frame.
inline constexpr const char* OPERATION_PAGE_SINGLE_FRAME_PROPERTY = "_single_frame_initial_display";

/// Builds the window a route leads to (a practice page, a mock-exam entry, the settings or an account dialog)
/// for a home; it throws when the window cannot be built. Later pieces register their windows by class name.
using HomePageFactory = std::function<QWidget*(SubjectHomeShell& home, const HomeRoute& route)>;

/// Registers the window of a page class (for example "ChoiceQuestionPage", "SystemSettingsDialog",
/// "MockExam" for the mock-exam actions); a second registration replaces the first.
void register_home_page(const std::string& page_class, HomePageFactory factory);
/// The registered window of a page class, or nothing.
std::optional<HomePageFactory> home_page_factory(const std::string& page_class);

/// The picture of a relative path under the application folder (a carousel slide, the QR card, a group icon), or
/// a null picture when it is missing or unreadable, or when a folder on the way or the file itself is a link: the
/// picture would not be the application folder's.
QImage app_image(const std::filesystem::path& app_dir, const std::string& relative);

/// The home window of one opened subject: header with the subject, its content version, the user and the account
/// actions; the promotion banner (or carousel) and the QR card; up to four groups of feature buttons routed by
/// the home routing table. Closing it returns to the selector.
class SubjectHomeShell : public QWidget, public SubjectRuntimeHolder {
    Q_OBJECT

public:
    /// Checks the runtime against the class (SubjectRuntimeError) before any window exists, then builds it.
    SubjectHomeShell(SubjectSelectorApp* selector, SubjectHomeClass home_class, SubjectRuntimeContext runtime);
    ~SubjectHomeShell() override;

    const SubjectRuntimeContext* subject_runtime() const override { return &m_runtime; }
    const SubjectRuntimeContext& runtime() const { return m_runtime; }
    const SubjectIdentity& subject() const { return m_runtime.subject; }
    const SubjectHomeClass& home_class() const { return m_class; }
    SubjectSelectorApp* selector() const { return m_selector; }
    const std::optional<LocalUserProfile>& user() const { return m_user; }
    const base::Value& home_config() const { return m_home_config; }

    /// Re-reads the current user and updates the name and the sign-in button.
    void _refresh_user_name();
    /// Performs the route of a feature button.
    void _handle_feature_action(const std::string& button_text, const std::string& group_title = {});
    /// Opens an office operation page through its guards (subject 15: one page at a time, no second opening
    /// while one runs). Returns the page, or null when it failed (the home is back with the reason) or was refused.
    QWidget* _open_wps_operation_page(const HomeRoute& route);
    /// The operation page opened last from this home (subject 15), or null.
    QWidget* active_operation_page() const { return m_active_operation_page; }
    /// Performs an account action: "logout", "user_info", "change_password", "check_update", "about".
    void _handle_user_action(const std::string& action);
    /// Makes sure a user is signed in (the sign-in dialog, then the nickname prompt).
    void _ensure_logged_in();
    /// Back to the selector; the home is destroyed 20 ms later.
    void _return_to_selector();
    /// Advances the carousel by one slide and redraws the banner.
    void advance_carousel();

    /// The display name shown after "姓名：".
    std::string display_name() const;
    /// Controls, for tests.
    QLabel* name_label() const { return m_name_label; }
    ui_kit::PillButton* login_button() const { return m_login_button; }
    ui_kit::PillButton* feature_button(const std::string& group_title, const std::string& text) const;
    ui_kit::Canvas* banner_canvas() const { return m_banner; }
    ui_kit::Canvas* qr_canvas() const { return m_qr; }
    std::size_t carousel_position() const { return m_carousel_position; }

signals:
    /// A route could not be performed; the box shown carries the same title and text.
    void route_failed(const QString& title, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build_header(QWidget* band);
    void build_account_buttons(QWidget* band);
    void build_promo(QWidget* band);
    void build_features(QWidget* band);
    void build_group(QWidget* band, const base::Value& group, int x);
    void draw_banner(int width);
    void draw_builtin_banner(int width, int height);
    void draw_slide(int width, int height);
    void draw_qr();
    void draw_group_icon(ui_kit::Canvas& canvas, const base::Value& group);
    void open_route(const HomeRoute& route, const std::string& button_text);
    void open_account_window(const HomeRoute& route);
    void show_failure(const std::string& title, const std::string& text);
    void ask_nickname();

    SubjectSelectorApp* m_selector = nullptr;
    SubjectHomeClass m_class;
    SubjectRuntimeContext m_runtime;
    std::optional<LocalUserProfile> m_user;
    base::Value m_home_config;
    base::Value m_version_info;
    std::vector<std::string> m_carousel;
    std::size_t m_carousel_position = 0;
    bool m_returning = false;
    QLabel* m_name_label = nullptr;
    ui_kit::PillButton* m_login_button = nullptr;
    ui_kit::Canvas* m_banner = nullptr;
    ui_kit::Canvas* m_qr = nullptr;
    QTimer* m_user_poll = nullptr;
    QTimer* m_carousel_timer = nullptr;
    std::map<std::string, ui_kit::PillButton*> m_feature_buttons;
    QPointer<QWidget> m_open_page;
    QPointer<QWidget> m_active_operation_page;
    bool m_opening_operation_page = false;
};

/// Builds the home of a runtime: the class of its code, its runtime checks, then the window (subject 65 runs on
/// its isolated content). Raises SubjectRuntimeError and the errors of the isolation.
SubjectHomeShell* create_subject_home(SubjectSelectorApp* selector, SubjectRuntimeContext runtime);

} // namespace zedo::shell
