#pragma once

// What the sources of the semantic rule builder share: the checked reading of rule-row nodes, the assertions
// they become and the expansion of number-format checks. Not part of the public API.

#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring::semantic_parts {

/// Raises ValueError with the message.
[[noreturn]] void fail(const std::string& message);
/// Raises ValueError "semantic scoring rule row is malformed: {step_id}".
[[noreturn]] void malformed_row(const std::string& step_id);

/// Whether an assertion is a composite (it has `assertions`).
bool is_composite(const base::Value& node);
/// An atomic assertion {"selector", "operator", "expected"}.
base::Value atomic(const std::string& selector, const std::string& op, const base::Value& expected);
/// A composite assertion {"operator", "assertions"}.
base::Value composite(const std::string& op, base::Value::Items children);
/// The selector of a sheet's entry: `sheets[` + the sheet name as a JSON string + `]` + suffix.
std::string sheet_selector(const std::string& sheet, const std::string& suffix);

/// The text under `key` of a rule-row node; anything else is a malformed row.
const std::string& text_member(const base::Value& node, std::string_view key, const std::string& step_id);
/// The value under `key` of a rule-row node; a missing one is a malformed row.
const base::Value& member(const base::Value& node, std::string_view key, const std::string& step_id);

/// The nodes of a rule row (none for null) made into assertions; a malformed node raises as `malformed_row`.
base::Value::Items build_nodes(const base::Value* nodes, const std::string& step_id);
/// Whether one of the items strictly equals `wanted`.
bool contains_equal(const base::Value::Items& items, const base::Value& wanted);

/// The assertion with each check of a number-format code replaced by checks of the code's semantic fields.
base::Value::Items expand_number_format(const base::Value& assertion);

} // namespace zedo::wps_spreadsheet_scoring::semantic_parts
