#pragma once

// Pieces shared by the range operators: exact key sets, bounded field paths, record values of cells and rows.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

/// Whether `value` is a map whose keys are exactly `keys`.
bool has_exact_keys(const base::Value& value, std::initializer_list<std::string_view> keys);

/// The keys of a field path of at most 16 keys; else "cell_range_equals field path must use bounded keys".
std::vector<std::string> field_path_keys(const base::Value& path);

/// The value at the keys below `record`, or null when a step is missing.
const base::Value* value_at_path(const base::Value& record, const std::vector<std::string>& keys);

/// The record value of a cell: its value, else ("formula", its normalised or raw formula), else null.
base::Value cell_record_value(const std::optional<base::Value>& cell);

/// Reads every cell of the range from a viewed cell map at once (see Selection::prefetch).
void prefetch_range(const Selection& cells, const RangeBounds& bounds);

/// The row records (tuples of record values across the columns) of the rows of a range, skipping `skipped`.
std::vector<base::Value> range_row_records(const Selection& cells, const RangeBounds& bounds,
                                           const std::vector<long>& skipped = {});

/// True for null and for empty text.
bool is_blank(const base::Value& value);

/// Whether the rule is bound to source 37081 (`source_internal_id` is the integer 37081).
bool bound_to_source37081(const base::Value& rule);

/// One to three upper-case letters: the column number, else nothing.
std::optional<long> strict_column(const base::Value& value);

} // namespace zedo::wps_spreadsheet_scoring
