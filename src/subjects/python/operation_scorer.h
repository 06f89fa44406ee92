#pragma once

#include "base/value.h"
#include "platform/environment.h"
#include "subjects/python/interpreter.h"
#include "subjects/python/scoring_core.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace zedo::subjects {

/// Scores one programming question of subject 66 in a candidate folder with the student's Python 3.5
/// interpreter. The interpreter lookups are made at first need and kept for the scorer's lifetime; each `score`
/// call has a run cache of its own. One thread at a time.
class PythonOperationScorer {
public:
    /// The content root is `project_root`, else `KARVO_ZEDO_CONTENT_ROOT`, else the executable's folder. A given
    /// `python_command` is the interpreter without a probe (empty: missing). The interpreter path file is read
    /// only from the installation's content root (`KARVO_ZEDO_CONTENT_ROOT`, else the executable's folder), never
    /// from a `project_root` that downloaded content may have supplied.
    explicit PythonOperationScorer(std::optional<std::filesystem::path> project_root = std::nullopt,
                                   std::optional<PythonCommand> python_command = std::nullopt,
                                   platform::EnvLookup env = platform::process_env);

    const std::filesystem::path& content_root() const { return m_content_root; }

    /// The student's interpreter command (also used to start IDLE), or nothing when none passed the probe.
    std::optional<PythonCommand> _student_python_command();
    /// Another interpreter that can import `module`, or nothing; cached per module name.
    std::optional<PythonCommand> _python_command_with_module(const std::string& module, const PythonCommand& excluded);

    /// The file name to use for a point's target: the target unchanged, except that question 20054 reads
    /// "PY102.py" for "001参考答案.py" unless only the latter exists in the folder.
    static std::string resolve_target_file(const base::Value& question, const std::string& target_file,
                                           const std::filesystem::path& candidate_folder);

    /// The question's rules file under the content root (it need not exist).
    std::filesystem::path scoring_file_for_question(const base::Value& question) const;
    /// The question's checked scoring configuration (an independent copy); base::ValueError on faults.
    base::Value load_scoring_config(const base::Value& question) const;

    /// Scores the question. Raises base::ValueError for configuration faults, PythonScoringRuntimeError when no
    /// interpreter can be used and PythonScoringCancelled when `cancel` turned true (its running child killed).
    PythonScoringResult score(const base::Value& question, const std::filesystem::path& candidate_folder,
                              const PythonScoringProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

private:
    std::filesystem::path m_content_root;
    PythonInterpreterFinder m_finder;
};

/// The identity of a question: the first non-empty of `internal_id`, `id`, `source_id` of its merged view.
std::string python_question_identity(const base::Value& question);

} // namespace zedo::subjects
