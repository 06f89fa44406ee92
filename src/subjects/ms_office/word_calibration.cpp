/*
 * Replaces the scores of a computed result with those captured for the same snapshot. Rows are
 * joined to the captured data in two hops, from the row's rule id to the rule and from there to
 * its source ordinal. For a single practice step, practice_step_reference first cuts the captured
 * data down to the rules its rows use; calibrated_ms_word_result then writes the totals and
 * rebuilds the rows. The rebuilt rows must reproduce the captured correct rules and total,
 * otherwise an exception is raised and no result is returned.
 */
#include "subjects/ms_office/word_calibration.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/errors.h"
#include "subjects/ms_office/word_bank.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::subjects {

using base::Value;

namespace {

// The source ordinal of each rule by rule id; 0 for a rule without a readable one.
std::map<std::string, std::int64_t> ordinals_by_rule_id(const Value& rules)
{
    std::map<std::string, std::int64_t> ordinals;
    for (const Value& rule : wps_word_scoring::sequence_items(&rules)) {
        const Value* id = rule.get("id");
        if (id != nullptr && id->is_text()) {
            // emplace keeps the first rule when an id occurs twice. Rules without a text id are
            // left out, and rows that refer to them get ordinal 0.
            ordinals.emplace(id->as_text(), ms_word_integer(rule.get("source_ordinal")).value_or(0));
        }
    }
    return ordinals;
}

std::int64_t row_ordinal(const Value& row, const std::map<std::string, std::int64_t>& ordinals)
{
    const Value* id = row.get("rule_id");
    // The search is skipped for a rule id that is not text, and end() stands for both failures, so
    // one test below covers them.
    const auto found = id != nullptr && id->is_text() ? ordinals.find(id->as_text()) : ordinals.end();
    return found != ordinals.end() ? found->second : 0;
}

std::int64_t row_maximum(const Value& row)
{
    return ms_word_integer(row.get("max_units")).value_or(0);
}

// The pointer leads into `result` and holds only as long as that value lives unchanged. Null means
// no list of rows, which callers treat like an empty one.
const Value::Items* result_rows(const Value& result)
{
    const Value* rows = result.get("rows");
    return rows != nullptr && rows->is_sequence() ? &rows->items() : nullptr;
}

// One captured row: its earned units, correctness, status and the captured candidate answer.
Value captured_row(const Value& row, std::int64_t ordinal, const CapturedReference& captured,
                   const std::set<std::int64_t>& correct)
{
    std::int64_t earned = 0;
    // The presence of any rule units switches the whole calculation: a rule absent from them then
    // earns 0, even if it is among the correct ordinals. Without units, a correct rule earns the
    // maximum stated in its row.
    if (!captured.rule_score_units.empty()) {
        const auto found = captured.rule_score_units.find(ordinal);
        earned = found != captured.rule_score_units.end() ? found->second : 0;
    } else if (correct.count(ordinal) > 0) {
        earned = row_maximum(row);
    }
    // With rule units, partial credit counts as correct: 50 of 100 units gives "correct", and just
    // 0 or less gives "wrong".
    const bool is_correct = captured.rule_score_units.empty() ? correct.count(ordinal) > 0 : earned > 0;
    const auto answer = captured.candidate_answers.find(ordinal);
    // Starts from a copy, so fields that are not set below keep their computed values.
    Value calibrated = row;
    base::Map& map = calibrated.as_map();
    map.set("earned_units", Value(earned));
    // A point is 100 units, so 250 units become 2.5 points.
    map.set("points", Value(static_cast<double>(earned) / 100.0));
    map.set("correct", Value(is_correct));
    map.set("status", Value(is_correct ? "correct" : "wrong"));
    map.set("candidate_answer", Value(answer != captured.candidate_answers.end() ? answer->second : std::string()));
    return calibrated;
}

// Builds the new rows and adds up what they earn, then holds both against the captured data.
// Nothing is returned unless they agree.
Value calibrated_rows(const Value::Items& rows, const Value& rules, const CapturedReference& captured)
{
    const auto ordinals = ordinals_by_rule_id(rules);
    const std::set<std::int64_t> correct(captured.correct_rule_ordinals.begin(), captured.correct_rule_ordinals.end());
    Value calibrated = Value::list();
    std::vector<std::int64_t> correct_ordinals;
    std::int64_t earned = 0;
    for (const Value& row : rows) {
        const std::int64_t ordinal = row_ordinal(row, ordinals);
        Value next = captured_row(row, ordinal, captured, correct);
        if (next.get("correct")->as_bool()) {
            correct_ordinals.push_back(ordinal);
        }
        earned += next.get("earned_units")->as_int64();
        calibrated.append(std::move(next));
    }
    std::vector<std::int64_t> expected = captured.correct_rule_ordinals;
    // Both lists are sorted because rows may come in another order than the captured ordinals.
    // Repeats are kept, so two correct rows for rule 4 do not match a single captured 4.
    std::sort(expected.begin(), expected.end());
    std::sort(correct_ordinals.begin(), correct_ordinals.end());
    if (correct_ordinals != expected || earned != captured.total_units.value_or(0)) {
        throw base::ValueError("reference correct-rule calibration does not match captured total");
    }
    return calibrated;
}

std::int64_t status_count(const Value& rows, std::string_view status)
{
    return std::count_if(rows.items().begin(), rows.items().end(), [&](const Value& row) {
        const Value* value = row.get("status");
        return value != nullptr && value->is_text() && value->as_text() == status;
    });
}

} // namespace

