#include "mock_exam/ui/home_exam_start.h"

#include <QMessageBox>

#include <cmath>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office_paper.h"
#include "mock_exam/python_exam_start.h"
#include "mock_exam/python_paper.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/paper_selection.h"
#include "mock_exam/ui/python_result.h"
#include "mock_exam/ui/wps_hand_in.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::mock_exam {

namespace {

// The home hides while the exam runs; the exam windows bring it back.
class HomeParent : public MockExamParent {
public:
    explicit HomeParent(QWidget* home) : m_home(home) {}
    void withdraw() override
    {
        if (m_home)
            m_home->hide();
    }

private:
    QPointer<QWidget> m_home;
};

void box(const HomeExamContext& context, bool error, const char* title, const std::string& text)
{
    if (error)
        QMessageBox::critical(context.home, title, QString::fromStdString(text));
    else
        QMessageBox::information(context.home, title, QString::fromStdString(text));
}

std::string subject_label(const std::string& code)
{
    return code == "15" ? "一级MS Office" : "一级WPS";
}

std::string code_of(const HomeExamContext& context, const char* fallback)
{
    return context.subject.code.empty() ? fallback : context.subject.code;
}

bool unfinished(const Value& attempt)
{
    const std::string status = member_text(attempt, "status");
    return status == "in_progress" || status == "expired" || status == "submitting";
}

double now_of(const HomeExamContext& context)
{
    return context.launch.now ? context.launch.now() : wall_clock_seconds();
}

const ExamRepository& store_of(const HomeExamContext& context)
{
    return *context.launch.repository;
}

HomeExamContext filled(HomeExamContext context)
{
    if (!context.launch.repository)
        context.launch.repository = std::make_shared<const ExamRepository>();
    if (!context.resolve)
        context.resolve = [](const Value& config, const std::string& code) { return resolve_template(config, code); };
    return context;
}

// The subject's mock-exam block of the runtime catalogue (empty when it has none) with the runtime keys.
Value exam_config(const HomeExamContext& context, Value& catalog)
{
    Value config = Value::map();
    try {
        config = load_mock_exam_config(catalog, code_of(context, "14"));
    } catch (const std::exception&) {
        config = Value::map();
    }
    return shell::mock_exam_config_for_home(context.runtime, config);
}

std::optional<std::filesystem::path> content_root_of(const HomeExamContext& context)
{
    if (context.runtime && context.runtime->subject_runtime())
        return shell::content_root_for_home(context.runtime);
    return std::nullopt;
}

/// What a "submitting" attempt's reservation turned out to be when the candidate asks to continue.
enum class HandInClaim {
    none,      ///< the attempt was not reserved
    running,   ///< a hand-in still runs: nothing is released
    stale,     ///< its holder still runs, but nothing changed for an hour: released, the exam goes on
    abandoned, ///< its holder is gone: released, the hand-in is finished at once
};

/// Gives a "submitting" attempt's reservation back unless a hand-in still runs (which a box says) and reads the
/// attempt again.
HandInClaim release_for_continue(const HomeExamContext& context, Value& attempt)
{
    if (member_text(attempt, "status") != "submitting")
        return HandInClaim::none;
    const ExamRepository& store = store_of(context);
    const std::string id = member_text(attempt, "id");
    HandInClaim claim = HandInClaim::running;
    if (store.release_abandoned_submission(id))
        claim = HandInClaim::abandoned;
    else if (store.release_stale_submission(id, now_of(context) - SUBMISSION_STALE_SECONDS))
        claim = HandInClaim::stale;
    if (claim == HandInClaim::running) {
        box(context, false, "继续考试", "考试正在交卷评分，请稍后查看结果。");
        return claim;
    }
    if (const auto reread = store.load_attempt(id))
        attempt = *reread;
    return claim;
}

Value python_subject(const HomeExamContext& context)
{
    return Value(base::Map{{"code", "66"}, {"name", context.subject.name}});
}

/// Subject 66's exam template: its mock-exam block with the runtime keys and the server's settings, in the four
/// Python sections.
Value python_template(const HomeExamContext& context, Value& catalog)
{
    return python_exam_config(context.resolve(exam_config(context, catalog), "66"));
}

void open_python_custom_dialog(const HomeExamContext& context)
{
    try {
        Value catalog = shell::catalog_for_home(context.runtime);
        const Value config = python_template(context, catalog);
        auto* dialog = new CustomPaperSelectionDialog(
            context.home, catalog,
            [context, catalog](const PythonPaperDraw& draw, const Value&) {
                try {
                    const Value paper =
                        build_python_paper_snapshot(catalog, draw.question_ids, "custom", now_of(context),
                                                    content_root_of(context), draw.config ? *draw.config : Value());
                    open_new_mock_exam(context, paper);
                } catch (const std::exception& error) {
                    box(context, true, "模拟考试", error.what());
                }
            },
            config);
        dialog->open_modal();
    } catch (const std::exception& error) {
        box(context, true, "模拟考试", error.what());
    }
}

} // namespace

