/*
 * Connects an attempt's hand-in to a dialog view, the Office scoring and the coordinator that
 * drives both. The constructor picks the view, wraps the scoring so that a failure is shown before
 * it is passed on, and hands both to the coordinator. The hook for the control page builds this
 * set on its first call and reuses it afterwards, reading only the attempt id afresh each time.
 */
#include "mock_exam/office/ui/hand_in.h"

#include "base/paths.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/submission_dialogs.h"

namespace zedo::mock_exam {

WpsHandIn::WpsHandIn(const ExamRepository& repository, WpsHandInSettings settings)
{
    // Copied because the chosen view takes it while the rest of `settings` is still read below.
    auto finish = settings.on_result;
    if (settings.theme && settings.theme->profile == REFERENCE_RANDOM_PROFILE) {
        // The view calls the lambda after this constructor has returned, so it holds its own copy
        // of the path rather than a reference to `settings`.
        const auto workspace = settings.workspace_root;
        m_view = std::make_unique<ReferenceSubmissionView>(
            settings.parent, finish, &repository, [workspace] { return workspace; }, settings.content_root);
    } else {
        m_view = std::make_unique<MessageboxSubmissionView>(settings.parent, finish);
    }
    WpsFinalizeOptions options;
    options.workspace_root = settings.workspace_root;
    // Without a content root no legacy root is set here.
    if (settings.content_root)
        options.legacy_root = *settings.content_root / "workspace" / "mock_exam_wps";
    options.session_factory = settings.sessions;
    SubmissionFinalizer scoring = wps_submission_finalizer(*m_view, std::move(options));
    auto failed = settings.on_scoring_failed;
    // The scoring and the failure callback are captured by value because the coordinator keeps
    // this function beyond the constructor. Scoring also refers to *m_view, which is why the view
    // is created first; it is declared first too, so it is destroyed after the coordinator.
    auto finalizer = [scoring, failed](const ExamRepository& store, Value& attempt, const std::string& status) {
        try {
            return scoring(store, attempt, status);
        } catch (const std::exception& error) {
            if (failed)
                failed(error.what());
            // The detailed reason has been shown by now, so the coordinator receives one fixed
            // error in place of the original.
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

namespace {

// Empty text becomes no path at all, so the settings fall back to their defaults instead of using
// an empty path.
std::optional<std::filesystem::path> optional_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(text));
}

} // namespace

std::function<std::string(MockExamControlPage& page, bool automatic)>
office_submit_hook(decltype(WpsHandInSettings::sessions) sessions)
{
    // std::function needs a copyable callable and unique_ptr is not one. The shared holder solves
    // that and makes all copies of the hook use the same WpsHandIn.
    auto hand_in = std::make_shared<std::unique_ptr<WpsHandIn>>();
    return [hand_in, sessions](MockExamControlPage& page, bool automatic) {
        // Theme, roots and sessions are fixed on the first call; later changes to the page's
        // config do not reach them. The callbacks keep a reference to this first page, so the page
        // must outlive the hook's use and the hook must not be shared between pages.
        if (!*hand_in) {
            WpsHandInSettings settings;
            settings.parent = page.controller_window() ? page.controller_window() : page.home();
            settings.theme = exam_theme_for_config(page.config());
            settings.content_root = optional_path(page.config(), "_subject_content_root");
            settings.workspace_root = optional_path(page.config(), "_mock_exam_workspace_root");
            settings.sessions = sessions;
            settings.on_result = [&page](const Value& result, bool automatic_hand_in) {
                page.show_wps_result(result, automatic_hand_in);
            };
            settings.on_scoring_failed = [&page](const std::string& message) {
                page.show_box("模拟考试", "交卷评分失败：" + message + "\n考试存档仍保留，请修复后重试。", true);
            };
            *hand_in = std::make_unique<WpsHandIn>(page.repository(), std::move(settings));
        }
        // A newly started attempt's id takes precedence; the resume id serves only when that one
        // is empty.
        std::string id = mock_exam::member_text(page.config(), "_mock_exam_attempt_id");
        if (id.empty())
            id = mock_exam::member_text(page.config(), "_mock_exam_resume_attempt_id");
        return (*hand_in)->request_submit(id, automatic);
    };
}

} // namespace zedo::mock_exam
