/*
 * Checks the expected value of an atomic rule and later decides whether a selected value satisfies
 * it. validate_operator_expected has to accept a rule before match_operator sees it, because the
 * matching code reads expected values and bounds without testing them again. Equality, membership
 * and sets are compared through text keys, numbers through exact fractions, and the range
 * operators are handed on to their own functions. Bad configuration raises, whereas a candidate of
 * the wrong kind simply does not match.
 */
#include "wps_spreadsheet_scoring/rules/operators.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/range_operators.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/values.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Decimal;
using base::Rational;
using base::Value;

namespace {

// The size is written out, so it must grow with the list; a size larger than the list would leave
// empty names that is_atomic_operator("") would find. A new name also needs handling in both
// validate_operator_expected and match_operator, here or through the range operators.
constexpr std::array<std::string_view, 18> ATOMIC_OPERATORS = {"equals",
                                                               "one_of",
                                                               "contains",
                                                               "range",
                                                               "approx",
                                                               "set_equals",
                                                               "relative_order",
                                                               "formula_equals",
                                                               "cell_range_equals",
                                                               "cell_range_covers",
                                                               "cell_range_sorted_by",
                                                               "cell_range_table_style",
                                                               "cell_range_unique_records",
                                                               "column_range_equals",
                                                               "formula_range_references",
                                                               "worksheet_copy_preserves",
                                                               "source37081_cf_property",
                                                               "source37081_footer"};

// The pointer is not tested, so the rule must already have an `expected` member.
const Value& expected_of(const Value& rule)
{
    return *rule.get("expected");
}

// Fractions let the sums and comparisons below run without rounding, so a value lying exactly on a
// limit is decided exactly.
Rational exact(const Decimal& number)
{
    return number.to_rational(4 * MAX_DECIMAL_ADJUSTED_EXPONENT);
}

// The tolerance of a range or approx rule, 0 when absent.
Rational tolerance_of(const Value& rule, ValueMode mode, std::string_view field)
{
    const Value* tolerance = rule.get("tolerance");
    if (tolerance == nullptr) {
        return 0;
    }
    // The result is dereferenced untested, here and for the bounds below: the code relies on
    // configuration mode to raise for a bad number, not to return nothing.
    return exact(*finite_decimal(*tolerance, mode, field));
}

void check_tolerance(const Value& rule, std::string_view op)
{
    const std::string name(op);
    if (tolerance_of(rule, ValueMode::Configuration, name + " tolerance") < 0) {
        throw RuleConfigurationError(name + " tolerance cannot be negative");
    }
}

// Equal bounds are allowed, so [5, 5] passes and [6, 5] raises. The bounds are compared as they
// stand, before any tolerance widens them.
void check_range(const Value& rule)
{
    const Value& expected = expected_of(rule);
    if (!expected.is_sequence() || expected.items().size() != 2) {
        throw RuleConfigurationError("range expected value must contain lower and upper bounds");
    }
    const Decimal lower = *finite_decimal(expected.items()[0], ValueMode::Configuration, "range lower bound");
    const Decimal upper = *finite_decimal(expected.items()[1], ValueMode::Configuration, "range upper bound");
    if (exact(lower) > exact(upper)) {
        throw RuleConfigurationError("range lower bound cannot exceed upper bound");
    }
    check_tolerance(rule, "range");
}

// Duplicates are judged by comparison key, the same measure that set_match uses. They must be
// refused here because set_match compares the number of expected items with the number of
// candidate keys: an expected [a, a] has two items but only one distinct key, so nothing could
// match it.
void check_set(const Value& expected)
{
    if (!expected.is_sequence() && !expected.is_any_set()) {
        throw RuleConfigurationError("set_equals expected value must be a collection");
    }
    validated_comparison_key(expected, "set_equals expected value");
    std::set<std::string> keys;
    for (const Value& item : expected.items()) {
        const ComparisonKey key = comparison_key(item, ValueMode::Configuration);
        if (!key.ok() || !keys.insert(key.key).second) {
            throw RuleConfigurationError("set_equals expected value cannot contain duplicates");
        }
    }
}

void check_order(const Value& expected)
{
    // is_list comes first so that items() is read only from a list. The loop then stops at the
    // first member that is not text or that repeats an earlier one.
    bool valid = expected.is_list() && expected.items().size() >= 2 && expected.items().size() <= 256;
    std::set<std::string> seen;
    for (std::size_t i = 0; valid && i < expected.items().size(); ++i) {
        const Value& item = expected.items()[i];
        valid = item.is_text() && seen.insert(item.as_text()).second;
    }
    if (!valid) {
        throw RuleConfigurationError("relative_order expected value must contain 2 to 256 unique text items");
    }
}

// No ok() test is made, since the expected value had its key checked during validation.
std::string expected_key(const Value& value)
{
    return comparison_key(value, ValueMode::Configuration).key;
}

// The candidate-mode keys of a collection's members, or nothing when it is too large or one cannot be built.
std::optional<std::vector<std::string>> member_keys(const Value::Items& items)
{
    // The size is tested before any key is built, which bounds the work an oversized candidate can
    // cause.
    if (items.size() > MAX_COMPARISON_ITEMS) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const Value& item : items) {
        ComparisonKey key = comparison_key(item, ValueMode::Candidate);
        // One member without a key voids the whole collection. A `contains` rule therefore fails
        // even if another member equals the expected value.
        if (!key.ok()) {
            return std::nullopt;
        }
        keys.push_back(std::move(key.key));
    }
    return keys;
}

