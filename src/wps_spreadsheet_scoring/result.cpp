/*
 * Turns evaluated rules into score rows with a fixed set of keys and adds such rows up into one
 * result map. Making a row validates the rule's id, ordinal and units and converts its free-form
 * fields with safe_json_value. Summing trusts none of that: check_row tests each row again, so
 * rows built elsewhere meet the same contract. A broken rule, row or limit ends in a
 * RuleConfigurationError, and no partial result is returned.
 */
#include "wps_spreadsheet_scoring/result.h"

#include <algorithm>
#include <vector>

#include "base/json.h"
#include "base/safe_json.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Integer;
using base::Value;

namespace {

// Row keys that a rule may not carry itself. The error message lists offenders in this order. A
// rule's own `ordinal` is allowed, so it is absent here.
constexpr std::array<std::string_view, 5> OUTPUT_ONLY_KEYS = {"candidate_answer", "earned_units", "max_units",
                                                              "rule_id", "status"};

bool valid_status(std::string_view status)
{
    return status == "correct" || status == "wrong" || status == "incomplete";
}

// Compares ASCII ranges directly, so the locale has no influence and bytes of 0x80 and above fail.
// "a.b" is accepted, ".a" is not, because punctuation cannot come first.
bool id_character(unsigned char c, bool first)
{
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (first) {
        return alnum;
    }
    return alnum || c == '.' || c == '_' || c == ':' || c == '#' || c == '/' || c == '-';
}

// Lets the validators treat a missing key like a null value. The result refers into the map or to
// the static null, so it must not outlive the map.
const Value& field_or_null(const Value& map, std::string_view key)
{
    static const Value null_value;
    const Value* found = map.get(key);
    return found != nullptr ? *found : null_value;
}

// The unit checks shared by row making and row summarising; the messages are the same in both places.
void check_units(const Value& max_units, const Value& earned_units)
{
    if (!is_strict_integer(max_units) || max_units.as_int() < 0) {
        throw RuleConfigurationError("max_units must be a non-negative integer");
    }
    if (!is_strict_integer(earned_units) || earned_units.as_int() < 0 ||
        earned_units.as_int() > max_units.as_int()) {
        throw RuleConfigurationError("earned_units must be an integer between zero and max_units");
    }
    // earned_units is at most max_units by now, so this one bound covers both.
    if (max_units.as_int() > MAX_TOTAL_UNITS) {
        throw RuleConfigurationError("score units exceed the supported total");
    }
}

// A rule with neither key gives a null ordinal, while a key that is present but null is refused,
// because the value is then required.
Value row_ordinal(const Value& rule)
{
    validate_rule_input_aliases(rule);
    for (const char* key : {"source_ordinal", "ordinal"}) {
        if (const Value* found = rule.get(key)) {
            return validate_rule_ordinal(*found, true);
        }
    }
    return Value();
}

// The fallback replaces only a missing key; a field that is present and null stays null.
Value safe_field(const Value& rule, std::string_view key, const Value& fallback)
{
    const Value* found = rule.get(key);
    return base::safe_json_value(found != nullptr ? *found : fallback);
}

// Checks a row and returns the length of its JSON text.
std::size_t check_row(const Value& row)
{
    // As many entries as ROW_FIELDS has, with each of those fields found, leaves no room for an
    // extra key.
    if (!row.is_map() || row.as_map().size() != ROW_FIELDS.size() ||
        !std::all_of(ROW_FIELDS.begin(), ROW_FIELDS.end(), [&](std::string_view key) { return row.get(key); })) {
        throw RuleConfigurationError("scoring rows must use the fixed row schema");
    }
    const Value& status = *row.get("status");
    if (!status.is_text() || !valid_status(status.as_text())) {
        throw RuleConfigurationError("scoring row has an invalid status");
    }
    const Value& max_units = *row.get("max_units");
    const Value& earned_units = *row.get("earned_units");
    check_units(max_units, earned_units);
    const bool correct = status.as_text() == "correct";
    // There is no partial credit: with max_units 5 a correct row earns 5 and other rows earn 0. A
    // row worth 0 units passes with any of the three statuses.
    if (correct && earned_units.as_int() != max_units.as_int()) {
        throw RuleConfigurationError("correct row score is inconsistent");
    }
    if (!correct && earned_units.as_int() != 0) {
        throw RuleConfigurationError("non-correct row score is inconsistent");
    }
    // Null is allowed here because row_ordinal writes it for a rule without an ordinal.
    validate_rule_ordinal(*row.get("ordinal"), false);
    validate_rule_id(*row.get("rule_id"), true);
    try {
        return base::json::dumps_sorted_unicode(row).size();
    } catch (const base::ValueError& error) {
        throw RuleConfigurationError(std::string("scoring row is not JSON serializable: ") + error.what());
    }
}

} // namespace

