/*
 * Checks rule trees, fills the caches they need and evaluates them into score rows under a shared
 * work budget. The order is validation, then optional preparation, then evaluation, because the
 * later passes dereference fields that only validation has proved present. Each pass walks a
 * composite by building its children anew with _child_rule, so a child is a temporary and only
 * top-level rules can be found by address. Evaluation counts work in the context, and passing the
 * limit unwinds the whole top-level rule into a single wrong row. Several rules can run on workers
 * with copied contexts, after which the budget is settled in rule order.
 */
#include "wps_spreadsheet_scoring/rules/rules.h"

#include "base/safe_json.h"
#include "base/worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <vector>

#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/rules/operators.h"
#include "wps_spreadsheet_scoring/rules/range_operators.h"
#include "wps_spreadsheet_scoring/rules/source37081.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// Two places depend on this list: check_structure refuses these fields where an operator does not
// allow them, and _child_rule keeps a child from inheriting them. A field added here is affected
// in both ways.
constexpr std::array<std::string_view, 6> STRUCTURAL_FIELDS = {"operator",  "selector",   "expected",
                                                               "tolerance", "assertions", "rules"};

bool composite(std::string_view name)
{
    return name == "all" || name == "any";
}

std::string operator_of(const Value& rule)
{
    // An absent operator means "equals", but one that is present and null is an error, reported by
    // its type name.
    const Value* op = rule.get("operator");
    if (op == nullptr) {
        return "equals";
    }
    if (!op->is_text() || (!composite(op->as_text()) && !is_atomic_operator(op->as_text()))) {
        std::string shown = op->is_text() ? op->as_text() : std::string(op->type_name());
        throw RuleConfigurationError("unknown rule operator: " + shown);
    }
    return op->as_text();
}

void check_structure(const Value& rule, const std::string& op)
{
    std::vector<std::string> conflicts;
    for (std::string_view field : STRUCTURAL_FIELDS) {
        // A composite may carry both "assertions" and "rules" as far as this check goes;
        // checked_assertions refuses the pair later. "tolerance" is accepted only for atomic
        // operators that take one.
        const bool allowed = composite(op) ? (field == "operator" || field == "assertions" || field == "rules")
                                           : (field == "operator" || field == "selector" || field == "expected" ||
                                              (field == "tolerance" && takes_tolerance(op)));
        if (!allowed && rule.get(field) != nullptr) {
            conflicts.emplace_back(field);
        }
    }
    if (conflicts.empty()) {
        return;
    }
    // Sorting makes the message independent of the order of STRUCTURAL_FIELDS.
    std::sort(conflicts.begin(), conflicts.end());
    std::string joined;
    for (const auto& name : conflicts) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    throw RuleConfigurationError(op + " rule contains conflicting structural field(s): " + joined);
}

// The children of a validated composite.
const Value::Items& assertions_of(const Value& rule)
{
    const Value* list = rule.get("assertions");
    // Validation has left exactly one of the two lists, so "rules" is present whenever
    // "assertions" is not. The returned reference points into the rule, which must outlive it.
    return (list != nullptr ? list : rule.get("rules"))->items();
}

const Value::Items& checked_assertions(const Value& rule)
{
    const Value* assertions = rule.get("assertions");
    const Value* rules = rule.get("rules");
    // The two tests are equal when both lists are given or both are absent, and either case is an
    // error. A list field that holds null counts as given and fails the next check.
    if ((assertions == nullptr) == (rules == nullptr)) {
        throw RuleConfigurationError("composite rule must contain exactly one assertions list");
    }
    const Value& list = assertions != nullptr ? *assertions : *rules;
    if (!list.is_list() || list.items().empty()) {
        throw RuleConfigurationError("composite rule assertions must be a non-empty list");
    }
    if (list.items().size() > MAX_COMPOSITE_NODES) {
        throw RuleConfigurationError("composite rule exceeds the supported assertion count");
    }
    for (const Value& entry : list.items()) {
        if (!entry.is_map()) {
            throw RuleConfigurationError("composite rule assertions must be dictionaries");
        }
    }
    return list.items();
}

