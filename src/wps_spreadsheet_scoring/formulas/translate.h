#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// Moves the relative references of a formula by a column and row delta, as a shared formula is copied from its
/// master cell to a follower. Text inside double-quoted strings is copied unchanged; parts written with "$" stay;
/// function names such as LOG10 before "(" are not references. A reference (or whole-row/column range) whose
/// moved column or row falls below 1, or whose row has more than 100 digits, becomes "#REF!" behind its sheet
/// prefix.
std::string translate_formula(std::string_view formula, std::int64_t column_delta, std::int64_t row_delta);

} // namespace zedo::wps_spreadsheet_scoring
