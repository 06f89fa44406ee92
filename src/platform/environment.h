#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zedo::platform {

/// Looks up one environment variable; absent when it is not set. Facilities take one of these so that tests can
/// give them an environment of their own without touching the process's.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment (UTF-8 on every platform).
std::optional<std::string> process_env(const std::string& name);

/// Every variable of the process environment by name (UTF-8), for building a child's environment from it.
std::map<std::string, std::string> process_environment();

/// The folder that holds the running program's executable (absolute, links resolved).
std::filesystem::path executable_folder();

/// The value of a variable when it is set and not blank after trimming ASCII white space, else absent.
std::optional<std::string> non_blank_env(const EnvLookup& env, const std::string& name);

/// The variable that names the content root (the installation folder under the launcher).
inline constexpr const char* kContentRootVariable = "KARVO_ZEDO_CONTENT_ROOT";

/// The folder `KARVO_ZEDO_CONTENT_ROOT` names, as written (UTF-8), when it is set and not blank; absent when it
/// is unset, empty or only white space. Every reader of the content-root setting goes through here.
std::optional<std::filesystem::path> content_root_setting(const EnvLookup& env = process_env);

/// The content root: the folder of the setting above when there is one, else the executable's folder. Neither is
/// made absolute or resolved here; callers do what their paths need.
std::filesystem::path content_root_or_executable_folder(const EnvLookup& env = process_env);

} // namespace zedo::platform
