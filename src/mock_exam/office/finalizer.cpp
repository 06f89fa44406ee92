// The hand-in of a subject-14 or -15 attempt: choice answers checked against the frozen paper and each
// operation question scored by its practice session and projected onto the section's points.

#include <algorithm>
#include <cmath>
#include <set>

#include "base/numbers.h"
#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/question_sessions.h"
#include "platform/data_folders.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

double round2(double value)
{
    return base::round_half_even(value, 2);
}

// Earned and maximum of a session's answer, checked.
std::pair<double, double> session_points(const Value& answer)
{
    if (!answer.is_map())
        throw base::ValueError("评分器未返回结果对象");
    // One unit key is enough to read both values as units. An answer with `earned_units` but no
    // `max_units` therefore has a maximum of NaN and is refused below; the two scales are never
    // mixed.
    const bool units = answer.get("earned_units") != nullptr || answer.get("max_units") != nullptr;
    const double earned = member_number(answer.get(units ? "earned_units" : "score"));
    const double maximum = member_number(answer.get(units ? "max_units" : "max_score"));
    // Written as a negated comparison so that NaN, which `member_number` gives for a missing or
    // non-numeric value, fails too. The range check below works the same way.
    if (!(maximum > 0))
        throw base::ValueError("评分器返回的满分必须大于0");
    if (!(earned >= 0 && earned <= maximum))
        throw base::ValueError("评分器返回的得分超出有效范围");
    return {earned, maximum};
}

// Projects the session's own scale onto the question's points: 150 of 200 units on a question
// worth 20 points give 20 * 150 / 200 = 15. A missing session or an unusable answer throws, which
// `score_wps_attempt` turns into an error row.
Value scored_row(const Value& item, const OfficeSessionFactory& factory)
{
    const std::shared_ptr<OfficeOperationSession> session = factory ? factory(item) : nullptr;
    if (!session)
        throw base::ValueError("当前题型没有可用的评分会话");
    const Value answer = session->score();
    const auto [earned, maximum] = session_points(answer);
    const double points = member_number(item.get("score"));
    return Value(base::Map{{"status", "scored"}, {"score", round2(points * earned / maximum)}, {"raw", answer}});
}

void complete_row(base::Map& row, const Value& item, std::size_t position)
{
    const Value* payload = item.get("payload");
    const Value* number = item.get("number");
    // Without a number of its own the question is counted on from 21, as if 20 choice questions
    // stood before it; the first operation question has position 0.
    row.set("number", number != nullptr && !number->is_null() ? *number
                                                              : Value(static_cast<std::int64_t>(21 + position)));
    // The title shown is the section's, then the payload's, then the bare section code. The prompt
    // falls back in the same way, from the payload's prompt over its question to the item's own
    // prompt.
    std::string title = member_text(item, "section_title");
    if (title.empty() && payload != nullptr)
        title = member_text(*payload, "title");
    row.set("title", title.empty() ? member_text(item, "section_code") : title);
    std::string prompt = payload != nullptr ? member_text(*payload, "prompt") : std::string();
    if (prompt.empty() && payload != nullptr)
        prompt = member_text(*payload, "question");
    row.set("prompt", prompt.empty() ? member_text(item, "prompt") : prompt);
}

std::vector<Value> operation_items(const Value& paper)
{
    std::vector<Value> items;
    // Reads the question list without a check; `finalize_wps_attempt` has made sure of it before.
    for (const Value& question : paper.get("questions")->items()) {
        if (question.is_map() && member_text(question, "section_code") != "choice")
            items.push_back(question);
    }
    // Stable, so questions with equal numbers keep the order of the paper.
    std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
        return member_number(a.get("number")) < member_number(b.get("number"));
    });
    return items;
}