bool is_strict_integer(const Value& value)
{
    return value.is_int();
}

// The limit counts bytes, which equals characters since only ASCII passes. The returned reference
// points into the given value.
const std::string& validate_rule_id(const Value& value, bool allow_child)
{
    const std::size_t limit = allow_child ? MAX_SYNTHETIC_RULE_ID_LENGTH : MAX_RULE_ID_LENGTH;
    bool valid = value.is_text() && !value.as_text().empty() && value.as_text().size() <= limit;
    if (valid) {
        const std::string& text = value.as_text();
        for (std::size_t i = 0; i < text.size() && valid; ++i) {
            valid = id_character(static_cast<unsigned char>(text[i]), i == 0);
        }
    }
    if (!valid) {
        throw RuleConfigurationError("rule id must use the bounded ASCII identifier format");
    }
    return value.as_text();
}

const Value& validate_rule_ordinal(const Value& value, bool required)
{
    if (value.is_null() && !required) {
        return value;
    }
    if (!is_strict_integer(value) || value.as_int() < 1 || value.as_int() > MAX_RULE_ORDINAL) {
        throw RuleConfigurationError("rule ordinal must be an integer from 1 through 1000000");
    }
    return value;
}

// Collects every reserved key before throwing, so one message names them all, such as
// "earned_units, status".
void validate_rule_input_aliases(const Value& rule)
{
    std::vector<std::string> reserved;
    for (std::string_view key : OUTPUT_ONLY_KEYS) {
        if (rule.get(key) != nullptr) {
            reserved.emplace_back(key);
        }
    }
    if (!reserved.empty()) {
        std::string names;
        for (const std::string& name : reserved) {
            names += (names.empty() ? "" : ", ") + name;
        }
        throw RuleConfigurationError("rule contains reserved output field(s): " + names);
    }
    if (rule.get("source_ordinal") != nullptr && rule.get("ordinal") != nullptr) {
        throw RuleConfigurationError("rule source_ordinal and ordinal fields are mutually exclusive");
    }
}

Value make_score_row(const Value& rule, std::string_view status, const Value& candidate_answer,
                     const std::optional<Value>& earned_units)
{
    return make_score_row_of_safe_answer(rule, status, base::safe_json_value(candidate_answer), earned_units);
}

// The presence of `standard_answer` decides, not its content: a null one still wins over
// `expected`. With neither key the answer is null.
Value safe_standard_answer(const Value& rule)
{
    const bool has_standard = rule.get("standard_answer") != nullptr;
    return safe_field(rule, has_standard ? "standard_answer" : "expected", Value());
}

