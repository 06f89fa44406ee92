#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/submission.h"

// The hand-in finalizer of an Office attempt (subjects 14 and 15): the choices scored from the frozen paper, every
// operation question by its session in the attempt's workspace, and the result stored with the final status.
namespace zedo::mock_exam {

using base::Value;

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

/// The Office finalizer over `finalize_wps_attempt`, reporting progress to the view when it follows it; a
/// finalizer that produces no result raises "评分器未返回结果".
SubmissionFinalizer wps_submission_finalizer(SubmissionView& view, WpsFinalizeOptions options = {});

} // namespace zedo::mock_exam
