/*
 * Evaluates points that consist of several checks, either runs with different input or conditions
 * on the source, and passes them only if each check passes. The complete list is validated before
 * the first check is evaluated, so a malformed entry stops the point without partial results. Each
 * check is then laid over a copy of the point and given to evaluate_variant, with one outcomes
 * vector shared by them all.
 */
#include "subjects/python/scoring_core.h"

#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

#include <algorithm>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

/// A check's mode: its own `mode`, else its own `logic`, else the point's.
std::string check_mode(const Value& check, const Value& point)
{
    // Both keys of the check are tried before either key of the point, so a check with only logic
    // "或" wins over a point with mode "与".
    for (const Value* source : {&check, &point}) {
        for (const char* key : {"mode", "logic"}) {
            if (const Value* value = scoring_option(source, key)) {
                return scoring_text(*value);
            }
        }
    }
    return "与";
}

/// `conditions` is a non-empty list of texts; blank ones only where the check allows empty expectations.
bool valid_check_conditions(const Value& check, bool refuse_blank)
{
    const Value* conditions = entry(check, "conditions");
    if (conditions == nullptr || !conditions->is_list() || conditions->items().empty()) {
        return false;
    }
    // Only an exact true lifts the ban on blank conditions. Where refuse_blank is false the
    // setting makes no difference, and blank texts are accepted anyway.
    const bool allow_blank = is_exactly(entry(check, "allow_empty_expected"), true);
    return std::all_of(conditions->items().begin(), conditions->items().end(), [&](const Value& item) {
        return item.is_text() && (!refuse_blank || allow_blank || !is_blank(item.as_text()));
    });
}

bool valid_runtime_checks(const Value& point, const Value& checks)
{
    const Value* type = entry(point, "condition_type");
    // An empty map stands in for the check, so the mode tested here is the point's own or the
    // default "与".
    if (type == nullptr || !type->is_text() || type->as_text() != "代码验证题" ||
        !is_positive_mode(check_mode(Value(base::Map{}), point))) {
        return false;
    }
    // The checks bring their own conditions, so a point that also sets one of these keys is
    // refused and not merged.
    for (const char* key : {"conditions", "all_of_checks", "output_files", "cached_output_find"}) {
        if (scoring_option(&point, key) != nullptr) {
            return false;
        }
    }
    if (!checks.is_list() || checks.items().empty()) {
        return false;
    }
    return std::all_of(checks.items().begin(), checks.items().end(), [&](const Value& check) {
        // Each check must state its input, but empty text is allowed, for a run that is given
        // nothing to read.
        const Value* input = entry(check, "stdin");
        // A key outside this list makes the whole point invalid, so a newly supported check option
        // has to be added here too.
        return keys_within(check, {"stdin", "conditions", "mode", "logic", "match_type", "capture_regex",
                                   "case_sensitive", "ignore_all_blanks", "ignored_characters", "ignored_words",
                                   "allow_empty_expected", "eof_input_returns_empty", "compare_execution_exit_code"}) &&
               input != nullptr && input->is_text() && valid_check_conditions(check, true) &&
               is_positive_mode(check_mode(check, point));
    });
}

bool valid_source_checks(const Value& point, const Value& checks)
{
    const Value* type = scoring_option(&point, "condition_type");
    // Unlike the runtime form, an absent condition_type is accepted here; one that is present must
    // be "代码填空题".
    if ((type != nullptr && scoring_text(*type) != "代码填空题") || scoring_option(&point, "conditions") != nullptr ||
        !checks.is_list() || checks.items().empty()) {
        return false;
    }
    return std::all_of(checks.items().begin(), checks.items().end(), [](const Value& check) {
        // The mode is not restricted for source checks, whereas valid_runtime_checks demands a
        // positive one.
        return keys_within(check,
                           {"conditions", "mode", "logic", "match_type", "capture_regex", "source_capture_regex",
                            "source_row_selector", "source_region_selector", "source_find_text",
                            "source_ignore_ascii_spaces", "ignore_full_line_comments", "case_sensitive",
                            "ignore_all_blanks", "ignored_characters", "ignored_words", "allow_empty_expected"}) &&
               valid_check_conditions(check, false);
    });
}

} // namespace

bool PythonScoringCore::evaluate_checks(const Value& point, const char* key, std::vector<ConditionOutcome>& outcomes)
{
    const bool runtime = std::string_view(key) == "runtime_all_of_checks";
    // The point must already hold this key, since the lookup is dereferenced at once.
    const Value& checks = *entry(point, key);
    if (runtime ? !valid_runtime_checks(point, checks) : !valid_source_checks(point, checks)) {
        throw base::ValueError(runtime ? "评分点多输入组合配置无效" : "评分点组合条件配置无效");
    }
    // The list itself is removed from the copy, so that the merged points are plain single checks
    // and no longer carry the composite they came from.
    Value base_point = point;
    base_point.as_map().erase(Value(key));
    bool all_passed = true;
    for (const Value& check : checks.items()) {
        Value merged = base_point;
        // A check that names only `logic` must not inherit the point's `mode`, which would take precedence.
        if (entry(check, "mode") == nullptr && entry(check, "logic") != nullptr) {
            merged.as_map().erase(Value("mode"));
        }
        // The check's values overwrite the point's, and what it leaves out is inherited: a point
        // with case_sensitive true and a check with false is compared without regard to case.
        for (const base::MapEntry& item : check.as_map()) {
            merged.as_map().set(item.key, item.value);
        }
        // The call stands left of the && on purpose: with the operands swapped, the first failure
        // would skip the remaining checks and their outcomes would be lost.
        all_passed = evaluate_variant(merged, outcomes) && all_passed;
    }
    return all_passed;
}

} // namespace zedo::subjects
