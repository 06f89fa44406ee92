// Cells of a worksheet: value typing, the numeric lexer, date serials and evaluated number formats.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/numbers.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/model/date_serial.h"
#include "wps_spreadsheet_scoring/model/shared_formulas.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/numeric_text.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Map;
using base::Value;

// Digits of an integer that always fits 64 bits.
constexpr std::size_t SMALL_INTEGER_DIGITS = 18;

// The keys of a cell record in their fixed order, and the texts that records repeat. Kept for the whole run,
// so that records refer to them instead of copying them (several are too long to be stored inside a string),
// and made once when the library loads, so that no lookup of a function's static comes before each use.
// clang-format off
enum CellKey : std::size_t {
    KEY_REFERENCE, KEY_RAW_ATTRIBUTES, KEY_DATA_TYPE, KEY_VALUE_TYPE, KEY_VALUE_RAW, KEY_VALUE,
    KEY_NUMERIC_LEXICAL, KEY_NUMERIC_TYPE, KEY_NUMERIC_IS_OVERSIZED, KEY_DATE_VALUE, KEY_DATE_SERIAL,
    KEY_DATE_IS_EXCEL_LEAP_DAY, KEY_DATE_FICTIONAL_VALUE, KEY_INLINE_STRING, KEY_FORMULA, KEY_FORMULA_RAW,
    KEY_FORMULA_ATTRIBUTES, KEY_FORMULA_MASTER, KEY_FORMULA_INCOMPLETE, KEY_FORMULA_INCOMPLETE_REASON,
    KEY_STYLE_ID, KEY_STYLE, CELL_KEY_COUNT
};

const std::array<std::string, CELL_KEY_COUNT> CELL_KEYS = {
    "reference", "raw_attributes", "data_type", "value_type", "value_raw", "value",
    "numeric_lexical", "numeric_type", "numeric_is_oversized", "date_value", "date_serial",
    "date_is_excel_leap_day", "date_fictional_value", "inline_string", "formula", "formula_raw",
    "formula_attributes", "formula_master", "formula_incomplete", "formula_incomplete_reason",
    "style_id", "style"};

enum RowKey : std::size_t {
    ROW_INDEX, ROW_RAW_ATTRIBUTES, ROW_HEIGHT, ROW_HIDDEN, ROW_CUSTOM_HEIGHT, ROW_STYLE_ID, ROW_CUSTOM_FORMAT,
    ROW_OUTLINE_LEVEL, ROW_COLLAPSED, ROW_KEY_COUNT
};

const std::array<std::string, ROW_KEY_COUNT> ROW_KEYS = {
    "index", "raw_attributes", "height", "hidden", "custom_height", "style_id", "custom_format", "outline_level",
    "collapsed"};

// The data types a cell's `t` names, "n" first (the type of a cell without `t`); a record refers to these.
const std::array<std::string, 7> DATA_TYPES = {"n", "s", "str", "inlineStr", "b", "e", "d"};
enum DataType : std::size_t { TYPE_N, TYPE_S, TYPE_STR, TYPE_INLINE, TYPE_B, TYPE_E, TYPE_D, TYPE_OTHER };

const std::string TEXT_BLANK = "blank";
const std::string TEXT_NUMBER = "number";
const std::string TEXT_DATE = "date";
const std::string TEXT_STRING = "string";
const std::string TEXT_ERROR = "error";
const std::string TEXT_BOOLEAN = "boolean";
const std::string TEXT_SHARED_STRING = "shared_string";
const std::string TEXT_INLINE_STRING = "inline_string";
const std::string TEXT_INTEGER = "integer";
const std::string TEXT_DECIMAL = "decimal";
const std::string TEXT_INVALID = "invalid";
// clang-format on

DataType data_type_of(std::optional<std::string_view> t)
{
    if (!t.has_value()) {
        return TYPE_N;
    }
    for (std::size_t i = 0; i < DATA_TYPES.size(); ++i) {
        if (*t == DATA_TYPES[i]) {
            return static_cast<DataType>(i);
        }
    }
    return TYPE_OTHER;
}

// Appends entries to a record in its fixed key order, each made in its place from the key's static text and the
// value's argument: a record has many entries, and a value moved into place costs a visit of its kind twice.
class Entries {
public:
    explicit Entries(std::size_t count) : m_entries(count) {}

    template <class Item> void add(const std::string& key, Item&& value)
    {
        m_entries.emplace_back(base::detail::StaticText{&key}, std::forward<Item>(value));
    }

