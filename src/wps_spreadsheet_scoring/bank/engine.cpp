/*
 * Turns a list of scoring rules and a workbook path into one summarised result. The rule list is
 * checked and sorted first, so a bad list raises before the package factory is called. The sorted
 * copy then serves three steps: preparing the evaluation context, building the standard answers on
 * pool tasks, and evaluating the rules against the model. The context carries the prepared state
 * and finished answers between them, and finds answers by the rules' addresses in that copy.
 */
#include "base/paths.h"
#include "wps_spreadsheet_scoring/bank/engine.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>
#include <utility>

#include "base/worker_pool.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Integer;
using base::Value;

namespace {

constexpr std::size_t MAX_VALIDATION_WORKERS = 4;

// A `source_ordinal` wins over `ordinal`: with 7 and 2 the rule counts as 7. The fallback is
// dereferenced unchecked, so call this only for rules that passed `validate_rule`.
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
    // Each rule is validated on the worker pool (a large expected value takes a while); the errors are then
    // raised in the rules' order, each before the checks of the rules after it.
    std::vector<std::exception_ptr> refusals(items.size());
    // Workers draw indexes from this shared counter, so each rule is validated once and each
    // `refusals` slot has a single writer, whatever order the workers finish in.
    std::atomic<std::size_t> next{0};
    base::run_on_workers(MAX_VALIDATION_WORKERS, [&] {
        for (std::size_t index = next++; index < items.size(); index = next++) {
            try {
                validate_rule(items[index], true);
            } catch (...) {
                refusals[index] = std::current_exception();
            }
        }
    });
    std::set<std::string> ids;
    std::set<std::int64_t> ordinals;
    Integer total = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const Value& rule = items[index];
        // This must come before the lookups below, which dereference `id` and `score_units`
        // without a null check.
        if (refusals[index]) {
            std::rethrow_exception(refusals[index]);
        }
        const std::string& id = rule.get("id")->as_text();
        if (!ids.insert(id).second) {
            throw RuleConfigurationError("duplicate scoring rule id: " + id);
        }
        const std::int64_t ordinal = ordinal_of(rule).as_int64();
        if (!ordinals.insert(ordinal).second) {
            throw RuleConfigurationError("duplicate scoring rule ordinal: " + std::to_string(ordinal));
        }
        total += rule.get("score_units")->as_int();
        // Checked after each addition, so the error comes at the first rule that passes the limit;
        // a total equal to it is accepted.
        if (total > MAX_TOTAL_UNITS) {
            throw RuleConfigurationError("score total overflow");
        }
    }
    // Sorting a copy leaves the caller's list alone. Ordinals are distinct by now, so the id in
    // the key never has to break a tie.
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
    if (!m_package_factory) {
        m_package_factory = [](const std::string& path) { return std::make_unique<XlsxPackage>(base::utf8_path(path)); };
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
    // they are made on the worker pool while the workbook is opened and read, a few rules per task.
    constexpr std::size_t RULES_PER_TASK = 4;
    std::vector<base::PoolTask<std::vector<Value>>> standards;
    // Ten rules give three tasks, starting at 0, 4 and 8; `std::min` stops the last after two
    // rules.
    for (std::size_t first = 0; first < ordered.size(); first += RULES_PER_TASK) {
        standards.push_back(base::submit_task([&ordered, first] {
            std::vector<Value> answers;
            for (std::size_t index = first; index < std::min(first + RULES_PER_TASK, ordered.size()); ++index) {
                answers.push_back(safe_standard_answer(ordered[index]));
            }
            return answers;
        }));
    }
    const std::unique_ptr<XlsxPackage> package = m_package_factory(workbook_path);
    // The model is a reference obtained from `package`, which therefore has to live until
    // evaluation ends.
    const WorkbookModel& model = package->model();
    for (std::size_t task = 0; task < standards.size(); ++task) {
        std::vector<Value> answers = standards[task].get();
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // Answer 2 of task 1 belongs to rule 1 * 4 + 2 = 6. The key is that rule's address, so
            // `ordered` must not be resized, re-sorted or copied for evaluation after this.
            context.standard_answers.emplace(&ordered[task * RULES_PER_TASK + i], std::move(answers[i]));
        }
    }
    // Rules read different sheets and cells, and range rules take long: they are evaluated on threads.
    constexpr unsigned MAX_WORKERS = 6;
    return summarize_rows(evaluate_validated_rules(model, ordered, context, MAX_WORKERS));
}

WorkbookScorer wps_spreadsheet_workbook_scorer()
{
    // The shared pointer lets copies of the returned callable use one scorer and keeps it alive as
    // long as any of them.
    return [scorer = std::make_shared<WpsSpreadsheetScorer>()](const std::string& path, const Value& rules) {
        return scorer->score(path, rules);
    };
}

} // namespace zedo::wps_spreadsheet_scoring