CapturedReference practice_step_reference(const Value& result, const Value& rules, const CapturedReference& captured)
{
    const auto ordinals = ordinals_by_rule_id(rules);
    std::set<std::int64_t> row_ordinals;
    const Value::Items* rows = result_rows(result);
    // A result without rows runs over an empty list, which leaves the set empty and so drops the
    // captured ordinals and units.
    for (const Value& row : rows != nullptr ? *rows : Value::Items()) {
        row_ordinals.insert(row_ordinal(row, ordinals));
    }
    CapturedReference narrowed;
    // Answers are copied without narrowing. That does no harm to the outcome, since captured_row
    // looks them up by a row's ordinal and ignores the rest.
    narrowed.candidate_answers = captured.candidate_answers;
    for (const std::int64_t ordinal : captured.correct_rule_ordinals) {
        if (row_ordinals.count(ordinal) > 0) {
            narrowed.correct_rule_ordinals.push_back(ordinal);
        }
    }
    std::sort(narrowed.correct_rule_ordinals.begin(), narrowed.correct_rule_ordinals.end());
    std::int64_t total = 0;
    for (const auto& [ordinal, units] : captured.rule_score_units) {
        // With captured units of 100, 50 and 75 for rules 1, 2 and 5 and rows for 2 and 5, the
        // kept total is 125.
        if (row_ordinals.count(ordinal) > 0) {
            narrowed.rule_score_units[ordinal] = units;
            total += units;
        }
    }
    // Applies when nothing was captured per rule or none of it belongs to these rows. The sum uses
    // the rows' own maxima, as captured_row does in the same case, so the total agrees with what
    // the rows will earn.
    if (narrowed.rule_score_units.empty() && rows != nullptr) {
        const std::set<std::int64_t> kept(narrowed.correct_rule_ordinals.begin(), narrowed.correct_rule_ordinals.end());
        for (const Value& row : *rows) {
            total += kept.count(row_ordinal(row, ordinals)) > 0 ? row_maximum(row) : 0;
        }
    }
    narrowed.total_units = total;
    return narrowed;
}

Value calibrated_ms_word_result(const Value& result, const Value& rules, const CapturedReference& captured)
{
    // A result that is not a map is replaced by an empty one, so the totals can be set in any
    // case.
    Value calibrated = result.is_map() ? result : Value(base::Map());
    base::Map& map = calibrated.as_map();
    // Read from `result` and not from the copy, so the computed score survives although
    // `earned_units` is overwritten next.
    map.set("raw_earned_units", Value(ms_word_integer(result.get("earned_units")).value_or(0)));
    map.set("earned_units", Value(captured.total_units.value_or(0)));
    map.set("reference_snapshot_calibrated", Value(true));
    const Value::Items* rows = result_rows(result);
    // Without rows there is nothing to compare with the total, so the captured total is taken as
    // it stands and the counts are not touched.
    if (rows == nullptr || rows->empty()) {
        return calibrated;
    }
    const Value replaced = calibrated_rows(*rows, rules, captured);
    map.set("rows", replaced);
    map.set("correct_count", Value(status_count(replaced, "correct")));
    map.set("wrong_count", Value(status_count(replaced, "wrong")));
    // captured_row gives each row either "correct" or "wrong", so no row is left incomplete.
    map.set("incomplete_count", Value(0));
    return calibrated;
}

} // namespace zedo::subjects
