#pragma once

#include "base/value.h"
#include "platform/environment.h"
#include "subjects/python/interpreter.h"
#include "subjects/python/scoring_core.h"

#include <atomic>
#include <filesystem>
#include <optional>

namespace zedo::subjects {

/// The Python practice page's own evaluation of a question's scoring rules: the same core as the operation
/// scorer under the practice policy (conditions fail instead of the call when the interpreter is missing or
/// cannot start; ordinary child processes; the module search over the fixed installation paths; a probe that
/// ignores the exit code). The interpreter answers are kept as long as the page keeps this object; lookups are
/// serialised, so the scoring worker and the page's IDLE start may share it.
class PythonPracticeScorer {
public:
    /// `installation_root` is where `assets/runtime/python35_path.txt` is read.
    explicit PythonPracticeScorer(const std::filesystem::path& installation_root,
                                  platform::EnvLookup env = platform::process_env);

    /// The student's interpreter command (for IDLE and scoring), or nothing.
    std::optional<PythonCommand> student_command();

    /// Scores a loaded configuration (absent `points` means none) in the candidate folder. Every point that
    /// carries `alternative_score_mode` is checked before anything runs. Raises base::ValueError for
    /// configuration faults and PythonScoringCancelled when `cancel` turned true.
    PythonScoringResult score(const base::Value& config, const std::filesystem::path& candidate_folder,
                              const PythonScoringProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

private:
    PythonInterpreterFinder m_finder;
};

} // namespace zedo::subjects
