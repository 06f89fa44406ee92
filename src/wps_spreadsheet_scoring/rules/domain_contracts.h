#pragma once

// The semantic domain of each checked workbook property, so that one range assertion checks fields of one
// domain only (a cell's formula, its value, one alignment or font property, its fill, one border side, one
// aspect of its number format, a column's width or visibility).

#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// The domain of one range field (a map with `path` and `value` or `values`), such as "cell.font.bold" or
/// "column.width". An unknown path raises ValueError "unknown assertion field domain: {path}".
std::string infer_range_field_domain(const base::Value& field);

} // namespace zedo::wps_spreadsheet_scoring
