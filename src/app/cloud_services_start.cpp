/*
 * Connects the root window to the cloud notes and usage services, and its open notes to a program
 * update's restart. Both services get the same provider, which asks the shared signed-in state for
 * the current notes session at each call. The update callbacks look up the root's notes controller
 * when they run, so they capture nothing and can be made before notes are configured.
 */
#include "app/cloud_services_start.h"

#include <QWidget>
#include <cstdio>

#include "base/paths.h"
#include "base/version.h"
#include "services/accounts/ui/usage_ui.h"
#include "services/notes/ui/notes_ui.h"
#include "services/program_update/program_update_run.h"
#include "shell/signed_in_state.h"

namespace zedo::app {

void configure_cloud_services(QWidget& root, std::shared_ptr<shell::SignedInState> signed_in,
                              const std::filesystem::path& app_dir, const platform::EnvLookup& env)
{
    // The services call the provider from their own threads, possibly while the root is being torn down, so
    // it holds the signed-in state itself.
    const services::NotesSessionProvider provider = [signed_in] { return signed_in->current_notes_session(); };
    // Each service has its own try block, so usage reports are still configured after notes throw
    // a standard exception.
    try {
        services::configure_notes(&root, provider, nullptr,
                                  base::path_utf8(app_dir / base::utf8_path(WINDOW_ICON_FILE)), env);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KarvoZEDOApp: cloud notes unavailable: %s\n", error.what());
    }
    try {
        services::configure_desktop_usage(&root, provider, nullptr, std::string(base::app_version()), env);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KarvoZEDOApp: usage reports unavailable: %s\n", error.what());
    }
}

ProgramUpdateNotes program_update_notes()
{
    ProgramUpdateNotes notes;
    notes.open_windows = [](QWidget* root) {
        std::vector<const QWidget*> windows;
        if (services::NotesController* controller = services::controller_for(root)) {
            for (const auto& [id, editor] : controller->editors()) {
                // Null entries are skipped because window() is called on the widget itself.
                if (!editor.isNull()) {
                    windows.push_back(editor->window());
                }
            }
            if (QWidget* preview = controller->preview_window()) {
                windows.push_back(preview);
            }
        }
        return windows;
    };
    notes.save_notes_before_restart = [](QWidget* root) {
        services::NotesController* controller = services::controller_for(root);
        if (controller == nullptr) {
            return;
        }
        // A copy: a save may change the controller's map of editors.
        const auto editors = controller->editors();
        for (const auto& [id, editor] : editors) {
            // The first failed save throws and ends the loop: with three editors and a failure at
            // the second, the first has been saved and the third is not tried.
            if (!editor.isNull() && !editor->save_now()) {
                throw services::RestartRefusedError(std::string(services::NOTES_NOT_SAVED_MESSAGE));
            }
        }
    };
    return notes;
}

} // namespace zedo::app
