#pragma once

// Primitive checks of the static rule check. Each one throws base::ValueError with its fixed message, in which
// the label the caller passes stands first.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring::checks {

using Fields = std::vector<std::string_view>;

[[noreturn]] void fail(std::string message);

/// "%s must be a dictionary", then "%s keys must be non-empty strings".
const base::Map& object(const base::Value& value, const std::string& label);
/// "unsupported %s keys: a, b" for keys outside `allowed`.
void allowed_keys(const base::Map& map, const std::string& label, const Fields& allowed);
/// "%s requires: a, b" for missing keys, in the order of `required`.
void required_keys(const base::Map& map, const std::string& label, const Fields& required);
/// A non-empty object whose keys lie in `allowed`: "<message_label> must be a non-empty mapping", then the key
/// checks under `keys_label`.
const base::Map& fields(const base::Value& value, const std::string& message_label, const std::string& keys_label,
                        const Fields& allowed);
/// `fields` with one label for both.
inline const base::Map& fields(const base::Value& value, const std::string& label, const Fields& allowed)
{
    return fields(value, label, label, allowed);
}

void non_empty_text(const base::Value& value, const std::string& label);
void optional_text(const base::Value& value, const std::string& label);
void boolean(const base::Value& value, const std::string& label);
/// A JSON integer of at least `minimum`.
void integer(const base::Value& value, const std::string& label, std::int64_t minimum);
/// Null or an integer of at least `minimum`.
void integer_or_null(const base::Value& value, const std::string& label, std::int64_t minimum);
void number(const base::Value& value, const std::string& label);
void number_or_null(const base::Value& value, const std::string& label);
/// An integer of at least 1: "%s selector must be a positive integer".
void index(const base::Value& value, const std::string& label);
/// An index, or a non-empty text ("%s selector must be a non-empty string").
void named(const base::Value& value, const std::string& label);
void timing(const base::Value& value, const std::string& label);
void repeat(const base::Value& value, const std::string& label);
/// Any JSON value nested to any depth.
void json_value(const base::Value& value, const std::string& label);
const base::Value::Items& list(const base::Value& value, const std::string& label);
/// An object (possibly empty) of non-empty text to number; "%s must be a mapping".
void number_map(const base::Value& value, const std::string& label);

/// A non-empty list, else `message` as it stands.
void non_empty_list(const base::Value& value, const std::string& message);
/// Whether the value is a text equal to one of `words`.
bool one_of(const base::Value& value, const Fields& words);

/// Whether a value is a JSON integer (never a boolean), a number, or 64 hexadecimal digits.
bool is_integer(const base::Value& value);
bool is_number(const base::Value& value);
bool is_digest(const base::Value& value);
bool is_non_empty_text(const base::Value& value);
/// Whether `items` holds two equal values.
bool has_duplicates(const base::Value::Items& items);
/// The value under `key`, or null.
const base::Value* find(const base::Map& map, std::string_view key);
/// How many of `keys` the map holds.
int count_keys(const base::Map& map, const Fields& keys);

} // namespace zedo::wps_presentation_scoring::checks
