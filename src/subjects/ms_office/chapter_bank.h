#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"
#include "subjects/chapter_bank_rules.h"

// The bank of MS Office chapter-practice questions (`ms_chapter_bank.json`): small Word, spreadsheet and
// presentation tasks grouped by section and ribbon category, each with its own material and full-answer folder.
namespace zedo::subjects {

inline constexpr const char* MS_CHAPTER_BANK_NAME = "ms_chapter_bank.json";

/// The categories of each section in order with their counts (92 Word, 98 spreadsheet, 80 presentation).
const ChapterSectionTables& MS_SECTION_CATEGORIES();

/// Checks a parsed bank (an object whose `questions` holds any complete subset of the three sections) and
/// returns its records (the bank's own objects). With `asset_root` every material and answer file and the prompt
/// image are verified under it. The first failure throws ValueError.
Value validate_ms_chapter_bank(const Value& bank, const std::optional<std::filesystem::path>& asset_root = {});

/// The bank's records (a copy owned by the caller), only those of `section_code` when given. The bank is `path`,
/// else `ms_chapter_bank.json` in the module root; validated banks are cached per process by (bank file,
/// validation root). The validation root is `asset_root`, else the bank's folder, and only with `verify_assets`.
Value load_ms_chapter_bank(const std::optional<std::string>& section_code = {},
                           const std::optional<std::filesystem::path>& path = {},
                           const std::optional<std::filesystem::path>& asset_root = {}, bool verify_assets = false);

} // namespace zedo::subjects
