// Range operators over a sheet's cell map or column list: per-cell field checks, coverage, sort order and
// unique records, and per-column field checks.

#include "wps_spreadsheet_scoring/rules/range_operators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>

#include "base/text.h"
#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/range_support.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/source_operators.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

// The prepared form of a cell_range_equals or column_range_equals expected value.
struct CellRangePlan {
    // One check of a path inside the cell record, applied to each entry of `cells`. `wanted` holds
    // either a single value shared by all entries or one value per entry in the same order.
    // `wanted_keys` is filled for "equals" and `formulas` for "formula_equals" and
    // "formula_one_of", both parallel to `wanted`; the remaining operators leave them empty and
    // read `wanted` itself.
    struct Field {
        std::vector<std::string> path;
        std::string op;
        std::vector<Value> wanted;
        std::vector<std::string> wanted_keys;           ///< comparison keys, for "equals"
        std::vector<std::vector<std::string>> formulas; ///< normalised formulas per wanted value
    };
    // For a column range the rows are a placeholder 1 to 1, and the first column turns a column
    // number into an index into the wanted values.
    RangeBounds bounds;
    std::vector<std::string> cells; ///< cell names, or column letters for a column range
    std::vector<Field> fields;
};

namespace {

// The names this file does not handle itself go on to the source operators. The array size has to
// follow the list: a size larger than the list would leave an empty name at the end, and
// is_range_operator would then accept "".
constexpr std::array<std::string_view, 10> RANGE_OPERATORS = {
    "cell_range_equals",         "cell_range_covers",   "cell_range_sorted_by",     "cell_range_table_style",
    "cell_range_unique_records", "column_range_equals", "formula_range_references", "worksheet_copy_preserves",
    "source37081_cf_property",   "source37081_footer"};

// Ends every failed configuration check by throwing, so the code after a check may dereference
// what was checked. A candidate that does not fit is reported as false instead.
[[noreturn]] void refuse(const std::string& message)
{
    throw RuleConfigurationError(message);
}

// Precondition: the rule has an "expected" entry, as the pointer is dereferenced without a test.
const Value& expected_of(const Value& rule)
{
    return *rule.get("expected");
}

// A column range "B:D" of the column_range_equals rules.
RangeBounds column_range(const Value& range)
{
    if (!range.is_text()) {
        refuse("column_range_equals range must be text");
    }
    const std::string& text = range.as_text();
    const std::size_t colon = text.find(':');
    // Without a colon both ends stay empty and the range is refused, so a single column has to be
    // written as "B:B".
    const auto first = colon == std::string::npos ? std::nullopt : strict_column(Value(text.substr(0, colon)));
    const auto last = colon == std::string::npos ? std::nullopt : strict_column(Value(text.substr(colon + 1)));
    if (!first || !last) {
        refuse("column_range_equals range must contain two column references");
    }
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, counting columns from A = 1.
    if (*first > 16384 || *last > 16384) {
        refuse("column_range_equals range exceeds Excel column XFD");
    }
    if (*first > *last) {
        refuse("column_range_equals range bounds are reversed");
    }
    // "B:D" becomes columns 2 to 4; the row numbers carry no meaning here.
    return RangeBounds{*first, 1, *last, 1};
}

// Gives one normalised formula, or for "formula_one_of" one per alternative in the order of the
// alternatives. field_matches pairs the two lists by index, so no alternative may be skipped or
// reordered.
std::vector<std::string> normalised_formulas(const Value& wanted, const std::string& op)
{
    std::vector<std::string> formulas;
    if (op == "formula_one_of") {
        // A list with a single alternative is refused; that case belongs to "formula_equals".
        if (!wanted.is_list() || wanted.items().size() < 2) {
            refuse("cell_range_equals formula alternatives must contain valid formulas");
        }
        for (const Value& alternative : wanted.items()) {
            const auto normal = _normalize_formula(alternative);
            if (!normal) {
                refuse("cell_range_equals formula alternatives must contain valid formulas");
            }
            formulas.push_back(*normal);
        }
        return formulas;
    }
    const auto normal = _normalize_formula(wanted);
    if (!normal) {
        refuse("cell_range_equals formula value is empty or invalid");
    }
    formulas.push_back(*normal);
    return formulas;
}

void check_semantic(const Value& wanted)
{
    // The key check has to come first: it guarantees that the "operation" entry dereferenced after
    // it exists.
    const bool shape = has_exact_keys(wanted, {"operation", "range"}) && wanted.get("operation")->is_text() &&
                       (wanted.get("operation")->as_text() == "sum" || wanted.get("operation")->as_text() == "average");
    if (!shape) {
        refuse("cell_range_equals semantic formula must contain an audited operation and range");
    }
    // Called for its check of the range; the bounds themselves are not needed.
    cell_range_bounds(*wanted.get("range"));
}

// Checks one field and prepares it for matching. `count` is the number of cells or columns in the
// range, which a `values` list has to match exactly.
CellRangePlan::Field plan_field(const Value& field, const Value& rule, std::size_t count, bool columns)
{
    const std::string prefix = columns ? "column_range_equals" : "cell_range_equals";
    if (!field.is_map()) {
        refuse(prefix + " field must be a dictionary");
    }
    // The key sets are exact, so a field with both `value` and `values`, or with neither, is
    // refused.
    const bool one = has_exact_keys(field, {"path", "operator", "value"});
    if (!one && !has_exact_keys(field, {"path", "operator", "values"})) {
        refuse(prefix + " field must contain path, operator and value(s)");
    }
    CellRangePlan::Field plan;
    plan.path = field_path_keys(*field.get("path"));
    const Value& op = *field.get("operator");
    // A non-text operator turns into the empty name, which the operator checks below refuse.
    plan.op = op.is_text() ? op.as_text() : "";
    static const std::set<std::string> cell_operators = {"equals", "formula_equals", "formula_one_of",
                                                         "formula_semantic", "formula_source37081"};
    // Tested before the general list so that a column rule gets its own message for a formula
    // operator.
    if (columns && plan.op != "equals") {
        refuse("column_range_equals field operator must be equals");
    }
    if (!cell_operators.contains(plan.op)) {
        refuse("cell_range_equals field operator must be equals, formula_equals, formula_one_of, or formula_semantic");
    }
    if (plan.op == "formula_source37081" && !bound_to_source37081(rule)) {
        refuse("source37081 formula requires exact source binding");
    }
    // A single `value` is stored once and not copied per cell; field_matches recognises this by
    // the list size of 1.
    if (one) {
        plan.wanted.push_back(*field.get("value"));
    } else {
        const Value& values = *field.get("values");
        if (!values.is_list() || values.items().size() != count) {
            refuse(columns ? "column_range_equals values must match the range column count"
                           : "cell_range_equals values must match the range cell count");
        }
        plan.wanted = values.items();
    }
    // Every wanted value is checked here, at configuration time, and its comparison key or
    // normalised formula is made once instead of for each candidate. Each push keeps the prepared
    // list parallel to `wanted`.
    for (const Value& wanted : plan.wanted) {
        if (plan.op == "equals") {
            plan.wanted_keys.push_back(validated_comparison_key(wanted, prefix + " field value"));
        } else if (plan.op == "formula_semantic") {
            check_semantic(wanted);
        } else if (plan.op == "formula_source37081") {
            // The result is dropped: the call refuses an invalid formula, while matching works
            // from the wanted value as given.
            normalised_formulas(wanted, plan.op);
        } else {
            plan.formulas.push_back(normalised_formulas(wanted, plan.op));
        }
    }
    return plan;
}

// Builds the whole plan or throws; there is no partly valid plan. Validation and matching both go
// through it, so they accept the same rules.
CellRangePlan make_plan(const Value& rule, bool columns)
{
    const std::string prefix = columns ? "column_range_equals" : "cell_range_equals";
    const Value& expected = expected_of(rule);
    if (!has_exact_keys(expected, {"range", "fields"})) {
        refuse(prefix + " expected value must contain range and fields");
    }
    CellRangePlan plan;
    if (columns) {
        plan.bounds = column_range(*expected.get("range"));
        // Both ends are included: "B:D" gives the entries B, C and D.
        for (long column = plan.bounds.first_column; column <= plan.bounds.last_column; ++column) {
            plan.cells.push_back(column_letters(column));
        }
    } else {
        plan.bounds = cell_range_bounds(*expected.get("range"));
        plan.cells = _cell_range_coordinates(*expected.get("range"));
    }
    const Value& fields = *expected.get("fields");
    if (!fields.is_list() || fields.items().empty() || fields.items().size() > MAX_CELL_RANGE_FIELDS) {
        refuse(prefix + " fields must be a bounded non-empty list");
    }
    // The cell names must be complete by now, because their number is what plan_field holds a
    // `values` list against.
    for (const Value& field : fields.items()) {
        plan.fields.push_back(plan_field(field, rule, plan.cells.size(), columns));
    }
    return plan;
}

// Finds the plan in two steps: first by the address of the expected map's payload, which costs no
// hashing, then by the content of the value. The plan is built when both miss. The plans belong to
// the context and are shared, so they are const.
std::shared_ptr<const CellRangePlan> cached_plan(const Value& rule, EvaluationContext& context)
{
    const Value& expected = expected_of(rule);
    // A valid expected value is a map; copies of it (a child rule's) share its payload.
    const void* payload = expected.is_map() ? static_cast<const void*>(&expected.as_map()) : nullptr;
    if (payload != nullptr) {
        if (const auto found = context.range_plans_by_payload.find(payload);
            found != context.range_plans_by_payload.end()) {
            return found->second;
        }
    }
    // Equal expected values in separate payloads land in the same bucket and reuse one plan. The
    // strict comparison below is needed because different values can share a hash.
    auto& bucket = context.range_plans[base::hash_value(expected)];
    std::shared_ptr<const CellRangePlan> plan;
    for (const auto& [value, known] : bucket) {
        if (base::strict_equal(value, expected)) {
            plan = known;
            break;
        }
    }
    if (!plan) {
        // Always the cell form, so column rules must not be sent through this cache. If the plan
        // is refused, the exception leaves before anything is stored and the next call checks the
        // rule again.
        plan = std::make_shared<const CellRangePlan>(make_plan(rule, false));
    }
    // The bucket keeps a copy of this very value, so that its payload outlives the entry by payload.
    bucket.emplace_back(expected, plan);
    // From now on this payload is answered by the first lookup. The address is usable as a key
    // just as long as the payload lives, which the copy in the bucket ensures.
    if (payload != nullptr) {
        context.range_plans_by_payload.emplace(payload, plan);
    }
    return plan;
}

bool field_matches(const CellRangePlan::Field& field, std::size_t index, const Value& value, EvaluationContext& context)
{
    // With one wanted value every cell uses slot 0; with a list, the third cell (index 2) uses
    // slot 2. For a range of one cell both forms come to slot 0.
    const std::size_t slot = field.wanted.size() == 1 ? 0 : index;
    if (field.op == "equals") {
        // A candidate value for which no key can be made counts as a mismatch and raises no error,
        // unlike a wanted value in plan_field.
        const ComparisonKey key = comparison_key(value, ValueMode::Candidate);
        return key.ok() && key.key == field.wanted_keys[slot];
    }
    if (field.op == "formula_semantic") {
        return _formula_semantic_matches(value, field.wanted[slot], context);
    }
    if (field.op == "formula_source37081") {
        return _source37081_formula_matches(value, field.wanted[slot]);
    }
    // Just "formula_equals" and "formula_one_of" get this far, and they are the operators with
    // prepared formulas. A new operator without them needs its own branch above this line, or the
    // index would run past an empty list.
    const auto& formulas = field.formulas[slot];
    if (field.op == "formula_equals") {
        return _formula_matches(value, field.wanted[slot], &context, formulas.front());
    }
    // The alternatives and their normalised forms share the index; the first one that matches
    // settles the result.
    const Value::Items& alternatives = field.wanted[slot].items();
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        if (_formula_matches(value, alternatives[i], &context, formulas[i])) {
            return true;
        }
    }
    return false;
}

