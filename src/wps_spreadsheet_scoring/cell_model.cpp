// Cells of a worksheet: value typing, the numeric lexer, date serials and evaluated number formats.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/date_serial.h"
#include "wps_spreadsheet_scoring/model_builders.h"
#include "wps_spreadsheet_scoring/numeric_text.h"
#include "wps_spreadsheet_scoring/shared_formulas.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Map;
using base::Value;

// Digits of an integer that always fits 64 bits.
constexpr std::size_t SMALL_INTEGER_DIGITS = 18;

// The numeric reading of a cell's `v` text.
struct NumericReading {
    Value value;
    Value type;
    bool oversized = false;
    std::optional<double> serial;
};

NumericReading read_numeric(const std::string& text)
{
    NumericReading reading;
    if (text.empty()) {
        return reading;
    }
    const NumericLexeme lexeme = lex_number(text);
    if (lexeme.kind == NumericLexeme::Kind::Invalid) {
        return {Value(text), Value("invalid"), false, std::nullopt};
    }
    reading.type = lexeme.kind == NumericLexeme::Kind::Integer ? Value("integer") : Value("decimal");
    if (lexeme.over_limits(MAX_CELL_NUMBER_DIGITS)) {
        // Counted, never converted: the text stays as written.
        reading.value = text;
        reading.oversized = true;
        return reading;
    }
    if (lexeme.kind == NumericLexeme::Kind::Integer && lexeme.coefficient.size() <= SMALL_INTEGER_DIGITS) {
        // Most cells hold integers that fit 64 bits: read without a GMP number, which the value would only
        // turn back into a 64-bit one.
        std::int64_t number = 0;
        for (const char digit : lexeme.coefficient) {
            number = number * 10 + (digit - '0');
        }
        reading.value = lexeme.negative ? -number : number;
    } else if (lexeme.kind == NumericLexeme::Kind::Integer) {
        reading.value = lexeme_integer(lexeme);
    } else {
        reading.value = lexeme_decimal(lexeme);
    }
    reading.serial = lexeme_to_double(lexeme, text);
    return reading;
}

// The style whose number format is evaluated for this cell's value. The section choice is the only part of the
// evaluation that depends on the value, so evaluations are kept per cell format and chosen section.
const std::pair<Value, bool>& evaluated_style(CellContext& context, const Value& style, std::size_t index,
                                              const FormatValue& value)
{
    const CellFormatCode& format = context.cell_format_codes[index];
    auto& sections = context.cell_format_sections[index];
    if (!sections) {
        sections = tokenize_number_format(format.code.value_or(""));
    }
    const SectionChoice choice = choose_section(*sections, value);
    const auto key =
        std::make_tuple(index, choice.index ? static_cast<std::ptrdiff_t>(*choice.index) : -1, choice.kind);
    auto found = context.evaluated_styles.find(key);
    if (found == context.evaluated_styles.end()) {
        const NumberFormatSummary summary = evaluate_number_format(format.id, format.code, value);
        Value copy = style;
        copy.as_map().set("number_format", number_format_value(summary));
        found = context.evaluated_styles.emplace(key, std::make_pair(std::move(copy), summary.is_date)).first;
    }
    return found->second;
}

// The parts of a cell element of a tree: the first `v`, `f` and `is` children, found in one pass.
CellParts parts_of(const Element& c)
{
    CellParts parts;
    parts.attributes = c.attributes();
    const Element* v = nullptr;
    const Element* f = nullptr;
    for (const Element* item : c.children()) {
        if (item->namespace_uri() != NS_MAIN) {
            continue;
        }
        const std::string_view name = item->local_name();
        const Element** slot = name == "v" ? &v : name == "f" ? &f : name == "is" ? &parts.inline_string : nullptr;
        if (slot != nullptr && *slot == nullptr) {
            *slot = item;
        }
    }
    if (v != nullptr) {
        parts.value = v->text();
    }
    if (f != nullptr) {
        parts.formula = f->text();
        parts.formula_attributes = f->attributes();
    }
    return parts;
}