// The meaning depends on the candidate: text is searched for a substring, a sequence or set for an
// equal member, and a map for an equal key, never for one of its values. Any other candidate
// leaves `keys` empty and does not match.
bool contains_match(const Value& expected, const Value& candidate)
{
    if (candidate.is_text()) {
        // A text candidate matches only expected text, so the number 5 is not found in "15". Texts
        // over the length limit do not match either.
        return expected.is_text() && candidate.size() <= MAX_COMPARISON_SCALAR_LENGTH &&
               candidate.as_text().find(expected.as_text()) != std::string::npos;
    }
    std::optional<std::vector<std::string>> keys;
    if (candidate.is_sequence() || candidate.is_any_set()) {
        keys = member_keys(candidate.items());
    } else if (candidate.is_map() && candidate.as_map().size() <= MAX_COMPARISON_ITEMS) {
        Value::Items map_keys;
        for (const auto& entry : candidate.as_map()) {
            map_keys.push_back(entry.key);
        }
        keys = member_keys(map_keys);
    }
    return keys && std::find(keys->begin(), keys->end(), expected_key(expected)) != keys->end();
}

// Order is ignored but repetition is not. For an expected [a, b], the candidate [b, a] matches,
// [a, b, b] fails on its size, and [a, a] fails because it has only one distinct key.
bool set_match(const Value& expected, const Value& candidate)
{
    if (!candidate.is_sequence() && !candidate.is_any_set()) {
        return false;
    }
    const auto keys = member_keys(candidate.items());
    if (!keys || keys->size() != expected.items().size()) {
        return false;
    }
    const std::set<std::string> found(keys->begin(), keys->end());
    if (found.size() != keys->size()) {
        return false;
    }
    std::set<std::string> wanted;
    for (const Value& item : expected.items()) {
        wanted.insert(expected_key(item));
    }
    return found == wanted;
}

// Compares the first position of each expected name and wants these to rise. With [A, C] expected,
// [A, B, C] gives 0 and 2 and matches, since other members may stand between. [C, A, C] gives 1
// for A and 0 for C and fails, because the later C is not considered.
bool order_match(const Value& expected, const Value& candidate)
{
    if (!candidate.is_sequence() || candidate.items().size() > MAX_COMPARISON_ITEMS) {
        return false;
    }
    const auto& members = candidate.items();
    // Starts below zero so that the first name may stand at position 0.
    std::ptrdiff_t previous = -1;
    for (const Value& name : expected.items()) {
        const auto found = std::find_if(members.begin(), members.end(), [&](const Value& member) {
            return member.is_text() && member.as_text() == name.as_text();
        });
        const std::ptrdiff_t position = found - members.begin();
        if (found == members.end() || position <= previous) {
            return false;
        }
        previous = position;
    }
    return true;
}

