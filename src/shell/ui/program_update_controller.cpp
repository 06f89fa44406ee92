// The manual program update: one worker per run, a 30 ms pump that hands its events to the dialog, and the
// restart through the installation's launcher when a newer version is ready.

#include "shell/ui/program_update_controller.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <thread>

#include "base/paths.h"
#include "shell/ui/program_update_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"

namespace zedo::shell {
namespace fs = std::filesystem;

namespace {

constexpr int kPumpMilliseconds = 30;
constexpr const char* kControllerName = "program_update_controller";

// Menus, drop-down lists and tool tips are part of the window they belong to, not windows of their own.
bool transient_popup(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop;
}

void hide_and_quit(QWidget*)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    QCoreApplication::exit(0);
}

ProgramUpdateControllerOptions with_defaults(ProgramUpdateControllerOptions options)
{
    if (!options.dialog_factory) {
        options.dialog_factory = [](QWidget* parent, const std::string& version) {
            return new ProgramUpdateDialog(parent, version);
        };
    }
    if (!options.restart_preparation) {
        options.restart_preparation = [](QWidget* root, const QWidget* dialog) { ensure_home_idle(root, dialog); };
    }
    if (!options.restart_action) {
        options.restart_action = [](const fs::path& folder) { services::restart_installed_program(folder); };
    }
    if (!options.end_application) {
        options.end_application = hide_and_quit;
    }
    return options;
}

} // namespace

void ensure_home_idle(QWidget* root, const QWidget* dialog, const std::vector<const QWidget*>& note_windows)
{
    std::vector<const QWidget*> allowed = note_windows;
    allowed.push_back(root);
    allowed.push_back(dialog);
    if (const auto* selector = qobject_cast<const SubjectSelectorApp*>(root)) {
        for (const auto& [code, home] : selector->subject_homes()) {
            allowed.push_back(home.data());
        }
    }
    // Every window of the application counts, also one made without a parent: all of them belong to the root.
    // A closed window that was kept for reuse is hidden and open no more.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || transient_popup(window)) {
            continue;
        }
        if (std::find(allowed.begin(), allowed.end(), window) == allowed.end()) {
            throw services::RestartRefusedError(std::string(services::HOME_NOT_IDLE_MESSAGE));
        }
    }
}

ProgramUpdateController::ProgramUpdateController(QWidget* root, const fs::path& install_folder,
                                                 std::string running_version, ProgramUpdateControllerOptions options)
    : QObject(root), m_root(root), m_install_folder(base::_resolved(install_folder)),
      m_running_version(std::move(running_version)), m_options(with_defaults(std::move(options)))
{
    setObjectName(kControllerName);
}

ProgramUpdateController* ProgramUpdateController::of(QWidget* root)
{
    return root == nullptr ? nullptr
                           : root->findChild<ProgramUpdateController*>(kControllerName, Qt::FindDirectChildrenOnly);
}

ProgramUpdateDialog* ProgramUpdateController::dialog() const
{
    return m_dialog.data();
}

bool ProgramUpdateController::start(QWidget* parent)
{
    if (m_running) {
        if (m_dialog) {
            m_dialog->show();
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return false;
    }
    delete m_dialog.data();
    m_dialog = m_options.dialog_factory(parent, m_running_version);
    if (m_options.icon_function && m_dialog) {
        m_options.icon_function(m_dialog);
    }
    m_running = true;
    // The worker owns copies of what it uses and shares only the queue, so it may outlive the controller: when
    // the application closes during a check, it ends with the process.
    std::thread([queue = m_queue, factory = m_options.store_factory, folder = m_install_folder,
                 opener = m_options.opener] {
        services::run_program_update_check(factory, folder, *queue, opener.get());
    }).detach();
    QTimer::singleShot(kPumpMilliseconds, this, [this] { pump(); });
    return true;
}

void ProgramUpdateController::pump()
{
    if (m_root.isNull()) {
        m_running = false;
        return;
    }
    for (const services::ProgramUpdateEvent& event : m_queue->take_all()) {
        if (event.final()) {
            m_running = false;
            complete(event);
            return;
        }
        if (m_dialog) {
            m_dialog->show_progress(event);
        }
    }
    QTimer::singleShot(kPumpMilliseconds, this, [this] { pump(); });
}

void ProgramUpdateController::complete(const services::ProgramUpdateEvent& event)
{
    const services::ProgramUpdateCompletion completion = services::program_update_completion(event, m_running_version);
    if (completion.kind == services::ProgramUpdateCompletion::Kind::restart) {
        restart(*event.state);
        return;
    }
    if (m_dialog) {
        m_dialog->finish(completion.heading, completion.message,
                         completion.kind == services::ProgramUpdateCompletion::Kind::failed);
    }
}

void ProgramUpdateController::restart(const services::ProgramVersion& state)
{
    try {
        m_options.restart_preparation(m_root, m_dialog.data());
        services::ProgramUpdateEvent restarting;
        restarting.phase = "restarting";
        restarting.version = state.version;
        if (m_dialog) {
            m_dialog->show_progress(restarting);
        }
        m_options.restart_action(m_install_folder);
    } catch (const std::exception& error) {
        // The installed version stays active and is used at the next start.
        if (m_dialog) {
            m_dialog->finish(std::string(services::RESTART_FAILED_HEADING), error.what(), true);
        }
        return;
    }
    m_options.end_application(m_root);
}

} // namespace zedo::shell
