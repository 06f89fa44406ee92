/*
 * Scores a question's points one by one and turns them into rows and totals. evaluate_points hands
 * each point to evaluate_point, which lays each alternative branch over the point and passes it to
 * evaluate_variant; that evaluates the conditions and joins their results by the point's mode.
 * Once the rows are complete, the parallel relation may take points away, and only then are the
 * sums formed. The path helpers at the end fix the candidate folder's form and keep target files
 * inside it.
 */
#include "subjects/python/scoring_core.h"

#include "base/paths.h"
#include "base/text.h"
#include "subjects/python/scoring_config.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

#include <algorithm>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

/// `mode`, else `logic`, else "与".
std::string mode_of(const Value& point)
{
    for (const char* key : {"mode", "logic"}) {
        if (const Value* value = scoring_option(&point, key)) {
            return scoring_text(*value);
        }
    }
    return "与";
}

/// The point with the keys of `overlay` laid over it.
Value overlaid(const Value& point, const Value& overlay)
{
    // Works on a copy, so one branch's keys do not leak into the next. The overlay's value
    // replaces the point's value whole; nested maps are not merged. An overlay that is not a map
    // changes nothing.
    Value merged = point;
    for (const base::MapEntry& item : overlay.is_map() ? overlay.as_map() : base::Map{}) {
        merged.as_map().set(item.key, item.value);
    }
    return merged;
}

/// The conditions of a point as trimmed texts; blank ones only when `allow_empty_expected` is true.
std::vector<std::string> conditions_of(const Value& point)
{
    const Value* list = scoring_option(&point, "conditions");
    // A single value that is not a list is treated as a list of one condition.
    Value::Items items = list == nullptr ? Value::Items{} : list->is_list() ? list->items() : Value::Items{*list};
    const bool keep_blank = is_exactly(entry(point, "allow_empty_expected"), true);
    std::vector<std::string> result;
    for (const Value& item : items) {
        std::string text = base::strip(scoring_text(item));
        if (!text.empty() || keep_blank) {
            result.push_back(text);
        }
    }
    return result;
}

// "独立" looks at the first result only, "或" needs one true, "非" needs none true, and any other
// mode, "与" included, needs all true. For {true, false} the first two pass and the last two fail.
// With no results, "非" passes and the others fail.
bool combine(const std::string& mode, const std::vector<bool>& results)
{
    if (mode == "独立") {
        return !results.empty() && results.front();
    }
    if (mode == "或" || mode == "或者") {
        return std::find(results.begin(), results.end(), true) != results.end();
    }
    if (mode == "非") {
        return std::find(results.begin(), results.end(), true) == results.end();
    }
    return !results.empty() && std::find(results.begin(), results.end(), false) == results.end();
}

// True when the point reads a property of a file, either as its condition type or through a
// file_text_query in one of its output_files rules. evaluate_variant uses it to restrict the mode.
bool has_file_query(const Value& point)
{
    const Value* type = entry(point, "condition_type");
    if (type != nullptr && scoring_text(*type) == "文件内容题") {
        return true;
    }
    const Value* files = scoring_option(&point, "output_files");
    for (const Value& rule : files != nullptr && files->is_list() ? files->items() : Value::Items{}) {
        if (scoring_option(&rule, "file_text_query") != nullptr) {
            return true;
        }
    }
    return false;
}

std::string joined_part(const std::string& heading, const std::vector<std::string>& texts, const char* none)
{
    std::string part = heading + "\n";
    if (texts.empty()) {
        return part + none;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        part += (i == 0 ? "" : "\n") + texts[i];
    }
    return part;
}

// Falls back to the plain number when point_score_number refuses the value, so a negative number
// stays negative here instead of becoming 0. Anything without a numeric reading counts as 0.
double number_of(const Value& value)
{
    return point_score_number(&value).value_or(scoring_number(value).value_or(0.0));
}

/// The fields of a row that come from the point itself; earned and the texts are filled in later.
PythonScoringRow row_identity(const Value& point, bool several_branches)
{
    PythonScoringRow row;
    auto value_or = [&](const char* key, Value fallback) {
        const Value* value = scoring_option(&point, key);
        return value != nullptr ? *value : fallback;
    };
    row.point_id = value_or("point_id", "");
    row.description = value_or("description", "");
    // With several branches one passing branch is enough, so the row shows "或" whatever mode the
    // branches use inside.
    row.mode = several_branches ? "或" : mode_of(point);
    row.relation_mode = scoring_text(value_or("relation_mode", "无关系"));
    row.depends_on = value_or("depends_on", "");
    row.score = value_or("score", 0);
    row.earned = 0;
    row.target_file = scoring_text(value_or("target_file", ""));
    return row;
}