// True when every field matches in every cell of the range; the first mismatch ends the search.
bool cell_range_matches(const Value& rule, const Selection& selection, EvaluationContext& context)
{
    // The plan comes before the look at the candidate, so a wrongly configured rule throws even if
    // the candidate is unusable.
    const auto plan = cached_plan(rule, context);
    if (selection.cells_of == nullptr && !selection.value().is_map()) {
        return false;
    }
    selection.prefetch(plan->cells);
    // The outer optional tells whether the cell has been looked up, the inner one whether the cell
    // exists. A missing cell is thus remembered too and not looked up again for the next field.
    std::vector<std::optional<std::optional<Value>>> records(plan->cells.size());
    for (const auto& field : plan->fields) {
        for (std::size_t i = 0; i < plan->cells.size(); ++i) {
            // Called per field and cell: two fields over A1:B3 make 2 * 6 = 12 calls if nothing
            // fails earlier.
            consume_work(context);
            if (!records[i]) {
                records[i] = selection.cell(plan->cells[i]);
            }
            const auto& record = *records[i];
            // A missing cell, a record that is not a map and a path that leads nowhere all end as
            // a null pointer, which fails the rule whatever the wanted value is.
            const Value* value = record && record->is_map() ? value_at_path(*record, field.path) : nullptr;
            if (value == nullptr || !field_matches(field, i, *value, context)) {
                return false;
            }
        }
    }
    return true;
}

