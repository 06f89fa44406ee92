// The strict range text of range rules: two upper-case references joined by ":", no "$", no sheet, within
// the sheet's bounds and at most 10000 cells; and the looser area text a workbook stores.

#include <cctype>
#include <variant>

#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/result.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

constexpr long MAX_COLUMN = 16384;
constexpr long MAX_ROW = 1048576;

struct Corner {
    long column = 0;
    long row = 0;
};

// One to three upper-case letters and one to seven digits without a leading zero.
std::optional<Corner> corner(std::string_view text)
{
    std::size_t letters = 0;
    while (letters < text.size() && text[letters] >= 'A' && text[letters] <= 'Z') {
        ++letters;
    }
    const std::string_view digits = text.substr(letters);
    if (letters == 0 || letters > 3 || digits.empty() || digits.size() > 7 || digits.front() == '0') {
        return std::nullopt;
    }
    // Range texts are read for every row of a range rule: the row's few digits are read in place.
    Corner found{static_cast<long>(*column_number(text.substr(0, letters))), 0};
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        found.row = found.row * 10 + (digit - '0');
    }
    return found;
}

// How far a range text may go: a rule's range is two corners within the cell limit; an area a workbook
// stores may also be a single cell and span the whole sheet.
enum class RangeKind { Rule, StoredArea };

// The bounds of a range text, or the message of the first check that fails.
std::variant<RangeBounds, std::string> read_range_text(std::string_view text, RangeKind kind)
{
    const std::size_t colon = text.find(':');
    // A single cell stands for the range from it to itself.
    const bool single = colon == std::string_view::npos && kind == RangeKind::StoredArea;
    const std::string_view first_text = text.substr(0, colon);
    const std::string_view last_text =
        single ? first_text : text.substr(colon == std::string_view::npos ? text.size() : colon + 1);
    const auto first = colon == std::string_view::npos && !single ? std::nullopt : corner(first_text);
    const auto last = colon == std::string_view::npos && !single ? std::nullopt : corner(last_text);
    if (!first || !last) {
        return std::string("cell_range_equals range must contain two A1 references");
    }
    if (first->column > MAX_COLUMN || last->column > MAX_COLUMN) {
        return std::string("cell_range_equals range exceeds Excel column XFD");
    }
    if (first->row > MAX_ROW || last->row > MAX_ROW) {
        return std::string("cell_range_equals range exceeds Excel row 1048576");
    }
    if (first->column > last->column || first->row > last->row) {
        return std::string("cell_range_equals range bounds are reversed");
    }
    const RangeBounds bounds{first->column, first->row, last->column, last->row};
    if (kind == RangeKind::Rule && bounds.columns() * bounds.rows() > MAX_CELL_RANGE_ITEMS) {
        return std::string("cell_range_equals range exceeds the supported cell count");
    }
    return bounds;
}

// The bounds of a range value, or the message of the first check that fails.
std::variant<RangeBounds, std::string> read_range(const Value& range, RangeKind kind = RangeKind::Rule)
{
    if (!range.is_text()) {
        return std::string("cell_range_equals range must be text");
    }
    return read_range_text(range.as_text(), kind);
}

} // namespace

std::string cell_name(long column, long row)
{
    return column_letters(column) + std::to_string(row);
}

RangeBounds cell_range_bounds(const Value& range)
{
    auto read = read_range(range);
    if (auto* message = std::get_if<std::string>(&read)) {
        throw RuleConfigurationError(*message);
    }
    return std::get<RangeBounds>(read);
}

std::optional<RangeBounds> try_cell_range_bounds(std::string_view text)
{
    auto read = read_range_text(text, RangeKind::Rule);
    if (auto* bounds = std::get_if<RangeBounds>(&read)) {
        return *bounds;
    }
    return std::nullopt;
}

std::optional<RangeBounds> try_stored_area_bounds(std::string_view text)
{
    auto read = read_range_text(text, RangeKind::StoredArea);
    if (auto* bounds = std::get_if<RangeBounds>(&read)) {
        return *bounds;
    }
    return std::nullopt;
}

std::vector<std::string> _cell_range_coordinates(const Value& range)
{
    const RangeBounds bounds = cell_range_bounds(range);
    std::vector<std::string> cells;
    cells.reserve(bounds.columns() * bounds.rows());
    for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
        for (long column = bounds.first_column; column <= bounds.last_column; ++column) {
            cells.push_back(cell_name(column, row));
        }
    }
    return cells;
}

} // namespace zedo::wps_spreadsheet_scoring
