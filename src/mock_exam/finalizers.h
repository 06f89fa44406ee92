#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"

// What the hand-in finalizers of the exam kinds share: a saved attempt becomes its complete, scored result,
// stored with the final status in one update, or the finalizer raises and nothing is stored. The Office and the
// Python finalizers belong to their families; here are the progress
// callback, the session that scores one Office question (which the control page's hooks hand on), the safe
// place of an attempt's workspace and the warning shown before a hand-in.
namespace zedo::mock_exam {

using base::Value;

class ExamRepository;

/// Receives each operation question's exam number before it is scored.
using FinalizeProgress = std::function<void(std::int64_t number)>;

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

/// The warning shown before an Office hand-in, empty when nothing is unfinished.
std::string build_submission_warning(const ExamRepository& repository, const Value& attempt);

/// The id when it is a safe folder name; base::ValueError "考试存档编号不是安全的路径组件" otherwise.
std::string validate_attempt_component(const Value& attempt_id);

/// The attempt's workspace folder: under the workspace root, else an existing one under the legacy root, else
/// the (uncreated) place under the workspace root.
std::filesystem::path resolve_attempt_workspace(const Value& attempt_id, const std::filesystem::path& workspace_root,
                                                const std::optional<std::filesystem::path>& legacy_root = {});

} // namespace zedo::mock_exam