// The typed parts of a cell record, filled in before the record is laid out once with every key in its place.
// Building the whole record in one go keeps a cell at one map allocation and no key lookups.
struct CellFields {
    Value value_type = Value("blank");
    Value value;
    Value numeric_lexical;
    Value numeric_type;
    bool numeric_is_oversized = false;
    Value date_value;
    Value date_serial;
    bool date_is_excel_leap_day = false;
    Value date_fictional_value;
    Value inline_string;
    Value style;
};

void fill_date(CellFields& cell, const Value& value, std::optional<double> serial, bool date_1904)
{
    if (!serial || !std::isfinite(*serial)) {
        return;
    }
    const DateSerialReading reading = read_date_serial(*serial, date_1904);
    cell.date_value = reading.date_value ? Value(*reading.date_value) : Value();
    cell.date_serial = value;
    cell.date_is_excel_leap_day = reading.is_excel_leap_day;
    cell.date_fictional_value = reading.fictional_value ? Value(*reading.fictional_value) : Value();
}

// Types a cell whose `t` names a text, boolean, error or date kind; returns whether its format is evaluated
// for text.
bool type_non_numeric(const CellContext& context, CellFields& cell, const CellParts& parts,
                      const std::string& data_type)
{
    const bool has_v = parts.value.has_value();
    const std::string_view v_text = parts.value.value_or(std::string_view());
    if (data_type == "s") {
        cell.value_type = "shared_string";
        const auto index = has_v ? base::parse_uint32(v_text) : std::nullopt;
        if (index && *index < context.shared_strings.size()) {
            cell.value = context.shared_strings.items()[*index];
        }
        return true;
    }
    if (data_type == "inlineStr") {
        Value rich = rich_text(parts.inline_string);
        cell.value_type = "inline_string";
        cell.value = *rich.get("text");
        cell.inline_string = std::move(rich);
        return true;
    }
    if (data_type == "b") {
        const std::string lower = base::to_lower(v_text);
        cell.value_type = "boolean";
        cell.value = has_v && (lower == "1" || lower == "true");
        return false;
    }
    cell.value_type = data_type == "e" ? "error" : (data_type == "d" ? "date" : "string");
    cell.value = has_v ? Value(v_text) : Value();
    if (data_type == "d") {
        cell.date_value = cell.value;
    }
    return data_type == "str";
}

// Types a cell on the numeric path and evaluates its format for the number, which may make it a date.
void type_numeric(CellContext& context, CellFields& cell, std::string_view v_text, const Value* style,
                  std::size_t style_index)
{
    const std::string text(v_text);
    NumericReading reading = read_numeric(text);
    cell.value_type = "number";
    cell.numeric_lexical = text;
    cell.numeric_type = std::move(reading.type);
    cell.numeric_is_oversized = reading.oversized;
    if (style != nullptr) {
        const FormatValue value = reading.value.is_null() ? FormatValue::none() : FormatValue::number(text);
        const auto& [evaluated, is_date] = evaluated_style(context, *style, style_index, value);
        if (is_date) {
            cell.value_type = "date";
            fill_date(cell, reading.value, reading.serial, context.date_1904);
        }
        cell.style = evaluated;
    }
    cell.value = std::move(reading.value);
}

// Builds the entry in its place: a record's entries are many, and a moved value costs a visit of its kind.
template <class Item> void entry(std::vector<base::MapEntry>& entries, std::string_view key, Item&& value)
{
    // Both members are made straight from the arguments: a temporary would cost one more move of each.
    entries.emplace_back(key, std::forward<Item>(value));
}

