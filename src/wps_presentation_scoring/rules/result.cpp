/*
 * Turns projected candidate values into rule verdicts and sums score rows. Fields pass through
 * canonical and canonical_value, which sort map keys and keep issues intact; rule_equal then
 * decides, and json_safe writes both sides for output. That order matters: the verdict must fall
 * while issues are still marked tuples, since json_safe turns them into ordinary maps. Issues
 * travel inside the values rather than as exceptions, so one bad attribute makes a comparison fail
 * without stopping the evaluation. aggregate_rows works separately, on finished rows.
 */
#include "wps_presentation_scoring/rules/result.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zedo::wps_presentation_scoring {

namespace {

// The first item of the tuple that holds an issue; no text of a file or a rule starts with a NUL.
const std::string ISSUE_MARK = std::string("\0candidate-issue", 16);

std::string value_type_name(const base::Value& value)
{
    if (value.is_sequence()) {
        return "list";
    }
    if (value.is_decimal()) {
        return "float";
    }
    return std::string(value.type_name());
}

// Row units: whole numbers or halves, never booleans.
double units_of(const base::Value& value)
{
    if (value.is_int()) {
        return value.as_int().get_d();
    }
    if (!value.is_float()) {
        throw base::ValueError("row units must be numbers");
    }
    return value.as_float();
}

// Whole sums are written as integers, half units as fractions.
base::Value units_value(double units)
{
    // The limit lies below 2^53, so a whole double under it converts to an integer exactly. 25.0
    // is written as 25, while 12.5 stays a fraction.
    return std::floor(units) == units && std::abs(units) < 9e15 ? base::Value(static_cast<std::int64_t>(units))
                                                                  : base::Value(units);
}

bool is_text_key(const base::Value& key) { return key.is_text() && !key.as_text().empty(); }

// Sorts pointers to the entries, which leaves the source map unchanged and copies no values for
// sorting. All keys must be text, as the comparison reads them with as_text; canonical_value
// checks this before calling.
base::Value sorted_map(const base::Map& map, const std::function<base::Value(const base::Value&)>& item)
{
    std::vector<const base::MapEntry*> entries;
    for (const auto& entry : map) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](auto* a, auto* b) { return a->key.as_text() < b->key.as_text(); });
    base::Map sorted;
    for (const auto* entry : entries) {
        sorted.set(entry->key, item(entry->value));
    }
    return base::Value(std::move(sorted));
}

} // namespace

base::Value candidate_issue(std::string_view kind, std::string path, std::string type_name)
{
    // The positions are fixed: mark, kind, path, type name. The last one is null when no type is
    // given, so the tuple has four items in either case, as is_candidate_issue requires.
    return base::Value::tuple({base::Value(ISSUE_MARK), base::Value(kind), base::Value(std::move(path)),
                               type_name.empty() ? base::Value() : base::Value(std::move(type_name))});
}

bool is_candidate_issue(const base::Value& value)
{
    // The tests run from left to right, so the items are read only once the value is known to be a
    // tuple of four.
    return value.is_tuple() && value.items().size() == 4 && value.items()[0].is_text() &&
           value.items()[0].as_text() == ISSUE_MARK;
}

std::string issue_kind(const base::Value& value)
{
    return is_candidate_issue(value) ? value.items()[1].as_text() : std::string();
}

std::string issue_path(const base::Value& value)
{
    return is_candidate_issue(value) ? value.items()[2].as_text() : std::string();
}

// A node reports its model class, and a plain value falls out of the switch to be named by its own
// type.
std::string field_type_name(const Field& field)
{
    switch (field.kind()) {
    case Field::Kind::node:
        return field.node()->class_name();
    case Field::Kind::list:
        return "list";
    case Field::Kind::map:
        return "dict";
    case Field::Kind::value:
        break;
    }
    return value_type_name(field.value());
}

base::Value invalid_issue(const Field& field, std::string path)
{
    return candidate_issue("invalid", std::move(path), field_type_name(field));
}