std::string failure_text(const Value& operations)
{
    std::string text;
    for (const Value& row : operations.items()) {
        if (member_text(row, "status") != "error")
            continue;
        // The section as the student knows it (its title), not its internal code.
        std::string label = member_text(row, "title");
        if (label.empty())
            label = member_text(row, "section_code");
        if (label.empty())
            label = member_text(row, "exam_id");
        const std::string error = member_text(row, "error");
        // Entries read "title：error" and are joined by "；", so one message names each failed
        // section with its cause.
        text += (text.empty() ? "" : "；") + (label.empty() ? "操作题" : label) + "：" + (error.empty() ? "未知评分错误" : error);
    }
    return text;
}

fs::path default_workspace_root()
{
    return platform::user_data_folder() / "workspace" / "mock_exam_wps";
}

// Ids of questions the attempt lists as confirmed missing. `score_wps_attempt` gives them 0 points
// without opening a session, so they cannot hold up the hand-in as errors. No list gives an empty
// set.
std::set<std::string> confirmed_missing(const Value& attempt)
{
    std::set<std::string> ids;
    if (const Value* listed = attempt.get("_confirmed_missing_exam_ids"); listed != nullptr && listed->is_sequence()) {
        for (const Value& id : listed->items())
            ids.insert(config_text(id));
    }
    return ids;
}

} // namespace

double score_wps_choices(const Value& paper, const Value& answers)
{
    double total = 0;
    const Value* questions = paper.is_map() ? paper.get("questions") : nullptr;
    if (questions == nullptr || !questions->is_sequence())
        return total;
    for (const Value& question : questions->items()) {
        if (member_text(question, "section_code") != "choice")
            continue;
        const std::string answer = member_text(answers, member_text(question, "exam_id").c_str());
        const Value* payload = question.get("payload");
        const Value* correct = payload != nullptr ? payload->get("correct_answers") : nullptr;
        // An unanswered question, or one without a list of correct answers, adds nothing.
        if (answer.empty() || correct == nullptr || !correct->is_sequence())
            continue;
        // The answer is compared as a whole text with each correct option, and one match earns the
        // full score. The loop stops there, so an option listed twice is not counted twice.
        for (const Value& option : correct->items()) {
            if (config_text(option) == answer) {
                total += member_number(question.get("score"));
                break;
            }
        }
    }
    return total;
}

// Gives each item one of four outcomes: pending with 0 points, confirmed missing with 0 points,
// scored by its session, or error with no score. An error does not end the loop, so the caller
// learns of all failures at once and decides through `has_errors` whether the result may be kept.
Value score_wps_attempt(const Value& items, const OfficeSessionFactory& session_factory, double choice_score,
                        const FinalizeProgress& progress, const std::set<std::string>& zero_on_error_exam_ids)
{
    Value operations = Value::list();
    double operation_score = 0;
    bool has_errors = false;
    for (const Value& item : items.items()) {
        const Value* number = item.get("number");
        if (progress)
            progress(number != nullptr && number->is_int() ? number->as_int64()
                                                           : static_cast<std::int64_t>(21 + operations.items().size()));
        // Each item must carry `exam_id`, `section_code` and `score`; they are read without a null
        // check.
        base::Map row{{"exam_id", *item.get("exam_id")}, {"section_code", *item.get("section_code")},
                      {"max_score", *item.get("score")}};
        // Tested first, so a pending question never asks for a session, nor counts as missing.
        if (member_text(item, "status") == "pending") {
            const std::string message = member_text(item, "status_message");
            row.set("status", "pending");
            row.set("score", 0.0);
            row.set("message", message.empty() ? "题库待接入" : message);
            row.set("raw", Value(base::Map{{"pending", true}}));
        } else if (zero_on_error_exam_ids.contains(member_text(item, "exam_id"))) {
            row.set("status", "scored");
            row.set("score", 0.0);
            row.set("missing_file", true);
            row.set("raw", Value(base::Map{{"missing_file", true}}));
        } else {
            try {
                const Value scored = scored_row(item, session_factory);
                // Copies status, score and raw answer into the row only once scoring has
                // succeeded, so a failed item leaves no half-filled row.
                for (const base::MapEntry& entry : scored.as_map())
                    row.set(entry.key, entry.value);
            } catch (const std::exception& error) {
                row.set("status", "error");
                // Null and not 0, so the row cannot pass for a question scored with zero points,
                // and the sum below skips it.
                row.set("score", Value());
                row.set("error", std::string(error.what()));
                has_errors = true;
            }
        }
        // The scores set above are floats, 0.0 included; the type test therefore leaves out just
        // the error rows.
        if (const Value* score = row.find("score"); score != nullptr && score->is_float())
            operation_score += score->as_float();
        // The number of rows finished so far is this item's position, the same count the progress
        // call used, so the fallback number agrees in both.
        complete_row(row, item, operations.items().size());
        operations.append(Value(std::move(row)));
    }
    return Value(base::Map{{"choice_score", choice_score}, {"operation_score", round2(operation_score)},
                           {"total_score", round2(choice_score + operation_score)}, {"has_errors", has_errors},
                           {"operations", std::move(operations)}});
}

