#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/operation_candidate_folder.h"
#include "subjects/python/interpreter.h"
#include "subjects/python/practice_scoring.h"

// The Python page's scoring of one captured question, apart from its windows: where its rules live, the run
// over the student's candidate folder and what the learning record says about the result.
namespace zedo::pages {

/// The folder of the per-question rules below a root (`assets/scoring/python_2`).
std::filesystem::path python_rules_root(const std::filesystem::path& root);

/// One finished scoring of a question.
struct PythonPageScore {
    base::Value question;
    base::Value config;
    std::vector<subjects::PythonScoringRow> rows;
    double total = 0;
    double earned = 0;
};

/// Scores the question's configuration in the question's candidate folder (its `candidate_folder`, else the
/// default) with the page's scorer. Raises what the scorer raises.
PythonPageScore score_python_question(subjects::PythonPracticeScorer& scorer, const base::Value& question,
                                      const base::Value& config, const CandidateFolderRules& rules,
                                      const subjects::PythonScoringProgress& progress = {},
                                      const std::atomic<bool>* cancel = nullptr);

/// Whether a score counts as correct for the learning record: earned ≥ total, unknown for a total of 0.
std::optional<bool> python_score_correct(double total, double earned);

/// The command that starts IDLE of an interpreter: the command, "-m", "idlelib".
subjects::PythonCommand idle_command(const subjects::PythonCommand& interpreter);

/// Whether a loaded configuration is there to score: present and not empty (an empty map, list or text and
/// null count as empty). A map with an empty `points` list is scored and gives 0 of 0.
bool is_scoring_config_present(const std::optional<base::Value>& config);

} // namespace zedo::pages
