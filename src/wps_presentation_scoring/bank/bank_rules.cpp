/*
 * Checks that the scoring rules of one question agree with its practice steps and with the scored
 * clauses of its prompt. scoring_rules first makes sure that rules and clauses pair off one to
 * one, then goes through the rules in order, testing keys, id, step, clause text and units before
 * the type-specific schema. The units are summed per step on the way and compared with the steps
 * at the end. The order matters, since later tests read keys that earlier ones have proved
 * present. The first failure throws a ValueError.
 */
#include "wps_presentation_scoring/bank/bank_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/errors.h"
#include "wps_presentation_scoring/model/node.h"
#include "wps_presentation_scoring/rules/artifacts.h"
#include "wps_presentation_scoring/rules/result.h"
#include "wps_presentation_scoring/rules/schema.h"

namespace zedo::wps_presentation_scoring::bank {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw base::ValueError(message); }

std::string padded(std::int64_t number, int width)
{
    std::string text = std::to_string(number);
    // max keeps a number longer than the width whole instead of turning a negative count into a
    // huge length: 7 gives "007" and 1000 stays "1000" at width 3.
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

void rule_keys(const base::Value& rule, const std::string& id)
{
    if (!rule.is_map()) {
        refuse("question " + id + " scoring rule schema is invalid");
    }
    std::size_t count = 0;
    for (const auto key : {"clause_id", "knowledge_point", "requirement", "rule_id", "score_units", "step_id", "type"}) {
        count += rule.as_map().contains(key) ? 1 : 0;
    }
    // A rule holds its expected value either directly or as a digest, exactly one of the two. With
    // the seven common keys that makes 8, or 9 with a selector, and any other total means an
    // unknown key.
    const bool expected = rule.as_map().contains("expected");
    const bool digest = rule.as_map().contains("expected_sha256");
    const std::size_t extra = rule.as_map().contains("selector") ? 1 : 0;
    if (count != 7 || expected == digest || rule.as_map().size() != 8 + extra) {
        refuse("question " + id + " scoring rule schema is invalid");
    }
}

void rule_schema(const base::Value& rule, const std::string& id, const std::string& rule_id)
{
    // The dereferenced lookups here rely on rule_keys having run first.
    const bool artifact = text_is(*rule.get("type"), "candidate_artifact");
    if (artifact && (id != "WPSPRESENT-Q002" || !text_is(*rule.get("step_id"), "Q002-S06"))) {
        refuse("candidate artifact rule is outside Q002-S06");
    }
    try {
        artifact ? validate_candidate_artifact_rule(rule) : static_cast<void>(validate_rule_schema(rule));
    } catch (const base::Error& error) {
        // The schema error is rethrown with the question and rule ids, which the validators are
        // not given.
        refuse("question " + id + " invalid scoring rule " + rule_id + ": " + error.what());
    }
}

} // namespace

double half_units(const base::Value* value, const std::string& description, bool positive)
{
    if (value == nullptr || !value->is_number() || value->is_decimal()) {
        refuse(description + " must be an exact half-unit number");
    }
    const double units = value->is_int() ? value->as_int().get_d() : value->as_float();
    // This has to precede the half-unit test, which infinity would pass because its floor equals
    // itself.
    if (!std::isfinite(units)) {
        refuse(description + " must be finite");
    }
    // Doubling a whole or half count gives a whole number: 2.5 becomes 5 and passes, 0.25 becomes
    // 0.5 and is refused. Zero and negative halves pass unless `positive` is set.
    if (std::floor(units * 2) != units * 2) {
        refuse(description + " must preserve exact half-unit precision");
    }
    if (positive && units <= 0) {
        refuse(description + " must be positive");
    }
    return units;
}

void scoring_rules(const base::Value& question, const std::string& id, const std::string& number,
                   const std::vector<Step>& steps, const ClauseContract& contract)
{
    const base::Value& rules = question.as_map().at("scoring_rules");
    if (!rules.is_list() || rules.items().empty()) {
        refuse("question " + id + " scoring rules are required");
    }
    const base::Value clauses = extract_scored_clauses(*question.get("prompt"), id, std::nullopt, &contract);
    // The pointers refer to elements of `clauses`, which must stay alive and unchanged while the
    // map is in use.
    std::map<std::string, const base::Value*> by_id;
    for (const auto& clause : clauses.items()) {
        by_id[clause.as_map().at("id").as_text()] = &clause;
    }
    std::set<std::string> wanted;
    for (const auto& [clause_id, clause] : by_id) {
        wanted.insert(clause_id);
    }
    // covered_clause_ids also refuses duplicate and malformed ids, so equal sets mean one rule for
    // each clause, and the by_id lookup below cannot miss.
    if (covered_clause_ids(rules) != wanted) {
        refuse("question " + id + " scoring-rule clause coverage is incomplete");
    }
    std::map<std::string, double> step_units;
    for (std::size_t m = 0; m < rules.items().size(); ++m) {
        const base::Value& rule = rules.items()[m];
        rule_keys(rule, id);
        // Ids follow the position in the list, so the first rule of question 002 must be
        // "Q002-R001". Moving or removing a rule means renumbering those after it.
        const std::string rule_id = "Q" + number + "-R" + padded(static_cast<std::int64_t>(m + 1), 3);
        if (!text_is(*rule.get("rule_id"), rule_id)) {
            refuse("question " + id + " scoring rule ids are invalid");
        }
        const auto step = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return text_is(*rule.get("step_id"), s.id); });
        if (step == steps.end()) {
            refuse("question " + id + " scoring rule step is invalid");
        }
        const base::Value& clause = *by_id.at(rule.get("clause_id")->as_text());
        if (!rule_equal(clause.as_map().at("step_ordinal"), base::Value(step->ordinal))) {
            refuse("question " + id + " scoring rule crosses practice steps");
        }
        if (!rule_equal(*rule.get("requirement"), clause.as_map().at("text"))) {
            refuse("question " + id + " scoring rule requirement drifted from prompt");
        }
        if (!text_is(*rule.get("knowledge_point"), step->label)) {
            refuse("question " + id + " scoring rule knowledge point is invalid");
        }
        step_units[step->id] += half_units(rule.get("score_units"), "scoring rule units", true);
        rule_schema(rule, id, rule_id);
    }
    for (const auto& step : steps) {
        // Exact comparison of doubles works because halves are exact in binary: 0.5 and 1.5 add up
        // to exactly 2. A step that no rule names counts as 0 here.
        if (step_units[step.id] != step.units) {
            refuse("question " + id + " rule units do not match " + step.id);
        }
    }
}

} // namespace zedo::wps_presentation_scoring::bank