// The candidate is a list of column records, each valid for the columns `min` to `max`, both
// included. Every wanted column must be described by exactly one record, and that record must
// match all fields.
bool column_range_matches(const Value& rule, const Value& candidate, EvaluationContext& context)
{
    // Built anew on each call, and before the candidate's type is tested, so that a bad rule
    // throws in any case.
    const CellRangePlan plan = make_plan(rule, true);
    if (!candidate.is_list()) {
        return false;
    }
    for (const auto& field : plan.fields) {
        for (long column = plan.bounds.first_column; column <= plan.bounds.last_column; ++column) {
            consume_work(context);
            const Value* found = nullptr;
            std::size_t count = 0;
            // The scan does not stop at the first hit, because a second one has to be noticed:
            // records for 1 to 3 and 3 to 5 both hold column 3, which makes it ambiguous and fails
            // the rule. Records without integer bounds are passed over.
            for (const Value& record : candidate.items()) {
                const Value* min = record.get("min");
                const Value* max = record.get("max");
                if (min != nullptr && max != nullptr && is_strict_integer(*min) && is_strict_integer(*max) &&
                    min->as_int() <= column && column <= max->as_int()) {
                    found = &record;
                    ++count;
                }
            }
            // `found` is set whenever the count is 1. The index handed on below is the offset in
            // the range: in "B:D", column C has index 3 - 2 = 1.
            const Value* value = count == 1 ? value_at_path(*found, field.path) : nullptr;
            if (value == nullptr ||
                !field_matches(field, static_cast<std::size_t>(column - plan.bounds.first_column), *value, context)) {
                return false;
            }
        }
    }
    return true;
}

