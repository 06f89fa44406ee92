/*
 * Tests single rule values and lets control come back to the caller only when a value passes;
 * otherwise `fail` throws with the finished message. The predicates merely answer yes or no, and
 * the throwing checks build on them. Wider checks are made of narrower ones: `fields` runs
 * `object` and then `allowed_keys`, while the null-tolerant forms skip null and hand the rest on.
 * No state is kept between calls, and the maps and lists returned are references into the
 * argument, so the argument must outlive them.
 */
#include "wps_presentation_scoring/rules/checks.h"

#include <algorithm>

#include "base/errors.h"

namespace zedo::wps_presentation_scoring::checks {

namespace {

bool contains(const Fields& fields, std::string_view key)
{
    return std::find(fields.begin(), fields.end(), key) != fields.end();
}

// Takes the list by value so that callers can move theirs in; the order of the items is kept, so
// any sorting must be done before.
std::string joined(std::vector<std::string> items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    return text;
}

} // namespace

void fail(std::string message) { throw base::ValueError(message); }

bool is_integer(const base::Value& value) { return value.is_int(); }
bool is_number(const base::Value& value) { return value.is_number(); }
bool is_non_empty_text(const base::Value& value) { return value.is_text() && !value.as_text().empty(); }

// Accepts upper and lower case digits alike and leaves the text as it is, so two spellings of one
// digest both pass but stay different texts.
bool is_digest(const base::Value& value)
{
    if (!value.is_text() || value.as_text().size() != 64) {
        return false;
    }
    // The cast is needed because std::isxdigit is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    return std::all_of(value.as_text().begin(), value.as_text().end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

const base::Map& object(const base::Value& value, const std::string& label)
{
    if (!value.is_map()) {
        fail(label + " must be a dictionary");
    }
    for (const auto& entry : value.as_map()) {
        if (!is_non_empty_text(entry.key)) {
            fail(label + " keys must be non-empty strings");
        }
    }
    return value.as_map();
}

// Reads each key as text without testing it, so `object` has to run first, as `fields` does. All
// offending keys are gathered before failing: with "slide" allowed, a map of "zoom", "slide" and
// "event" reports "event, zoom".
void allowed_keys(const base::Map& map, const std::string& label, const Fields& allowed)
{
    std::vector<std::string> extra;
    for (const auto& entry : map) {
        if (!contains(allowed, entry.key.as_text())) {
            extra.push_back(entry.key.as_text());
        }
    }
    if (!extra.empty()) {
        // Sorting makes the message independent of the order in which the map yields its keys.
        std::sort(extra.begin(), extra.end());
        fail("unsupported " + label + " keys: " + joined(std::move(extra)));
    }
}

void required_keys(const base::Map& map, const std::string& label, const Fields& required)
{
    std::vector<std::string> missing;
    for (const auto key : required) {
        // Only the presence of the key is tested; what is stored under it is left to the other
        // checks.
        if (!map.contains(key)) {
            missing.emplace_back(key);
        }
    }
    if (!missing.empty()) {
        fail(label + " requires: " + joined(std::move(missing)));
    }
}

const base::Map& fields(const base::Value& value, const std::string& message_label, const std::string& keys_label,
                        const Fields& allowed)
{
    // Comes before `object` so that a wrong type and an empty map share one message under
    // `message_label`; the checks below then speak under `keys_label`.
    if (!value.is_map() || value.as_map().empty()) {
        fail(message_label + " must be a non-empty mapping");
    }
    const base::Map& map = object(value, keys_label);
    allowed_keys(map, keys_label, allowed);
    return map;
}

void non_empty_text(const base::Value& value, const std::string& label)
{
    if (!is_non_empty_text(value)) {
        fail(label + " must be a non-empty string");
    }
}

void optional_text(const base::Value& value, const std::string& label)
{
    if (!value.is_null()) {
        non_empty_text(value, label);
    }
}

void boolean(const base::Value& value, const std::string& label)
{
    if (!value.is_bool()) {
        fail(label + " must be boolean");
    }
}

void integer(const base::Value& value, const std::string& label, std::int64_t minimum)
{
    if (!value.is_int()) {
        fail(label + " must be an integer");
    }
    // Wrapping the minimum in a Value gives both sides the type that `as_int` returns. The bound
    // is inclusive: with a minimum of 0, 0 passes and -1 fails.
    if (base::Value(minimum).as_int() > value.as_int()) {
        fail(label + " is below its minimum");
    }
}

void integer_or_null(const base::Value& value, const std::string& label, std::int64_t minimum)
{
    if (!value.is_null()) {
        integer(value, label, minimum);
    }
}

void number(const base::Value& value, const std::string& label)
{
    if (!value.is_number()) {
        fail(label + " must be numeric");
    }
}

void number_or_null(const base::Value& value, const std::string& label)
{
    if (!value.is_null()) {
        number(value, label);
    }
}

void index(const base::Value& value, const std::string& label)
{
    if (!value.is_int() || value.as_int() < 1) {
        fail(label + " selector must be a positive integer");
    }
}

void named(const base::Value& value, const std::string& label)
{
    // An integer is judged as an index alone, so 0 fails with the positive-integer message, while
    // null or a list falls through to the non-empty-string message.
    if (value.is_int()) {
        index(value, label);
    } else if (!is_non_empty_text(value)) {
        fail(label + " selector must be a non-empty string");
    }
}

void timing(const base::Value& value, const std::string& label)
{
    // The type test must stand before `as_int`. Unlike `repeat`, digits given as text are refused
    // here: 500 passes, "500" does not.
    const bool whole = value.is_int() && value.as_int() >= 0;
    if (!whole && !(value.is_text() && value.as_text() == "indefinite")) {
        fail(label + " must be a non-negative integer or 'indefinite'");
    }
}

void repeat(const base::Value& value, const std::string& label)
{
    const bool whole = value.is_int() && value.as_int() >= 0;
    // The emptiness test is needed because std::all_of is true for an empty range. "3000" passes;
    // "-1" and "1.5" fail on their sign and point.
    const bool digits = is_non_empty_text(value) &&
                        std::all_of(value.as_text().begin(), value.as_text().end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!whole && !digits && !(value.is_text() && value.as_text() == "indefinite")) {
        fail(label + " must be a non-negative count or 'indefinite'");
    }
}

void json_value(const base::Value& value, const std::string& label)
{
    if (value.is_null() || value.is_bool() || value.is_int() || value.is_text() || value.is_float()) {
        return;
    }
    if (value.is_list()) {
        for (std::size_t i = 0; i < value.items().size(); ++i) {
            // The label grows with the depth, so a failure names its place: under "expected", key
            // "rows", third item, the label reads "expected.rows[2]".
            json_value(value.items()[i], label + "[" + std::to_string(i) + "]");
        }
        return;
    }
    if (!value.is_map()) {
        fail(label + " must be JSON-compatible");
    }
    for (const auto& entry : value.as_map()) {
        if (!is_non_empty_text(entry.key)) {
            fail(label + " keys must be non-empty strings");
        }
        json_value(entry.value, label + "." + entry.key.as_text());
    }
}

const base::Value::Items& list(const base::Value& value, const std::string& label)
{
    if (!value.is_list()) {
        fail(label + " must be a list");
    }
    return value.items();
}

void number_map(const base::Value& value, const std::string& label)
{
    if (!value.is_map()) {
        fail(label + " must be a mapping");
    }
    for (const auto& entry : value.as_map()) {
        if (!is_non_empty_text(entry.key)) {
            fail(label + " keys must be non-empty strings");
        }
        number(entry.value, label + "." + entry.key.as_text());
    }
}

void non_empty_list(const base::Value& value, const std::string& message)
{
    if (!value.is_list() || value.items().empty()) {
        fail(message);
    }
}

bool one_of(const base::Value& value, const Fields& words)
{
    return value.is_text() && std::find(words.begin(), words.end(), value.as_text()) != words.end();
}

bool has_duplicates(const base::Value::Items& items)
{
    // Compares each pair once, which needs nothing but equality from the values, neither an order
    // nor a hash. The cost grows with the square of the length: 10 distinct items take 45
    // comparisons.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (base::strict_equal(items[i], items[j])) {
                return true;
            }
        }
    }
    return false;
}

const base::Value* find(const base::Map& map, std::string_view key) { return map.find(key); }

int count_keys(const base::Map& map, const Fields& keys)
{
    // Counts entries of `keys`, so a key listed twice there would count twice.
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [&](auto key) { return map.contains(key); }));
}

} // namespace zedo::wps_presentation_scoring::checks
