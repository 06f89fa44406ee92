#pragma once

// Selectors of the rule language: the text form (sheets["成绩单"].merged_cells[0]) and the token form (a list
// of keys, indexes, wildcards and filters), and the selection of values from a workbook model.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/result.h"

namespace zedo::wps_spreadsheet_scoring {

class WorkbookModel;

inline constexpr std::size_t MAX_SELECTOR_LENGTH = 4096;
inline constexpr std::size_t MAX_SELECTOR_TOKENS = 128;
inline constexpr std::size_t MAX_SELECTOR_INDEX = 1000000;
inline constexpr std::size_t MAX_SELECTOR_KEY_LENGTH = 1024;
inline constexpr std::size_t MAX_FILTER_EXPECTED_ITEMS = 128;

/// A selector outside the grammar.
class SelectorSyntaxError : public RuleConfigurationError {
public:
    using RuleConfigurationError::RuleConfigurationError;
};

/// One step of a selector.
struct SelectorToken {
    enum class Type { Key, Index, Wildcard, Filter };
    Type type = Type::Key;
    std::string key;       ///< the key, or the filter's key
    std::size_t index = 0; ///< the list index
    bool one_of = false;   ///< a filter by "one_of" rather than "equals"
    base::Value expected;  ///< the filter's expected value
};

/// The tokens of a selector: text goes to the string grammar, any other value to the token form. Raises
/// SelectorSyntaxError.
std::vector<SelectorToken> parse_selector(const base::Value& selector);

class SheetModel;

/// What a selection found: a value, or one of the two markers. A selection that ends on a sheet's cell map
/// or on the map of sheets keeps the model's view of it (`cells_of`, `sheets_of`), so that range rules read
/// single cells; `value()` makes the whole map only when asked.
struct Selection {
    enum class State { Value, Missing, ComparisonLimit };
    State state = State::Value;
    const SheetModel* cells_of = nullptr;
    const WorkbookModel* sheets_of = nullptr;

    bool missing() const { return state == State::Missing; }
    bool limited() const { return state == State::ComparisonLimit; }
    /// The selected value, made on the first call for a view of the model.
    const base::Value& value() const;
    void set_value(base::Value value);
    /// `safe_json_value(value())`; for a view of a large cell map, made from only as many cells as it needs.
    base::Value safe_value() const;
    /// The record of one cell of a selected cell map: from the view, or from the value when it is a map.
    std::optional<base::Value> cell(const std::string& name) const;
    /// Reads the records of these cells of a viewed cell map at once, for the `cell` calls that follow.
    void prefetch(const std::vector<std::string>& names) const;
    /// The cell map of one sheet of a selected map of sheets (as a selection of its own), or a missing one.
    Selection sheet_cells(const std::string& sheet) const;

private:
    mutable std::optional<base::Value> m_value;
    mutable std::unordered_map<std::string, std::optional<base::Value>> m_prefetched;
};

/// The value that the tokens select from the model: a single value, or a list for a selector with a wildcard
/// or filter; Missing when the data is not there, ComparisonLimit when a list passes 256 values or a filter
/// key cannot be compared. Cells and rows are read from the model one by one; a sheet or its cell map is made
/// whole only when the selection ends on it.
Selection select_tokens(const WorkbookModel& model, const std::vector<SelectorToken>& tokens);
/// The same on a model given as plain values.
Selection select_tokens(const base::Value& model, const std::vector<SelectorToken>& tokens);

/// `select_value`: parses the selector and selects.
Selection select_value(const WorkbookModel& model, const base::Value& selector);
Selection select_value(const base::Value& model, const base::Value& selector);

} // namespace zedo::wps_spreadsheet_scoring