// The parts of `area` outside `hole`: up to four rectangles (the rows above and below, then the columns left and
// right of the overlap).
void subtract(const RangeBounds& area, const RangeBounds& hole, std::vector<RangeBounds>& out)
{
    // Without an overlap the area stays whole. The code below relies on this early return, since
    // `top` and `bottom` describe a real row span just when the two overlap.
    if (hole.last_row < area.first_row || hole.first_row > area.last_row || hole.last_column < area.first_column ||
        hole.first_column > area.last_column) {
        out.push_back(area);
        return;
    }
    // Taking B3:C5 out of A1:D10 gives top 3 and bottom 5, and leaves A1:D2, A6:D10, A3:A5 and
    // D3:D5. The side pieces are limited to the rows from top to bottom, so no two pieces share a
    // cell. A hole that contains the area leaves nothing.
    const long top = std::max(area.first_row, hole.first_row);
    const long bottom = std::min(area.last_row, hole.last_row);
    if (area.first_row < top) {
        out.push_back({area.first_column, area.first_row, area.last_column, top - 1});
    }
    if (bottom < area.last_row) {
        out.push_back({area.first_column, bottom + 1, area.last_column, area.last_row});
    }
    if (area.first_column < hole.first_column) {
        out.push_back({area.first_column, top, hole.first_column - 1, bottom});
    }
    if (hole.last_column < area.last_column) {
        out.push_back({hole.last_column + 1, top, area.last_column, bottom});
    }
}

