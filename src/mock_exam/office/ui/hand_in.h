#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/submission.h"

// The hand-in of an Office attempt as the controller and the home run it: the exam room's own dialogs for a
// randomly drawn paper (else plain message boxes), the Office finalizer in the attempt's workspace, and a
// scoring failure explained before the coordinator offers its retry.
namespace zedo::mock_exam {

class ExamRepository;
class MockExamControlPage;
struct ReferenceRandomTheme;

struct WpsHandInSettings {
    QWidget* parent = nullptr;
    const ReferenceRandomTheme* theme = nullptr;        ///< the exam room's look; null: message boxes
    std::optional<std::filesystem::path> content_root;   ///< the subject's content root
    std::optional<std::filesystem::path> workspace_root; ///< null: the default Office workspace
    /// The scoring session of each ready question; null: the finalizer's own sessions.
    std::function<std::shared_ptr<OfficeOperationSession>(const Value& item, const std::filesystem::path& workspace)>
        sessions;
    /// The result once scored or found stored (automatic flag).
    std::function<void(const Value& result, bool automatic)> on_result;
    /// Shows why the scoring failed; the coordinator then reports that no result came.
    std::function<void(const std::string& message)> on_scoring_failed;
};

/// One coordinator with its view; both live as long as this object.
class WpsHandIn {
public:
    WpsHandIn(const ExamRepository& repository, WpsHandInSettings settings);
    ~WpsHandIn();
    std::string request_submit(const std::string& attempt_id, bool automatic);
    SubmissionView& view() { return *m_view; }

private:
    std::unique_ptr<SubmissionView> m_view;
    std::unique_ptr<SubmissionCoordinator> m_coordinator;
};

/// The control page's Office hand-in: one WpsHandIn over the page's store, built on first use with the exam's
/// look, content and workspace roots and `sessions`; the result window and a scoring failure appear over the
/// controller. Answers the hand-in state of the page's attempt.
std::function<std::string(MockExamControlPage& page, bool automatic)>
office_submit_hook(decltype(WpsHandInSettings::sessions) sessions);

} // namespace zedo::mock_exam
