#pragma once

#include <filesystem>
#include <memory>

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

} // namespace zedo::app
