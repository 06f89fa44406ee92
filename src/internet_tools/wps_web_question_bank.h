#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"

namespace zedo::internet_tools {

/// The default internet question bank: `wps_web_question_bank.json` in the content root (base::content_path: a
/// link in its place is refused).
std::filesystem::path web_question_bank_path();

/// Reads and validates the internet question bank (the default bank when no path is given) and returns a deep
/// copy of its records, so callers may change them freely. Errors pass through unchanged; nothing is cached.
base::Value load_wps_web_question_bank(const std::optional<std::filesystem::path>& path = std::nullopt);

/// Checks the shape of a parsed bank and returns the list under `web_questions`; the first failure raises
/// ValueError.
base::Value validate_wps_web_question_bank(const base::Value& bank);

} // namespace zedo::internet_tools
