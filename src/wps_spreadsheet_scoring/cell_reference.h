#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// Row numbers longer than this many digits are never read as references.
inline constexpr std::size_t MAX_ROW_DIGITS = 100;

/// A cell position, 1-based. Rows are kept as decimal text because a row may hold up to 100 digits.
struct CellPosition {
    std::int64_t column = 0;
    std::string row;
};

/// A range normalised to its least and greatest column and row. Rows are decimal text without leading zeros.
struct CellRange {
    std::int64_t first_column = 0;
    std::string first_row;
    std::int64_t last_column = 0;
    std::string last_row;
};

/// The number of column letters ("A" = 1, "AA" = 27), any case; nullopt for text that is not one to three letters.
std::optional<std::int64_t> column_number(std::string_view letters);

/// The upper-case letters of a 1-based column number (1 = "A"); the empty text below 1.
std::string column_letters(std::int64_t number);

/// Parses a cell reference such as "B7" or "$C$12": optional "$", one to three letters, optional "$", a row
/// without leading zero of at most 100 digits. The whole text must match.
std::optional<CellPosition> parse_cell_reference(std::string_view text);

/// Parses one cell reference or two joined by ":" and normalises the corners.
std::optional<CellRange> parse_range_reference(std::string_view text);

/// Whether the position lies inside the range.
bool range_contains(const CellRange& range, const CellPosition& position);

/// Compares two rows given as decimal text without leading zeros: negative, zero or positive.
int compare_rows(std::string_view left, std::string_view right);

/// Adds a signed delta to a row given as decimal text; nullopt when the result falls below 1.
std::optional<std::string> shift_row(std::string_view row, std::int64_t delta);

/// The signed difference of two rows (left - right); both must be at most 18 digits long to be exact, otherwise
/// nullopt.
std::optional<std::int64_t> row_difference(std::string_view left, std::string_view right);

} // namespace zedo::wps_spreadsheet_scoring
