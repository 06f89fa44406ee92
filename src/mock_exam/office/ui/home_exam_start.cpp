/*
 * Decides what the home page does with an Office attempt: refuse a new exam while an unfinished
 * one is stored, open the paper selection, or continue the stored attempt. Each entry point
 * completes its context first and then looks up the latest attempt by user and subject code.
 * Continuing has two outcomes: an attempt whose time is up or whose hand-in was cut off is handed
 * in at once, and otherwise the exam reopens with its stored paper and deadline. The last function
 * packs these entry points into the table of callbacks for the home.
 */
#include "mock_exam/office/ui/home_exam_start.h"

#include <QMessageBox>

#include <cmath>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/ui/hand_in.h"
#include "mock_exam/office/ui/paper_selection.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/result_dialog.h"

namespace zedo::mock_exam {

using namespace home_start;

namespace {

// Every code other than "15" gets the WPS label, including the default "14".
std::string subject_label(const std::string& code)
{
    return code == "15" ? "一级MS Office" : "一级WPS";
}

} // namespace

// True means the caller must stop, and the user has already been told why. A store that cannot be
// read also blocks, so a damaged attempt is not passed over by starting a new one.
bool block_new_wps_exam_when_saved_attempt_exists(const HomeExamContext& given)
{
    const HomeExamContext context = filled(given);
    const std::string code = code_of(context, "14");
    std::optional<Value> latest;
    try {
        latest = store_of(context).load_latest_attempt(user_key_from_user(context.user), code);
    } catch (const std::exception& error) {
        box(context, true, "模拟考试", std::string("考试存档已损坏，无法开始新考试：") + error.what());
        return true;
    }
    if (latest && unfinished(*latest)) {
        box(context, false, "模拟考试",
            "检测到未完成的" + subject_label(code) + "模拟考试，请先使用“继续考试”完成或处理该存档。");
        return true;
    }
    return false;
}

void open_wps_custom_dialog(const HomeExamContext& given)
{
    // The completed context is passed on from here, and the dialog's callback keeps a copy because
    // it may run when this function's locals no longer matter.
    const HomeExamContext context = filled(given);
    if (block_new_wps_exam_when_saved_attempt_exists(context))
        return;
    try {
        Value catalog = shell::catalog_for_home(context.runtime);
        // The selection needs the subject's own mock-exam block: its absence is said as such ("当前科目尚未配置
        // 模拟考试。") instead of going on with an empty one.
        const Value block = load_mock_exam_config(catalog, code_of(context, "14"));
        Value config = context.resolve(shell::mock_exam_config_for_home(context.runtime, block), context.subject.code);
        // The paper chosen in the dialog goes straight to open_new_mock_exam; the callback's
        // second value is ignored.
        auto* dialog = new WpsPaperSelectionDialog(
            context.home, config, [context](const Value& paper, const Value&) { open_new_mock_exam(context, paper); },
            loaders_from_runtime_config(config));
        // Caught ahead of the general handler so that a mismatched question bank gives this fixed
        // text instead of the exception's own.
        dialog->open_modal();
    } catch (const OfficeProfileMismatchError&) {
        box(context, true, "模拟考试", "一级Office模拟考试题库结构不完整");
    } catch (const std::exception& error) {
        box(context, true, "模拟考试", error.what());
    }
}

// True only when the exam window was opened. False covers errors, nothing to continue, a hand-in
// still running and also an attempt that was handed in here, so callers must not read it as a
// failure.
bool continue_wps_mock_exam(const HomeExamContext& given)
{
    const HomeExamContext context = filled(given);
    const std::string code = code_of(context, "14");
    const ExamRepository& store = store_of(context);
    std::optional<Value> latest;
    try {
        latest = store.load_latest_attempt(user_key_from_user(context.user), code);
    } catch (const std::exception& error) {
        box(context, true, "继续考试", std::string("考试存档已损坏，无法继续：") + error.what());
        return false;
    }
    if (!latest || !unfinished(*latest)) {
        box(context, false, "继续考试", "当前没有可以继续的" + subject_label(code) + "模拟考试。");
        return false;
    }
    Value attempt = *latest;
    const std::string id = member_text(attempt, "id");
    const double now = now_of(context);
    // Read before release_for_continue; a released claim overrides it below.
    std::string status = member_text(attempt, "status");
    const HandInClaim claim = release_for_continue(context, attempt);
    if (claim == HandInClaim::running)
        return false;
    const bool abandoned = claim == HandInClaim::abandoned;
    // Any claim that was released puts the attempt back to "in_progress", whatever status text was
    // read earlier. An abandoned one is still handed in, because the flag is tested separately
    // from the status.
    if (claim != HandInClaim::none)
        status = "in_progress";
    const Value* stored_paper = attempt.get("paper");
    // A missing or malformed paper becomes an empty map, so the calls below can take a map for
    // granted.
    const Value paper = stored_paper && stored_paper->is_map() ? *stored_paper : Value::map();
    const double deadline = member_number(attempt.get("deadline_at"));
    // The limit itself counts as expired: with a deadline of 1000, a time of 1000 hands the
    // attempt in and 999 resumes it. A NaN deadline does not expire by time.
    if (abandoned || status == "expired" || (!std::isnan(deadline) && deadline <= now)) {
        // The time is up, or a hand-in was cut off with its program: the home hands the attempt in itself and
        // shows its result.
        const ReferenceRandomTheme* theme = reference_theme_for_paper(paper);
        WpsHandInSettings settings;
        settings.parent = context.home;
        settings.theme = theme;
        if (context.runtime && context.runtime->subject_runtime())
            settings.content_root = shell::content_root_for_home(context.runtime);
        settings.sessions = context.launch.hooks.office_sessions;
        settings.on_result = [home = context.home, theme](const Value& result, bool automatic) {
            // The window is created on the heap and deletes itself on closing, since it must stay
            // open after the local WpsHandIn is gone.
            auto* window = new WpsMockResultDialog(home, result, automatic, {}, theme);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            window->raise();
        };
        settings.on_scoring_failed = [context](const std::string& message) {
            box(context, true, "模拟考试", "交卷评分失败：" + message + "\n考试存档仍保留，请修复后重试。");
        };
        WpsHandIn hand_in(store, std::move(settings));
        // Passed as automatic, because the user pressed continue and did not ask to submit.
        hand_in.request_submit(id, true);
        return false;
    }
    MockExamOpenResult result;
    try {
        Value config = shell::mock_exam_config_for_home(context.runtime, resume_config(paper, code));
        config.as_map().set("_mock_exam_resume_attempt_id", id);
        // The resume id goes in before the config is rebuilt from the stored paper. The deadline,
        // paper and visual profile are set afterwards so that these values win over whatever the
        // rebuilt config holds.
        config = config_from_frozen_paper(config, paper, code);
        config.as_map().set("_mock_exam_deadline_at", deadline);
        config.as_map().set("_mock_exam_prebuilt_paper", paper);
        config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(paper));
        const Value* metadata = attempt.get("metadata");
        const std::string admission = metadata && metadata->is_map() ? member_text(*metadata, "admission_no") : "";
        // Set only when the attempt has a number, so an empty text does not overwrite one already
        // in the config.
        if (!admission.empty())
            config.as_map().set("_mock_exam_admission_no", admission);
        HomeParent parent(context.home);
        result = open_mock_exam(&parent, &context.subject,
                                entry_page_factory(context.home, context.user, config, context.launch), nullptr);
    } catch (const std::exception& error) {
        // An exception is turned into an unopened result, so both kinds of failure end in the
        // single message box below.
        result = {false, "RESUME_FAILED", std::string("恢复考试失败：") + error.what(), nullptr};
    }
    if (!result.opened) {
        box(context, true, "继续考试", result.message.empty() ? "恢复考试失败。" : result.message);
        return false;
    }
    return true;
}

HomeExamKind office_home_exam_kind()
{
    HomeExamKind kind;
    // An empty optional lets the new exam go ahead. The "BLOCKED" result carries no message
    // because the check has already shown its own box.
    kind.before_new = [](const HomeExamContext& context) -> std::optional<MockExamOpenResult> {
        if (block_new_wps_exam_when_saved_attempt_exists(context))
            return MockExamOpenResult{false, "BLOCKED", "", nullptr};
        return std::nullopt;
    };
    kind.resume = continue_wps_mock_exam;
    kind.custom = open_wps_custom_dialog;
    return kind;
}

} // namespace zedo::mock_exam
