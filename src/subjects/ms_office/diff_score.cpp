// The rows and results of the difference scoring: shares of a step's units, the rows of its groups, the sum of
// the rows, and the rule members the scorers read.
#include "subjects/ms_office/diff_score.h"

#include <algorithm>

#include "base/errors.h"
#include "base/record_text.h"

namespace zedo::subjects::ms_diff {

using base::Value;
using base::ValueError;

namespace {

// Turns matched counts into scored rows and one result map, in whole units until diff_result
// divides by 100 at the end. append_group_rows splits a step's units over its groups with
// split_units, scales each share through earned_share and stores the numbers and texts with
// diff_row. Rows from several calls can gather in one list, which then goes to diff_result for
// numbering and summing. The rule readers throw ValueError on a missing or mistyped member, and
// their messages use the id found here, which is empty when the rule is not a map or has none.
std::string rule_id_of(const Value& rule)
{
    const Value* id = rule.is_map() ? rule.get("id") : nullptr;
    return id != nullptr ? base::text_of(id) : std::string();
}

} // namespace

// For non-negative units the shares add up to exactly the units given. With fewer units than
// groups the later ones get zero: 2 over 5 has quotient 0 and remainder 2, giving 1, 1, 0, 0, 0.
std::vector<std::int64_t> split_units(std::int64_t units, std::size_t count)
{
    std::vector<std::int64_t> shares;
    // Without groups there is nothing to divide by, so the list stays empty.
    if (count == 0) {
        return shares;
    }
    const auto groups = static_cast<std::int64_t>(count);
    const std::int64_t quotient = units / groups;
    const std::int64_t remainder = units % groups;
    for (std::int64_t index = 0; index < groups; ++index) {
        shares.push_back(quotient + (index < remainder ? 1 : 0));
    }
    return shares;
}

std::int64_t earned_share(std::int64_t share, std::int64_t matched, std::int64_t expected)
{
    // Guards the division and modulo below against a zero divisor.
    if (expected <= 0) {
        return 0;
    }
    // Multiplying before dividing keeps the fraction for the rounding, and a full match gives back
    // the whole share.
    const std::int64_t product = share * matched;
    std::int64_t quotient = product / expected;
    const std::int64_t twice_remainder = 2 * (product % expected);
    // Doubling the remainder tests for a half without floating point. 3 × 1/2 has quotient 1 and a
    // tie, and 1 is odd, so it becomes 2; 5 × 1/2 ties at 2, which is even and stays.
    if (twice_remainder > expected || (twice_remainder == expected && quotient % 2 != 0)) {
        ++quotient;
    }
    return quotient;
}

Value diff_row(std::int64_t max_units, std::int64_t earned_units, const RowLabels& labels)
{
    base::Map row;
    row.set("ordinal", Value(0));
    row.set("max_units", Value(max_units));
    row.set("earned_units", Value(earned_units));
    row.set("logic", Value(labels.logic));
    row.set("knowledge_point", Value(labels.knowledge_point));
    row.set("requirement", Value(labels.requirement));
    row.set("standard_answer", Value(labels.standard_answer));
    row.set("candidate_answer", Value(labels.candidate_answer));
    // The status follows the units, not the matched count: a share of 1 with 2 of 3 matched rounds
    // to 1 and counts as correct.
    const bool correct = earned_units == max_units;
    row.set("status", Value(correct ? "correct" : "wrong"));
    row.set("correct", Value(correct));
    row.set("rule_id", Value(labels.rule_id));
    if (labels.step_id) {
        row.set("step_id", *labels.step_id);
    }
    return Value(std::move(row));
}

RowLabels group_labels(const RowStyle& style, const std::string& category, std::int64_t matched, std::int64_t expected,
                       const Value& rule, const std::string& logic)
{
    RowLabels labels;
    labels.logic = logic;
    labels.knowledge_point = category;
    // "完成字体格式设置", but "完成行列设置", not "完成行列设置设置": a category that names a setting already
    // (行列设置, 页面设置, 工作簿设置, 演示文稿设置 ...) is not followed by the word again.
    const bool named = category.ends_with("设置");
    labels.requirement =
        "第" + base::text_of(rule.get("source_ordinal")) + "小题：完成" + category + (named ? "" : "设置");
    labels.standard_answer = style.standard_prefix + category + style.standard_suffix;
    labels.candidate_answer = "匹配 " + std::to_string(matched) + "/" + std::to_string(expected) + " " +
                              style.candidate_unit + category + style.candidate_suffix;
    labels.rule_id = rule_id_of(rule);
    if (style.with_step_id) {
        const Value* step = rule.get("practice_step_id");
        // A rule without the member still yields an engaged optional holding a default Value, so
        // diff_row writes the key anyway.
        labels.step_id = step != nullptr ? *step : Value();
    }
    return labels;
}

void append_group_rows(Value::Items& rows, const std::vector<DiffGroup>& groups, std::int64_t units,
                       const RowStyle& style, const Value& rule, const std::string& logic, bool exact)
{
    // Shares go by position, so the order of the groups decides which ones take the extra units.
    const std::vector<std::int64_t> shares = split_units(units, groups.size());
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const DiffGroup& group = groups[index];
        const std::int64_t matched = exact ? group.expected : group.matched;
        // With 7 units over two groups the shares are 4 and 3; 1 of 2 matched in the first earns
        // 2. An exact row bypasses earned_share, so it keeps its share even when expected is 0.
        const std::int64_t earned = exact ? shares[index] : earned_share(shares[index], matched, group.expected);
        rows.push_back(
            diff_row(shares[index], earned, group_labels(style, group.category, matched, group.expected, rule, logic)));
    }
}

