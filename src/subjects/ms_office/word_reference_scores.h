#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The results that the reference scoring captured for the untouched snapshots of an MS Word question. A
// lookup answers only while every file of the snapshot lies byte for byte as declared in the snapshot's folder
// (the candidate document's path less the accepted document name it ends with, so that a document in a
// subfolder is found with its siblings); extra files there do not matter. Lookups never raise: anything that does not verify gives
// nothing.
namespace zedo::subjects {

/// The snapshot id that stands for the question's own material and full answer; no practice step uses it.
inline constexpr const char* WHOLE_SNAPSHOT_ID = "MSWORD-WHOLE-QUESTION";

/// Everything captured for one snapshot kind.
struct CapturedReference {
    std::optional<std::int64_t> total_units;                 ///< absent when missing or unreadable
    std::vector<std::int64_t> correct_rule_ordinals;         ///< as listed
    std::map<std::int64_t, std::string> candidate_answers;   ///< empty when none were captured
    std::map<std::int64_t, std::int64_t> rule_score_units;   ///< empty when none were captured
};

/// The captured data of the snapshot `snapshot_id` (a practice step id or WHOLE_SNAPSHOT_ID) of kind
/// "material" or "answer", verified once; nothing when the snapshot does not verify or its correct-rule list
/// is missing or unreadable.
std::optional<CapturedReference> captured_reference_for_snapshot(const base::Value& question,
                                                                 const std::filesystem::path& candidate_document_path,
                                                                 const std::string& snapshot_id,
                                                                 const std::string& snapshot_kind);

/// The captured total of a verified snapshot.
std::optional<std::int64_t> reference_total_units_for_snapshot(const base::Value& question,
                                                               const std::filesystem::path& candidate_document_path,
                                                               const std::string& snapshot_id,
                                                               const std::string& snapshot_kind);

/// The source ordinals that the reference scoring found correct in a verified snapshot.
std::optional<std::vector<std::int64_t>>
reference_correct_rule_ordinals_for_snapshot(const base::Value& question,
                                             const std::filesystem::path& candidate_document_path,
                                             const std::string& snapshot_id, const std::string& snapshot_kind);

/// The candidate answers shown per source ordinal in a verified snapshot (empty when it has none).
std::optional<std::map<std::int64_t, std::string>>
reference_candidate_answers_for_snapshot(const base::Value& question,
                                         const std::filesystem::path& candidate_document_path,
                                         const std::string& snapshot_id, const std::string& snapshot_kind);

/// The units each rule earned per source ordinal in a verified snapshot (empty when it has none).
std::optional<std::map<std::int64_t, std::int64_t>>
reference_rule_score_units_for_snapshot(const base::Value& question,
                                        const std::filesystem::path& candidate_document_path,
                                        const std::string& snapshot_id, const std::string& snapshot_kind);

} // namespace zedo::subjects
