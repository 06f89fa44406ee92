/*
 * Connects the home page to the Python exam: it starts a custom paper, continues an unfinished
 * attempt and bundles both with the new-exam rules into one HomeExamKind. Starting and continuing
 * both work from a frozen paper, built from the drawn questions or taken from the stored attempt.
 * Failures end in a message box and not in an exception to the home page. An unfinished attempt
 * blocks a new one, because before_new sends the user to the continue path first.
 */
#include "mock_exam/python/ui/home_exam_start.h"

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/exam_start.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/ui/paper_selection.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::mock_exam {

using namespace home_start;

namespace {

Value python_subject(const HomeExamContext& context)
{
    // The code is fixed, and only the name comes from the context's subject.
    return Value(base::Map{{"code", "66"}, {"name", context.subject.name}});
}

/// Subject 66's exam template: its mock-exam block with the runtime keys and the server's settings, in the four
/// Python sections.
Value python_template(const HomeExamContext& context, Value& catalog)
{
    // The order matters: the exam block comes from the catalog, is resolved for subject 66, and
    // only then gets the Python form.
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
                // Errors from building or opening the paper are reported here and do not travel
                // out through the dialog; the outer handler covers preparing and opening it.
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

bool continue_python_mock_exam(const HomeExamContext& given)
{
    const HomeExamContext context = filled(given);
    const ExamRepository& store = store_of(context);
    try {
        const std::optional<Value> latest = store.load_latest_attempt(user_key_from_user(context.user), "66");
        // No attempt at all and a finished one are treated alike: a message, and nothing is
        // opened.
        if (!latest || !unfinished(*latest)) {
            box(context, false, "继续考试", "当前没有可以继续的二级Python模拟考试。");
            return false;
        }
        Value attempt = *latest;
        const std::string id = member_text(attempt, "id");
        const HandInClaim claim = release_for_continue(context, attempt);
        // While a hand-in is still running the attempt is left alone, and nothing has been stored
        // or hidden yet.
        if (claim == HandInClaim::running)
            return false;
        const bool abandoned = claim == HandInClaim::abandoned;
        // An older attempt without a frozen paper gets one from its question list, stored once.
        const Value migrated =
            migrate_python_attempt(attempt, shell::catalog_for_home(context.runtime), content_root_of(context));
        const Value& paper = *migrated.get("paper");
        // An attempt that already holds the same paper is not written again; a missing or changed
        // one is saved before the exam opens.
        const Value* stored = attempt.get("paper");
        if (!stored || !base::strict_equal(*stored, paper))
            store.save_paper_snapshot(id, paper);
        Value config = shell::mock_exam_config_for_home(context.runtime, resume_config(paper, "66"));
        // The attempt's own keys go in last and replace equal keys of the configuration built from
        // the paper.
        const Value keys = python_continue_keys(migrated);
        for (const auto& [key, value] : keys.as_map())
            config.as_map().set(key, value);
        // The exam hands in at once what an ended program left in its hand-in (an attempt past its deadline
        // is handed in by the exam's clock).
        if (abandoned)
            config.as_map().set("_mock_exam_finish_hand_in", true);
        // The home page is hidden before the control page starts; if that throws, the handler
        // below shows it again.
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

HomeExamKind python_home_exam_kind()
{
    HomeExamKind kind;
    kind.before_new = [](const HomeExamContext& context) -> std::optional<MockExamOpenResult> {
        // One unfinished Python exam at a time: it is continued (or handed in) instead of a new paper.
        const std::optional<Value> latest =
            store_of(context).load_latest_attempt(user_key_from_user(context.user), "66");
        if (latest && unfinished(*latest)) {
            // A result is returned even when continuing failed or was refused, so opened may be
            // false next to "RESUMED". Only an empty optional lets a new paper go ahead.
            const bool opened = continue_python_mock_exam(context);
            return MockExamOpenResult{opened, "RESUMED", "", nullptr};
        }
        return std::nullopt;
    };
    kind.new_config = [](const Value& config) { return python_exam_config(config); };
    kind.resume = continue_python_mock_exam;
    kind.custom = open_python_custom_dialog;
    return kind;
}

} // namespace zedo::mock_exam
