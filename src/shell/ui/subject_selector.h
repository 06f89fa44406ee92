#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "shell/subject_directory.h"

class QLabel;

namespace zedo::services {
class DesktopAuthClient;
class TokenVault;
} // namespace zedo::services

namespace zedo::shell {

class SignedInState;
class SubjectHomeShell;

/// The outcome of bringing a subject's content up to date: the content root to open (absent when nothing
/// usable is left) and the message for the user.
struct SubjectContentResult {
    std::string subject_code;
    std::optional<std::filesystem::path> content_root;
    std::string message;
    std::int64_t version = 0;
    std::string tag;
    /// Without content because a content file is damaged (the message names it), not because of a download.
    bool content_damaged = false;
};

/// Brings a subject's content up to date with its progress dialog; the subject-update runner and its dialog
/// implement it. `done` is called once on the user-interface thread unless `cancel` came first; `closed` when
/// the user closes the progress dialog.
class SubjectContentUpdater {
public:
    virtual ~SubjectContentUpdater() = default;
    virtual void start(QWidget* parent, const std::string& subject_code,
                       std::function<void(SubjectContentResult)> done, std::function<void()> closed) = 0;
    /// Stops a running update and dismisses its dialog; a later result is not delivered.
    virtual void cancel() = 0;
};

class SubjectSelectorApp;

/// The modal sign-in window over `master`, signing in through the selector's account client, token store and
/// signed-in state; true when an account is signed in when it closes. The sign-in dialog implements it.
class SignInPrompt {
public:
    virtual ~SignInPrompt() = default;
    virtual bool sign_in(QWidget* master, SubjectSelectorApp& selector) = 0;
};

/// What the selector is built with; the application supplies the real parts, tests their own.
struct SelectorSetup {
    std::filesystem::path app_dir;                         ///< `APP_DIR`
    base::Value start_catalog;                             ///< the catalogue loaded at start
    SelectorCatalog catalog;                               ///< `LEVELS` and `SUBJECTS`
    std::shared_ptr<services::DesktopAuthClient> auth_client;
    std::shared_ptr<services::TokenVault> token_vault;
    std::shared_ptr<SignedInState> signed_in;
    std::shared_ptr<SignInPrompt> sign_in_prompt;
    /// Makes a new updater for every opening.
    std::function<std::shared_ptr<SubjectContentUpdater>()> updater_factory;
    /// Records the opened subject in `app_state.json`; throws when it cannot.
    std::function<void(const std::string& code)> save_selected_subject;
    /// The installed content version of a subject (0 when none) and its tag.
    std::function<std::pair<std::int64_t, std::string>(const std::string& code)> installed_version;
};

/// The root window: the twenty subjects by level with their version badges. A click signs the student in
/// (restoring the saved sign-in on a worker, else the sign-in dialog), records the subject, brings its content
/// up to date and opens its home; the selector hides while an update or a home is showing.
class SubjectSelectorApp : public QWidget {
    Q_OBJECT

public:
    explicit SubjectSelectorApp(SelectorSetup setup);
    ~SubjectSelectorApp() override;

    /// Selects a subject as a click on its label does: the opening runs at the next idle moment.
    void select_subject(const std::string& code);
    /// Refreshes every badge and shows the selector.
    void show_selector();
    /// Opens the sign-in dialog over `master` (default the selector) unless it is open or an account is
    /// signed in; true when an account is signed in afterwards.
    bool open_login_dialog(QWidget* master = nullptr);
    /// True when an in-memory bearer token and a current user are present.
    bool signed_in() const;

    const SelectorSetup& setup() const { return m_setup; }
    SignedInState& signed_in_state() const { return *m_setup.signed_in; }
    /// Exam code -> open home.
    const std::map<std::string, QPointer<SubjectHomeShell>>& subject_homes() const { return m_homes; }
    /// Called by a home that returns to the selector.
    void forget_home(const std::string& code, const SubjectHomeShell* home);
    const std::optional<Subject>& selected_subject() const { return m_selected; }
    std::uint64_t update_generation() const { return m_generation; }
    bool update_running() const { return m_updater != nullptr; }
    /// True while a click waits for its idle moment or the saved session is being restored.
    bool opening_pending() const { return m_open_scheduled || m_resolving; }
    /// The label and the badge of a subject, for tests.
    QLabel* subject_label(const std::string& code) const;
    QLabel* badge_label(const std::string& code) const;
    /// The badge text of a subject now.
    std::string badge_text(const std::string& code) const;
    base::Value version_info(const std::string& code) const;

signals:
    /// A home was opened (or raised) for the code.
    void home_opened(const QString& code);
    /// An opening ended without a home; the reason is shown to the user.
    void opening_failed(const QString& code, const QString& reason);

private:
    void build_list();
    void add_subject(QWidget* frame, const Subject& subject, int column_x, int top);
    void open_subject(const std::string& code);
    void on_session_restored();
    void on_login_required();
    void finish_opening();
    void start_update(const std::string& code);
    void on_update_result(std::uint64_t generation, const SubjectContentResult& result);
    void on_update_closed(std::uint64_t generation);
    void open_home(const std::string& code, const std::filesystem::path& content_root);
    void refresh_home_users();
    void fail_opening(const std::string& code, const std::string& title, const std::string& reason);
    std::optional<Subject> subject_of(const std::string& code) const;

    SelectorSetup m_setup;
    std::optional<Subject> m_selected;
    std::optional<std::string> m_waiting_code;
    bool m_resolving = false;
    bool m_open_scheduled = false;
    bool m_dialog_open = false;
    std::uint64_t m_generation = 0;
    std::uint64_t m_open_ticket = 0;
    std::shared_ptr<SubjectContentUpdater> m_updater;
    std::string m_update_code;
    std::map<std::string, QPointer<SubjectHomeShell>> m_homes;
    std::map<std::string, QLabel*> m_labels;
    std::map<std::string, QLabel*> m_badges;
};

} // namespace zedo::shell
