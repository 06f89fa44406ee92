#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/program_update/program_update_run.h"

class QWidget;

namespace zedo::platform {
class HttpsOpener;
}

namespace zedo::shell {

class ProgramUpdateDialog;

/// Checks that nothing but the root, its subject homes, `dialog` and the given note windows is open: the first
/// other visible window of the application (a practice page, a picker, a result window, another dialog) raises
/// RestartRefusedError with HOME_NOT_IDLE_MESSAGE. Menus and tool tips do not count.
void ensure_home_idle(QWidget* root, const QWidget* dialog, const std::vector<const QWidget*>& note_windows = {});

/// The parts a controller is built with; every default is the product's.
struct ProgramUpdateControllerOptions {
    /// Makes the store on the worker thread.
    services::ProgramUpdateStoreFactory store_factory = services::default_program_update_store_factory();
    /// Makes the dialog of a run over its parent for the running version.
    std::function<ProgramUpdateDialog*(QWidget* parent, const std::string& running_version)> dialog_factory;
    /// Runs before the restart; throws (RestartRefusedError) to refuse it. Default: ensure_home_idle.
    std::function<void(QWidget* root, const QWidget* dialog)> restart_preparation;
    /// Starts the installation's launcher. Default: restart_installed_program.
    std::function<void(const std::filesystem::path& install_folder)> restart_action;
    /// Applied to every new dialog when set (the window icon).
    std::function<void(QWidget* window)> icon_function;
    /// Ends the application once the launcher runs. Default: hides every window and leaves the event loop, so
    /// the root window is destroyed by its owner.
    std::function<void(QWidget* root)> end_application;
    /// Replaces the real HTTPS client of the worker (the local server's trust in tests).
    std::shared_ptr<platform::HttpsOpener> opener;
};

/// The manual program update of the running application: the strict signed update of the update store on a
/// worker thread, its progress in ProgramUpdateDialog, and, when a version newer than the running one is ready,
/// the restart preparation, the launcher start and the end of the application. One controller lives on the
/// root window (a child object of it), so every home shares it and only one update runs at a time.
class ProgramUpdateController : public QObject {
    Q_OBJECT

public:
    ProgramUpdateController(QWidget* root, const std::filesystem::path& install_folder, std::string running_version,
                            ProgramUpdateControllerOptions options = {});

    /// The controller stored on `root`, or null before the first use.
    static ProgramUpdateController* of(QWidget* root);

    /// Begins a run with a new dialog over `parent` and returns true; while a run is active it raises the
    /// running dialog and returns false.
    bool start(QWidget* parent);

    bool running() const { return m_running; }
    /// The dialog of the latest run (null before the first and after it was closed).
    ProgramUpdateDialog* dialog() const;
    const std::filesystem::path& install_folder() const { return m_install_folder; }
    const std::string& running_version() const { return m_running_version; }

private:
    void pump();
    void complete(const services::ProgramUpdateEvent& event);
    void restart(const services::ProgramVersion& state);

    QPointer<QWidget> m_root;
    std::filesystem::path m_install_folder;
    std::string m_running_version;
    ProgramUpdateControllerOptions m_options;
    bool m_running = false;
    QPointer<ProgramUpdateDialog> m_dialog;
    std::shared_ptr<services::ProgramUpdateEventQueue> m_queue = std::make_shared<services::ProgramUpdateEventQueue>();
};

} // namespace zedo::shell
