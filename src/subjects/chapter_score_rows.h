#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/value.h"

// Building blocks of the chapter score results: lenient number readers and the largest-remainder allocation of
// an earned amount over a chapter's score rows.
namespace zedo::subjects::chapter_rows {

using base::Value;

/// The integer member `key` of `map`, 0 when absent, not an integer or too large for 64 bits.
std::int64_t int_member(const Value& map, std::string_view key);
/// The number member `key` of `map` cut to a whole number (2.9 → 2, -2.9 → -2); 0 when absent or not a number.
std::int64_t whole_member(const Value& map, std::string_view key);
/// a × b ÷ c rounded to the nearest whole number, halves to the even one; `c` must not be 0.
std::int64_t rounded_ratio(std::int64_t a, std::int64_t b, std::int64_t c);

/// The identifying and text keys of a chapter row built from `source` at `position` (from 1): `rule_id`,
/// `step_id`, `ordinal`, `logic` ("单一" by default), `knowledge_point`, `requirement`, `standard_answer` and
/// `expected`.
base::Map row_head(const Value& record_id, const Value& source, std::size_t position);
/// Adds `candidate_answer` and `actual`: the source's candidate answer when `shown`, else empty.
void put_answers(base::Map& row, const Value& source, bool shown);

/// The captured score rows of a chapter record for `earned` tenths (clamped to 0..`score_tenths`). Throws
/// ValueError when the shares cannot add up to the amount to allocate.
Value allocate_rows(const Value& record, const Value& record_id, std::int64_t earned, bool full_answer);

} // namespace zedo::subjects::chapter_rows
