#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"

// The bank of the MS spreadsheet operation questions (subject 15, level 1): 28 workbooks edited in Microsoft
// Excel, each worth 2000 units (hundredths of a point) over three captured steps.
namespace zedo::subjects {

/// The number of questions the bank holds.
inline constexpr int MS_SPREADSHEET_QUESTION_COUNT = 28;

/// `ms_spreadsheet_bank.json` in the default content root (`KARVO_ZEDO_CONTENT_ROOT` when set and not empty,
/// else the application folder).
std::filesystem::path ms_spreadsheet_bank_path();

/// Reads the bank (default ms_spreadsheet_bank_path()) as UTF-8 JSON and validates it with the file's folder
/// as asset root; returns the question records as read.
base::Value load_ms_spreadsheet_bank(const std::optional<std::filesystem::path>& path = std::nullopt,
                                     bool verify_hashes = true);

/// Validates the schema, subject, identities, units, prompt images and every captured one-workbook snapshot on
/// disk under the asset root (default: the content root). `verify_hashes` false skips only the SHA-256
/// comparisons. Returns the `questions` list; raises ValueError at the first fault.
base::Value validate_ms_spreadsheet_bank(const base::Value& bank,
                                         const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                         bool verify_hashes = true);

} // namespace zedo::subjects