// Each row must carry the keys diff_row sets, because the lookups are dereferenced unchecked.
// Empty rows without an override give zero sums and the status correct.
Value diff_result(Value::Items rows, std::optional<std::int64_t> max_units)
{
    std::int64_t earned = 0;
    std::int64_t maximum = 0;
    std::int64_t correct = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        base::Map& row = rows[index].as_map();
        row.set("ordinal", Value(static_cast<std::int64_t>(index + 1)));
        earned += row.find("earned_units")->as_int64();
        maximum += row.find("max_units")->as_int64();
        correct += row.find("status")->as_text() == "correct" ? 1 : 0;
    }
    // An override also decides the overall status: rows earning 250 of 250 against an override of
    // 300 give wrong, with a score of 2.5.
    const std::int64_t total = max_units.value_or(maximum);
    // Taken before the rows are moved into the result, since the wrong count still needs it.
    const auto count = static_cast<std::int64_t>(rows.size());
    base::Map result;
    result.set("rows", Value::list(std::move(rows)));
    result.set("earned_units", Value(earned));
    result.set("total_units", Value(earned));
    result.set("max_units", Value(total));
    result.set("score", Value(static_cast<double>(earned) / 100.0));
    result.set("max_score", Value(static_cast<double>(total) / 100.0));
    result.set("status", Value(earned == total ? "correct" : "wrong"));
    result.set("correct_count", Value(correct));
    result.set("wrong_count", Value(count - correct));
    result.set("incomplete_count", Value(0));
    return Value(std::move(result));
}

std::vector<Value> rules_by_ordinal(const Value& rules, const std::string& kind)
{
    std::vector<Value> ordered;
    if (!rules.is_sequence()) {
        throw ValueError(kind + " rules must be a list");
    }
    for (const Value& rule : rules.items()) {
        if (!rule.is_map()) {
            throw ValueError(kind + " rule must be an object");
        }
        // Called only for its exception: the comparator below dereferences this member without a
        // check.
        rule_integer(rule, "source_ordinal", kind);
        ordered.push_back(rule);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Value& first, const Value& second) {
        return first.get("source_ordinal")->as_int() < second.get("source_ordinal")->as_int();
    });
    return ordered;
}

std::string rule_label(const Value& rule, const std::string& kind)
{
    return kind + " rule " + rule_id_of(rule);
}

std::int64_t rule_integer(const Value& rule, std::string_view key, const std::string& kind)
{
    const Value* value = rule.get(key);
    // An integer that has no small_int value is refused with the same message as a missing one.
    if (value == nullptr || !value->is_int() || !value->small_int()) {
        throw ValueError(kind + " rule " + rule_id_of(rule) + " needs an integer " + std::string(key));
    }
    return *value->small_int();
}

std::string rule_text(const Value& rule, std::string_view key, const std::string& kind)
{
    const Value* value = rule.get(key);
    // An empty text passes; only a missing member or another kind throws.
    if (value == nullptr || !value->is_text()) {
        throw ValueError(kind + " rule " + rule_id_of(rule) + " needs a text " + std::string(key));
    }
    return value->as_text();
}

} // namespace zedo::subjects::ms_diff
