#pragma once

// The spreadsheet rule language: validation of rule trees, the evaluation context with its work budget and
// caches, and the evaluation of a rule into one score row.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

class WorkbookModel;

inline constexpr std::size_t MAX_COMPOSITE_DEPTH = 16;
inline constexpr std::size_t MAX_COMPOSITE_NODES = 256;
inline constexpr long MAX_EVALUATION_WORK = 200000;

struct CellRangePlan;

/// The state of one scoring call: the work budget shared by all its rules and the caches filled by
/// `prepare_evaluation_rule`, the formula matchers' caches among them (its base). It holds no model data.
struct EvaluationContext : FormulaCaches {
    long limit = MAX_EVALUATION_WORK;
    long work = 0;
    /// The safe standard answers of top-level rules made before the evaluation, by the rule's address.
    std::unordered_map<const base::Value*, base::Value> standard_answers;
    /// Plans of `cell_range_equals` expected values by their hash; a hit is checked against the value itself.
    std::unordered_map<std::size_t, std::vector<std::pair<base::Value, std::shared_ptr<const CellRangePlan>>>>
        range_plans;
    /// The same plans by the payload of an expected value met before (kept alive by `range_plans`): the rows of
    /// a prepared rule find their plan without hashing and comparing its expected value again.
    std::unordered_map<const void*, std::shared_ptr<const CellRangePlan>> range_plans_by_payload;
};

/// Thrown when a context's work passes its limit; the evaluation of the top-level rule turns it into a row.
struct WorkLimitReached {};

/// Counts one work unit; past the context's limit it throws WorkLimitReached.
void consume_work(EvaluationContext& context);

/// What the rules read: a workbook model (records made on demand) or a model given as plain values.
class RuleModel {
public:
    RuleModel(const WorkbookModel& model) : m_workbook(&model) {}
    RuleModel(const base::Value& model) : m_value(&model) {}
    Selection select(const std::vector<SelectorToken>& tokens) const;

private:
    const WorkbookModel* m_workbook = nullptr;
    const base::Value* m_value = nullptr;
};

/// Validates the whole rule tree without reading model data and without changing the rule; returns the
/// operator name. Raises RuleConfigurationError or SelectorSyntaxError.
std::string validate_rule(const base::Value& rule, bool require_ordinal = false);

/// A fresh context.
EvaluationContext create_evaluation_context();

/// Walks a validated tree and fills the context's caches with what its expected values need.
void prepare_evaluation_rule(const base::Value& rule, EvaluationContext& context);

/// The row of one validated rule. A fresh context is used when none is given. A rule evaluated after the
/// context's work passed its limit gives a wrong row with {"state": "work_limit"}.
base::Value evaluate_validated_rule(const RuleModel& model, const base::Value& rule,
                                    EvaluationContext* context = nullptr);

/// The rows of validated top-level rules, in their order, exactly as `evaluate_validated_rule` would give them
/// one after another on `context` (the work budget runs on from rule to rule, and an error of a rule is raised
/// only when the rules before it ended without one). The rules are evaluated on up to `workers` threads of the
/// worker pool, each with its own copy of the prepared context; the budget is then settled in order. The
/// context's work ends as the sequential evaluation would leave it.
base::Value::Items evaluate_validated_rules(const RuleModel& model, const base::Value::Items& rules,
                                            EvaluationContext& context, unsigned workers);

/// `validate_rule` without a required ordinal, then `evaluate_validated_rule` with a fresh context.
base::Value evaluate_rule(const RuleModel& model, const base::Value& rule);

/// The child rule of a composite: the parent's metadata without its structural fields and standard answer,
/// overlaid with the assertion, with the id "{parent id}#{position}" and no units.
base::Value _child_rule(const base::Value& parent, const base::Value& assertion, std::size_t position);

} // namespace zedo::wps_spreadsheet_scoring