namespace {

Value office_choice_row(const Value& question, std::size_t position, const Value& answers)
{
    const Value empty = Value::map();
    const Value* payload_value = question.get("payload");
    const Value& payload = payload_value != nullptr && payload_value->is_map() ? *payload_value : empty;
    const std::string exam_id = member_text(question, "exam_id");
    const std::string answer = member_text(answers, exam_id.c_str());
    Value correct = Value::list();
    // Follows the rule of `score_wps_choices`, so the rows agree with the choice score: an empty
    // answer is never right, even if an empty text is among the correct ones.
    bool right = false;
    if (const Value* listed = payload.get("correct_answers"); listed != nullptr && listed->is_sequence()) {
        for (const Value& option : listed->items()) {
            correct.append(config_text(option));
            right = right || (!answer.empty() && config_text(option) == answer);
        }
    }
    const double points = member_number(question.get("score"));
    // The payload's title goes before its question text, and the question's own title comes last;
    // the explanation falls back to the payload's `analysis`.
    std::string title = member_text(payload, "title");
    if (title.empty())
        title = member_text(payload, "question");
    if (title.empty())
        title = member_text(question, "title");
    const std::string explanation = member_text(payload, "explanation");
    const Value* options = payload.get("options");
    const Value* number = question.get("number");
    // `position` counts through the whole paper from 0, so a question without a number is shown as
    // its place in the paper, starting at 1.
    return Value(base::Map{
        {"exam_id", exam_id},
        {"number", number != nullptr && !number->is_null() ? *number : Value(static_cast<std::int64_t>(position + 1))},
        {"score", right ? points : 0.0}, {"max_score", points}, {"candidate_answer", answer},
        {"correct_answers", correct}, {"title", title}, {"options", options != nullptr ? *options : Value::list()},
        {"explanation", explanation.empty() ? member_text(payload, "analysis") : explanation}});
}

void check_office_paper(const Value& paper, std::size_t operation_count)
{
    const Value* sections = paper.get("sections");
    const bool with_sections = sections != nullptr && sections->is_list() && !sections->items().empty();
    const std::string subject = member_text(paper, "subject_code").empty() ? "14" : member_text(paper, "subject_code");
    // A paper with sections must pass the full snapshot check. One without them has nothing to
    // check against, so only its operation questions are counted: there must be five, as in the
    // contracts of both subjects.
    if (with_sections ? !valid_office_paper_snapshot(paper, subject) : operation_count != 5)
        throw base::ValueError("考试试卷快照不完整，不能交卷");
}

} // namespace

