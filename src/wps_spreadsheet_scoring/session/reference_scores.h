#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/snapshot.h"

namespace zedo::wps_spreadsheet_scoring {

/// The whole-question totals (units of 200) that each practice step's materials and answer snapshots reach.
struct StepReferenceTotals {
    std::vector<long> materials;
    std::vector<long> answers;
};

/// The registered step totals, by question ordinal.
extern const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS;

/// A shipped full-score answer that the semantic rules do not fully recognise: its candidate workbook and
/// every file with its exact name, size and digest.
struct RegisteredFullAnswer {
    std::string candidate_workbook;
    std::vector<DeclaredFile> files;
};

/// The registered full answers, by question ordinal.
const std::map<int, RegisteredFullAnswer>& registered_full_answers();

/// The registered total of a practice step's snapshot ("material" or "answer") when the folder of the
/// candidate workbook is exactly that snapshot; otherwise nothing. Never raises.
std::optional<long> reference_total_units_for_snapshot(const base::Value& question,
                                                       const std::filesystem::path& candidate_workbook,
                                                       const std::string& step_id, const std::string& snapshot_kind);

/// 200 when the question has a registered full answer (in `registry`) and the folder of the candidate
/// workbook is exactly it; otherwise nothing. Never raises.
std::optional<long> reference_full_answer_total_units_for_snapshot(
    const base::Value& question, const std::filesystem::path& candidate_workbook,
    const std::map<int, RegisteredFullAnswer>& registry = registered_full_answers());

/// True when the folder is a link-free directory holding exactly the declared files, spelled exactly, with
/// their sizes and digests, and exactly the folders their paths need. Read errors give false.
bool folder_matches_declaration(const std::filesystem::path& folder, const std::vector<DeclaredFile>& declared);

} // namespace zedo::wps_spreadsheet_scoring