void check_record(const Value& rule, std::size_t depth, bool require_ordinal)
{
    if (!rule.is_map()) {
        throw RuleConfigurationError("rule must be a dictionary");
    }
    validate_rule_input_aliases(rule);
    static const Value null_value;
    // A missing id is passed on as null so that validate_rule_id decides about it; the second
    // argument tells it whether this is a child.
    const Value* id = rule.get("id");
    validate_rule_id(id != nullptr ? *id : null_value, depth > 0);
    const Value* units = rule.get("score_units");
    if (units == nullptr || !is_strict_integer(*units) || units->as_int() < 0) {
        throw RuleConfigurationError("rule score_units must be a non-negative integer");
    }
    // "source_ordinal" wins over "ordinal". A child inherits these fields from its parent, so they
    // are checked again there even though validate_tree requires no ordinal of children.
    const Value* ordinal = rule.get("source_ordinal");
    if (ordinal == nullptr) {
        ordinal = rule.get("ordinal");
    }
    if (require_ordinal || ordinal != nullptr) {
        validate_rule_ordinal(ordinal != nullptr ? *ordinal : null_value, true);
    }
}

std::string validate_tree(const Value& rule, std::size_t depth, std::size_t& nodes, bool require_ordinal)
{
    if (depth > MAX_COMPOSITE_DEPTH) {
        throw RuleConfigurationError("composite rule exceeds the supported depth");
    }
    // The counter is shared by the whole tree and includes composites. A root with 256 assertions
    // passes checked_assertions but fails here, since the root is node 1 and the last child would
    // be node 257; a flat composite can hold 255.
    if (++nodes > MAX_COMPOSITE_NODES) {
        throw RuleConfigurationError("composite rule exceeds the supported node count");
    }
    check_record(rule, depth, require_ordinal);
    const std::string op = operator_of(rule);
    check_structure(rule, op);
    if (composite(op)) {
        const auto& entries = checked_assertions(rule);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Validating the merged child, not the raw assertion, checks the same record that
            // evaluation will later build, with the same one-based position in its id.
            validate_tree(_child_rule(rule, entries[i], i + 1), depth + 1, nodes, false);
        }
        return op;
    }
    const Value* selector = rule.get("selector");
    if (selector == nullptr || selector->is_null()) {
        throw RuleConfigurationError("rule selector is required");
    }
    // The parser only checks the shape of a filter; whether its expected value can serve as a
    // comparison key is settled here, before model data is read.
    for (const SelectorToken& token : parse_selector(*selector)) {
        if (token.type == SelectorToken::Type::Filter) {
            validated_comparison_key(token.expected, "selector filter expected value");
        }
    }
    // An expected value of null counts as given; validate_operator_expected decides whether the
    // operator accepts it.
    if (rule.get("expected") == nullptr) {
        throw RuleConfigurationError("rule expected value is required");
    }
    validate_operator_expected(op, rule);
    return op;
}

Value state_answer(const char* state)
{
    return base::Map{{"state", state}};
}

Value evaluate_tree(const RuleModel& model, const Value& rule, EvaluationContext& context);

// The row of a rule, with its standard answer from the context when it was made beforehand.
Value row_of(const Value& rule, std::string_view status, Value safe_answer, const EvaluationContext& context)
{
    // The lookup is by address, so it succeeds only for the very rule object the answer was stored
    // under. A copied rule or a merged child finds nothing and gets no ready answer. The candidate
    // answer must already be in its safe form, which is why callers convert it first.
    const auto found = context.standard_answers.find(&rule);
    return make_score_row_of_safe_answer(rule, status, std::move(safe_answer), std::nullopt,
                                         found != context.standard_answers.end() ? &found->second : nullptr);
}

// The row of a rule stopped by the work budget.
Value work_limit_row(const Value& rule, const EvaluationContext& context)
{
    return row_of(rule, "wrong", base::safe_json_value(state_answer("work_limit")), context);
}

Value evaluate_composite(const RuleModel& model, const Value& rule, const std::string& op, EvaluationContext& context)
{
    const bool all = op == "all";
    const auto& entries = assertions_of(rule);
    Value::Items answers;
    bool incomplete = false;
    std::string status;
    // The loop ends as soon as the result is certain, and the answer lists only the children
    // evaluated so far. For "all" with correct, incomplete, wrong, correct it stops at the third
    // child and gives "wrong" with three answers: a wrong child outweighs an earlier incomplete
    // one.
    for (std::size_t i = 0; i < entries.size() && status.empty(); ++i) {
        const Value row = evaluate_tree(model, _child_rule(rule, entries[i], i + 1), context);
        const std::string& child = row.get("status")->as_text();
        answers.push_back(base::Map{{"status", child}, {"candidate_answer", *row.get("candidate_answer")}});
        incomplete = incomplete || child == "incomplete";
        if (all && child == "wrong") {
            status = "wrong";
        } else if (!all && child == "correct") {
            status = "correct";
        }
    }
    if (status.empty()) {
        // Reached only when no child decided the result. One incomplete child then leaves it open:
        // "all" cannot be confirmed and "any" cannot be denied.
        status = incomplete ? "incomplete" : all ? "correct" : "wrong";
    }
    return row_of(rule, status, base::safe_json_value(Value::list(std::move(answers))), context);
}

