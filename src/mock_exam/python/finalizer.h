#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/finalizers.h"

// The hand-in finalizer of a Python attempt (subject 66): every program question scored in its numbered folder
// by the Python operation scorer, and the result stored with the final status.
namespace zedo::mock_exam {

using base::Value;

/// Scores one Python paper question in its working folder; gives the scorer's result map
/// ({score, max_score, rows}).
using PythonQuestionScorer = std::function<Value(const Value& question, const std::filesystem::path& folder)>;

/// The Python operation scorer of subject 66 on the content root.
PythonQuestionScorer default_python_scorer(const std::optional<std::filesystem::path>& project_root = {});

struct PythonFinalizeOptions {
    std::optional<std::filesystem::path> project_root;   ///< the subject's content root
    std::optional<std::filesystem::path> candidate_root; ///< default: `default_candidate_root()`
    FinalizeProgress progress;
    PythonQuestionScorer scorer;                         ///< default: `default_python_scorer(project_root)`
    Value catalog;                                       ///< only to migrate an attempt saved without a paper
};

/// Scores and stores a subject-66 attempt with "submitted" or "auto_submitted" (else base::ValueError
/// "交卷状态无效"); puts `result` and `status` into `attempt` and returns the result.
Value finalize_python_attempt(const ExamRepository& repository, Value& attempt, const std::string& final_status,
                              const PythonFinalizeOptions& options = {});

} // namespace zedo::mock_exam
