#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_word_scoring {

/// The whole-question totals (tenths of a point) that each practice step's material and answer snapshots
/// reach, one per practice step in the order of the question's `practice_steps`.
struct StepReferenceTotals {
    std::vector<long> materials;
    std::vector<long> answers;
};

/// The registered step totals, by question ordinal.
extern const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS;

/// The registered total of a practice step's snapshot ("material" or "answer") when the candidate document
/// is byte for byte the document of that snapshot's manifest (found case-insensitively); otherwise nothing.
/// Never raises.
std::optional<long> reference_total_units_for_snapshot(const base::Value& question,
                                                            const std::filesystem::path& candidate_document_path,
                                                            const std::string& practice_step_id,
                                                            const std::string& snapshot_kind);

} // namespace zedo::wps_word_scoring
