#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace zedo::services {

/// The service's HTTPS base address, used when KARVO_SYNC_API_BASE_URL is not set.
inline constexpr std::string_view DEFAULT_API_BASE_URL = "https://zedo.karvo.example/";
/// The environment variable that names the base address of every request to the service.
inline constexpr std::string_view API_BASE_ENV = "KARVO_SYNC_API_BASE_URL";

/// The environment variable that switches catalogue synchronisation and device learning events on ("1").
inline constexpr std::string_view SYNC_ENABLED_ENV = "KARVO_SYNC_ENABLED";

/// Whether KARVO_SYNC_ENABLED, with surrounding spaces removed, is "1" (it is off by default).
bool sync_enabled(const platform::EnvLookup& environment = platform::process_env);

/// The base address in its normal form: "https://", the host (and port) as given and a path ending in "/".
/// Throws base::ValueError "sync API base must be a plain HTTPS URL" unless the text, trimmed, is an https
/// address with a host and without user name, password, query or fragment.
std::string normalize_api_base_url(std::string_view value);

/// KARVO_SYNC_API_BASE_URL from `environment` (else DEFAULT_API_BASE_URL), normalised.
std::string api_base_url(const platform::EnvLookup& environment = platform::process_env);

} // namespace zedo::services