    // The keys are distinct by construction, so the entries are built in the map's own block, with room for
    // all of them, instead of being looked up one by one as they are added.
    Value done() { return m_entries.finish(); }
    /// The value of the entry at this place.
    const Value& at(std::size_t place) const { return m_entries[place].value; }

private:
    base::detail::MapBuilder m_entries;
};

// The style of a cell format with its number format evaluated for a value, and whether that shows a date. The
// section choice is the only part of the evaluation that depends on the value, so evaluations are kept per
// cell format and chosen section.
// `number_text` is the text of a number value (which `value` then leaves out): the format value is only made when
// the evaluation is not known yet.
const EvaluatedStyle& evaluated_style(CellContext& context, const Value& style, std::size_t index,
                                      const FormatValue& value, const NumericLexeme* number = nullptr,
                                      std::optional<std::string_view> number_text = std::nullopt)
{
    const CellFormatCode& format = context.cell_format_codes[index];
    auto& chooser = context.cell_format_sections[index];
    if (!chooser) {
        chooser.emplace(tokenize_number_format(format.code.value_or("")));
    }
    const SectionChoice choice = number != nullptr ? chooser->choose_number(*number) : chooser->choose(value);
    const std::ptrdiff_t section = choice.index ? static_cast<std::ptrdiff_t>(*choice.index) : -1;
    if (context.evaluated_styles.size() <= index) {
        context.evaluated_styles.resize(context.cell_format_codes.size());
    }
    std::vector<EvaluatedStyle>& known = context.evaluated_styles[index];
    for (const EvaluatedStyle& evaluation : known) {
        if (evaluation.section == section && evaluation.kind == choice.kind) {
            return evaluation;
        }
    }
    const NumberFormatSummary summary = evaluate_number_format(
        format.id, format.code, number_text ? FormatValue::number(std::string(*number_text)) : value);
    Value copy = style;
    copy.as_map().set("number_format", number_format_value(summary));
    known.push_back(EvaluatedStyle{section, choice.kind, std::move(copy), summary.is_date});
    return known.back();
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

// What a cell record holds beyond its bytes, worked out before the record is laid out once with every entry in
// its place. Texts that records repeat are referred to, not copied.
struct CellFields {
    const std::string* value_type = &TEXT_BLANK;
    Value value;
    bool numeric = false; // the value was read as a number: `numeric_lexical` is the `v` text
    const std::string* numeric_type = nullptr;
    bool numeric_is_oversized = false;
    std::optional<DateSerialReading> date; // read from a date serial
    Value date_value;                      // of a cell typed "d"
    Value inline_string;
    const Value* style = nullptr;
};

// Types a cell whose `t` names a text, boolean, error or date kind; returns whether its format is evaluated
// for text.
bool type_non_numeric(const CellContext& context, CellFields& cell, const CellParts& parts, DataType type)
{
    const bool has_v = parts.value.has_value();
    const std::string_view v_text = parts.value.value_or(std::string_view());
    switch (type) {
    case TYPE_S: {
        cell.value_type = &TEXT_SHARED_STRING;
        const auto index = has_v ? base::parse_uint32(v_text) : std::nullopt;
        if (index && *index < context.shared_strings.size()) {
            cell.value = context.shared_strings.items()[*index];
        }
        return true;
    }
    case TYPE_INLINE: {
        Value rich = rich_text(parts.inline_string);
        cell.value_type = &TEXT_INLINE_STRING;
        cell.value = *rich.get("text");
        cell.inline_string = std::move(rich);
        return true;
    }
    case TYPE_B: {
        const std::string lower = base::to_lower(v_text);
        cell.value_type = &TEXT_BOOLEAN;
        cell.value = has_v && (lower == "1" || lower == "true");
        return false;
    }
    default:
        break;
    }
    cell.value_type = type == TYPE_E ? &TEXT_ERROR : (type == TYPE_D ? &TEXT_DATE : &TEXT_STRING);
    cell.value = has_v ? Value(v_text) : Value();
    if (type == TYPE_D) {
        cell.date_value = cell.value;
    }
    return type == TYPE_STR;
}

// Types a cell on the numeric path and evaluates its format for the number, which may make it a date.
void type_numeric(CellContext& context, CellFields& cell, std::string_view text, const Value* style,
                  std::size_t style_index)
{
    cell.value_type = &TEXT_NUMBER;
    cell.numeric = true;
    // Whether the number converts to a serial; converted only when the format shows a date.
    bool convertible = false;
    NumericLexeme lexeme;
    if (!text.empty()) {
        lexeme = lex_number(text);
        if (lexeme.kind == NumericLexeme::Kind::Invalid) {
            cell.value = Value(text);
            cell.numeric_type = &TEXT_INVALID;
        } else {
            cell.numeric_type = lexeme.kind == NumericLexeme::Kind::Integer ? &TEXT_INTEGER : &TEXT_DECIMAL;
            if (lexeme.over_limits(MAX_CELL_NUMBER_DIGITS)) {
                // Counted, never converted: the text stays as written.
                cell.value = Value(text);
                cell.numeric_is_oversized = true;
            } else {
                if (lexeme.kind == NumericLexeme::Kind::Integer && lexeme.coefficient.size() <= SMALL_INTEGER_DIGITS) {
                    // Most cells hold integers that fit 64 bits: read without a GMP number, which the value would
                    // only turn back into a 64-bit one.
                    std::int64_t number = 0;
                    for (const char digit : lexeme.coefficient) {
                        number = number * 10 + (digit - '0');
                    }
                    cell.value = lexeme.negative ? -number : number;
                } else if (lexeme.kind == NumericLexeme::Kind::Integer) {
                    cell.value = lexeme_integer(lexeme);
                } else {
                    cell.value = lexeme_decimal(lexeme);
                }
                convertible = true;
            }
        }
    }
    if (style == nullptr) {
        return;
    }
    const bool none = cell.value.is_null();
    const EvaluatedStyle& evaluated =
        evaluated_style(context, *style, style_index, FormatValue::none(), none ? nullptr : &lexeme,
                        none ? std::nullopt : std::optional<std::string_view>(text));
    if (evaluated.is_date) {
        cell.value_type = &TEXT_DATE;
        const double serial = convertible ? lexeme_to_double(lexeme, text) : 0.0;
        if (convertible && std::isfinite(serial)) {
            cell.date = read_date_serial(serial, context.date_1904);
        }
    }
    cell.style = &evaluated.style;
}

Value optional_text(const std::optional<std::string>& text)
{
    return text ? Value(*text) : Value();
}

Value build_cell(CellContext& context, const CellParts& parts, std::string_view reference, const Value* style_list)
{
    const auto t = attribute(parts.attributes, "t");
    const DataType type = data_type_of(t);
    Value style_id = uint32_attribute(parts.attributes, "s", Value(0));
    const Value* style = nullptr;
    std::size_t style_index = 0;
    if (style_id.is_int() && style_list != nullptr &&
        style_id.as_int64() < static_cast<std::int64_t>(style_list->size())) {
        style_index = static_cast<std::size_t>(style_id.as_int64());
        style = &style_list->items()[style_index];
    }
    CellFields fields;
    if (type == TYPE_N || type == TYPE_OTHER) {
        if (parts.value) {
            type_numeric(context, fields, *parts.value, style, style_index);
        } else {
            fields.style = style;
        }
    } else {
        const bool text_cell = type_non_numeric(context, fields, parts, type);
        if (style != nullptr) {
            fields.style =
                text_cell ? &evaluated_style(context, *style, style_index, FormatValue::text()).style : style;
        }
    }
    const std::string_view formula = parts.formula.value_or(std::string_view());
    Entries cell(CELL_KEY_COUNT);
    cell.add(CELL_KEYS[KEY_REFERENCE], reference);
    cell.add(CELL_KEYS[KEY_RAW_ATTRIBUTES], raw_attributes(parts.attributes));
    if (type == TYPE_OTHER) {
        cell.add(CELL_KEYS[KEY_DATA_TYPE], *t);
    } else {
        cell.add(CELL_KEYS[KEY_DATA_TYPE], base::detail::StaticText{&DATA_TYPES[type]});
    }
    cell.add(CELL_KEYS[KEY_VALUE_TYPE], base::detail::StaticText{fields.value_type});
    if (parts.value) {
        cell.add(CELL_KEYS[KEY_VALUE_RAW], *parts.value);
    } else {
        cell.add(CELL_KEYS[KEY_VALUE_RAW], nullptr);
    }
    cell.add(CELL_KEYS[KEY_VALUE], std::move(fields.value));
    if (fields.numeric) {
        cell.add(CELL_KEYS[KEY_NUMERIC_LEXICAL], *parts.value);
    } else {
        cell.add(CELL_KEYS[KEY_NUMERIC_LEXICAL], nullptr);
    }
    if (fields.numeric_type != nullptr) {
        cell.add(CELL_KEYS[KEY_NUMERIC_TYPE], base::detail::StaticText{fields.numeric_type});
    } else {
        cell.add(CELL_KEYS[KEY_NUMERIC_TYPE], nullptr);
    }
    cell.add(CELL_KEYS[KEY_NUMERIC_IS_OVERSIZED], fields.numeric_is_oversized);
    if (fields.date) {
        // The serial is the value the cell holds.
        cell.add(CELL_KEYS[KEY_DATE_VALUE], optional_text(fields.date->date_value));
        cell.add(CELL_KEYS[KEY_DATE_SERIAL], cell.at(KEY_VALUE));
        cell.add(CELL_KEYS[KEY_DATE_IS_EXCEL_LEAP_DAY], fields.date->is_excel_leap_day);
        cell.add(CELL_KEYS[KEY_DATE_FICTIONAL_VALUE], optional_text(fields.date->fictional_value));
    } else {
        cell.add(CELL_KEYS[KEY_DATE_VALUE], std::move(fields.date_value));
        cell.add(CELL_KEYS[KEY_DATE_SERIAL], nullptr);
        cell.add(CELL_KEYS[KEY_DATE_IS_EXCEL_LEAP_DAY], false);
        cell.add(CELL_KEYS[KEY_DATE_FICTIONAL_VALUE], nullptr);
    }
    cell.add(CELL_KEYS[KEY_INLINE_STRING], std::move(fields.inline_string));
    for (const CellKey key : {KEY_FORMULA, KEY_FORMULA_RAW}) {
        if (formula.empty()) {
            cell.add(CELL_KEYS[key], nullptr);
        } else {
            cell.add(CELL_KEYS[key], formula);
        }
    }
    cell.add(CELL_KEYS[KEY_FORMULA_ATTRIBUTES], raw_attributes(parts.formula_attributes));
    cell.add(CELL_KEYS[KEY_FORMULA_MASTER], nullptr);
    cell.add(CELL_KEYS[KEY_FORMULA_INCOMPLETE], false);
    cell.add(CELL_KEYS[KEY_FORMULA_INCOMPLETE_REASON], nullptr);
    cell.add(CELL_KEYS[KEY_STYLE_ID], std::move(style_id));
    if (fields.style != nullptr) {
        cell.add(CELL_KEYS[KEY_STYLE], *fields.style);
    } else {
        cell.add(CELL_KEYS[KEY_STYLE], nullptr);
    }
    return cell.done();
}

Value row_record(Attributes row, Value index)
{
    Entries record(ROW_KEY_COUNT);
    record.add(ROW_KEYS[ROW_INDEX], std::move(index));
    record.add(ROW_KEYS[ROW_RAW_ATTRIBUTES], raw_attributes(row));
    record.add(ROW_KEYS[ROW_HEIGHT], number_attribute(row, "ht"));
    record.add(ROW_KEYS[ROW_HIDDEN], bool_attribute(row, "hidden", false));
    record.add(ROW_KEYS[ROW_CUSTOM_HEIGHT], bool_attribute(row, "customHeight", false));
    record.add(ROW_KEYS[ROW_STYLE_ID], uint32_attribute(row, "s"));
    record.add(ROW_KEYS[ROW_CUSTOM_FORMAT], bool_attribute(row, "customFormat", false));
    record.add(ROW_KEYS[ROW_OUTLINE_LEVEL], uint32_attribute(row, "outlineLevel", Value(0)));
    record.add(ROW_KEYS[ROW_COLLAPSED], bool_attribute(row, "collapsed", false));
    return record.done();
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
    const Value* cell_formats = cell_formats_of(context);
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
            cells.set(Value(*reference), build_cell(context, parts, *reference, cell_formats));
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
    return cell_record_of(context, parts, cell_formats_of(context));
}

Value cell_record_of(CellContext& context, const CellParts& parts, const Value* cell_formats)
{
    const auto reference = attribute(parts.attributes, "r");
    if (!reference.has_value() || reference->empty()) {
        return Value();
    }
    return build_cell(context, parts, *reference, cell_formats);
}

const Value* cell_formats_of(const CellContext& context)
{
    return context.styles.get("cell_xfs");
}

Value row_record_of(const Element& row)
{
    return row_record_of(row.attributes());
}

Value row_record_of(Attributes row)
{
    return row_record(row, uint32_attribute(row, "r"));
}

Value empty_cell_record(std::string_view reference)
{
    CellContext context;
    const formats::XmlAttribute place{"r", reference};
    CellParts parts;
    parts.attributes = Attributes(&place, 1);
    return build_cell(context, parts, reference, nullptr);
}

Value empty_row_record(std::int64_t index)
{
    return row_record(Attributes(), Value(index));
}

} // namespace zedo::wps_spreadsheet_scoring