Value evaluate_tree(const RuleModel& model, const Value& rule, EvaluationContext& context)
{
    // Each node costs one unit before anything is read, composites included, so even a rule that
    // finds no data uses some of the budget. The settling in evaluate_validated_rules relies on
    // this.
    consume_work(context);
    const std::string op = operator_of(rule);
    if (composite(op)) {
        return evaluate_composite(model, rule, op, context);
    }
    // This operator finds its cells through its own function, which also gets the context; the
    // others go through the plain selector.
    const Selection selection = op == "source37081_cf_property" ? select_source37081_cf_property(model, rule, context)
                                                                : model.select(parse_selector(*rule.get("selector")));
    // Absent data gives "incomplete", while a selection that hit a comparison limit gives "wrong".
    // Both must be handled before match_operator, which gets only selections that hold a value.
    if (selection.missing()) {
        return row_of(rule, "incomplete", base::safe_json_value(state_answer("missing")), context);
    }
    if (selection.limited()) {
        return row_of(rule, "wrong", base::safe_json_value(state_answer("comparison_limit")), context);
    }
    const bool matched = match_operator(op, rule, selection, context);
    const char* status = matched ? "correct" : "wrong";
    // These operators report just the range and the outcome, so the selected cell map is not
    // turned into an answer.
    if (op == "cell_range_equals" || op == "column_range_equals") {
        const Value answer = base::Map{{"range", *rule.get("expected")->get("range")}, {"matched", matched}};
        return row_of(rule, status, base::safe_json_value(answer), context);
    }
    return row_of(rule, status, selection.safe_value(), context);
}

} // namespace

void consume_work(EvaluationContext& context)
{
    // Counting comes before the test, so a limit of 200000 allows exactly 200000 units and the
    // next one throws. The counter then stays above the limit, which stops later rules on the same
    // context at their first unit.
    if (++context.work > context.limit) {
        throw WorkLimitReached{};
    }
}

Selection RuleModel::select(const std::vector<SelectorToken>& tokens) const
{
    return m_workbook != nullptr ? select_tokens(*m_workbook, tokens) : select_tokens(*m_value, tokens);
}

std::string validate_rule(const Value& rule, bool require_ordinal)
{
    std::size_t nodes = 0;
    return validate_tree(rule, 0, nodes, require_ordinal);
}

EvaluationContext create_evaluation_context()
{
    return EvaluationContext{};
}

void prepare_evaluation_rule(const Value& rule, EvaluationContext& context)
{
    const std::string op = operator_of(rule);
    if (composite(op)) {
        const auto& entries = assertions_of(rule);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Children are temporaries, so what is cached for them must be found again by content
            // and not by the address of the child.
            prepare_evaluation_rule(_child_rule(rule, entries[i], i + 1), context);
        }
    } else if (op == "formula_equals") {
        const Value& expected = *rule.get("expected");
        // An expected formula that cannot be normalised gets no cache entry. For one that occurs
        // twice, the first entry stays.
        if (auto normal = _normalize_formula(expected)) {
            context.formula_cache.emplace(expected.as_text(), std::move(*normal));
        }
    } else {
        prepare_range_rule(op, rule, context);
    }
}

Value evaluate_validated_rule(const RuleModel& model, const Value& rule, EvaluationContext* context)
{
    EvaluationContext fresh;
    EvaluationContext& used = context != nullptr ? *context : fresh;
    try {
        return evaluate_tree(model, rule, used);
    } catch (const WorkLimitReached&) {
        return work_limit_row(rule, used);
    }
}