// Checks a plain value at its top level first, because here the caller's path is known. Bad keys
// found deeper are reported by canonical_value under the general path "candidate".
base::Value canonical(const Field& field, const std::string& path)
{
    if (field.kind() == Field::Kind::value) {
        const base::Value& value = field.value();
        if (is_candidate_issue(value)) {
            return value;
        }
        if (value.is_map()) {
            for (const auto& entry : value.as_map()) {
                if (!is_text_key(entry.key)) {
                    // The first bad key replaces the whole map by one issue, whose type part names
                    // the kind of key, such as "mapping-key-int" for a whole number.
                    return candidate_issue("invalid", path, "mapping-key-" + value_type_name(entry.key));
                }
            }
        } else if (value.is_bytes() || value.is_any_set()) {
            return invalid_issue(field, path);
        }
    }
    return canonical_value(field.project());
}

// Works recursively and gives equal content one form: {"b": 1, "a": 2} becomes {"a": 2, "b": 1},
// and any sequence becomes a list.
base::Value canonical_value(const base::Value& value)
{
    // An issue is itself a tuple and must be returned before the sequence branch could rebuild it
    // as a plain list and lose its meaning.
    if (is_candidate_issue(value)) {
        return value;
    }
    if (value.is_map()) {
        for (const auto& entry : value.as_map()) {
            if (!is_text_key(entry.key)) {
                return candidate_issue("invalid", "candidate", "mapping-key-" + value_type_name(entry.key));
            }
        }
        return sorted_map(value.as_map(), [](const base::Value& item) { return canonical_value(item); });
    }
    if (value.is_sequence()) {
        base::Value list = base::Value::list();
        for (const auto& item : value.items()) {
            list.append(canonical_value(item));
        }
        return list;
    }
    return value;
}

// Compares kind by kind, and the order of the tests matters. Values of different kinds fall
// through to the last line and are unequal there; two nulls are equal.
bool rule_equal(const base::Value& a, const base::Value& b)
{
    // Even two identical issues are unequal, so a fault in the candidate can never count as a
    // match.
    if (is_candidate_issue(a) || is_candidate_issue(b)) {
        return false;
    }
    // Booleans are settled before numbers, so true is not taken for 1.
    if (a.is_bool() || b.is_bool()) {
        return a.is_bool() && b.is_bool() && a.as_bool() == b.as_bool();
    }
    if (a.is_number() && b.is_number()) {
        return base::loose_equal(a, b);
    }
    if (a.is_text() && b.is_text()) {
        return a.as_text() == b.as_text();
    }
    if (a.is_sequence() && b.is_sequence()) {
        const auto& left = a.items();
        const auto& right = b.items();
        // The sizes are compared first because std::equal takes the length from the left range and
        // would otherwise read past a shorter right one.
        return left.size() == right.size() &&
               std::equal(left.begin(), left.end(), right.begin(), [](const auto& x, const auto& y) {
                   return rule_equal(x, y);
               });
    }
    if (a.is_map() && b.is_map()) {
        // With equal sizes, finding every key of one map in the other proves that the key sets are
        // the same.
        if (a.as_map().size() != b.as_map().size()) {
            return false;
        }
        for (const auto& entry : a.as_map()) {
            const base::Value* other = b.as_map().find(entry.key);
            if (other == nullptr || !rule_equal(entry.value, *other)) {
                return false;
            }
        }
        return true;
    }
    return a.is_null() && b.is_null();
}

// Expects canonical input, since sorting the maps needs text keys. Issues nested in maps or lists
// are converted as well, and "type" appears only if the issue carries one.
base::Value json_safe(const base::Value& value)
{
    if (is_candidate_issue(value)) {
        base::Map issue;
        issue.set("candidate_issue", value.items()[1]);
        issue.set("path", value.items()[2]);
        if (!value.items()[3].is_null()) {
            issue.set("type", value.items()[3]);
        }
        return base::Value(std::move(issue));
    }
    if (value.is_map()) {
        return sorted_map(value.as_map(), [](const base::Value& item) { return json_safe(item); });
    }
    if (value.is_sequence()) {
        base::Value list = base::Value::list();
        for (const auto& item : value.items()) {
            list.append(json_safe(item));
        }
        return list;
    }
    return value;
}

