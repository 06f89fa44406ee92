#pragma once

#include <filesystem>
#include <string>

#include "base/value.h"

// Steps of the WPS chapter session shared by its sources.
namespace zedo::subjects::chapter_session_detail {

/// The question records of a section's source bank under `asset_root`, loaded once per process.
base::Value source_bank(const std::string& section, const std::filesystem::path& asset_root);

/// Whether the candidate package member `member` matches the answer payload: normalised XML trees for names
/// ending in ".xml" or ".rels" (byte equality when either side is no XML), byte equality otherwise.
bool chapter_member_matches(const std::string& member, const std::string& candidate, const std::string& payload);

} // namespace zedo::subjects::chapter_session_detail
