#pragma once

#include <string>

#include "base/value.h"

namespace zedo::internet_tools {

/// An e-mail address as the simulated tools compare it: the text (null is empty), trimmed, in lower case. No
/// syntax check.
std::string normalize_email(const base::Value& value);

/// A local simulated page address: "http://" is put in front of a text without "://"; only the plain HTTP scheme
/// on the host "localhost" (any case) is accepted, else ValueError "only local simulated pages are available"
/// (an unreadable port raises ValueError too). The result is "http://localhost", ":port" for a non-zero port, the
/// path ("/" when empty) and "?query" when there is one; user information and fragment are dropped.
std::string normalize_url(const base::Value& value);

} // namespace zedo::internet_tools
