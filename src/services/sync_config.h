#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::services {

/// The service's HTTPS base address, used when KARVO_SYNC_API_BASE_URL is not set.
inline constexpr std::string_view DEFAULT_API_BASE_URL = "https://zedo.karvo.example/";
/// The environment variable that names the base address of every request to the service.
inline constexpr std::string_view API_BASE_ENV = "KARVO_SYNC_API_BASE_URL";

/// Looks up one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment as an EnvironmentLookup.
std::optional<std::string> process_environment(const std::string& name);

/// The base address in its normal form: "https://", the host (and port) as given and a path ending in "/".
/// Throws base::ValueError "sync API base must be a plain HTTPS URL" unless the text, trimmed, is an https
/// address with a host and without user name, password, query or fragment.
std::string normalize_api_base_url(std::string_view value);

/// KARVO_SYNC_API_BASE_URL from `environment` (else DEFAULT_API_BASE_URL), normalised.
std::string api_base_url(const EnvironmentLookup& environment = process_environment);

} // namespace zedo::services