Value make_score_row_of_safe_answer(const Value& rule, std::string_view status, Value safe_candidate_answer,
                                    const std::optional<Value>& earned_units, const Value* safe_standard)
{
    if (!rule.is_map()) {
        throw RuleConfigurationError("rule must be a dictionary");
    }
    // Runs before any field is read, so row_ordinal can take the first ordinal key it finds
    // without ambiguity.
    validate_rule_input_aliases(rule);
    if (!valid_status(status)) {
        throw RuleConfigurationError("invalid scoring status: " + std::string(status));
    }
    const std::string& rule_id = validate_rule_id(field_or_null(rule, "id"), true);
    const Value& max_units = field_or_null(rule, "score_units");
    const bool correct = status == "correct";
    // If `score_units` is missing, a correct row copies null here, and check_units then reports
    // max_units first.
    Value earned = earned_units ? *earned_units : (correct ? max_units : Value(0));
    check_units(max_units, earned);
    if (correct && earned.as_int() != max_units.as_int()) {
        throw RuleConfigurationError("correct rows must earn their full score");
    }
    if (!correct && earned.as_int() != 0) {
        throw RuleConfigurationError("wrong and incomplete rows must earn zero");
    }
    base::Map row;
    // The keys set from here on must stay exactly those of ROW_FIELDS, or check_row refuses the
    // row when it is summed.
    row.set("ordinal", row_ordinal(rule));
    row.set("max_units", max_units);
    row.set("earned_units", std::move(earned));
    row.set("logic", safe_field(rule, "logic", Value("单一")));
    row.set("knowledge_point", safe_field(rule, "knowledge_point", Value("WPS表格操作")));
    row.set("requirement", safe_field(rule, "requirement", Value("")));
    // A prepared answer is taken as it is, without comparing it to the rule.
    row.set("standard_answer", safe_standard != nullptr ? *safe_standard : safe_standard_answer(rule));
    row.set("candidate_answer", std::move(safe_candidate_answer));
    row.set("status", Value(std::string(status)));
    row.set("rule_id", Value(rule_id));
    return Value(std::move(row));
}

Value summarize_rows(const Value::Items& rows)
{
    Integer earned = 0;
    Integer maximum = 0;
    long correct = 0;
    long wrong = 0;
    long incomplete = 0;
    Value::Items kept;
    // The result's text is its fields around the rows' texts joined with ", " (the form writes no newlines or
    // indentation), so its length follows from the lengths of the rows' texts without writing it again.
    std::size_t rows_length = 0;
    for (const Value& row : rows) {
        if (kept.size() == MAX_RESULT_ROWS) {
            throw RuleConfigurationError("scoring result row count exceeds the supported limit");
        }
        // The 2 is the ", " before every row but the first: rows of 100, 120 and 80 bytes give 100
        // + 122 + 82 = 304. check_row must come first, as the reads below rely on the types it has
        // checked.
        rows_length += check_row(row) + (kept.empty() ? 0 : 2);
        earned += row.get("earned_units")->as_int();
        maximum += row.get("max_units")->as_int();
        // Tested after each row, so neither sum ever exceeds the limit by more than one row's
        // units.
        if (earned > MAX_TOTAL_UNITS || maximum > MAX_TOTAL_UNITS) {
            throw RuleConfigurationError("score total overflow");
        }
        const std::string& status = row.get("status")->as_text();
        (status == "correct" ? correct : status == "wrong" ? wrong : incomplete) += 1;
        kept.push_back(row);
    }
    base::Map result;
    // total_units repeats the earned sum; the attainable sum is in max_units.
    result.set("total_units", Value(earned));
    result.set("earned_units", Value(earned));
    result.set("max_units", Value(maximum));
    // One incomplete row outweighs any number of wrong ones. With no rows at all the status is
    // "correct" and the sums are 0.
    result.set("status", Value(incomplete > 0 ? "incomplete" : wrong > 0 ? "wrong" : "correct"));
    // The empty list stands in while the size is measured: its brackets are counted with the other
    // fields, and rows_length supplies what goes between them. The real rows replace it only after
    // the limit has been checked.
    result.set("rows", Value::list());
    result.set("correct_count", Value(correct));
    result.set("wrong_count", Value(wrong));
    result.set("incomplete_count", Value(incomplete));
    if (base::json::dumps_sorted_unicode(Value(result)).size() + rows_length > MAX_RESULT_JSON_BYTES) {
        throw RuleConfigurationError("scoring result JSON exceeds the supported size");
    }
    result.set("rows", Value::list(std::move(kept)));
    return Value(std::move(result));
}

} // namespace zedo::wps_spreadsheet_scoring
