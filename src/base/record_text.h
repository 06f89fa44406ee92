#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

// Small readers shared by the content normalisers: how a raw member is turned into text, a number or a list.
namespace zedo::base {

/// The member under the first of `keys` that is present in `map` ("A, else B": B is read only when A is
/// absent; a present but empty A counts as given). Null when none is present or `map` is not a map.
const Value* first_present(const Value& map, std::initializer_list<std::string_view> keys);

/// A value turned into text and trimmed: text as it is, numbers and truth values as the original scripts write
/// them (77, 2.0, True), other collections as compact JSON. Absent and null give empty text.
std::string text_of(const Value* value);
/// A truth value or number as the original scripts write it (True, 77, 2.0, 1E+1); nothing for other kinds.
std::optional<std::string> scalar_text(const Value& value);
/// `text_of` for the member `key` of `map`.
std::string member_text(const Value& map, std::string_view key);

/// The raw value read as a number (a number, a truth value or a numeric text), or nothing when it does not
/// convert.
std::optional<double> number_of(const Value& value);
/// A score: the raw value as a number (`fallback` when absent or not convertible), an integer when whole.
Value normalized_score(const Value* raw, const Value& fallback);

/// A whole number from an int, or from a text holding one (surrounding blanks and a sign allowed).
std::optional<long long> whole_number_of(const Value& value);

/// The member `key` of `map` when it is text, exactly as it stands (no trimming, no conversion); else empty.
std::string text_member(const Value& map, std::string_view key);
/// The member `key` of `map` when it is an integer; nothing for any other kind.
std::optional<std::int64_t> integer_member(const Value& map, std::string_view key);

/// The map member `key` of `map` when it is a map, else null.
const Value* map_member(const Value& map, std::string_view key);
/// The list member `key` of `map` when it is a list or tuple, else null.
const Value* list_member(const Value& map, std::string_view key);

} // namespace zedo::base
