/*
 * Turns a question's rules and one candidate file into scored rows. The constructor checks the
 * question and takes out its rule list; each score call then selects rules, reads the package into
 * one model, evaluates the rules in order and aggregates the rows. Faults follow two paths: a file
 * that cannot be read becomes an "incomplete" row per rule, while a fault in the question or a
 * rule is thrown as RuleConfigurationError and ends the call without a result.
 */
#include "wps_presentation_scoring/rules/engine.h"

#include <cmath>
#include <system_error>

#include "base/errors.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/rules/artifacts.h"
#include "wps_presentation_scoring/rules/rules.h"

namespace zedo::wps_presentation_scoring {

namespace {

const std::string QUESTION = "<question>";

// Gives null both for an absent key and for a rule that is not a map, so callers need no check of
// their own.
base::Value rule_value(const base::Value& rule, std::string_view key)
{
    const base::Value* value = rule.is_map() ? rule.get(key) : nullptr;
    return value == nullptr ? base::Value() : *value;
}

// Prefers "rule_id" to "id", the reverse of fault_rule_id. A rule with rule_id "r1" and id "x" is
// "r1" in its row, but "x" when score wraps an error from its evaluation.
std::string row_rule_id(const base::Value& rule)
{
    for (const auto key : {"rule_id", "id"}) {
        const base::Value value = rule_value(rule, key);
        if (value.is_text() && !value.as_text().empty()) {
            return value.as_text();
        }
    }
    return "<rule>";
}

// The id a configuration fault names: `id` when it holds a value, else `rule_id`.
std::string fault_rule_id(const base::Value& rule)
{
    const base::Value id = rule_value(rule, "id");
    if (base::truthy(id) && id.is_text()) {
        return id.as_text();
    }
    return row_rule_id(rule);
}

// The rule's units as stored: a whole number or a half-unit fraction.
base::Value score_units(const base::Value& rule)
{
    const base::Value units = rule_value(rule, "score_units");
    // NaN and infinity are refused along with non-numbers, as they would spoil a sum of units.
    if (!units.is_int() && !(units.is_float() && std::isfinite(units.as_float()))) {
        throw RuleConfigurationError(row_rule_id(rule), "rule requires score_units");
    }
    return units;
}

// Scoring is all or nothing: a rule worth 3 units earns 3 when its status is "correct" and 0 for
// another status, with max_units 3 either way. The units are read first, so a rule without usable
// units throws before a row is begun.
base::Value make_row(const base::Value& rule, const base::Value& expected, const base::Value& actual,
                     const std::string& status)
{
    const base::Value units = score_units(rule);
    base::Map row;
    row.set("rule_id", row_rule_id(rule));
    for (const auto key : {"step_id", "knowledge_point", "requirement"}) {
        row.set(key, rule_value(rule, key));
    }
    row.set("expected", expected);
    row.set("actual", actual);
    row.set("status", status);
    row.set("earned_units", status == "correct" ? units : base::Value(0));
    row.set("max_units", units);
    return base::Value(std::move(row));
}

// Every rule incomplete with one file-level issue as its actual value.
PresentationScoreResult file_fault(const std::vector<base::Value>& rules, const base::Value& issue)
{
    std::vector<base::Value> rows;
    for (const auto& rule : rules) {
        // The pointer is tested, not the value, so an "expected" that is present but null is kept.
        // Only an absent one falls back to expected_sha256, and the row shows null if that is
        // absent too.
        const base::Value* expected = rule.get("expected");
        // make_row still checks score_units, so a rule without them throws even when the candidate
        // file is the first problem.
        rows.push_back(make_row(rule, expected != nullptr ? *expected : rule_value(rule, "expected_sha256"), issue,
                                "incomplete"));
    }
    return aggregate_rows(rows);
}

base::Value issue_object(std::string_view kind, const std::string& message = {})
{
    base::Map issue;
    issue.set("candidate_issue", kind);
    if (!message.empty()) {
        issue.set("message", message);
    }
    return base::Value(std::move(issue));
}

} // namespace

WpsPresentationScorer::WpsPresentationScorer(base::Value question) : m_question(std::move(question))
{
    // The checks read m_question because the parameter has already been moved from.
    if (!m_question.is_map()) {
        throw RuleConfigurationError(QUESTION, "question must be a dictionary");
    }
    const base::Value* rules = m_question.get("scoring_rules");
    if (rules == nullptr || !rules->is_list() || rules->items().empty()) {
        throw RuleConfigurationError(QUESTION, "scoring_rules must be non-empty");
    }
    m_rules = rules->items();
}

// Without a step id the rules come back unfiltered. The id is checked against practice_steps and
// not against the rules, so a listed step that has no rules gives an empty selection, while an
// unlisted one throws even if rules carry it.
std::vector<base::Value> WpsPresentationScorer::selected_rules(const std::optional<std::string>& step_id) const
{
    if (!step_id) {
        return m_rules;
    }
    bool known = false;
    if (const base::Value* steps = m_question.get("practice_steps"); steps != nullptr && steps->is_list()) {
        for (const auto& step : steps->items()) {
            known = known || text_is(rule_value(step, "id"), *step_id);
        }
    }
    if (!known) {
        throw RuleConfigurationError(QUESTION, "unknown step_id: " + *step_id);
    }
    std::vector<base::Value> selected;
    for (const auto& rule : m_rules) {
        if (text_is(rule_value(rule, "step_id"), *step_id)) {
            selected.push_back(rule);
        }
    }
    return selected;
}

PresentationScoreResult WpsPresentationScorer::score(const std::filesystem::path& path,
                                                     const std::optional<std::string>& step_id) const
{
    // Done before the file is touched, so an unknown step id throws whether or not the candidate
    // exists.
    const std::vector<base::Value> rules = selected_rules(step_id);
    std::error_code error;
    // The error_code overload does not throw; a folder or a path whose status cannot be read also
    // ends up as "missing-file".
    if (!std::filesystem::is_regular_file(path, error)) {
        return file_fault(rules, issue_object("missing-file"));
    }
    // Declared outside the try block so that it outlives it. The block covers reading only, which
    // keeps errors from rule evaluation from being reported as an unreadable package.
    std::optional<PresentationModel> model;
    try {
        model.emplace(PresentationModel::from_package(PptxPackage(path)));
    } catch (const base::Error& failure) {
        return file_fault(rules, issue_object("unreadable-package", failure.what()));
    } catch (const std::filesystem::filesystem_error& failure) {
        return file_fault(rules, issue_object("unreadable-package", failure.what()));
    }
    std::vector<base::Value> rows;
    for (const auto& rule : rules) {
        RuleResult outcome;
        try {
            // A candidate_artifact rule is given the file path; the other rules share the one
            // model built above.
            outcome = text_is(rule_value(rule, "type"), "candidate_artifact") ? evaluate_candidate_artifact(path, rule)
                                                                               : evaluate_rule(*model, rule);
        } catch (const RuleConfigurationError&) {
            // Rethrown unchanged to keep the rule id it was raised with; the next handler puts
            // fault_rule_id on other base errors.
            throw;
        } catch (const base::Error& failure) {
            throw RuleConfigurationError(fault_rule_id(rule), failure.what());
        }
        // The row shows the expected value that the evaluator returned, which need not be the
        // rule's own entry.
        rows.push_back(make_row(rule, outcome.expected, outcome.actual, outcome.status));
    }
    return aggregate_rows(rows);
}

} // namespace zedo::wps_presentation_scoring
