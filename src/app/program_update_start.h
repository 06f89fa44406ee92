#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "services/program_update/program_update_run.h"

class QWidget;

namespace zedo::shell {
struct ProgramUpdateControllerOptions;
}

namespace zedo::app {

/// What the notes window contributes to the restart of a program update: the windows of its open note editors
/// and its preview (which may stay open), and the save of every open note, which throws RestartRefusedError with
/// NOTES_NOT_SAVED_MESSAGE when one cannot be saved. Both do nothing until the notes window provides them.
struct ProgramUpdateNotes {
    std::function<std::vector<const QWidget*>(QWidget* root)> open_windows;
    std::function<void(QWidget* root)> save_notes_before_restart;
};

/// The controller's parts in the application: the store made by `store` (the product's store when empty), the
/// window icon of the assets folder, and a restart preparation that runs ensure_home_idle (the root, the dialog
/// and the note windows) and then saves the notes.
shell::ProgramUpdateControllerOptions program_update_options(const std::filesystem::path& app_dir,
                                                             const services::ProgramUpdateStoreFactory& store = {},
                                                             const ProgramUpdateNotes& notes = {});

/// Registers the home's "检查更新" window: the root's one controller, made at the first use with the
/// application folder as installation folder and the program's version, started over the home.
void register_program_update(const std::filesystem::path& app_dir,
                             const services::ProgramUpdateStoreFactory& store = {},
                             const ProgramUpdateNotes& notes = {});

} // namespace zedo::app
