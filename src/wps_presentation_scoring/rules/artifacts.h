#pragma once

#include <cstdint>
#include <filesystem>

#include "base/value.h"
#include "wps_presentation_scoring/rules/result.h"

namespace zedo::wps_presentation_scoring {

/// Limits of the sibling archive that the artifact rule opens.
inline constexpr std::size_t ARTIFACT_MAX_MEMBERS = 16;
inline constexpr std::uint64_t ARTIFACT_MAX_MEMBER_SIZE = 67108864;
inline constexpr std::uint64_t ARTIFACT_MAX_TOTAL_SIZE = 134217728;
inline constexpr std::uint64_t ARTIFACT_MAX_RATIO = 200;
inline constexpr std::uint64_t ARTIFACT_RATIO_THRESHOLD = 1048576;

/// Checks a `candidate_artifact` rule: selector exactly {aspect}, the aspect one of "archive_valid",
/// "presentation_member", "media_member", and `expected` the aspect's fixed value. Throws ValueError.
void validate_candidate_artifact_rule(const base::Value& rule);

/// Scores the archive "WPP.zip" beside the candidate presentation: it must be a safe ZIP holding exactly
/// "WPP.pptx", equal in meaning to the candidate, and the one MP4 video that the candidate plays, byte for byte.
/// Nothing is changed; the packed presentation is read from a temporary folder that is removed afterwards.
RuleResult evaluate_candidate_artifact(const std::filesystem::path& candidate_path, const base::Value& rule);

} // namespace zedo::wps_presentation_scoring
