#pragma once

#include <filesystem>
#include <memory>

#include "app/program_update_start.h"
#include "platform/environment.h"

class QWidget;

namespace zedo::shell {
class SignedInState;
}

namespace zedo::app {

/// The window icon file handed to the note editors (`WINDOW_ICON_PATH` under the application folder).
inline constexpr const char* WINDOW_ICON_FILE = "assets/zedo_python66_logo.ico";

/// Configures the cloud notes and the usage heartbeat on the root window with the signed-in state as their
/// session provider and the program version as the usage client version. Either may be switched off by its
/// environment variable; a service that cannot start is reported on the error stream and the program goes on.
void configure_cloud_services(QWidget& root, std::shared_ptr<shell::SignedInState> signed_in,
                              const std::filesystem::path& app_dir, const platform::EnvLookup& env);

/// What the root's notes controller contributes to a program update's restart: its open editor and preview
/// windows, and `save_notes_before_restart`, which saves every open note and refuses with
/// NOTES_NOT_SAVED_MESSAGE at the first that cannot be saved. Without a notes controller both do nothing.
ProgramUpdateNotes program_update_notes();

} // namespace zedo::app