// Both limits are inclusive. A range of [10, 20] with tolerance 1 accepts 9 to 21, and an approx
// of 5 with tolerance 1 accepts 4 to 6. A candidate that is not a finite number gives false
// instead of raising.
bool numeric_match(std::string_view op, const Value& rule, const Value& candidate)
{
    const auto number = finite_decimal(candidate, ValueMode::Candidate, "");
    if (!number) {
        return false;
    }
    const Rational value = exact(*number);
    const Rational tolerance = tolerance_of(rule, ValueMode::Configuration, "");
    const Value& expected = expected_of(rule);
    if (op == "approx") {
        const Rational difference = value - exact(*finite_decimal(expected, ValueMode::Configuration, ""));
        return abs(difference) <= tolerance;
    }
    const Rational lower = exact(*finite_decimal(expected.items()[0], ValueMode::Configuration, ""));
    const Rational upper = exact(*finite_decimal(expected.items()[1], ValueMode::Configuration, ""));
    return lower - tolerance <= value && value <= upper + tolerance;
}

} // namespace

bool is_atomic_operator(std::string_view name)
{
    return std::find(ATOMIC_OPERATORS.begin(), ATOMIC_OPERATORS.end(), name) != ATOMIC_OPERATORS.end();
}

// Must name the same operators whose validation calls check_tolerance and whose match goes through
// numeric_match.
bool takes_tolerance(std::string_view name)
{
    return name == "range" || name == "approx";
}

void validate_operator_expected(std::string_view name, const Value& rule)
{
    const Value& expected = expected_of(rule);
    if (name == "equals" || name == "contains") {
        validated_comparison_key(expected, std::string(name) + " expected value");
    } else if (name == "one_of") {
        if (!expected.is_list()) {
            throw RuleConfigurationError("one_of expected value must be a list");
        }
        validated_comparison_key(expected, "one_of expected value");
    } else if (name == "range") {
        check_range(rule);
    } else if (name == "approx") {
        // Called only for its check; the number itself is read again when matching.
        finite_decimal(expected, ValueMode::Configuration, "approx expected value");
        check_tolerance(rule, "approx");
    } else if (name == "set_equals") {
        check_set(expected);
    } else if (name == "relative_order") {
        check_order(expected);
    } else if (name == "formula_equals") {
        if (!expected.is_text()) {
            throw RuleConfigurationError("formula_equals expected value must be a string");
        }
        // The text must survive normalisation, so that no rule is accepted whose formula has no
        // normal form to compare with.
        if (!_normalize_formula(expected)) {
            throw RuleConfigurationError("formula_equals expected formula is empty or invalid");
        }
    } else {
        // Every name without a branch above lands here, unknown ones included, so rejecting those
        // is left to the range validator.
        validate_range_operator(name, rule);
    }
}

bool match_operator(std::string_view name, const Value& rule, const Selection& selection, EvaluationContext& context)
{
    // Must come before selection.value(): range operators receive the whole selection, the others
    // below work on its single value.
    if (is_range_operator(name)) {
        return match_range_operator(name, rule, selection, context);
    }
    const Value& candidate = selection.value();
    const Value& expected = expected_of(rule);
    if (name == "formula_equals") {
        // The cache is keyed by the expected text exactly as the rule writes it. This is a plain
        // lookup: a miss passes on no prepared formula and adds no entry here.
        const auto found = context.formula_cache.find(expected.as_text());
        const auto prepared =
            found != context.formula_cache.end() ? std::optional<std::string>(found->second) : std::nullopt;
        return _formula_matches(candidate, expected, &context, prepared);
    }
    if (name == "equals") {
        // ok() is tested first, so a candidate for which no key can be built is a mismatch and not
        // an error.
        const ComparisonKey key = comparison_key(candidate, ValueMode::Candidate);
        return key.ok() && key.key == expected_key(expected);
    }
    if (name == "one_of") {
        const ComparisonKey key = comparison_key(candidate, ValueMode::Candidate);
        return key.ok() && std::any_of(expected.items().begin(), expected.items().end(),
                                       [&](const Value& item) { return expected_key(item) == key.key; });
    }
    if (name == "contains") {
        return contains_match(expected, candidate);
    }
    if (name == "range" || name == "approx") {
        return numeric_match(name, rule, candidate);
    }
    if (name == "set_equals") {
        return set_match(expected, candidate);
    }
    if (name == "relative_order") {
        return order_match(expected, candidate);
    }
    throw RuleConfigurationError("unknown rule operator: " + std::string(name));
}

} // namespace zedo::wps_spreadsheet_scoring
