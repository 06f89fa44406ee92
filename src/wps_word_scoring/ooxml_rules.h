#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::wps_word_scoring {

/// The value at a dotted selector ("paragraphs[2].runs[0].font_name") of a model, or nothing when any piece
/// is missing or malformed. A selected null is a value.
std::optional<base::Value> select_value(const base::Value& model, std::string_view selector);

/// Numeric equality within the tolerance when candidate, expected and tolerance all convert to numbers,
/// else plain equality.
bool equals_operator(const base::Value& candidate, const base::Value& expected, const base::Value& tolerance);
/// Containment: a substring of a text, an element of a list, a key of a map; false for anything else.
bool contains_operator(const base::Value& candidate, const base::Value& expected);
/// Whether `operator_name` ("equals", "one_of", "contains", "range") holds; nothing for an unknown operator.
/// "range" gives false for values that do not convert, unless `strict_range`, which raises instead.
std::optional<bool> apply_operator(std::string_view operator_name, const base::Value& candidate,
                                   const base::Value& expected, const base::Value& tolerance, bool strict_range);

/// The row of an "ooxml" rule against a model: incomplete with a null answer when the selector misses,
/// otherwise decided by the operator. Raises ValueError "unknown OOXML rule operator: <op>".
base::Value evaluate_rule(const base::Value& model, const base::Value& rule);

/// A selected value as the score report shows it, in the words and units of the word processor: an alignment as
/// 居中, 左对齐 and the like, bold and italic as 加粗/未加粗 and 倾斜/不倾斜, other yes/no values as 是/否, point sizes
/// with 磅 and lengths in centimetres with 厘米 (two decimals at most, so 3.000375 shows as 3厘米). Any other value is
/// returned unchanged.
base::Value ooxml_answer_in_words(std::string_view selector, const base::Value& value);

/// Reads one document and evaluates every rule with the "ooxml" engine.
base::Value score_ooxml(const std::filesystem::path& document_path, const base::Value& rules);

/// The operator a rule names: its `operator` as text, "equals" when absent.
std::string rule_operator(const base::Value& rule);

} // namespace zedo::wps_word_scoring
