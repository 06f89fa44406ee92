/*
 * Turns blocks of cells into values that can be compared, and checks the small shapes that range
 * rules may take. field_path_keys checks a path once, and value_at_path then walks it through
 * nested maps. range_row_records has prefetch_range load the whole block first, then reads it cell
 * by cell and reduces each cell with cell_record_value to a plain value, a tagged formula or null.
 * Nothing is kept here between calls; loaded cells stay with the Selection passed in.
 */
#include "wps_spreadsheet_scoring/rules/range_support.h"

#include <algorithm>

#include "wps_spreadsheet_scoring/cell_reference.h"
#include "wps_spreadsheet_scoring/result.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

constexpr std::size_t MAX_FIELD_PATH_KEYS = 16;

} // namespace

bool has_exact_keys(const Value& value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_map() || value.as_map().size() != keys.size()) {
        return false;
    }
    // With equal counts, finding each wanted key also rules out extra ones, provided the caller
    // lists no key twice.
    return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return value.get(key) != nullptr; });
}

std::vector<std::string> field_path_keys(const Value& path)
{
    const char* message = "cell_range_equals field path must use bounded keys";
    std::vector<SelectorToken> tokens;
    try {
        tokens = parse_selector(path);
    } catch (const RuleConfigurationError&) {
        // SelectorSyntaxError derives from the caught type, so grammar errors are folded into this
        // one message too.
        throw RuleConfigurationError(message);
    }
    if (tokens.size() > MAX_FIELD_PATH_KEYS) {
        throw RuleConfigurationError(message);
    }
    std::vector<std::string> keys;
    for (const SelectorToken& token : tokens) {
        // value_at_path can only follow map keys, so "a.b" passes while "a[0]" or a wildcard is
        // refused.
        if (token.type != SelectorToken::Type::Key) {
            throw RuleConfigurationError(message);
        }
        keys.push_back(token.key);
    }
    return keys;
}

const Value* value_at_path(const Value& record, const std::vector<std::string>& keys)
{
    const Value* current = &record;
    // A key that holds null still yields a pointer, so a null pointer means only that a step is
    // absent or its parent is not a map.
    for (const std::string& key : keys) {
        current = current->is_map() ? current->as_map().find(key) : nullptr;
        if (current == nullptr) {
            return nullptr;
        }
    }
    return current;
}

Value cell_record_value(const std::optional<Value>& cell)
{
    if (!cell || !cell->is_map()) {
        return Value();
    }
    const Value* value = cell->get("value");
    if (value != nullptr && !value->is_null()) {
        return *value;
    }
    const Value* formula = cell->get("formula");
    if (formula == nullptr || formula->is_null()) {
        return Value();
    }
    const auto normal = _normalize_formula(*formula);
    // The tag keeps a formula apart from a cell whose plain value is the same text.
    return Value::tuple({Value("formula"), normal ? Value(*normal) : *formula});
}

void prefetch_range(const Selection& cells, const RangeBounds& bounds)
{
    if (cells.cells_of == nullptr) {
        return;
    }
    std::vector<std::string> names;
    names.reserve(bounds.columns() * bounds.rows());
    for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
        for (long column = bounds.first_column; column <= bounds.last_column; ++column) {
            names.push_back(cell_name(column, row));
        }
    }
    cells.prefetch(names);
}

std::vector<Value> range_row_records(const Selection& cells, const RangeBounds& bounds,
                                     const std::vector<long>& skipped)
{
    prefetch_range(cells, bounds);
    std::vector<Value> records;
    for (long row = bounds.first_row; row <= bounds.last_row; ++row) {
        if (std::find(skipped.begin(), skipped.end(), row) != skipped.end()) {
            continue;
        }
        Value::Items values;
        for (long column = bounds.first_column; column <= bounds.last_column; ++column) {
            values.push_back(cell_record_value(cells.cell(cell_name(column, row))));
        }
        records.push_back(Value::tuple(std::move(values)));
    }
    return records;
}

bool is_blank(const Value& value)
{
    // Zero, false and text made of spaces do not count as blank.
    return value.is_null() || (value.is_text() && value.as_text().empty());
}

bool bound_to_source37081(const Value& rule)
{
    const Value* source = rule.get("source_internal_id");
    return source != nullptr && is_strict_integer(*source) && source->as_int() == 37081;
}

std::optional<long> strict_column(const Value& value)
{
    if (!value.is_text()) {
        return std::nullopt;
    }
    const std::string& text = value.as_text();
    // Lower case is refused, not converted; "AB" passes and stands for 1 * 26 + 2 = 28.
    const bool letters = !text.empty() && text.size() <= 3 &&
                         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return letters ? std::optional<long>(static_cast<long>(*column_number(text))) : std::nullopt;
}

} // namespace zedo::wps_spreadsheet_scoring
