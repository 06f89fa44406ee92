/*
 * Opens the program update from the home and supplies the parts its controller needs. The
 * registered factory finds or creates one controller per root widget and starts it over the home
 * that asked. The options carry callbacks that run later, so they hold copies of the assets path
 * and the note hooks.
 */
#include "app/program_update_start.h"

#include <QWidget>
#include <string>

#include "base/version.h"
#include "shell/ui/program_update_controller.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/ui/window_icons.h"

namespace zedo::app {

namespace fs = std::filesystem;

shell::ProgramUpdateControllerOptions program_update_options(const fs::path& app_dir,
                                                             const services::ProgramUpdateStoreFactory& store,
                                                             const ProgramUpdateNotes& notes)
{
    shell::ProgramUpdateControllerOptions options;
    // An empty factory leaves the options' own default store in place.
    if (store) {
        options.store_factory = store;
    }
    options.icon_function = [assets = app_dir / "assets"](QWidget* window) {
        ui_kit::apply_window_icon(window, assets);
    };
    options.restart_preparation = [notes](QWidget* root, const QWidget* dialog) {
        const std::vector<const QWidget*> note_windows =
            notes.open_windows ? notes.open_windows(root) : std::vector<const QWidget*>{};
        // The idle check comes before the save: if it throws, no note is saved and the exception
        // reaches the controller.
        shell::ensure_home_idle(root, dialog, note_windows);
        if (notes.save_notes_before_restart) {
            notes.save_notes_before_restart(root);
        }
    };
    return options;
}

void register_program_update(const fs::path& app_dir, const services::ProgramUpdateStoreFactory& store,
                             const ProgramUpdateNotes& notes)
{
    auto open = [app_dir, store, notes](shell::SubjectHomeShell& home, const shell::HomeRoute&) -> QWidget* {
        // The selector is preferred as root, so homes with the same selector share one controller;
        // a home without a selector is its own root.
        QWidget* root = home.selector() != nullptr ? static_cast<QWidget*>(home.selector()) : &home;
        shell::ProgramUpdateController* controller = shell::ProgramUpdateController::of(root);
        if (controller == nullptr) {
            // The options are used only at creation; later openings reuse the controller with
            // those it already has.
            controller = new shell::ProgramUpdateController(root, app_dir, std::string(base::app_version()),
                                                            program_update_options(app_dir, store, notes));
        }
        controller->start(&home);
        // The controller shows its own dialog; the home has no window to show.
        return nullptr;
    };
    shell::register_home_page("ProgramUpdateController", open);
}

} // namespace zedo::app