namespace {

// What one top-level rule gave when evaluated alone from no work: its row or its error, and the work it
// consumed until then. `over` when its own work passed the limit; `taken` once a worker evaluated it.
struct RuleOutcome {
    Value row;
    std::exception_ptr error;
    long work = 0;
    bool over = false;
    bool taken = false;
};

RuleOutcome evaluate_alone(const RuleModel& model, const Value& rule, EvaluationContext& context)
{
    RuleOutcome outcome;
    outcome.taken = true;
    // A worker reuses its context for several rules. The count restarts so that each outcome holds
    // the rule's own work, while the caches stay filled.
    context.work = 0;
    try {
        outcome.row = evaluate_tree(model, rule, context);
    } catch (const WorkLimitReached&) {
        outcome.over = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.work = context.work;
    return outcome;
}

// Whether a rule compares ranges of cells (itself or through a child): such rules take far longer than others.
bool compares_ranges(const Value& rule)
{
    const std::string op = operator_of(rule);
    if (composite(op)) {
        const auto& entries = assertions_of(rule);
        // Raw assertions are enough here, without _child_rule, because a child never inherits its
        // operator.
        return std::any_of(entries.begin(), entries.end(), [](const Value& entry) { return compares_ranges(entry); });
    }
    return is_range_operator(op);
}

} // namespace

Value::Items evaluate_validated_rules(const RuleModel& model, const Value::Items& rules, EvaluationContext& context,
                                      unsigned workers)
{
    // A rule's row depends on the work before it only through the limit: evaluated alone it consumes the same
    // work and gives the same row or error, unless the work before it plus its own passes the limit, when the
    // sequential evaluation would have stopped it with a work-limit row. So the rules run apart, the ones that
    // compare ranges first (they take longest), and are settled in order. Once the work of the finished rules
    // passes the limit, or a rule raised, no rule is started any more, so the work done stays within a few
    // limits; a rule that was not started is evaluated while settling, on the context itself, if it is reached.
    std::vector<std::size_t> order;
    order.reserve(rules.size());
    for (const bool ranges : {true, false}) {
        for (std::size_t index = 0; index < rules.size(); ++index) {
            if (compares_ranges(rules[index]) == ranges) {
                order.push_back(index);
            }
        }
    }
    // Results are stored by the rule's original index, so the changed running order does not show.
    // Each element is written by the one worker that claimed its position.
    std::vector<RuleOutcome> outcomes(rules.size());
    std::atomic<std::size_t> next{0};
    std::atomic<long> finished_work{0};
    std::atomic<bool> failed{false};
    base::run_on_workers(std::min<std::size_t>(workers, rules.size()), [&] {
        std::optional<EvaluationContext> own;
        while (finished_work.load() <= context.limit && !failed.load()) {
            // The atomic increment gives every position to a single worker.
            const std::size_t position = next++;
            if (position >= order.size()) {
                break;
            }
            // The copy is made only when a worker has claimed a rule, so a worker that comes too
            // late pays nothing for it.
            if (!own) {
                own.emplace(context);
            }
            RuleOutcome& outcome = outcomes[order[position]];
            outcome = evaluate_alone(model, rules[order[position]], *own);
            finished_work += outcome.work;
            if (outcome.error) {
                failed = true;
            }
        }
    });
    Value::Items rows;
    rows.reserve(rules.size());
    for (std::size_t index = 0; index < rules.size(); ++index) {
        RuleOutcome& outcome = outcomes[index];
        if (!outcome.taken) {
            // This rule runs directly on the shared context, which counts its work and applies the
            // remaining budget by itself.
            rows.push_back(evaluate_validated_rule(model, rules[index], &context));
        } else if (!outcome.over && context.work + outcome.work <= context.limit) {
            context.work += outcome.work;
            // The work is added first, so the context is left as a sequential run would leave it
            // when the error is raised.
            if (outcome.error) {
                std::rethrow_exception(outcome.error);
            }
            rows.push_back(std::move(outcome.row));
        } else {
            // A sequential run stops one unit past the limit, giving 200001 in the case above.
            // Each later rule then fails at its first unit and adds one more, hence the maximum
            // with the work already counted.
            context.work = std::max(context.work, context.limit) + 1;
            rows.push_back(work_limit_row(rules[index], context));
        }
    }
    return rows;
}

Value evaluate_rule(const RuleModel& model, const Value& rule)
{
    // No preparation takes place on this path, so evaluation starts with empty caches.
    validate_rule(rule, false);
    return evaluate_validated_rule(model, rule);
}

Value _child_rule(const Value& parent, const Value& assertion, std::size_t position)
{
    base::Map child;
    for (const auto& entry : parent.as_map()) {
        const bool dropped = entry.key.is_text() && (entry.key.as_text() == "standard_answer" ||
                                                     std::find(STRUCTURAL_FIELDS.begin(), STRUCTURAL_FIELDS.end(),
                                                               entry.key.as_text()) != STRUCTURAL_FIELDS.end());
        if (!dropped) {
            child.set(entry.key, entry.value);
        }
    }
    // The assertion is laid over the inherited metadata and wins where both have a key. It may
    // bring its own operator, selector and standard answer, since only the parent's were dropped.
    for (const auto& entry : assertion.as_map()) {
        child.set(entry.key, entry.value);
    }
    const Value* id = parent.get("id");
    // Set after the overlay so that an assertion cannot choose its own id or units. Child 2 of
    // "r7" becomes "r7#2", and its first child "r7#2#1".
    child.set("id", (id != nullptr && id->is_text() ? id->as_text() : std::string()) + "#" + std::to_string(position));
    child.set("score_units", 0);
    return child;
}

} // namespace zedo::wps_spreadsheet_scoring
