#pragma once

// The start-up health marker between the launcher and the application: the application writes its version and
// process id to the file named by KARVO_ZEDO_HEALTH_FILE once its user-interface loop is first idle; the
// launcher accepts an updated version only when the marker names it and the running child.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/process.h"

namespace zedo::services {

/// The variable through which the launcher names the marker file.
inline constexpr std::string_view HEALTH_FILE_ENV = "KARVO_ZEDO_HEALTH_FILE";
/// The variable through which the launcher names the installation folder.
inline constexpr std::string_view CONTENT_ROOT_ENV = "KARVO_ZEDO_CONTENT_ROOT";

/// What a marker says.
struct HealthMarker {
    platform::ProcessId pid = 0;
    std::string version;
};

/// Writes {"pid": ..., "version": ...} through atomic_json to the file that KARVO_ZEDO_HEALTH_FILE names and
/// returns its path; does nothing (and returns nothing) when the variable is unset or blank. The application's
/// start-up calls it once, at the first idle moment after its selector window exists.
std::optional<std::filesystem::path> write_health_marker(std::string_view version,
                                                         platform::ProcessId pid = platform::current_process_id(),
                                                         const platform::EnvLookup& env = platform::process_env);

/// Reads a marker; nothing when the file is missing, unreadable, not JSON, or lacks an integer `pid` and a
/// text `version`.
std::optional<HealthMarker> read_health_marker(const std::filesystem::path& path);

/// A fresh marker path in `data_root`: "health-" + 32 hexadecimal digits of a random UUID + ".json".
std::filesystem::path fresh_health_marker_path(const std::filesystem::path& data_root);

} // namespace zedo::services
