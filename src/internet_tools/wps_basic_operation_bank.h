#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"

namespace zedo::internet_tools {

/// The default file-operation bank: `wps_basic_operation_bank.json` in the content root (base::content_path: a
/// link in its place is refused).
std::filesystem::path basic_operation_bank_path();

/// Reads the file-operation bank (the default bank when no path is given) and returns its validated records.
/// File-system and JSON errors pass through unchanged; nothing is cached.
base::Value load_wps_basic_operation_bank(const std::optional<std::filesystem::path>& path = std::nullopt);

/// Checks the shape of a parsed bank and returns a new list of its `basic_operation_questions` records (the
/// records themselves are not copied). The first failure raises ValueError.
base::Value validate_wps_basic_operation_bank(const base::Value& bank);

} // namespace zedo::internet_tools