// The candidate is an area list as a workbook stores it (a conditional format's `sqref`: cells and ranges of any
// size); it covers the wanted range when nothing of that range is left after taking away each of its areas.
bool covers_matches(const Value& rule, const Value& candidate)
{
    if (!candidate.is_text()) {
        return false;
    }
    // The uncovered rest stays a handful of rectangles for any real list; a list that splits it into more
    // than the cell limit is not a stored area list.
    std::vector<RangeBounds> uncovered{cell_range_bounds(expected_of(rule))};
    std::vector<RangeBounds> next;
    // For a wanted A1:B4 and the text "A1:A4 B1:B4", the first area leaves B1:B4 and the second
    // leaves nothing. An empty text takes nothing away, so the range stays uncovered and the
    // result is false.
    for (const std::string& part : base::split_whitespace(candidate.as_text())) {
        // One unreadable part fails the whole list, even when the other areas already cover the
        // range; the loop therefore runs on after the rest is empty.
        const auto bounds = try_stored_area_bounds(part);
        if (!bounds) {
            return false;
        }
        next.clear();
        for (const RangeBounds& area : uncovered) {
            subtract(area, *bounds, next);
        }
        if (next.size() > MAX_CELL_RANGE_ITEMS) {
            return false;
        }
        // The swap keeps both buffers in use; `next` then holds the old rest until it is cleared
        // at the start of the following pass.
        uncovered.swap(next);
    }
    return uncovered.empty();
}

// Checks one sort key. `columns` collects the columns of the keys checked so far and is shared
// between the calls, which is how a repeated column is found.
void check_sort_key(const Value& key, const RangeBounds& bounds, std::set<long>& columns, std::size_t rows)
{
    // `value_counts` is accepted just together with `ordered_values`, because its numbers refer to
    // them by position.
    const bool shape = has_exact_keys(key, {"column", "direction"}) ||
                       has_exact_keys(key, {"column", "direction", "ordered_values"}) ||
                       has_exact_keys(key, {"column", "direction", "ordered_values", "value_counts"});
    if (!shape) {
        refuse("cell_range_sorted_by key has invalid fields");
    }
    const auto column = strict_column(*key.get("column"));
    if (!column) {
        refuse("cell_range_sorted_by column must be an Excel column");
    }
    // The insertion is part of the test and happens after the bounds test, so it both records the
    // column and reports a duplicate.
    if (*column < bounds.first_column || *column > bounds.last_column || !columns.insert(*column).second) {
        refuse("cell_range_sorted_by columns must be unique and inside the range");
    }
    const Value& direction = *key.get("direction");
    if (!direction.is_text() || (direction.as_text() != "ascending" && direction.as_text() != "descending")) {
        refuse("cell_range_sorted_by direction must be ascending or descending");
    }
    const Value* ordered = key.get("ordered_values");
    if (ordered == nullptr) {
        return;
    }
    if (!ordered->is_list() || ordered->items().empty() || ordered->items().size() > MAX_COMPARISON_ITEMS) {
        refuse("cell_range_sorted_by ordered_values must be a bounded non-empty list");
    }
    // Checks the list as a whole; the loop below then checks the items singly, since they are also
    // used as separate keys.
    validated_comparison_key(*ordered, "cell_range_sorted_by ordered values");
    std::set<std::string> keys;
    for (const Value& item : ordered->items()) {
        const ComparisonKey item_key = comparison_key(item, ValueMode::Configuration);
        if (!item_key.ok()) {
            refuse("cell_range_sorted_by ordered_values exceed comparison limits");
        }
        // Duplicates are judged by comparison key, as matching does. Two items with one key would
        // leave the value without a definite position.
        if (!keys.insert(item_key.key).second) {
            refuse("cell_range_sorted_by ordered_values must be unique");
        }
    }
    const Value* counts = key.get("value_counts");
    if (counts == nullptr) {
        return;
    }
    bool valid = counts->is_list() && counts->items().size() == ordered->items().size();
    base::Integer total = 0;
    for (std::size_t i = 0; valid && i < counts->items().size(); ++i) {
        const Value& count = counts->items()[i];
        // A bad count ends the loop through `valid`, and its value is never added to the total.
        valid = is_strict_integer(count) && count.as_int() >= 0;
        total += valid ? count.as_int() : 0;
    }
    // The counts have to account for every row: for five rows [2, 3] is accepted and [2, 2]
    // refused. A count of 0 is allowed and states that the listed value does not occur.
    if (!valid || total != static_cast<long>(rows)) {
        refuse("cell_range_sorted_by value_counts must be non-negative integers matching ordered_values and the "
               "row count");
    }
}