base::Value RuleResult::as_dict() const
{
    base::Map map;
    map.set("rule_id", rule_id);
    map.set("rule_type", rule_type);
    map.set("status", status);
    map.set("expected", expected);
    map.set("actual", actual);
    map.set("diagnostic", diagnostic);
    return base::Value(std::move(map));
}

RuleResult compared(const std::string& rule_id, const std::string& rule_type, const base::Value& actual,
                    const base::Value& expected)
{
    // Both sides take the canonical form, so a tuple and a list with the same items compare as
    // equal.
    const base::Value candidate = canonical_value(actual);
    const base::Value wanted = canonical_value(expected);
    const bool equal = rule_equal(candidate, wanted);
    return {rule_id,          rule_type,
            equal ? "correct" : "wrong",
            json_safe(wanted), json_safe(candidate),
            rule_type + (equal ? " matched" : " did not match")};
}

// Each actual value is held against the same expected value, and a single mismatch makes the
// result "wrong". The output lists all projections, including those after the first mismatch.
RuleResult collection_compared(const std::string& rule_id, const std::string& rule_type,
                               const std::vector<base::Value>& actuals, const base::Value& expected)
{
    const base::Value wanted = canonical_value(expected);
    base::Value projections = base::Value::list();
    bool equal = true;
    for (const auto& actual : actuals) {
        base::Value candidate = canonical_value(actual);
        equal = equal && rule_equal(candidate, wanted);
        // The move must follow the comparison, as it empties the candidate.
        projections.append(std::move(candidate));
    }
    return {rule_id,          rule_type,
            equal ? "correct" : "wrong",
            json_safe(wanted), json_safe(projections),
            rule_type + (equal ? " matched" : " did not match")};
}

RuleResult incomplete(const std::string& rule_id, const std::string& rule_type, const base::Value& expected,
                      std::string reason)
{
    return {rule_id, rule_type, "incomplete", json_safe(canonical_value(expected)), base::Value(), std::move(reason)};
}

RuleConfigurationError::RuleConfigurationError(std::string rule_id, std::string message)
    : base::ValueError(rule_id + ": " + message), m_rule_id(std::move(rule_id)), m_message(std::move(message))
{
}

base::Value PresentationScoreResult::to_value() const
{
    base::Map map;
    map.set("earned_units", units_value(earned_units));
    map.set("max_units", units_value(max_units));
    map.set("correct_count", correct_count);
    map.set("wrong_count", wrong_count);
    map.set("incomplete_count", incomplete_count);
    map.set("rows", base::Value::list(rows));
    return base::Value(std::move(map));
}

// Reduces each row to ROW_FIELDS before summing, so extra keys do not reach the output.
PresentationScoreResult aggregate_rows(const std::vector<base::Value>& rows)
{
    PresentationScoreResult result;
    for (const auto& row : rows) {
        base::Map reduced;
        for (const auto key : ROW_FIELDS) {
            reduced.set(base::Value(key), row.as_map().at(key));
        }
        result.earned_units += units_of(reduced.at("earned_units"));
        result.max_units += units_of(reduced.at("max_units"));
        // This refers to text inside `reduced`, so the counter must be chosen before the row is
        // moved into the result. Any status other than "correct" or "wrong" counts as incomplete.
        const std::string& status = reduced.at("status").as_text();
        (status == "correct" ? result.correct_count
                             : status == "wrong" ? result.wrong_count : result.incomplete_count) += 1;
        result.rows.emplace_back(std::move(reduced));
    }
    return result;
}

} // namespace zedo::wps_presentation_scoring