/// "分支N（通过）", or under branch scores "分支N（通过，分值S）".
std::string branch_heading(std::size_t number, bool passed, const Value* score)
{
    if (score == nullptr) {
        return "分支" + std::to_string(number) + (passed ? "（通过）" : "（未通过）");
    }
    return "分支" + std::to_string(number) + "（" + (passed ? "通过" : "未通过") + "，分值" + scoring_text(*score) +
           "）";
}

/// Adds one branch's part to the row's standard and candidate texts; parts are separated by a blank line.
void append_branch_texts(PythonScoringRow& row, const std::string& heading,
                         const std::vector<ConditionOutcome>& outcomes)
{
    std::vector<std::string> standards, candidates;
    for (const ConditionOutcome& outcome : outcomes) {
        standards.push_back(outcome.standard);
        candidates.push_back(outcome.candidate);
    }
    // Chosen before either append, because the standard text is no longer empty after the first
    // one. Both texts get the same separator and stay aligned branch by branch.
    const char* separator = row.standard.empty() ? "" : "\n\n";
    row.standard.append(separator).append(joined_part(heading, standards, "未配置条件"));
    row.candidate.append(separator).append(joined_part(heading, candidates, "未生成作答结果"));
}

} // namespace

PythonEvaluationPolicy PythonEvaluationPolicy::operation()
{
    return {};
}

PythonEvaluationPolicy PythonEvaluationPolicy::practice()
{
    // Turns off all five switches, whose member defaults are the operation scorer's settings.
    // Designated initialisers must follow the order in which the struct declares its members.
    return {.missing_interpreter_raises = false,
            .start_failure_raises = false,
            .hide_console = false,
            .stdin_crlf = false,
            .question_specific_checks = false};
}

// The folder is resolved once here, so later containment checks compare against its final form.
// The finder is kept by reference and the cancel flag by pointer; both must outlive this object.
PythonScoringCore::PythonScoringCore(PythonEvaluationPolicy policy, PythonInterpreterFinder& finder,
                                     const std::filesystem::path& candidate_folder, const std::atomic<bool>* cancel)
    : m_policy(policy), m_finder(finder), m_folder(final_absolute_form(candidate_folder)), m_cancel(cancel)
{
}

void PythonScoringCore::throw_if_cancelled() const
{
    if (m_cancel != nullptr && m_cancel->load()) {
        throw PythonScoringCancelled("评分已取消");
    }
}

PythonScoringResult PythonScoringCore::evaluate_points(const Value::Items& points,
                                                       const PythonScoringProgress& progress)
{
    PythonScoringResult result;
    const int total = static_cast<int>(points.size());
    for (const Value& point : points) {
        // Checked before each point, and again before each condition in evaluate_variant, so a
        // cancel request takes effect between steps without a partial result being returned.
        throw_if_cancelled();
        if (!point.is_map()) {
            throw base::ValueError("评分点配置无效");
        }
        result.rows.push_back(evaluate_point(point));
        if (progress) {
            const int done = static_cast<int>(result.rows.size());
            progress(done, total, "正在评分：" + std::to_string(done) + "/" + std::to_string(total));
        }
    }
    // Has to come before the sums, since it can set earned to 0. It leaves the full scores alone,
    // so max_score does not change.
    apply_parallel_relation(result.rows);
    for (const PythonScoringRow& row : result.rows) {
        result.score += number_of(row.earned);
        result.max_score += number_of(row.score);
    }
    return result;
}

PythonScoringRow PythonScoringCore::evaluate_point(const Value& point)
{
    const Value* alternatives = scoring_option(&point, "alternatives");
    // Without alternatives the list holds one empty map, so the loop below runs once on the point
    // as it stands.
    const Value::Items branches = alternatives != nullptr && alternatives->is_list() && !alternatives->items().empty()
                                      ? alternatives->items()
                                      : Value::Items{Value(base::Map{})};
    std::optional<std::vector<Value>> scores =
        resolve_alternative_scores(point, alternatives != nullptr ? *alternatives : Value());
    PythonScoringRow row = row_identity(point, branches.size() > 1);
    Value details = Value::list();
    bool any_passed = false;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        std::vector<ConditionOutcome> outcomes;
        // Branches are evaluated even after one has passed, so the row's texts and details cover
        // them all.
        const bool passed = evaluate_variant(overlaid(point, branches[i]), outcomes);
        any_passed = any_passed || passed;
        const Value* branch_score = scores ? &(*scores)[i] : nullptr;
        if (branch_score != nullptr) {
            // Under branch scores the row earns the best passing branch, not their sum. With
            // scores 2, 5 and 3, where the first and third pass, earned goes from 0 to 2 and then
            // to 3.
            if (passed && number_of(*branch_score) > number_of(row.earned)) {
                row.earned = *branch_score;
            }
            const Value* description = branches[i].is_map() ? branches[i].get("description") : nullptr;
            details.append(Value(base::Map{{"index", static_cast<int>(i + 1)},
                                           {"score", *branch_score},
                                           {"description", description != nullptr ? *description : Value("")},
                                           {"passed", passed}}));
        }
        append_branch_texts(row, branch_heading(i + 1, passed, branch_score), outcomes);
    }
    // Without branch scores any passing branch earns the full score, kept in the form the
    // configuration gave it.
    if (!scores && any_passed) {
        row.earned = row.score;
    }
    row.result = any_passed ? "正确" : "错误";
    if (scores) {
        row.branch_details = details;
    }
    return row;
}