void check_sorted_by(const Value& expected)
{
    if (!has_exact_keys(expected, {"range", "keys"})) {
        refuse("cell_range_sorted_by expected value must contain range and keys");
    }
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    const Value& keys = *expected.get("keys");
    if (!keys.is_list() || keys.items().empty() || keys.items().size() > MAX_CELL_RANGE_FIELDS) {
        refuse("cell_range_sorted_by keys must be a bounded non-empty list");
    }
    std::set<long> columns;
    // The order of the keys is their priority: sorted_matches turns to a later key when the
    // earlier ones tie.
    for (const Value& key : keys.items()) {
        check_sort_key(key, bounds, columns, bounds.rows());
    }
}

// The positions of a sort key's ordered values by their comparison keys, or nothing for a key without them.
using OrderedPositions = std::optional<std::unordered_map<std::string, std::size_t>>;

// ["High", "Low"] gives High position 0 and Low position 1. The keys are made in configuration
// mode but looked up with keys made in candidate mode. The items were checked by check_sort_key,
// so each has a key of its own.
OrderedPositions ordered_positions(const Value& key)
{
    const Value* ordered = key.get("ordered_values");
    if (ordered == nullptr) {
        return std::nullopt;
    }
    std::unordered_map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < ordered->items().size(); ++i) {
        positions.emplace(comparison_key(ordered->items()[i], ValueMode::Configuration).key, i);
    }
    return positions;
}

// A value of a sorted column with what ordering it needs, each made once: a value is compared with the one
// before it and the one after it.
struct SortValue {
    Value value;
    std::optional<ComparisonKey> key;
    // An outer value with an empty inner one means that the conversion was tried and the value is
    // no finite number, so it is not tried again.
    std::optional<std::optional<base::Rational>> number;

    const ComparisonKey& comparison()
    {
        if (!key) {
            key = comparison_key(value, ValueMode::Candidate);
        }
        return *key;
    }
    const std::optional<base::Rational>& rational()
    {
        if (!number) {
            const auto decimal = finite_decimal(value, ValueMode::Candidate, "");
            number = decimal ? std::optional<base::Rational>(decimal->to_rational(40000)) : std::nullopt;
        }
        return *number;
    }
};

// The order of two numbers that need no exact arithmetic, as the exact comparison below would give it; nothing
// for any other pair. Small integers compare as they are. Finite floats compare as doubles: their shortest decimal
// forms, which the exact comparison uses, keep their order, and the two zeros are equal either way. An integer and
// a float compare as doubles when the double holds the integer exactly.
std::optional<int> plain_number_order(const Value& left, const Value& right)
{
    const auto three_way = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    const auto small = [](const Value& value) { return value.is_int() ? value.small_int() : std::nullopt; };
    const auto finite = [](const Value& value) {
        // NaN and the infinities are left out, as they have no place in an exact comparison.
        return value.is_float() && std::isfinite(value.as_float()) ? std::optional<double>(value.as_float())
                                                                   : std::nullopt;
    };
    const auto a = small(left);
    const auto b = small(right);
    // Two integers are compared before any conversion to double, so neighbours that would round to
    // the same double keep their order.
    if (a && b) {
        return three_way(*a, *b);
    }
    // Up to 2^53 in magnitude every integer has an exact double. 2^53 + 1 has none and would round
    // to 2^53, so beyond the limit the pair is left to the exact comparison.
    constexpr std::int64_t EXACT = std::int64_t{1} << 53;
    const auto exact_double = [&](const std::optional<std::int64_t>& n) {
        return n && *n >= -EXACT && *n <= EXACT ? std::optional<double>(static_cast<double>(*n)) : std::nullopt;
    };
    const auto x = a ? exact_double(a) : finite(left);
    const auto y = b ? exact_double(b) : finite(right);
    if (x && y) {
        return three_way(*x, *y);
    }
    return std::nullopt;
}

