// The opening of a subject from the selector: sign-in, the recorded selection, the content update and the home.
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "shell/account_session.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/subject_content.h"
#include "shell/subject_runtime.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/ui/async_dispatch.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::shell {

namespace {
constexpr const char* DOWNLOAD_FAILED_TITLE = "科目资源下载失败";
constexpr const char* NO_CONTENT_MESSAGE = "当前没有可用的科目资源，请联网登录后重试。";
constexpr const char* OPEN_FAILED_TITLE = "科目打开失败";
} // namespace

void SubjectSelectorApp::select_subject(const std::string& code)
{
    // Set at once, ahead of the timer, so a step already running can see that the choice has
    // changed. An unknown code clears the selection, which also makes a click still waiting for
    // its timer end in open_subject without effect.
    m_selected = subject_of(code);
    if (!m_selected) {
        return;
    }
    // A newer click replaces the pending one: only the ticket of the last click opens anything.
    const std::uint64_t ticket = ++m_open_ticket;
    m_open_scheduled = true;
    // The zero timer lets the mouse event finish first, and naming this as context drops the call
    // if the selector is destroyed. Clicking A and then B gives tickets 1 and 2; A's timer finds 1
    // != 2 and does nothing.
    QTimer::singleShot(0, this, [this, code, ticket] {
        if (ticket == m_open_ticket) {
            m_open_scheduled = false;
            open_subject(code);
        }
    });
}

void SubjectSelectorApp::open_subject(const std::string& code)
{
    if (!m_selected || m_selected->code != code) {
        return;
    }
    if (m_updater && m_update_code == code) {
        return; // this subject's update is already running
    }
    // Stored before the busy check, so a click made during a restore or sign-in replaces the
    // earlier code and the running step goes on with the latest one.
    m_waiting_code = code;
    if (m_resolving || m_dialog_open) {
        return; // the running step picks the waiting code up
    }
    if (signed_in()) {
        finish_opening();
        return;
    }
    // Stays set until one of the two callbacks clears it; meanwhile open_subject starts no second
    // restore.
    m_resolving = true;
    // The callbacks hold their own shared pointers, so the restore does not depend on the
    // selector's members staying alive.
    std::shared_ptr<SignedInState> state = m_setup.signed_in;
    std::shared_ptr<services::DesktopAuthClient> client = m_setup.auth_client;
    std::shared_ptr<services::TokenVault> vault = m_setup.token_vault;
    ui_kit::schedule_startup_session_restore<LocalUserProfile>(
        this, [state, client, vault] { return restore_authenticated_session(*client, *vault, *state); },
        [state] { return state->get_current_user(); }, [this](const LocalUserProfile&) { on_session_restored(); },
        [this] { on_login_required(); });
}

void SubjectSelectorApp::on_session_restored()
{
    m_resolving = false;
    refresh_home_users();
    finish_opening();
    // finish_opening clears the waiting code once it goes ahead. A code still present means it
    // turned back at its checks.
    if (m_waiting_code) {
        on_login_required(); // a cached user without an accepted token still has to sign in
    }
}

void SubjectSelectorApp::on_login_required()
{
    m_resolving = false;
    // If B is clicked while A is being restored, the selection is already B but the waiting code
    // is still A. Returning here leaves B to its own timer, which calls open_subject again now
    // that m_resolving is false.
    if (!m_waiting_code || !m_selected || m_selected->code != *m_waiting_code) {
        return;
    }
    open_login_dialog(this);
    if (signed_in()) {
        refresh_home_users();
        finish_opening();
        return;
    }
    // The sign-in was abandoned, so the click is forgotten and the student has to choose again.
    m_waiting_code.reset();
    show_selector();
}

bool SubjectSelectorApp::open_login_dialog(QWidget* master)
{
    if (m_dialog_open || signed_in()) {
        return signed_in();
    }
    if (!m_setup.sign_in_prompt) {
        return false;
    }
    // While this is set, open_subject only records its code and a second call returns without
    // another dialog. It is cleared after the warning box too, since that box also runs an event
    // loop.
    m_dialog_open = true;
    try {
        m_setup.sign_in_prompt->sign_in(master != nullptr ? master : this, *this);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, QStringLiteral("提示"), QString::fromStdString(error.what()));
    }
    m_dialog_open = false;
    // The prompt's own return value is not used; the shared signed-in state decides.
    return signed_in();
}

