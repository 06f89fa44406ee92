/*
 * Turns a question of the bank into its list of scoring rules, checking the bank against the fixed
 * step tables on the way and raising an error at the first mismatch. For questions 1 to 19,
 * semantic_rules_for_question pairs table entry, source step and rule row by position; step_rule
 * then builds the assertions, expands number formats, prunes, removes repeats and numbers what is
 * left, in that order. The finished list is checked as a whole for total, ids and ordinals.
 * apply_semantic_rules does this for a whole bank, and rules_by_source_step groups finished rules
 * by step.
 */
#include "wps_spreadsheet_scoring/rules/semantic_rules.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/q020_rules.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/semantic_rule_parts.h"
#include "wps_spreadsheet_scoring/rules/semantic_rule_tables.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;
using namespace semantic_parts;
using namespace semantic_tables;

namespace {

// Inclusive limit: check_whole_question accepts 256 rules and rejects 257.
constexpr std::size_t MAX_RULES_PER_QUESTION = 256;

// Pads with zeros to match the step ids, so 7 becomes 007; the buffer has room for the longest
// int.
std::string three_digits(int number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%03d", number);
    return buffer;
}

// --- Stage alternatives and pruning --------------------------------------------------------------------------

// Collapses a composite after its children were filtered: none left removes it, one left replaces it.
std::optional<Value> collapsed(const Value& node, Value::Items children)
{
    if (children.empty()) {
        return std::nullopt;
    }
    // An all or any over one child means the same as that child, so the wrapper goes.
    if (children.size() == 1) {
        return children.front();
    }
    return composite(node.get("operator")->as_text(), std::move(children));
}

// Applies keep to the atoms and rebuilds the tree bottom-up, so a composite that loses its
// children disappears from its parent too. Example: in any(all(a, b), c), dropping a and b removes
// the all, which leaves the any with one child, and the result is plain c.
template <class Keep> std::optional<Value> filtered(const Value& node, const Keep& keep)
{
    if (!is_composite(node)) {
        return keep(node) ? std::optional<Value>(node) : std::nullopt;
    }
    Value::Items children;
    for (const Value& child : node.get("assertions")->items()) {
        if (std::optional<Value> kept = filtered(child, keep)) {
            children.push_back(std::move(*kept));
        }
    }
    return collapsed(node, std::move(children));
}

// Makes one all branch per sheet name and joins them with any, so a step must be completed on one
// sheet and cannot mix halves from two. With a on Sheet1, b on the renamed sheet and c on neither,
// the result is any(all(a, c), all(b, c)). The whole step becomes a single composite assertion.
Value::Items same_sheet_stage_alternatives(const Value::Items& assertions, const std::vector<std::string>& names)
{
    Value::Items branches;
    for (const std::string& name : names) {
        const auto keep = [&](const Value& atom) {
            const Value* selector = atom.get("selector");
            const std::string text = selector != nullptr && selector->is_text() ? selector->as_text() : "";
            for (const std::string& other : names) {
                // The compared prefix includes the closing quote and bracket, so Sheet1 does not
                // match a selector for Sheet10. An atom that names none of the sheets falls
                // through and stays in each branch.
                if (text.starts_with(sheet_selector(other, ""))) {
                    return other == name;
                }
            }
            return true;
        };
        Value::Items branch;
        for (const Value& assertion : assertions) {
            if (std::optional<Value> kept = filtered(assertion, keep)) {
                branch.push_back(std::move(*kept));
            }
        }
        if (!branch.empty()) {
            branches.push_back(composite("all", std::move(branch)));
        }
    }
    return {composite("any", std::move(branches))};
}

// Looks for the path in the expected.fields list of an atom; an expected value of another shape,
// such as a plain number, means false and the atom is kept.
bool has_thousands_field(const Value& atom)
{
    const Value* expected = atom.get("expected");
    const Value* fields = expected != nullptr && expected->is_map() ? expected->get("fields") : nullptr;
    if (fields == nullptr || !fields->is_list()) {
        return false;
    }
    return std::any_of(fields->items().begin(), fields->items().end(), [](const Value& field) {
        const Value* path = field.is_map() ? field.get("path") : nullptr;
        return path != nullptr && path->is_text() && path->as_text() == "style.number_format.thousands_separator";
    });
}

// Must run after expand_number_format, so that checks produced by the expansion are pruned as
// well. An assertion left with no atoms disappears entirely.
Value::Items prune_unprompted(const Value::Items& assertions, const std::string& step_id)
{
    const bool legend = unprompted_legend_steps().contains(step_id);
    const bool thousands = unprompted_thousands_steps().contains(step_id);
    if (!legend && !thousands) {
        return assertions;
    }
    const auto keep = [&](const Value& atom) {
        const Value* selector = atom.get("selector");
        if (legend && selector != nullptr && selector->is_text() && selector->as_text().ends_with(".legend.position")) {
            return false;
        }
        return !(thousands && has_thousands_field(atom));
    };
    Value::Items out;
    for (const Value& assertion : assertions) {
        if (std::optional<Value> kept = filtered(assertion, keep)) {
            out.push_back(std::move(*kept));
        }
    }
    return out;
}

// --- Numbering and assembly ------------------------------------------------------------------------------------

void assign_ids(Value& node, const std::string& step_id, int& counter)
{
    // Composites get no id of their own; numbering goes on through their children. The counter is
    // shared by the whole step, so any(a, b) followed by c gives A001, A002 and A003 after the
    // step id.
    if (is_composite(node)) {
        for (Value& child : node.as_map().find("assertions")->items()) {
            assign_ids(child, step_id, counter);
        }
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "-A%03d", ++counter);
    node.as_map().set(Value("assertion_id"), Value(step_id + buffer));
}

// Appends the leaves of an assertion tree in reading order, without the composites around them.
void collect_atoms(const Value& node, Value::Items& out)
{
    if (is_composite(node)) {
        for (const Value& child : node.get("assertions")->items()) {
            collect_atoms(child, out);
        }
    } else {
        out.push_back(node);
    }
}

// An atomic top-level assertion that an earlier assertion of the step already states (often what the
// expansion of a number-format code yields) is dropped, so that no check is scored twice.
Value::Items drop_restated(const Value::Items& assertions)
{
    Value::Items out;
    Value::Items seen;
    for (const Value& assertion : assertions) {
        // The first statement stays, so a, b, a becomes a, b. This has to happen before
        // assign_ids, since differing ids would make equal checks unequal.
        if (!is_composite(assertion) && contains_equal(seen, assertion)) {
            continue;
        }
        collect_atoms(assertion, seen);
        out.push_back(assertion);
    }
    return out;
}

int question_number(const Value& question)
{
    const Value* id = question.is_map() ? question.get("id") : nullptr;
    const std::string text = id != nullptr && id->is_text() ? id->as_text() : "";
    // The fixed part is 10 characters and three digits follow, so WPSSHEET-Q007 gives 7. The
    // length is tested first because the digit test starts at offset 10, and three digits cannot
    // overflow stoi.
    if (text.size() != 13 || !text.starts_with("WPSSHEET-Q") ||
        !std::all_of(text.begin() + 10, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fail("semantic scoring requires canonical question id");
    }
    return std::stoi(text.substr(10));
}

// Chooses the base checks from one of three sources: the row's override, the required sheet names,
// or the row's own selector, operator and expected value. Extras follow, without those that repeat
// each other or the base. Disagreement between the row and the step tables raises an error, so a
// changed bank cannot silently score with the wrong source.
Value::Items base_assertions(const std::string& step_id, const Value& row)
{
    const Value* override_nodes = row.get("base_override");
    const bool has_override = base_override_steps().contains(step_id);
    if (has_override != (override_nodes != nullptr)) {
        fail("semantic scoring rule mapping is missing");
    }
    Value::Items extras;
    for (Value& extra : build_nodes(row.get("extra_assertions"), step_id)) {
        if (!contains_equal(extras, extra)) {
            extras.push_back(std::move(extra));
        }
    }
    if (steps_without_extras().contains(step_id) && !extras.empty()) {
        fail("semantic scoring rule mapping is missing");
    }
    Value::Items base;
    if (has_override) {
        base = build_nodes(override_nodes, step_id);
        if (empty_override_steps().contains(step_id) != base.empty()) {
            fail("semantic scoring rule mapping is missing");
        }
    } else if (const auto found = sheet_name_requirements().find(step_id); found != sheet_name_requirements().end()) {
        for (const std::string& name : found->second) {
            base.push_back(atomic("sheet_names", "contains", Value(name)));
        }
    } else {
        const std::string& selector = text_member(row, "selector", step_id);
        const Value& expected = member(row, "expected", step_id);
        const std::string& op = text_member(row, "operator", step_id);
        // A one-element equals on merged cells is loosened to contains, so a student's other
        // merges on the sheet do not fail the step: expecting A1:F1 still holds when A3:B3 is
        // merged too. A list of several ranges keeps the exact comparison.
        if (selector.ends_with(".merged_cells") && op == "equals" && expected.is_list() &&
            expected.items().size() == 1) {
            base.push_back(atomic(selector, "contains", expected.items().front()));
        } else {
            base.push_back(atomic(selector, op, expected));
        }
    }
    Value::Items assertions = base;
    for (Value& extra : extras) {
        if (!contains_equal(base, extra)) {
            assertions.push_back(std::move(extra));
        }
    }
    // The split comes after the extras are added, so they are distributed over the sheet branches
    // together with the base checks.
    if (has_override) {
        if (const auto stage = stage_sheet_names().find(step_id); stage != stage_sheet_names().end()) {
            return same_sheet_stage_alternatives(assertions, stage->second);
        }
    }
    return assertions;
}

// Runs for each step, including those whose override or sheet names replace the row's own check.
// The unused results are intended: text_member and member are called for the error they raise on a
// malformed row.
void check_row_headline(const Value& row, const std::string& step_id)
{
    const std::string& op = text_member(row, "operator", step_id);
    text_member(row, "selector", step_id);
    member(row, "expected", step_id);
    if (op != "equals" && op != "formula_equals") {
        malformed_row(step_id);
    }
}

// A step's requirement: the text its practice step shows the student, which names the step's own cells and
// values; the fixed table's text for a question that gives none.
std::string step_requirement(const Value& question, const Value& step, const StepEntry& entry)
{
    const Value* practice_id = step.is_map() ? step.get("practice_step_id") : nullptr;
    const Value* practice = question.get("practice_steps");
    if (practice_id == nullptr || practice == nullptr || !practice->is_list()) {
        return entry.requirement;
    }
    for (const Value& candidate : practice->items()) {
        const Value* id = candidate.is_map() ? candidate.get("id") : nullptr;
        const Value* label = candidate.is_map() ? candidate.get("label") : nullptr;
        // A matching id with a missing or empty label does not end the search; a later candidate
        // may still supply the text.
        if (id != nullptr && base::strict_equal(*id, *practice_id) && label != nullptr && label->is_text() &&
            !label->as_text().empty()) {
            return label->as_text();
        }
    }
    return entry.requirement;
}

// Builds the single rule of a step. The order of the passes matters: expansion can create checks
// that pruning must see, repeats are judged on what pruning leaves, and ids come last so that they
// run without gaps.
Value step_rule(const Value& step, const Value& row, const StepEntry& entry, const std::string& requirement,
                int ordinal, int quantum)
{
    const std::string& step_id = entry.step_id;
    const Value* units = step.get("score_units");
    // The type and sign are tested before the remainder. With a quantum of 5, a step of 15 units
    // passes, while 12, 0 and a missing value fail.
    if (units == nullptr || !units->is_int() || units->as_int64() <= 0 || units->as_int64() % quantum != 0) {
        fail("semantic scoring source units are incompatible with quantum");
    }
    check_row_headline(row, step_id);
    Value::Items assertions;
    for (Value& assertion : base_assertions(step_id, row)) {
        for (Value& expanded : expand_number_format(assertion)) {
            assertions.push_back(std::move(expanded));
        }
    }
    assertions = drop_restated(prune_unprompted(assertions, step_id));
    int counter = 0;
    for (Value& assertion : assertions) {
        assign_ids(assertion, step_id, counter);
    }
    // Taken after numbering, so assertions and standard_answer both carry the assertion ids.
    const Value list = Value::list(assertions);
    base::Map rule;
    rule.set(Value("id"), Value(step_id + "-R01"));
    rule.set(Value("source_ordinal"), Value(ordinal));
    rule.set(Value("score_units"), *units);
    rule.set(Value("step_id"), Value(step_id));
    rule.set(Value("practice_step_id"), *step.get("practice_step_id"));
    rule.set(Value("operator"), Value("all"));
    rule.set(Value("assertions"), list);
    rule.set(Value("standard_answer"), list);
    // The rule language's name for a composite: every assertion must hold. A report shows it in words
    // (office_row_logic_text).
    rule.set(Value("logic"), Value("all"));
    rule.set(Value("knowledge_point"), Value(entry.knowledge_point));
    rule.set(Value("requirement"), Value(requirement));
    rule.set(Value("semantic_component_index"), Value(1));
    // Counts top-level assertions, not atoms: any(a, b) followed by c counts 2, although its ids
    // run to A003.
    rule.set(Value("semantic_component_count"), Value(static_cast<std::int64_t>(assertions.size())));
    rule.set(Value("source_step_score_units"), *units);
    if (const auto defect = reference_answer_defects().find(step_id); defect != reference_answer_defects().end()) {
        rule.set(Value("reference_answer_defect"), defect->second);
    }
    Value built(std::move(rule));
    validate_rule(built, true);
    return built;
}

// Carries the 5 units that the steps of question 13 leave open, so those steps must add up to 195
// for the total of 200. The rule has no step_id, and rules_by_source_step therefore leaves it out
// of its groups.
Value q013_reconciliation_rule(int ordinal)
{
    const Reconciliation& row = q013_whole_reconciliation();
    Value rule = Value::map({
        {"id", "Q013-S00-R01"},
        {"source_ordinal", ordinal},
        {"score_units", 5},
        {"scope", "whole_answer_reconciliation"},
        {"operator", row.op},
        {"selector", row.selector},
        {"expected", row.expected},
        {"logic", "单一"},
        {"knowledge_point", row.knowledge_point},
        {"requirement", row.requirement},
        {"semantic_component_index", 1},
        {"semantic_component_count", 1},
        {"reference_evidence", "The captured full answer scores 200 units while the captured practice step headers "
                               "add up to 195 units; this check carries the remaining 5 units."},
    });
    // Written when set, so a row with another operator would have no tolerance key at all.
    if (!row.tolerance.is_null()) {
        rule.as_map().set(Value("tolerance"), row.tolerance);
    }
    validate_rule(rule, true);
    return rule;
}

// The length test comes first and keeps the fixed offsets in range. Q013-S00-R01 has 12
// characters; a 13th allows a third digit after the R.
bool stable_rule_id(const std::string& id)
{
    // ^Q[0-9]{3}-S[0-9]{2}-R[0-9]{2,3}$
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(id.begin() + static_cast<long>(from), id.begin() + static_cast<long>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    return (id.size() == 12 || id.size() == 13) && id[0] == 'Q' && digits(1, 3) && id.compare(4, 2, "-S") == 0 &&
           digits(6, 2) && id.compare(8, 2, "-R") == 0 && digits(10, id.size() - 10);
}

// Checks what no single step can show. The sum is exact, so a change to one step's units must be
// balanced within the same question. Question 20 does not pass through here.
void check_whole_question(const Value::Items& rules)
{
    std::int64_t total = 0;
    for (const Value& rule : rules) {
        total += rule.get("score_units")->as_int64();
    }
    if (total != 200) {
        fail("semantic scoring rules must total 200 units");
    }
    if (rules.size() > MAX_RULES_PER_QUESTION) {
        fail("semantic scoring rules exceed scorer row limit");
    }
    std::set<std::string> ids;
    for (const Value& rule : rules) {
        if (!ids.insert(rule.get("id")->as_text()).second) {
            fail("semantic scoring rule ids are not unique");
        }
    }
    for (const Value& rule : rules) {
        if (!stable_rule_id(rule.get("id")->as_text())) {
            fail("semantic scoring rule id is not stable");
        }
    }
    std::int64_t expected = 1;
    for (const Value& rule : rules) {
        const Value* ordinal = rule.get("source_ordinal");
        // Ordinals must be 1, 2, 3 and so on in list order; sorting the rules differently would
        // fail.
        if (ordinal == nullptr || !ordinal->is_int() || ordinal->as_int64() != expected++) {
            fail("semantic scoring rule ordinals are not stable");
        }
    }
}

} // namespace

// Returns the knowledge point and the table's requirement text, not the practice label that
// step_requirement may prefer. The map is built once and never changed, so the pointer stays
// valid; an id outside the table, such as Q013-S00, gives null.
const std::pair<std::string, std::string>* semantic_step_texts(const std::string& step_id)
{
    static const std::map<std::string, std::pair<std::string, std::string>> texts = [] {
        std::map<std::string, std::pair<std::string, std::string>> out;
        for (const StepEntry& entry : source_rule_steps()) {
            out[entry.step_id] = {entry.knowledge_point, entry.requirement};
        }
        return out;
    }();
    const auto found = texts.find(step_id);
    return found == texts.end() ? nullptr : &found->second;
}

// Validates the mapping before building anything, so the loop below can index steps, rows and
// entries with one counter. A number without tables, such as 0 or 21, raises an error.
Value semantic_rules_for_question(const Value& question)
{
    const int number = question_number(question);
    if (number == 20) {
        return q020_rules_for_question(question);
    }
    const auto quantum = reference_quanta().find(number);
    const std::string prefix = base::concat("Q", three_digits(number), "-");
    std::vector<const StepEntry*> entries;
    for (const StepEntry& entry : source_rule_steps()) {
        if (entry.step_id.starts_with(prefix)) {
            entries.push_back(&entry);
        }
    }
    if (quantum == reference_quanta().end() || entries.empty()) {
        fail("semantic scoring rule mapping is missing");
    }
    const Value* steps = question.get("steps");
    const Value::Items no_steps;
    // A missing or non-list steps value is read as empty, which then fails the comparison with the
    // table ids.
    const Value::Items& step_list = steps != nullptr && steps->is_list() ? steps->items() : no_steps;
    std::set<std::string> seen;
    std::vector<std::string> step_ids;
    for (const Value& step : step_list) {
        const Value* id = step.is_map() ? step.get("id") : nullptr;
        const std::string text = id != nullptr && id->is_text() ? id->as_text() : "";
        // An id that is not text counts as empty here; a single one passes this test but fails the
        // comparison below.
        if (!seen.insert(text).second) {
            fail("semantic scoring source steps are not unique");
        }
        step_ids.push_back(text);
    }
    std::vector<std::string> table_ids;
    for (const StepEntry* entry : entries) {
        table_ids.push_back(entry->step_id);
    }
    // Compares count, ids and order at once, and so guarantees that step_list[k] belongs to
    // entries[k].
    if (table_ids != step_ids) {
        fail("semantic scoring source step mapping is not closed");
    }
    const Value* rows = question.get("semantic_rule_rows");
    if (rows == nullptr || !rows->is_list()) {
        fail("semantic scoring rule mapping is missing");
    }
    if (rows->items().size() != entries.size()) {
        fail("semantic scoring source step mapping is not closed");
    }
    Value::Items rules;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Value& row = rows->items()[k];
        if (!row.is_map() || row.get("step_id") == nullptr ||
            !base::strict_equal(*row.get("step_id"), Value(table_ids[k]))) {
            fail("semantic scoring source step mapping is not closed");
        }
        rules.push_back(step_rule(step_list[k], row, *entries[k], step_requirement(question, step_list[k], *entries[k]),
                                  static_cast<int>(k + 1), quantum->second));
    }
    // Appended after the seven steps, so its ordinal is 8.
    if (number == 13) {
        rules.push_back(q013_reconciliation_rule(static_cast<int>(rules.size() + 1)));
    }
    check_whole_question(rules);
    return Value::list(std::move(rules));
}

// Returns a new bank in which each question's earlier scoring_rules move to
// captured_scoring_rules, or null if there were none. Run it once per bank: a second run would
// store the built rules as the captured ones. An error in one question ends the whole call.
Value apply_semantic_rules(const Value& questions)
{
    if (!questions.is_list() || questions.items().size() < 19 || questions.items().size() > 20) {
        fail("semantic scoring requires the complete 19- or 20-question bank");
    }
    Value out = Value::list();
    for (const Value& question : questions.items()) {
        Value copy = question;
        Value rules = semantic_rules_for_question(question);
        const Value* captured = question.is_map() ? question.get("scoring_rules") : nullptr;
        copy.as_map().set(Value("captured_scoring_rules"), captured != nullptr ? *captured : Value());
        copy.as_map().set(Value("scoring_rules"), std::move(rules));
        out.append(std::move(copy));
    }
    return out;
}

// Maps each step id to its rule, or to a combined entry when several rules share the step: two
// rules of 4 and 6 units become one -ALL entry with 10. Rules without a text step_id are skipped.
Value rules_by_source_step(const Value& question)
{
    std::map<std::string, Value::Items> grouped;
    std::vector<std::string> order;
    const Value* rules = question.is_map() ? question.get("scoring_rules") : nullptr;
    for (const Value& rule : rules != nullptr && rules->is_list() ? rules->items() : Value::Items{}) {
        const Value* step = rule.is_map() ? rule.get("step_id") : nullptr;
        if (step == nullptr || !step->is_text()) {
            continue;
        }
        // Records first appearance, because the std::map sorts its keys and the output should
        // follow rule order. The test must precede the insertion below, which creates the group.
        if (!grouped.contains(step->as_text())) {
            order.push_back(step->as_text());
        }
        grouped[step->as_text()].push_back(rule);
    }
    base::Map out;
    for (const std::string& step : order) {
        Value::Items& items = grouped[step];
        if (items.size() == 1) {
            out.set(Value(step), items.front());
            continue;
        }
        std::int64_t units = 0;
        for (const Value& rule : items) {
            units += rule.get("score_units")->as_int64();
        }
        out.set(Value(step), Value::map({{"id", step + "-ALL"},
                                         {"step_id", step},
                                         {"operator", "all"},
                                         {"rules", Value::list(items)},
                                         {"score_units", units}}));
    }
    return Value(std::move(out));
}

} // namespace zedo::wps_spreadsheet_scoring