// The order of two values of one sort key: negative, zero or positive; nothing when they cannot be ordered.
std::optional<int> key_order(const OrderedPositions& positions, SortValue& first, SortValue& second)
{
    const Value& left = first.value;
    const Value& right = second.value;
    // With ordered values the position in the list decides and not the size of the number, so the
    // shortcut must not be taken.
    if (!positions) {
        if (const auto order = plain_number_order(left, right)) {
            return order;
        }
    }
    const ComparisonKey& a = first.comparison();
    const ComparisonKey& b = second.comparison();
    // Equal keys are a tie, which sends sorted_matches on to the next key.
    if (a.ok() && b.ok() && a.key == b.key) {
        return 0;
    }
    if (positions) {
        const auto p = a.ok() ? positions->find(a.key) : positions->end();
        const auto q = b.ok() ? positions->find(b.key) : positions->end();
        // A value outside the list has no place relative to a different value, so the pair cannot
        // be ordered and the rule fails.
        if (p == positions->end() || q == positions->end()) {
            return std::nullopt;
        }
        // The positions differ here, because equal keys have returned above and each listed key
        // has its own position.
        return p->second < q->second ? -1 : 1;
    }
    const auto& x = first.rational();
    const auto& y = second.rational();
    if (x && y) {
        const base::Rational r = *x - *y;
        return sgn(r);
    }
    if (left.is_text() && right.is_text()) {
        // UTF-8 byte order is code point order.
        return left.as_text() < right.as_text() ? -1 : left.as_text() == right.as_text() ? 0 : 1;
    }
    // Reached by mixed pairs, such as a number next to a word: they have no common order.
    return std::nullopt;
}

// With `value_counts`: every value is an ordered value and each occurs exactly as often as counted.
bool counts_match(const Value& key, const OrderedPositions& positions, std::vector<SortValue>& values)
{
    const Value* counts = key.get("value_counts");
    if (counts == nullptr) {
        return true;
    }
    // Counts each value at its list position; `positions` is set whenever `value_counts` exists,
    // since check_sort_key demands both together.
    std::vector<long> seen(counts->items().size(), 0);
    for (SortValue& value : values) {
        const ComparisonKey& found = value.comparison();
        const auto position = found.ok() ? positions->find(found.key) : positions->end();
        if (position == positions->end()) {
            return false;
        }
        ++seen[position->second];
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (counts->items()[i].as_int() != seen[i]) {
            return false;
        }
    }
    return true;
}

// Reads each key's column in full, then compares neighbouring rows. It expects a rule that
// check_sorted_by has accepted, as the entries are dereferenced without further tests.
bool sorted_matches(const Value& rule, const Selection& selection)
{
    const Value& expected = expected_of(rule);
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    const auto& keys = expected.get("keys")->items();
    prefetch_range(selection, bounds);
    std::vector<std::vector<SortValue>> columns(keys.size());
    std::vector<OrderedPositions> positions;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        positions.push_back(ordered_positions(keys[k]));
        const long column = *strict_column(*keys[k].get("column"));
        for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
            // A missing or blank cell in any key column fails the rule, even where an earlier key
            // would already decide the order.
            const auto cell = selection.cell(cell_name(column, row));
            if (!cell) {
                return false;
            }
            Value value = cell_record_value(cell);
            if (is_blank(value)) {
                return false;
            }
            columns[k].push_back(SortValue{std::move(value), std::nullopt, std::nullopt});
        }
        if (!counts_match(keys[k], positions[k], columns[k])) {
            return false;
        }
    }
    // Neighbouring pairs suffice for the whole range. With keys B ascending and C descending, the
    // rows (1, 9), (1, 4), (2, 7) pass: the first pair ties on B and falls from 9 to 4 on C, the
    // second is decided by B alone. A single row has no pair and passes.
    for (std::size_t row = 1; row < bounds.rows(); ++row) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const auto order = key_order(positions[k], columns[k][row - 1], columns[k][row]);
            if (!order) {
                return false;
            }
            if (*order == 0) {
                continue;
            }
            const bool ascending = keys[k].get("direction")->as_text() == "ascending";
            // A negative order means the upper row holds the smaller value, which is right for
            // ascending and wrong for descending.
            if ((*order < 0) != ascending) {
                return false;
            }
            // The first key that differs decides the pair. Rows that tie on all keys run through
            // the loop without a break and are accepted.
            break;
        }
    }
    return true;
}