// Checks the paper, scores choices and operation questions, adds a row for each choice question
// and stores the result. Nothing is saved and the attempt keeps its status until scoring has ended
// without an error, so a hand-in that throws before then can be repeated.
Value finalize_wps_attempt(const ExamRepository& repository, Value& attempt, const std::string& final_status,
                           const WpsFinalizeOptions& options)
{
    if (!attempt.is_map())
        throw base::ValueError("考试存档不存在");
    const Value* paper_value = attempt.get("paper");
    const Value* questions = paper_value != nullptr && paper_value->is_map() ? paper_value->get("questions") : nullptr;
    // Tested here because `operation_items` and the choice loop below read the list directly; an
    // empty paper cannot be handed in.
    if (questions == nullptr || !questions->is_list() || questions->items().empty())
        throw base::ValueError("考试试卷快照不完整，不能交卷");
    const Value paper = *paper_value;
    const std::vector<Value> items = operation_items(paper);
    check_office_paper(paper, items.size());
    const fs::path workspace_root = options.workspace_root ? *options.workspace_root : default_workspace_root();
    const fs::path legacy_root = options.legacy_root ? *options.legacy_root
                                                     : shell::catalog_location().resource_dir / "workspace" / "mock_exam_wps";
    const fs::path workspace = resolve_attempt_workspace(*attempt.get("id"), workspace_root, legacy_root);
    // The folder must exist before a session works in it; an existing one is left as it is.
    fs::create_directories(workspace);
    const std::string attempt_id = member_text(attempt, "id");
    // The answers come from the repository by attempt id, not from the attempt passed in.
    const Value answers = repository.load_answers(attempt_id);
    const double choice_score = score_wps_choices(paper, answers);
    Value item_list = Value::list();
    for (const Value& item : items)
        item_list.append(item);
    // Created only when the caller gave no factory of its own. It is declared before the lambda
    // that refers to it and lives until scoring is over, so questions of one hand-in share the
    // same sessions object.
    std::optional<WpsOperationSessions> sessions;
    if (!options.session_factory)
        sessions.emplace(WpsOperationSessions::Options{workspace, options.asset_root, &repository, &attempt,
                                                       item_list, {}, {}});
    const OfficeSessionFactory factory = [&](const Value& item) -> std::shared_ptr<OfficeOperationSession> {
        if (options.session_factory)
            return options.session_factory(item, workspace);
        return sessions->session_for(item);
    };
    Value core = score_wps_attempt(item_list, factory, choice_score, options.progress, confirmed_missing(attempt));
    // One failed question stops the whole hand-in before anything is stored; the message names the
    // sections, so the student knows what to retry.
    if (core.get("has_errors")->as_bool()) {
        const std::string failures = failure_text(*core.get("operations"));
        throw base::ValueError(failures.empty() ? "操作题评分器异常" : "评分失败，可重试：" + failures);
    }
    Value choices = Value::list();
    std::size_t position = 0;
    for (const Value& question : questions->items()) {
        if (member_text(question, "section_code") == "choice")
            choices.append(office_choice_row(question, position, answers));
        // Moves on for operation questions too, so it stays the index in the paper and not among
        // the choice questions.
        ++position;
    }
    base::Map& result = core.as_map();
    result.set("choices", std::move(choices));
    const Value* sections = paper.get("sections");
    // Only a paper with sections passed the full check above, so only then are its sections, total
    // score and subject copied into the result.
    if (sections != nullptr && sections->is_list() && !sections->items().empty()) {
        result.set("sections", *sections);
        result.set("max_score", *paper.get("total_score"));
        result.set("subject_code", member_text(paper, "subject_code").empty() ? "14" : member_text(paper, "subject_code"));
    }
    // Stored before the attempt in memory changes: if saving throws, the attempt still has its
    // former result and status.
    repository.save_result(attempt_id, core, final_status);
    attempt.as_map().set("result", core);
    attempt.as_map().set("status", final_status);
    return core;
}

SubmissionFinalizer wps_submission_finalizer(SubmissionView& view, WpsFinalizeOptions options)
{
    // Scoring progress goes to the view only if it follows scoring and the caller set no progress
    // function. The view is held by reference, so it must outlive the returned finalizer.
    if (view.follows_scoring() && !options.progress)
        options.progress = [&view](std::int64_t number) { view.update_scoring(number); };
    // Keeps its own copy of the options, so the finalizer may run after this function has
    // returned.
    return [options](const ExamRepository& repository, Value& attempt, const std::string& final_status) {
        Value result = finalize_wps_attempt(repository, attempt, final_status, options);
        if (!result.is_map())
            throw base::ValueError("评分器未返回结果");
        return result;
    };
}

} // namespace zedo::mock_exam