// The keys of a cell record in their fixed order. Kept for the whole run, so that records refer to them
// instead of copying them: several are too long to be stored inside a string.
// clang-format off
enum CellKey : std::size_t {
    KEY_REFERENCE, KEY_RAW_ATTRIBUTES, KEY_DATA_TYPE, KEY_VALUE_TYPE, KEY_VALUE_RAW, KEY_VALUE,
    KEY_NUMERIC_LEXICAL, KEY_NUMERIC_TYPE, KEY_NUMERIC_IS_OVERSIZED, KEY_DATE_VALUE, KEY_DATE_SERIAL,
    KEY_DATE_IS_EXCEL_LEAP_DAY, KEY_DATE_FICTIONAL_VALUE, KEY_INLINE_STRING, KEY_FORMULA, KEY_FORMULA_RAW,
    KEY_FORMULA_ATTRIBUTES, KEY_FORMULA_MASTER, KEY_FORMULA_INCOMPLETE, KEY_FORMULA_INCOMPLETE_REASON,
    KEY_STYLE_ID, KEY_STYLE, CELL_KEY_COUNT
};

const std::array<std::string, CELL_KEY_COUNT>& cell_keys()
{
    static const std::array<std::string, CELL_KEY_COUNT> keys = {
        "reference", "raw_attributes", "data_type", "value_type", "value_raw", "value",
        "numeric_lexical", "numeric_type", "numeric_is_oversized", "date_value", "date_serial",
        "date_is_excel_leap_day", "date_fictional_value", "inline_string", "formula", "formula_raw",
        "formula_attributes", "formula_master", "formula_incomplete", "formula_incomplete_reason",
        "style_id", "style"};
    return keys;
}
// clang-format on

template <class Item> void entry(std::vector<base::MapEntry>& entries, CellKey key, Item&& value)
{
    // The key is made in its place from the static text, as the value is from its argument.
    entries.emplace_back(base::detail::StaticText{&cell_keys()[key]}, std::forward<Item>(value));
}

// The cell record in its fixed key order.
Map cell_record(const CellParts& parts, std::string_view reference, const std::string& data_type, Value style_id,
                CellFields&& fields)
{
    const std::string_view formula_text = parts.formula.value_or(std::string_view());
    const Value formula = formula_text.empty() ? Value() : Value(formula_text);
    // The keys are distinct by construction, so the entries are taken as they are instead of being looked up
    // one by one as they are added.
    std::vector<base::MapEntry> cell;
    cell.reserve(CELL_KEY_COUNT);
    entry(cell, KEY_REFERENCE, reference);
    entry(cell, KEY_RAW_ATTRIBUTES, raw_attributes(parts.attributes));
    entry(cell, KEY_DATA_TYPE, data_type);
    entry(cell, KEY_VALUE_TYPE, std::move(fields.value_type));
    entry(cell, KEY_VALUE_RAW, parts.value ? Value(*parts.value) : Value());
    entry(cell, KEY_VALUE, std::move(fields.value));
    entry(cell, KEY_NUMERIC_LEXICAL, std::move(fields.numeric_lexical));
    entry(cell, KEY_NUMERIC_TYPE, std::move(fields.numeric_type));
    entry(cell, KEY_NUMERIC_IS_OVERSIZED, fields.numeric_is_oversized);
    entry(cell, KEY_DATE_VALUE, std::move(fields.date_value));
    entry(cell, KEY_DATE_SERIAL, std::move(fields.date_serial));
    entry(cell, KEY_DATE_IS_EXCEL_LEAP_DAY, fields.date_is_excel_leap_day);
    entry(cell, KEY_DATE_FICTIONAL_VALUE, std::move(fields.date_fictional_value));
    entry(cell, KEY_INLINE_STRING, std::move(fields.inline_string));
    entry(cell, KEY_FORMULA, formula);
    entry(cell, KEY_FORMULA_RAW, formula);
    entry(cell, KEY_FORMULA_ATTRIBUTES, raw_attributes(parts.formula_attributes));
    entry(cell, KEY_FORMULA_MASTER, Value());
    entry(cell, KEY_FORMULA_INCOMPLETE, false);
    entry(cell, KEY_FORMULA_INCOMPLETE_REASON, Value());
    entry(cell, KEY_STYLE_ID, std::move(style_id));
    entry(cell, KEY_STYLE, std::move(fields.style));
    return base::detail::adopt_distinct_entries(std::move(cell));
}

