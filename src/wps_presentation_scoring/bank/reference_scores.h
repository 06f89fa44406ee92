#pragma once

// The registered whole-question totals of the shipped presentation snapshots, and the lookup that grants one
// only while a candidate folder is byte for byte the snapshot that the bank file on disk declares.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring {

/// The totals (units of a tenth of a point, halves allowed) that a whole-question score of each practice
/// step's snapshots shows, in step order.
struct StepReferenceTotals {
    std::vector<double> materials;
    std::vector<double> answers;
};

/// The registered step totals, by question ordinal.
extern const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS;

/// The registered total of every question's full-score answer, and the most any total can be.
inline constexpr double REFERENCE_FULL_ANSWER_UNITS = 150;

/// The registered total for the snapshot of `snapshot_kind` ("materials" or "answers" of the practice step
/// `step_id`, or "full_answer" without a step) when `candidate_folder` holds exactly that snapshot as the bank
/// file "wps_presentation_bank.json" under the asset root declares it, and the record agrees with that file.
/// The asset root defaults to the content root. Never raises: any fault gives nothing.
std::optional<double>
reference_total_units_for_snapshot(const base::Value& question, const std::filesystem::path& candidate_folder,
                                   const std::optional<std::string>& step_id, const std::string& snapshot_kind,
                                   const std::optional<std::filesystem::path>& asset_root = std::nullopt);

} // namespace zedo::wps_presentation_scoring
