#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"
#include "subjects/chapter_bank_rules.h"

// The bank of WPS Office chapter-practice questions (`wps_chapter_bank.json`): small operation tasks grouped by
// section, ribbon category and topic, each pointing to its material files, an answer patch and the whole
// source question whose rules it reuses.
namespace zedo::subjects {

using base::Value;

/// The category tables of bank schema 1 (231 questions) and schema 2 (240 questions).
const ChapterSectionTables& SECTION_CATEGORIES();
const ChapterSectionTables& SECTION_CATEGORIES_V2();

inline constexpr const char* WPS_CHAPTER_BANK_NAME = "wps_chapter_bank.json";

/// `relative` joined under `root` and resolved; it must stay within the resolved root, else ValueError
/// "{kind} path escaped the application root".
std::filesystem::path chapter_path_under(const std::filesystem::path& root, const std::string& relative,
                                         const std::string& kind);

/// Checks a parsed bank and returns its records (the bank's own objects). With `asset_root` every material and
/// answer-patch file is verified under it; `scoring_root` is where explicit chapter scoring finds the source
/// banks when no asset root is given. The first failure throws ValueError.
Value validate_wps_chapter_bank(const Value& bank, const std::optional<std::filesystem::path>& asset_root = {},
                                const std::optional<std::filesystem::path>& scoring_root = {});

/// The bank's records (a copy owned by the caller), only those of `section_code` when given. The bank is `path`,
/// else `wps_chapter_bank.json` in the module root; validated banks are cached per process by (bank file,
/// validation root, scoring root). With `verify_assets` the files are checked under the bank's folder.
Value load_wps_chapter_bank(const std::optional<std::string>& section_code = {},
                            const std::optional<std::filesystem::path>& path = {},
                            const std::optional<std::filesystem::path>& asset_root = {}, bool verify_assets = false);

namespace chapter_bank_detail {

/// Checks one record's prompt, scores, score rows, snapshots, prompt segments and paths (not its files).
void check_record_shape(const Value& record, const std::optional<std::filesystem::path>& asset_root);
/// Checks a record's material files and answer patch under `asset_root`; `digests` keeps file digests for the
/// whole validation.
void check_record_assets(const Value& record, const std::filesystem::path& asset_root,
                         std::map<std::filesystem::path, std::string>& digests);

} // namespace chapter_bank_detail

} // namespace zedo::subjects