void SubjectSelectorApp::finish_opening()
{
    if (!m_waiting_code || !m_selected || m_selected->code != *m_waiting_code || !signed_in()) {
        return;
    }
    // Copied first, because the reset on the next line destroys the string. Resetting before the
    // save also tells on_session_restored that the click was handled, even if saving fails.
    const std::string code = *m_waiting_code;
    m_waiting_code.reset();
    try {
        if (m_setup.save_selected_subject) {
            m_setup.save_selected_subject(code);
        }
    } catch (const std::exception& error) {
        fail_opening(code, OPEN_FAILED_TITLE, std::string("无法保存所选科目：") + error.what());
        return;
    }
    start_update(code);
}

void SubjectSelectorApp::start_update(const std::string& code)
{
    // Every start gets a new number before the old updater is cancelled. If update 5 is running
    // and another subject starts 6, a late result carrying 5 is dropped.
    const std::uint64_t generation = ++m_generation;
    if (m_updater) {
        m_updater->cancel();
        m_updater.reset();
    }
    hide();
    // Subjects without an implementation, or a setup without an updater factory, skip the update
    // and open from the bundled content.
    if (!is_implemented_subject(code) || !m_setup.updater_factory) {
        open_home(code, bundled_subject_content_root());
        return;
    }
    // Set before start, so a repeated click on this subject is recognised in open_subject and does
    // not restart the update.
    m_update_code = code;
    m_updater = m_setup.updater_factory();
    m_updater->start(
        this, code, [this, generation](SubjectContentResult result) { on_update_result(generation, result); },
        [this, generation] { on_update_closed(generation); });
}

void SubjectSelectorApp::on_update_closed(std::uint64_t generation)
{
    if (generation != m_generation) {
        return;
    }
    // Makes the closed update stale, so a result already on its way cannot open a home after the
    // selector is back.
    ++m_generation;
    if (m_updater) {
        m_updater->cancel();
        m_updater.reset();
    }
    show_selector();
}

void SubjectSelectorApp::on_update_result(std::uint64_t generation, const SubjectContentResult& result)
{
    // A matching generation is not enough: a newer click changes m_selected before its own update
    // raises the number.
    if (generation != m_generation || !m_selected || result.subject_code != m_selected->code) {
        return;
    }
    m_updater.reset();
    if (!result.content_root) {
        // Damaged content is titled as a failure to open, any other lack of content as a failed
        // download. An empty message is replaced by the general one.
        fail_opening(result.subject_code, result.content_damaged ? OPEN_FAILED_TITLE : DOWNLOAD_FAILED_TITLE,
                     result.message.empty() ? NO_CONTENT_MESSAGE : result.message);
        return;
    }
    open_home(result.subject_code, *result.content_root);
}

void SubjectSelectorApp::open_home(const std::string& code, const std::filesystem::path& content_root)
{
    const auto open = m_homes.find(code);
    // A QPointer turns null when its home is destroyed, so a leftover entry counts as not open and
    // is overwritten below. A home still open is only raised; content_root is not applied to it.
    if (open != m_homes.end() && !open->second.isNull()) {
        hide();
        ui_kit::show_window_without_fullscreen_flash(open->second);
        emit home_opened(QString::fromStdString(code));
        return;
    }
    try {
        // Dereferenced below without a check, so code must be in the catalogue. Callers pass codes
        // that matched m_selected.
        const std::optional<Subject> subject = subject_of(code);
        SubjectRuntimeContext runtime = build_subject_runtime(subject_record(*subject), home_config_for_subject(code),
                                                              m_setup.app_dir, content_root);
        // Read after the update has finished, so the home gets the version installed now.
        runtime.state.as_map()["subject_version_info"] = version_info(code);
        hide();
        SubjectHomeShell* home = create_subject_home(this, std::move(runtime));
        m_homes[code] = home;
        home->show();
    } catch (const std::exception& error) {
        fail_opening(code, OPEN_FAILED_TITLE, error.what());
        return;
    }
    emit home_opened(QString::fromStdString(code));
}

void SubjectSelectorApp::fail_opening(const std::string& code, const std::string& title, const std::string& reason)
{
    // The selector may be hidden by now, so it returns first. The signal goes out before the
    // message box, which blocks until it is dismissed.
    show_selector();
    emit opening_failed(QString::fromStdString(code), QString::fromStdString(reason));
    QMessageBox::critical(this, QString::fromStdString(title), QString::fromStdString(reason));
}

void SubjectSelectorApp::forget_home(const std::string& code, const SubjectHomeShell* home)
{
    const auto found = m_homes.find(code);
    // A home may remove only its own entry: if a newer home is registered under the same code, a
    // late call from the old one leaves it in place.
    if (found != m_homes.end() && (found->second.isNull() || found->second.data() == home)) {
        m_homes.erase(found);
    }
}

void SubjectSelectorApp::refresh_home_users()
{
    for (const auto& [code, home] : m_homes) {
        if (!home.isNull()) {
            home->_refresh_user_name();
        }
    }
}

} // namespace zedo::shell