bool PythonScoringCore::evaluate_variant(const Value& point, std::vector<ConditionOutcome>& outcomes)
{
    const std::string mode = mode_of(point);
    // Both mode tests come before any condition is evaluated. A condition that cannot be read
    // reports unmet, and under "非" combine would count that in the point's favour.
    if ((entry(point, "output_stream") != nullptr || entry(point, "join_stdout_lines") != nullptr) &&
        !is_positive_mode(mode)) {
        throw base::ValueError("评分输出流仅支持明确的正向组合逻辑");
    }
    if (has_file_query(point) && !is_positive_mode(mode)) {
        throw base::ValueError("文件属性评分仅支持明确的正向组合逻辑");
    }
    // The check lists take the place of the plain conditions, runtime checks first: once one is
    // found, conditions is not read and combine is not called.
    if (scoring_option(&point, "runtime_all_of_checks") != nullptr) {
        return evaluate_checks(point, "runtime_all_of_checks", outcomes);
    }
    if (scoring_option(&point, "all_of_checks") != nullptr) {
        return evaluate_checks(point, "all_of_checks", outcomes);
    }
    std::vector<bool> results;
    // Each condition is evaluated, even when the mode is already decided, so that the row can show
    // an outcome for each.
    for (const std::string& expected : conditions_of(point)) {
        throw_if_cancelled();
        outcomes.push_back(evaluate_condition(point, expected));
        results.push_back(outcomes.back().met);
    }
    return combine(mode, results);
}

void apply_parallel_relation(std::vector<PythonScoringRow>& rows)
{
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A repeated point_id overwrites the earlier entry, so the last row with that id is the
        // one depended on.
        index[scoring_text(rows[i].point_id)] = i;
    }
    for (PythonScoringRow& row : rows) {
        if (row.relation_mode != "并联关系") {
            continue;
        }
        auto found = index.find(scoring_text(row.depends_on));
        // An unknown dependency leaves the row as it is. Rows are handled in order: if A earned 0,
        // B depends on A and C on B, then B is zeroed first and C after it. Were C listed before
        // B, it would still see B's earlier score.
        if (found == index.end() || number_of(rows[found->second].earned) > 0) {
            continue;
        }
        // Only earned, result and candidate change; branch_details keep what each branch gave on
        // its own.
        row.earned = 0;
        row.result = "错误";
        row.candidate += "\n并联依赖 " + scoring_text(rows[found->second].point_id) + " 未得分，本评分点自动不得分。";
    }
}

std::filesystem::path final_absolute_form(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    // canonical fails for a path that does not exist, so a file the candidate never created still
    // gets an absolute path and can be named in a message.
    return error ? std::filesystem::absolute(path) : resolved;
}

std::optional<std::filesystem::path> path_inside_folder(const std::filesystem::path& folder,
                                                        const std::string& relative)
{
    // These forms are refused before joining, because the path operator / drops the folder when
    // its right side is absolute.
    if (relative.find('\0') != std::string::npos || base::win_has_drive(relative) || base::win_is_rooted(relative) ||
        text_path(relative).is_absolute()) {
        return std::nullopt;
    }
    std::filesystem::path target = final_absolute_form(folder / text_path(relative));
    std::error_code error;
    // A target that does not exist may still hold ".." or links in its existing part.
    // weakly_canonical resolves these before the containment test, so "../x" is judged by where it
    // leads, not by the folder name it starts with.
    std::filesystem::path normal = std::filesystem::weakly_canonical(target, error);
    if (error || !base::_is_within(folder, normal)) {
        return std::nullopt;
    }
    return target;
}

} // namespace zedo::subjects
