/*
 * Decides from the environment whether synchronisation is on and which base address its requests
 * use. A configured address and the built-in default pass through the same normaliser, so a
 * malformed setting throws instead of quietly falling back to the default. The refusals share one
 * fixed error text that does not repeat the rejected input.
 */
#include "services/sync_config.h"

#include <algorithm>

#include "base/errors.h"
#include "base/text.h"

namespace zedo::services {
namespace {

constexpr const char* kInvalidBase = "sync API base must be a plain HTTPS URL";

[[noreturn]] void refuse()
{
    throw base::ValueError(kInvalidBase);
}

// The host part of a network location without user information: "[v6]" or a name, then an optional ":port".
void check_network_location(std::string_view location)
{
    if (location.find('@') != std::string_view::npos) {
        refuse();  // a user name or password
    }
    const bool bad_char = std::any_of(location.begin(), location.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '\\' || static_cast<unsigned char>(c) == 0x7f;
    });
    // An IPv6 host contains colons itself, so its end is the closing bracket and not the first
    // colon: "[::1]:8443" splits into "[::1]" and ":8443".
    std::size_t host_end = location.size();
    if (!location.empty() && location.front() == '[') {
        host_end = location.find(']');
        if (host_end == std::string_view::npos) refuse();
        ++host_end;
    } else {
        // Without a colon find gives npos, which min cuts down to the length, so the whole
        // location is the host.
        host_end = std::min(location.find(':'), location.size());
    }
    const std::string_view host = location.substr(0, host_end);
    const std::string_view rest = location.substr(host_end);
    // What follows the host is nothing, or a colon and at most five digits; "[::1]x" is refused
    // because its rest lacks the colon.
    const bool port_ok = rest.empty() || (rest.front() == ':' && rest.size() <= 6 &&
                                          std::all_of(rest.begin() + 1, rest.end(), [](char c) {
                                              return c >= '0' && c <= '9';
                                          }));
    if (bad_char || host.empty() || host == "[]" || !port_ok) {
        refuse();
    }
}

} // namespace

std::string normalize_api_base_url(std::string_view value)
{
    const std::string_view text = base::ascii_trim(value);
    const std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || !base::ascii_iequals(text.substr(0, scheme_end), "https")) {
        refuse();
    }
    const std::string_view after = text.substr(scheme_end + 3);
    // Tested before the split at the first slash, so it covers the path as well as the host.
    if (after.find_first_of("?#") != std::string_view::npos) {
        refuse();
    }
    const std::size_t slash = std::min(after.find('/'), after.size());
    const std::string_view location = after.substr(0, slash);
    check_network_location(location);
    std::string path(after.substr(slash));
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return "https://" + std::string(location) + path;
}

bool sync_enabled(const platform::EnvLookup& environment)
{
    const std::optional<std::string> value = environment(std::string(SYNC_ENABLED_ENV));
    return value && base::strip(*value) == "1";
}

std::string api_base_url(const platform::EnvLookup& environment)
{
    const std::optional<std::string> configured = environment(std::string(API_BASE_ENV));
    // Only a missing value selects the default; an empty string is passed on and refused, since it
    // has no "://".
    return normalize_api_base_url(configured ? *configured : std::string(DEFAULT_API_BASE_URL));
}

} // namespace zedo::services