void check_unique_records(const Value& expected)
{
    if (!has_exact_keys(expected, {"range", "record_count"})) {
        refuse("cell_range_unique_records expected value must contain range and record_count");
    }
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    const Value& count = *expected.get("record_count");
    // The integer test stands first, so the value is read as an integer only if it is one.
    if (!is_strict_integer(count) || count.as_int() < 1 || count.as_int() > static_cast<long>(bounds.rows())) {
        refuse("cell_range_unique_records record_count must fit the row range");
    }
}

bool unique_records_match(const Value& rule, const Selection& selection)
{
    const Value& expected = expected_of(rule);
    const RangeBounds bounds = cell_range_bounds(*expected.get("range"));
    std::set<std::string> keys;
    long populated = 0;
    for (const Value& record : range_row_records(selection, bounds)) {
        const auto& values = record.items();
        // Wholly blank rows may stand anywhere in the range and do not count. Five rows with one
        // blank and four distinct records match a record_count of 4.
        if (std::all_of(values.begin(), values.end(), is_blank)) {
            continue;
        }
        ++populated;
        // A partly filled row fails the rule outright; it is neither skipped nor counted as a
        // record.
        if (std::any_of(values.begin(), values.end(), is_blank)) {
            return false;
        }
        // The key covers the row's values together, so two records may agree in some columns as
        // long as they differ in another.
        const ComparisonKey key = comparison_key(record, ValueMode::Candidate);
        if (!key.ok() || !keys.insert(key.key).second) {
            return false;
        }
    }
    return populated == expected.get("record_count")->as_int();
}

bool takes_cell_map(const Selection& selection)
{
    // The order matters: when `cells_of` is set, the selection is accepted without asking for its
    // value.
    return selection.cells_of != nullptr || selection.value().is_map();
}

} // namespace

bool is_range_operator(std::string_view name)
{
    return std::find(RANGE_OPERATORS.begin(), RANGE_OPERATORS.end(), name) != RANGE_OPERATORS.end();
}

void validate_range_operator(std::string_view name, const Value& rule)
{
    const Value& expected = expected_of(rule);
    if (name == "cell_range_equals" || name == "column_range_equals") {
        // The plan is thrown away; building it is the check, with all refusals coming from
        // make_plan and its helpers.
        make_plan(rule, name == "column_range_equals");
    } else if (name == "cell_range_covers") {
        cell_range_bounds(expected);
    } else if (name == "cell_range_sorted_by") {
        check_sorted_by(expected);
    } else if (name == "cell_range_unique_records") {
        check_unique_records(expected);
    } else {
        // Any other name ends up here, so a new operator of this file needs a branch above as well
        // as one in match_range_operator.
        validate_source_operator(name, rule);
    }
}

// Builds the plan ahead of matching, so that a later match in the same context finds it in the
// cache. It does nothing for the other operators, which keep no plan.
void prepare_range_rule(std::string_view name, const Value& rule, EvaluationContext& context)
{
    if (name == "cell_range_equals") {
        cached_plan(rule, context);
    }
}

bool match_range_operator(std::string_view name, const Value& rule, const Selection& selection,
                          EvaluationContext& context)
{
    if (name == "cell_range_equals") {
        return cell_range_matches(rule, selection, context);
    }
    if (name == "column_range_equals") {
        return column_range_matches(rule, selection.value(), context);
    }
    if (name == "cell_range_covers") {
        return covers_matches(rule, selection.value());
    }
    if (name == "cell_range_sorted_by") {
        // A selection that is no cell map gives false before the rule or any cell is read.
        return takes_cell_map(selection) && sorted_matches(rule, selection);
    }
    if (name == "cell_range_unique_records") {
        return takes_cell_map(selection) && unique_records_match(rule, selection);
    }
    return match_source_operator(name, rule, selection);
}

} // namespace zedo::wps_spreadsheet_scoring
