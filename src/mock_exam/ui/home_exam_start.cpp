/*
 * Starts or continues a mock exam from the home window. run_home_mock_action picks the path by
 * subject and action; new exams go through open_new_mock_exam, which completes the context, asks
 * the hooks of the exam kind, builds the configuration and opens the entry page. The hooks live in
 * a static table filled by set_home_exam_kind, so they must be registered before an action needs
 * them. The home_start helpers supply clock, store and configuration from the context.
 */
#include "mock_exam/ui/home_exam_start.h"

#include <QMessageBox>

#include <array>

#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/registered_hook.h"
#include "mock_exam/ui/entry_page.h"

namespace zedo::mock_exam {

using namespace home_start;

namespace home_start {

void box(const HomeExamContext& context, bool error, const char* title, const std::string& text)
{
    if (error)
        QMessageBox::critical(context.home, title, QString::fromStdString(text));
    else
        QMessageBox::information(context.home, title, QString::fromStdString(text));
}

std::string code_of(const HomeExamContext& context, const char* fallback)
{
    return context.subject.code.empty() ? fallback : context.subject.code;
}

// A hand-in under way counts as unfinished too, because it may have been given up;
// release_for_continue finds that out.
bool unfinished(const Value& attempt)
{
    const std::string status = member_text(attempt, "status");
    return status == "in_progress" || status == "expired" || status == "submitting";
}

double now_of(const HomeExamContext& context)
{
    return context.launch.now ? context.launch.now() : wall_clock_seconds();
}

// Needs a context that has been through filled, which guarantees a repository.
const ExamRepository& store_of(const HomeExamContext& context)
{
    return *context.launch.repository;
}

// Works on a copy, so the caller's context stays as it was, and replaces only what is absent.
HomeExamContext filled(HomeExamContext context)
{
    if (!context.launch.repository)
        context.launch.repository = std::make_shared<const ExamRepository>();
    if (!context.resolve)
        context.resolve = [](const Value& config, const std::string& code) { return resolve_template(config, code); };
    return context;
}

Value exam_config(const HomeExamContext& context, Value& catalog)
{
    Value config = Value::map();
    try {
        config = load_mock_exam_config(catalog, code_of(context, "14"));
    } catch (const std::exception&) {
        // A configuration that cannot be loaded counts as empty, and the home's step below still
        // runs on it.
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

// Lets an attempt stuck in its hand-in be continued. The answer "none" means there was nothing to
// release and "running" means the caller must stop, the user having been told; after the other two
// the attempt has been read again.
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
    // The release happened in the store, so the caller's copy is out of date. If the attempt is no
    // longer found, that copy stays unchanged.
    if (const auto reread = store.load_attempt(id))
        attempt = *reread;
    return claim;
}

} // namespace home_start

namespace {

RegisteredHook<HomeExamKind>& home_kind(ExamKind kind)
{
    // A function-local static is built on first use, so hooks can be registered at any point of
    // start-up. An ExamKind beyond the third row makes at() throw.
    static std::array<RegisteredHook<HomeExamKind>, 3> rows;
    return rows.at(static_cast<std::size_t>(kind));
}

} // namespace

Value exam_user(const std::string& phone, const Value& profile)
{
    base::Map user{{"phone", phone}};
    if (profile.is_map())
        for (const char* key : {"nickname", "name", "email"}) {
            // Absent or non-text members are skipped: a profile with a text nickname and a null
            // email adds the nickname alone to the phone.
            const Value* value = profile.get(key);
            if (value && value->is_text())
                user.set(key, value->as_text());
        }
    return Value(std::move(user));
}

void set_home_exam_kind(ExamKind kind, HomeExamKind hooks)
{
    home_kind(kind).set(std::move(hooks));
}

MockExamOpenResult open_new_mock_exam(const HomeExamContext& given, const std::optional<Value>& prebuilt_paper)
{
    const HomeExamContext context = filled(given);
    const std::string code = context.subject.code;
    const bool office = code == "14" || code == "15";
    const bool python = code == "66";
    // Other subjects get an empty HomeExamKind, so the hook tests below fail and those steps are
    // skipped.
    const HomeExamKind kind =
        office || python ? home_kind(office ? ExamKind::office : ExamKind::python).get() : HomeExamKind{};
    MockExamOpenResult result;
    try {
        // An unfinished attempt of the kind blocks the new exam (Office) or is continued instead (Python).
        if (kind.before_new) {
            // An early result leaves past the message box at the end, so the hook has to tell the
            // user itself.
            if (std::optional<MockExamOpenResult> early = kind.before_new(context))
                return *early;
        }
        Value catalog = shell::catalog_for_home(context.runtime);
        Value config = exam_config(context, catalog);
        // A prebuilt paper fixes the configuration, and context.resolve is not called for it.
        if (prebuilt_paper)
            config = config_from_frozen_paper(config, *prebuilt_paper, code);
        else
            config = context.resolve(config, code);
        // Runs before the "_mock_exam_" members are set, so the hook cannot overwrite them.
        if (kind.new_config)
            config = kind.new_config(config);
        if (prebuilt_paper) {
            config.as_map().set("_mock_exam_prebuilt_paper", *prebuilt_paper);
            config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(*prebuilt_paper));
        } else if (office || python) {
            // Subjects other than 14, 15 and 66 get no visual profile here unless a paper brings
            // one.
            config.as_map().set("_mock_exam_visual_profile", REFERENCE_RANDOM_PROFILE);
        }
        HomeParent parent(context.home);
        result = open_mock_exam(&parent, &context.subject,
                                entry_page_factory(context.home, context.user, config, context.launch), &catalog);
    } catch (const std::exception& error) {
        // Any standard exception from the steps above becomes a failed result, reported below like
        // a refusal by open_mock_exam.
        result = {false, "START_FAILED", error.what(), nullptr};
    }
    if (!result.opened)
        box(context, true, "模拟考试", result.message.empty() ? "模拟考试暂时无法启动。" : result.message);
    return result;
}

// True means that an exam was opened or a resume hook reported success. The custom actions answer
// false even when their hook ran.
bool run_home_mock_action(const HomeExamContext& context, shell::MockAction action)
{
    if (context.subject.code == "66") {
        if (!python_exam_registered()) {
            box(context, false, action == shell::MockAction::python_resume ? "继续考试" : "模拟考试",
                "二级Python模拟考试暂未开放。");
            return false;
        }
        const HomeExamKind python = home_kind(ExamKind::python).get();
        // The resume hook gets the context as it came in, so it has to fill it before using
        // store_of.
        if (action == shell::MockAction::python_resume)
            return python.resume && python.resume(context);
        if (action == shell::MockAction::python_custom) {
            if (python.custom)
                python.custom(filled(context));
            return false;
        }
        return open_new_mock_exam(context).opened;
    }
    const HomeExamKind office = home_kind(ExamKind::office).get();
    switch (action) {
    case shell::MockAction::wps_custom:
        if (office.custom)
            office.custom(context);
        return false;
    case shell::MockAction::wps_resume:
        return office.resume && office.resume(context);
    // Any action without its own case starts a new exam.
    default:
        return open_new_mock_exam(context).opened;
    }
}

} // namespace zedo::mock_exam