Value exam_user(const std::string& phone, const Value& profile)
{
    base::Map user{{"phone", phone}};
    if (profile.is_map())
        for (const char* key : {"nickname", "name", "email"}) {
            const Value* value = profile.get(key);
            if (value && value->is_text())
                user.set(key, value->as_text());
        }
    return Value(std::move(user));
}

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

MockExamOpenResult open_new_mock_exam(const HomeExamContext& given, const std::optional<Value>& prebuilt_paper)
{
    const HomeExamContext context = filled(given);
    const std::string code = context.subject.code;
    const bool office = code == "14" || code == "15";
    const bool python = code == "66";
    if (office && block_new_wps_exam_when_saved_attempt_exists(context))
        return {false, "BLOCKED", "", nullptr};
    MockExamOpenResult result;
    try {
        if (python) {
            // One unfinished Python exam at a time: it is continued (or handed in) instead of a new paper.
            const std::optional<Value> latest =
                store_of(context).load_latest_attempt(user_key_from_user(context.user), "66");
            if (latest && unfinished(*latest)) {
                const bool opened = continue_python_mock_exam(context);
                return {opened, "RESUMED", "", nullptr};
            }
        }
        Value catalog = shell::catalog_for_home(context.runtime);
        Value config = exam_config(context, catalog);
        if (prebuilt_paper)
            config = config_from_frozen_paper(config, *prebuilt_paper, code);
        else
            config = context.resolve(config, code);
        if (python)
            config = python_exam_config(config);
        if (prebuilt_paper) {
            config.as_map().set("_mock_exam_prebuilt_paper", *prebuilt_paper);
            config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(*prebuilt_paper));
        } else if (office || python) {
            config.as_map().set("_mock_exam_visual_profile", REFERENCE_RANDOM_PROFILE);
        }
        HomeParent parent(context.home);
        result = open_mock_exam(&parent, &context.subject,
                                entry_page_factory(context.home, context.user, config, context.launch), &catalog);
    } catch (const std::exception& error) {
        result = {false, "START_FAILED", error.what(), nullptr};
    }
    if (!result.opened)
        box(context, true, "模拟考试", result.message.empty() ? "模拟考试暂时无法启动。" : result.message);
    return result;
}

