/*
 * Wires together hand-in for a WPS attempt: picks a submission view, wraps the scoring function
 * and passes both to a coordinator, to which request_submit forwards. Results reach on_result
 * through the view. The view is built first because the finalizer and the coordinator both take a
 * reference to it.
 */
#include "mock_exam/ui/wps_hand_in.h"

#include "mock_exam/attempt_store.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/submission_dialogs.h"

namespace zedo::mock_exam {

WpsHandIn::WpsHandIn(const ExamRepository& repository, WpsHandInSettings settings)
{
    auto finish = settings.on_result;
    if (settings.theme && settings.theme->profile == REFERENCE_RANDOM_PROFILE) {
        const auto workspace = settings.workspace_root;
        m_view = std::make_unique<ReferenceSubmissionView>(
            settings.parent, finish, &repository, [workspace] { return workspace; }, settings.content_root);
    } else {
        m_view = std::make_unique<MessageboxSubmissionView>(settings.parent, finish);
    }
    WpsFinalizeOptions options;
    options.workspace_root = settings.workspace_root;
    // Without a content root, legacy_root keeps its default.
    if (settings.content_root)
        options.legacy_root = *settings.content_root / "workspace" / "mock_exam_wps";
    options.session_factory = settings.sessions;
    SubmissionFinalizer scoring = wps_submission_finalizer(*m_view, std::move(options));
    auto failed = settings.on_scoring_failed;
    // A scoring exception is reported twice: on_scoring_failed gets the original text, then the
    // coordinator gets a ValueError with a fixed message, so the detail reaches the callback only.
    auto finalizer = [scoring, failed](const ExamRepository& store, Value& attempt, const std::string& status) {
        try {
            return scoring(store, attempt, status);
        } catch (const std::exception& error) {
            if (failed)
                failed(error.what());
            throw base::ValueError("评分器未返回结果");
        }
    };
    m_coordinator = std::make_unique<SubmissionCoordinator>(repository, finalizer, *m_view);
}

WpsHandIn::~WpsHandIn() = default;

std::string WpsHandIn::request_submit(const std::string& attempt_id, bool automatic)
{
    return m_coordinator->request_submit(attempt_id, automatic);
}

} // namespace zedo::mock_exam
