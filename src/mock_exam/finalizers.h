#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"

// The hand-in finalizers: a saved attempt becomes its complete, scored result, stored with the final status
// in one update, or the finalizer raises and nothing is stored.
namespace zedo::mock_exam {

using base::Value;

class ExamRepository;

/// Receives each operation question's exam number before it is scored.
using FinalizeProgress = std::function<void(std::int64_t number)>;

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

/// The session that scores one Office operation question; `score` gives {earned_units, max_units, rows} or
/// {score, max_score, ...}. The document, spreadsheet, presentation, file-operation and internet sessions
/// implement it.
class OfficeOperationSession {
public:
    virtual ~OfficeOperationSession() = default;
    virtual Value score() = 0;
};

/// The session of an operation item, or null when its section has none.
using OfficeSessionFactory = std::function<std::shared_ptr<OfficeOperationSession>(const Value& item)>;

/// The choice points of a paper: each choice question's `score` when its stored answer is one of the payload's
/// `correct_answers`.
double score_wps_choices(const Value& paper, const Value& answers);

/// The unsaved result core of the operation items: {choice_score, operation_score, total_score, has_errors,
/// operations}; a failing item becomes an "error" row and the run goes on.
Value score_wps_attempt(const Value& items, const OfficeSessionFactory& session_factory, double choice_score,
                        const FinalizeProgress& progress = {},
                        const std::set<std::string>& zero_on_error_exam_ids = {});

struct WpsFinalizeOptions {
    std::optional<std::filesystem::path> workspace_root; ///< default: workspace/mock_exam_wps in the user folder
    std::optional<std::filesystem::path> legacy_root;    ///< default: workspace/mock_exam_wps in the content root
    /// The subject's content root for the sessions; default: the application's content root.
    std::optional<std::filesystem::path> asset_root;
    /// Builds each ready question's session in the attempt's workspace. Default: the operation window's
    /// sessions (`WpsOperationSessions` over the attempt), which reopen a prepared question, fail for one
    /// whose candidate file is gone, and extract an untouched one now.
    std::function<std::shared_ptr<OfficeOperationSession>(const Value& item, const std::filesystem::path& workspace)>
        session_factory;
    FinalizeProgress progress;
};

/// Scores and stores a subject-14 or -15 attempt; raises "评分失败，可重试：..." naming every failing section
/// and stores nothing when an operation fails.
Value finalize_wps_attempt(const ExamRepository& repository, Value& attempt, const std::string& final_status,
                           const WpsFinalizeOptions& options = {});

/// The warning shown before an Office hand-in, empty when nothing is unfinished.
std::string build_submission_warning(const ExamRepository& repository, const Value& attempt);

/// The id when it is a safe folder name; base::ValueError "考试存档编号不是安全的路径组件" otherwise.
std::string validate_attempt_component(const Value& attempt_id);

/// The attempt's workspace folder: under the workspace root, else an existing one under the legacy root, else
/// the (uncreated) place under the workspace root.
std::filesystem::path resolve_attempt_workspace(const Value& attempt_id, const std::filesystem::path& workspace_root,
                                                const std::optional<std::filesystem::path>& legacy_root = {});

} // namespace zedo::mock_exam
