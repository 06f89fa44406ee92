#pragma once

// The WPS spreadsheet question bank: strict validation of `wps_spreadsheet_bank.json` and its asset folder, and
// the loader that hands the validated questions to the semantic rule builder.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

inline constexpr std::string_view SPREADSHEET_BANK_FILE = "wps_spreadsheet_bank.json";
inline constexpr std::string_view SPREADSHEET_ASSET_PREFIX = "assets/wps_spreadsheet";

/// The default bank file: the content root (`KARVO_ZEDO_CONTENT_ROOT`, else the program's folder) joined with
/// "wps_spreadsheet_bank.json".
std::filesystem::path default_spreadsheet_bank_path();

/// Checks the parsed bank and returns its question records as they stand. With an asset root every declared
/// file is checked on disk (links, presence, size, SHA-256) and the asset folder must hold exactly the declared
/// files; without one no file is opened. ValueError with a fixed English message at the first breach.
base::Value validate_wps_spreadsheet_bank(const base::Value& bank,
                                          const std::optional<std::filesystem::path>& asset_root = std::nullopt);

/// Reads the bank file (or the bank file of a folder), validates it with the file's folder as asset root and
/// returns the questions with executable `scoring_rules` (the stored ones kept as `captured_scoring_rules`).
/// Reading and JSON errors propagate unchanged.
base::Value load_wps_spreadsheet_bank(const std::optional<std::filesystem::path>& path = std::nullopt);

} // namespace zedo::wps_spreadsheet_scoring
