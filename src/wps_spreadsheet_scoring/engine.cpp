/*
 * Scores one workbook against a list of rules and returns a summary of the resulting rows. The
 * rules are checked and sorted first, so a faulty list throws before the workbook is opened.
 * Standard answers are then computed on a second thread while the calling thread loads the package
 * and its model. Both results meet in the evaluation context, and the rules are evaluated one
 * after another in sorted order.
 */
#include "wps_spreadsheet_scoring/engine.h"

#include <algorithm>
#include <future>
#include <set>
#include <utility>

#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules.h"
#include "wps_spreadsheet_scoring/workbook_model.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Integer;
using base::Value;

namespace {

// The source ordinal wins when present. The fallback is dereferenced unchecked, so a rule must
// have passed validate_rule first.
const Value& ordinal_of(const Value& rule)
{
    const Value* ordinal = rule.get("source_ordinal");
    return ordinal != nullptr ? *ordinal : *rule.get("ordinal");
}

} // namespace

Value::Items ordered_scoring_rules(const Value& rules)
{
    if (!rules.is_sequence()) {
        throw RuleConfigurationError("rules must be a list or tuple");
    }
    const auto& items = rules.items();
    if (items.empty()) {
        throw RuleConfigurationError("rules must contain at least one scoring rule");
    }
    if (items.size() > MAX_RESULT_ROWS) {
        throw RuleConfigurationError("scoring rule count exceeds the supported limit");
    }
    std::set<std::string> ids;
    std::set<std::int64_t> ordinals;
    Integer total = 0;
    for (const Value& rule : items) {
        validate_rule(rule, true);
        const std::string& id = rule.get("id")->as_text();
        if (!ids.insert(id).second) {
            throw RuleConfigurationError("duplicate scoring rule id: " + id);
        }
        const std::int64_t ordinal = ordinal_of(rule).as_int64();
        if (!ordinals.insert(ordinal).second) {
            throw RuleConfigurationError("duplicate scoring rule ordinal: " + std::to_string(ordinal));
        }
        total += rule.get("score_units")->as_int();
        // Checked after each addition, so the sum stops at the first rule that passes the limit; a
        // total equal to it is accepted.
        if (total > MAX_TOTAL_UNITS) {
            throw RuleConfigurationError("score total overflow");
        }
    }
    // Sorting a copy leaves the caller's list as it was. Ordinals are already known to be
    // distinct, so they settle the order.
    Value::Items ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Value& a, const Value& b) {
        const auto left = std::make_pair(ordinal_of(a).as_int64(), a.get("id")->as_text());
        const auto right = std::make_pair(ordinal_of(b).as_int64(), b.get("id")->as_text());
        return left < right;
    });
    return ordered;
}

WpsSpreadsheetScorer::WpsSpreadsheetScorer(PackageFactory package_factory)
    : m_package_factory(std::move(package_factory))
{
    // An empty factory is replaced here so that score can call it without a check.
    if (!m_package_factory) {
        m_package_factory = [](const std::string& path) { return std::make_unique<XlsxPackage>(path); };
    }
}

Value WpsSpreadsheetScorer::score(const std::string& workbook_path, const Value& rules) const
{
    const Value::Items ordered = ordered_scoring_rules(rules);
    EvaluationContext context = create_evaluation_context();
    for (const Value& rule : ordered) {
        prepare_evaluation_rule(rule, context);
    }
    // The rows' standard answers depend on the rules alone (a large expected value takes long to summarise):
    // they are made while the workbook is opened and read.
    std::future<std::vector<Value>> standards = std::async(std::launch::async, [&ordered] {
        std::vector<Value> answers;
        answers.reserve(ordered.size());
        for (const Value& rule : ordered) {
            answers.push_back(safe_standard_answer(rule));
        }
        return answers;
    });
    const std::unique_ptr<XlsxPackage> package = m_package_factory(workbook_path);
    const WorkbookModel& model = package->model();
    // Waits for the task and rethrows anything it threw.
    std::vector<Value> answers = standards.get();
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        // Answers are keyed by the rule's address, so ordered must not be copied or resized before
        // evaluation, which passes these same elements.
        context.standard_answers.emplace(&ordered[index], std::move(answers[index]));
    }
    Value::Items rows;
    rows.reserve(ordered.size());
    for (const Value& rule : ordered) {
        rows.push_back(evaluate_validated_rule(model, rule, &context));
    }
    return summarize_rows(rows);
}

WorkbookScorer wps_spreadsheet_workbook_scorer()
{
    // Copies of the returned callable share one scorer, which lives as long as the last of them.
    return [scorer = std::make_shared<WpsSpreadsheetScorer>()](const std::string& path, const Value& rules) {
        return scorer->score(path, rules);
    };
}

} // namespace zedo::wps_spreadsheet_scoring