void open_wps_custom_dialog(const HomeExamContext& given)
{
    const HomeExamContext context = filled(given);
    if (block_new_wps_exam_when_saved_attempt_exists(context))
        return;
    try {
        Value catalog = shell::catalog_for_home(context.runtime);
        Value config = context.resolve(exam_config(context, catalog), context.subject.code);
        auto* dialog = new WpsPaperSelectionDialog(
            context.home, config, [context](const Value& paper, const Value&) { open_new_mock_exam(context, paper); },
            loaders_from_runtime_config(config));
        dialog->open_modal();
    } catch (const std::exception& error) {
        box(context, true, "模拟考试", error.what());
    }
}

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
    std::string status = member_text(attempt, "status");
    const HandInClaim claim = release_for_continue(context, attempt);
    if (claim == HandInClaim::running)
        return false;
    const bool abandoned = claim == HandInClaim::abandoned;
    if (claim != HandInClaim::none)
        status = "in_progress";
    const Value* stored_paper = attempt.get("paper");
    const Value paper = stored_paper && stored_paper->is_map() ? *stored_paper : Value::map();
    const double deadline = member_number(attempt.get("deadline_at"));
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
            auto* window = new WpsMockResultDialog(home, result, automatic, {}, theme);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            window->raise();
        };
        settings.on_scoring_failed = [context](const std::string& message) {
            box(context, true, "模拟考试", "交卷评分失败：" + message + "\n考试存档仍保留，请修复后重试。");
        };
        WpsHandIn hand_in(store, std::move(settings));
        hand_in.request_submit(id, true);
        return false;
    }
    MockExamOpenResult result;
    try {
        Value config = shell::mock_exam_config_for_home(context.runtime, resume_config(paper, code));
        config.as_map().set("_mock_exam_resume_attempt_id", id);
        config = config_from_frozen_paper(config, paper, code);
        config.as_map().set("_mock_exam_deadline_at", deadline);
        config.as_map().set("_mock_exam_prebuilt_paper", paper);
        config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(paper));
        const Value* metadata = attempt.get("metadata");
        const std::string admission = metadata && metadata->is_map() ? member_text(*metadata, "admission_no") : "";
        if (!admission.empty())
            config.as_map().set("_mock_exam_admission_no", admission);
        HomeParent parent(context.home);
        result = open_mock_exam(&parent, &context.subject,
                                entry_page_factory(context.home, context.user, config, context.launch), nullptr);
    } catch (const std::exception& error) {
        result = {false, "RESUME_FAILED", std::string("恢复考试失败：") + error.what(), nullptr};
    }
    if (!result.opened) {
        box(context, true, "继续考试", result.message.empty() ? "恢复考试失败。" : result.message);
        return false;
    }
    return true;
}

bool continue_python_mock_exam(const HomeExamContext& given)
{
    const HomeExamContext context = filled(given);
    const ExamRepository& store = store_of(context);
    try {
        const std::optional<Value> latest = store.load_latest_attempt(user_key_from_user(context.user), "66");
        if (!latest || !unfinished(*latest)) {
            box(context, false, "继续考试", "当前没有可以继续的二级Python模拟考试。");
            return false;
        }
        Value attempt = *latest;
        const std::string id = member_text(attempt, "id");
        const HandInClaim claim = release_for_continue(context, attempt);
        if (claim == HandInClaim::running)
            return false;
        const bool abandoned = claim == HandInClaim::abandoned;
        // An older attempt without a frozen paper gets one from its question list, stored once.
        const Value migrated =
            migrate_python_attempt(attempt, shell::catalog_for_home(context.runtime), content_root_of(context));
        const Value& paper = *migrated.get("paper");
        const Value* stored = attempt.get("paper");
        if (!stored || !base::strict_equal(*stored, paper))
            store.save_paper_snapshot(id, paper);
        Value config = shell::mock_exam_config_for_home(context.runtime, resume_config(paper, "66"));
        const Value keys = python_continue_keys(migrated);
        for (const auto& [key, value] : keys.as_map())
            config.as_map().set(key, value);
        // The exam hands in at once what an ended program left in its hand-in (an attempt past its deadline
        // is handed in by the exam's clock).
        if (abandoned)
            config.as_map().set("_mock_exam_finish_hand_in", true);
        if (context.home)
            context.home->hide();
        start_control_page(context.home, context.user, python_subject(context), config, context.launch);
        return true;
    } catch (const std::exception& error) {
        if (context.home)
            ui_kit::show_window_without_fullscreen_flash(context.home);
        box(context, true, "继续考试", std::string("恢复考试失败：") + error.what() + "\n原考试存档仍保留。");
        return false;
    }
}

bool run_home_mock_action(const HomeExamContext& context, shell::MockAction action)
{
    if (context.subject.code == "66") {
        if (!python_exam_registered()) {
            box(context, false, action == shell::MockAction::python_resume ? "继续考试" : "模拟考试",
                "二级Python模拟考试暂未开放。");
            return false;
        }
        if (action == shell::MockAction::python_resume)
            return continue_python_mock_exam(context);
        if (action == shell::MockAction::python_custom) {
            open_python_custom_dialog(filled(context));
            return false;
        }
        return open_new_mock_exam(context).opened;
    }
    switch (action) {
    case shell::MockAction::wps_custom:
        open_wps_custom_dialog(context);
        return false;
    case shell::MockAction::wps_resume:
        return continue_wps_mock_exam(context);
    default:
        return open_new_mock_exam(context).opened;
    }
}

} // namespace zedo::mock_exam