Value build_cell(CellContext& context, const CellParts& parts, std::string_view reference)
{
    const auto t = attribute(parts.attributes, "t");
    const std::string data_type = t.has_value() ? std::string(*t) : "n";
    Value style_id = uint32_attribute(parts.attributes, "s", Value(0));
    const Value* style_list = context.styles.get("cell_xfs");
    const Value* style = nullptr;
    std::size_t style_index = 0;
    if (style_id.is_int() && style_list != nullptr &&
        style_id.as_int64() < static_cast<std::int64_t>(style_list->size())) {
        style_index = static_cast<std::size_t>(style_id.as_int64());
        style = &style_list->items()[style_index];
    }
    CellFields fields;
    static const std::set<std::string, std::less<>> typed = {"s", "inlineStr", "b", "e", "d", "str"};
    if (!typed.contains(data_type)) {
        if (parts.value) {
            type_numeric(context, fields, *parts.value, style, style_index);
        } else if (style != nullptr) {
            fields.style = *style;
        }
    } else {
        const bool text_cell = type_non_numeric(context, fields, parts, data_type);
        if (style != nullptr) {
            fields.style =
                text_cell ? evaluated_style(context, *style, style_index, FormatValue::text()).first : *style;
        }
    }
    return cell_record(parts, reference, data_type, std::move(style_id), std::move(fields));
}

Value row_record(Attributes row, const Value& index)
{
    std::vector<base::MapEntry> record;
    record.reserve(9);
    entry(record, "index", index);
    entry(record, "raw_attributes", raw_attributes(row));
    entry(record, "height", number_attribute(row, "ht"));
    entry(record, "hidden", bool_attribute(row, "hidden", false));
    entry(record, "custom_height", bool_attribute(row, "customHeight", false));
    entry(record, "style_id", uint32_attribute(row, "s"));
    entry(record, "custom_format", bool_attribute(row, "customFormat", false));
    entry(record, "outline_level", uint32_attribute(row, "outlineLevel", Value(0)));
    entry(record, "collapsed", bool_attribute(row, "collapsed", false));
    return base::detail::adopt_distinct_entries(std::move(record));
}

bool has_shared_formula(const CellParts& parts)
{
    const auto type = attribute(parts.formula_attributes, "t");
    return type.has_value() && *type == "shared";
}

} // namespace

void build_cells(CellContext& context, const Element* sheet_data, Map& cells, Map& rows)
{
    std::vector<std::string> shared;
    const std::vector<const Element*> row_elements = children(sheet_data, "row");
    std::size_t cell_count = 0;
    for (const Element* row : row_elements) {
        cell_count += row->children().size();
    }
    // Sized up front so that large sheets never move their records while growing.
    rows.reserve(rows.size() + row_elements.size());
    cells.reserve(cells.size() + cell_count);
    for (const Element* row : row_elements) {
        const Value index = uint32_attribute(row, "r");
        const std::string key = index.is_int() ? std::to_string(index.as_int64()) : std::to_string(rows.size() + 1);
        rows.set(Value(key), row_record(row->attributes(), index));
        for (const Element* c : children(row, "c")) {
            const auto reference = attribute_string(c, "r");
            if (!reference.has_value() || reference->empty()) {
                continue;
            }
            const CellParts parts = parts_of(*c);
            if (has_shared_formula(parts)) {
                shared.push_back(*reference);
            }
            cells.set(Value(*reference), build_cell(context, parts, *reference));
        }
    }
    resolve_shared_formulas(cells, std::move(shared));
}

Value cell_record_of(CellContext& context, const Element& c)
{
    return cell_record_of(context, parts_of(c));
}

Value cell_record_of(CellContext& context, const CellParts& parts)
{
    const auto reference = attribute(parts.attributes, "r");
    if (!reference.has_value() || reference->empty()) {
        return Value();
    }
    return build_cell(context, parts, *reference);
}

Value row_record_of(const Element& row)
{
    return row_record_of(row.attributes());
}

Value row_record_of(Attributes row)
{
    return row_record(row, uint32_attribute(row, "r"));
}

} // namespace zedo::wps_spreadsheet_scoring
