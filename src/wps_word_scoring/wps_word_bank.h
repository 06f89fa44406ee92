#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"

namespace zedo::wps_word_scoring {

/// `wps_word_bank.json` in the default content root.
std::filesystem::path wps_word_bank_path();

/// Reads the bank (default wps_word_bank_path()) as UTF-8 JSON and validates it with the file's own folder
/// as asset root; returns the question records as read.
base::Value load_wps_word_bank(const std::optional<std::filesystem::path>& path = std::nullopt);

/// Validates the structure, unit sums and identifiers of every record and, with an asset root, the size and
/// SHA-256 of every declared file; returns the `questions` list. Raises ValueError at the first fault.
base::Value validate_wps_word_bank(const base::Value& bank,
                                   const std::optional<std::filesystem::path>& asset_root = std::nullopt);

/// A bank relative resource path: trimmed text, normalised, neither absolute nor climbing out. Raises
/// ValueError "relative resource path is required" or "relative resource path cannot escape the application
/// root".
std::filesystem::path bank_relative_path(const base::Value& value);

} // namespace zedo::wps_word_scoring
