#pragma once

// Formula text as the rules compare it: the normaliser (case, spaces, a leading "=" and the compatibility
// prefixes of newer function names do not count), the strict range text of range rules, and the small linear
// semantics that accepts any formula adding up or averaging a block of cells.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/numbers.h"
#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

struct FormulaCaches;

inline constexpr std::size_t FORMULA_FUNCTION_COUNT = 524;
inline constexpr std::size_t MAX_FORMULA_LENGTH = 8192;
inline constexpr std::size_t MAX_FORMULA_BRACKET_DEPTH = 16;
inline constexpr std::size_t MAX_FORMULA_SEMANTIC_TOKENS = 1024;
inline constexpr std::size_t MAX_CELL_RANGE_ITEMS = 10000;
inline constexpr std::size_t MAX_CELL_RANGE_FIELDS = 64;

/// The recognised function names, sorted by code point.
extern const std::array<std::string_view, FORMULA_FUNCTION_COUNT> FORMULA_FUNCTION_SNAPSHOT;

/// Whether an upper-case name is a recognised function. The first call checks the list: a wrong count or a
/// repeated name raises ValueError "formula function snapshot count or uniqueness is invalid".
bool is_formula_function(std::string_view name);

/// The normalised text of a formula, or nothing when the value is not text or not a well-formed formula.
std::optional<std::string> _normalize_formula(const base::Value& value);
std::optional<std::string> normalize_formula_text(std::string_view text);

/// Whether a sheet name must be quoted in a reference: anything but letters (of any script), digits and
/// underscores, a name that starts with a digit and a name that reads as a cell (such as "AB12") need quotes.
bool sheet_name_needs_quotes(std::string_view name);
/// The text with every quoted sheet name that needs no quotes ('Sheet1'!A1) written bare (Sheet1!A1), as one
/// program writes what another quotes.
std::string unquote_plain_sheet_names(std::string_view text);

/// Whether a candidate formula matches the expected one: equal texts after one leading "=", else equal
/// normalised forms. `normalised_expected` (prepared) is used when given; the caches keep normalised texts.
bool _formula_matches(const base::Value& candidate, const base::Value& expected, FormulaCaches* context,
                      const std::optional<std::string>& normalised_expected);

/// The cells of a block given as strict range text ("B2:D4", at most 10000 cells), row by row; raises
/// RuleConfigurationError with the range messages.
std::vector<std::string> _cell_range_coordinates(const base::Value& range);

/// The corners of a validated range text: columns and rows, 1-based.
struct RangeBounds {
    long first_column = 0;
    long first_row = 0;
    long last_column = 0;
    long last_row = 0;
    std::size_t columns() const { return static_cast<std::size_t>(last_column - first_column + 1); }
    std::size_t rows() const { return static_cast<std::size_t>(last_row - first_row + 1); }
};
/// The bounds of a strict range text; raises as `_cell_range_coordinates`.
RangeBounds cell_range_bounds(const base::Value& range);
/// The bounds, or nothing instead of an error.
std::optional<RangeBounds> try_cell_range_bounds(std::string_view text);
/// The bounds of an area as a workbook stores it ("C5", "C1:C1048576"): a single cell or two corners of the
/// strict form within the sheet, of any size; nothing when the text is not one.
std::optional<RangeBounds> try_stored_area_bounds(std::string_view text);
/// "B2" for column 2, row 2.
std::string cell_name(long column, long row);

/// A linear form: a constant and non-zero coefficients of cells ("B2").
struct LinearForm {
    base::Rational constant;
    std::map<std::string, base::Rational> cells;
    bool operator==(const LinearForm& other) const = default;
};

/// What the formula matchers keep from one match to the next within one scoring call. The rules' evaluation
/// context is one (see rules.h), so the caches live as long as its work budget.
struct FormulaCaches {
    /// Formula text → its normalised form; only successful results are kept.
    std::unordered_map<std::string, std::string> formula_cache;
    /// Formula text → its linear form, or nothing when it has none (the semantic formula fields of range rules
    /// meet the same formulas on every sheet of a question).
    std::unordered_map<std::string, std::optional<LinearForm>> linear_forms;
};

/// The linear form of a formula, or nothing when it is not linear. With `percent`, a postfix "%" after any
/// primary scales it by 1/100.
std::optional<LinearForm> _semantic_formula_expression(const base::Value& formula, bool percent = false);

/// Whether the candidate adds up ("sum") or averages ("average") exactly the cells of `expected["range"]`.
bool _formula_semantic_matches(const base::Value& candidate, const base::Value& expected);
/// The same, with the candidate's linear form kept in the caches by its text.
bool _formula_semantic_matches(const base::Value& candidate, const base::Value& expected, FormulaCaches& context);

/// The matcher of formulas of source 37081: a fixed family of lookups, else equal linear forms (the candidate
/// may write percentages).
bool _source37081_formula_matches(const base::Value& candidate, const base::Value& expected);

} // namespace zedo::wps_spreadsheet_scoring
