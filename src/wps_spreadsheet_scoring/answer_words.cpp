/*
 * Words the standard answers and candidate answers of scoring rules in Chinese, for people reading
 * a score report. A standard answer is a text, a plain value or a list of assertions;
 * assertion_text splits each assertion's selector into sheet, cell and path and picks the phrase
 * for that path. Candidate answers take the reverse route: office_answer_unbounded first unpacks
 * shortened values, then each answer is worded as the setting its assertion or row names. A Naming
 * flag travels through the standard answer wording and records whether a setting had to fall back
 * on a generic word. Rows and rules are joined by id in office_result_with_rule_answers, which
 * must run before the wording if the rule's own answer and selector are to be used.
 */
#include "wps_spreadsheet_scoring/answer_words.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/value_words.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Value;

namespace {

// Whether a text used the words of a setting that has none of its own (and so says only "设置").
struct Naming {
    // Set to true and not reset, so a single unnamed setting marks the whole answer. Each question
    // therefore starts with a fresh Naming.
    bool unnamed = false;
};

// Declared ahead because line_text falls back on it.
std::string quoted_value(const Value& value);

// A formula as the student types it: "=" and the text, or, for a sum or average of a block, in words.
std::string formula_text(const Value& formula)
{
    // Equivalent spellings of one formula: the first is the one to type.
    if (formula.is_sequence() && !formula.items().empty())
        return formula_text(formula.items().front());
    // An operation on a block: average over B2:B9 reads "对 B2:B9 求平均值". Any operation other than
    // "average" is worded as a sum.
    if (formula.is_map()) {
        const std::string operation = base::member_text(formula, "operation");
        const std::string range = base::member_text(formula, "range");
        return "对 " + range + (operation == "average" ? " 求平均值" : " 求和");
    }
    // The sign is added without looking, so the formula must be stored without it: SUM(A1:A3)
    // reads "=SUM(A1:A3)".
    return "=" + base::text_of(&formula);
}

// Pivot field positions are stored from 0 as text ("1" is the second column).
std::string pivot_position(const Value& field)
{
    const std::string text = base::text_of(&field);
    // At most five digits are accepted, which keeps std::stol within range. Anything else, such as
    // an empty text, a negative number or a name, is returned as it stands.
    const bool digits = !text.empty() && text.size() < 6 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::to_string(std::stol(text) + 1) : text;
}

// A border's line style, or the styles of a range's cells, each style named once ("细实线").
std::string line_text(const Value& style)
{
    // Only a list made entirely of texts is treated as cell styles; a mixed or empty list goes on
    // to the quoted form.
    if (style.is_sequence() && !style.items().empty() &&
        std::all_of(style.items().begin(), style.items().end(), [](const Value& item) { return item.is_text(); }))
        return value_in_words("border.style", style);
    // A style name missing from the word table is shown in quotes instead of being dropped.
    const auto* word = style.is_text() ? value_word(WordKind::line_style, style.as_text()) : nullptr;
    return word != nullptr ? std::string(word->words) : quoted_value(style);
}

// The first row of a "rows[\"N\"]..." selector, or nothing.
std::optional<std::string> row_of(const std::string& path)
{
    static const std::string head = "rows[\"";
    if (!path.starts_with(head))
        return std::nullopt;
    // The search starts behind the opening part, so rows["12"].height gives "12". A selector
    // without the closing bracket gives nothing.
    const std::size_t end = path.find("\"]", head.size());
    return end == std::string::npos ? std::nullopt : std::optional<std::string>(path.substr(head.size(), end - head.size()));
}

// A header or footer of the page setup by its model name.
std::optional<std::string> header_footer_name(const std::string& setting)
{
    static const std::map<std::string, std::string, std::less<>> names = {
        {"odd_header", "奇数页页眉"}, {"odd_footer", "奇数页页脚"},   {"even_header", "偶数页页眉"},
        {"even_footer", "偶数页页脚"}, {"first_header", "首页页眉"}, {"first_footer", "首页页脚"}};
    const auto found = names.find(setting);
    return found != names.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

// What a sheet-level setting is, in the program's words, or nothing for a path without words of its own.
std::optional<std::string> sheet_setting_text(const std::string& path, const std::string& op, const Value& expected)
{
    // Both helpers are lambdas so that the value is worded only once a path has matched.
    const auto word = [&]() { return value_in_words(path, expected); };
    const auto position = [&]() { return pivot_position(expected); };
    // The path is what follows the sheet in a selector, for example "print_area" from
    // sheets["S"].print_area. These phrases are complete, value included; a path that matches none
    // returns nothing, and assertion_text then joins a setting name and a value instead.
    if (path == "auto_filter.ref")
        return "对 " + base::text_of(&expected) + " 设置自动筛选";
    if (path == "conditional_formatting[0].sqref")
        return "条件格式应用于 " + base::text_of(&expected);
    if (path == "conditional_formatting[0].rules[0].type")
        return "条件格式" + word() + "设置";
    if (path == "conditional_formatting[0].rules[0].operator")
        return "条件为" + word();
    if (path == "conditional_formatting[0].rules[0].formulas[0]")
        return "条件值为 " + base::text_of(&expected);
    if (path == "conditional_formatting[0].rules[0].differential_format.fill.background_color.rgb")
        return "满足条件的单元格填充" + word();
    if (path == "charts[0].title")
        return "图表标题为" + quoted_value(expected);
    if (path == "charts[0].chart_type")
        return "图表类型为" + word();
    if (path == "charts[0].plot_types[0].bar_direction")
        return "图表方向为" + word();
    if (path == "charts[0].plot_types[0].grouping")
        return "图表为" + word();
    if (path == "charts[0].series[0].category_formula")
        return "图表的分类数据为 " + base::text_of(&expected);
    if (path == "charts[0].series[0].value_formula")
        return "图表的数值数据为 " + base::text_of(&expected);
    if (path == "pivot_tables[0].location.ref")
        return "数据透视表位于 " + base::text_of(&expected);
    if (path == "pivot_tables[0].row_fields[0].x")
        return "数据透视表的行为数据源第 " + position() + " 列";
    if (path == "pivot_tables[0].data_fields[0].fld")
        return "数据透视表的值为数据源第 " + position() + " 列";
    if (path == "pivot_tables[0].data_fields[0].aggregation")
        return "值的汇总方式为" + word();
    if (path == "page_setup.orientation")
        return "纸张方向为" + word();
    if (path == "print_area")
        return "打印区域为 " + base::text_of(&expected);
    // Only a true boolean reads as protected; a missing or non-boolean value reads as not
    // protected.
    if (path == "sheet_protection.sheet")
        return expected.is_bool() && expected.as_bool() ? "工作表受保护" : "工作表不受保护";
    // The same strict reading serves the four on/off settings that follow.
    const bool on = expected.is_bool() && expected.as_bool();
    if (path == "print_options.horizontal_centered")
        return on ? "页面水平居中" : "页面不水平居中";
    if (path == "print_options.vertical_centered")
        return on ? "页面垂直居中" : "页面不垂直居中";
    if (path == "header_footer.different_odd_even")
        return on ? "页眉页脚奇偶页不同" : "页眉页脚奇偶页相同";
    if (path == "header_footer.different_first")
        return on ? "页眉页脚首页不同" : "页眉页脚首页相同";
    // The two "different" flags share this prefix and must be tested before it. The number 14 is
    // the length of "header_footer.". An unknown name, or a value that is not a text, falls
    // through to the later tests.
    if (path.starts_with("header_footer.")) {
        if (const auto name = header_footer_name(path.substr(14)); name && expected.is_text())
            return *name + "为" + header_footer_words(expected.as_text());
    }
    if (path == "sheet_properties.tab_color.theme" || path == "sheet_properties.tab_color.tint" ||
        path == "sheet_properties.tab_color.rgb")
        return "工作表标签颜色为" + value_in_words(path, expected);
    // The bare setting "height" is passed on in place of the full path, so that the value is
    // worded as a height for any row.
    if (const auto row = row_of(path); row && path.ends_with("\"].height"))
        return "第 " + *row + " 行行高为" + value_in_words("height", expected);
    if (path == "conditional_formatting[0].rules[0].differential_format.fill.pattern_type")
        return "满足条件的单元格" + word();
    // The operator matters here, because a plain "cells" path is also used by range assertions.
    // The sort keys are joined in order of priority, each with its column and direction.
    if (path == "cells" && op == "cell_range_sorted_by" && expected.is_map()) {
        std::string keys;
        const Value* list = expected.get("keys");
        for (const Value& key : list != nullptr && list->is_sequence() ? list->items() : Value::Items{}) {
            // A key without a direction sorts up.
            const bool down = base::member_text(key, "direction") == "descending";
            // The word is used without a null check, so the table must hold both "ascending" and
            // "descending" for sort orders.
            keys += (keys.empty() ? "" : "，再按 ") + base::member_text(key, "column") + " 列" +
                    std::string(value_word(WordKind::sort_order, down ? "descending" : "ascending")->words);
        }
        return base::member_text(expected, "range") + " 按 " + keys + "排序";
    }
    return std::nullopt;
}

// Texts are put in Chinese quotes, which also separate the items of a list: two names read “甲”“乙”
// with nothing between them. Other values are worded without a setting, hence the empty name.
std::string quoted_value(const Value& value)
{
    if (value.is_text())
        return "“" + value.as_text() + "”";
    if (value.is_sequence()) {
        std::string joined;
        for (const Value& item : value.items())
            joined += quoted_value(item);
        return joined;
    }
    return value_in_words("", value);
}

// What one cell property is, in the spreadsheet program's words.
std::string property_text(const std::string& path, const Value& expected, Naming& naming)
{
    // Most phrases start with "的" or "为" because the callers put the cell or range in front: "S!B2
    // 的值为…".
    if (path == "value")
        return "的值为" + quoted_value(expected);
    // Here a list means a formula filled down a column, and only the first is written out. The
    // test must come before the plain one, since formula_text would take the list for spellings of
    // one formula and lose the fill.
    if (path == "formula" && expected.is_sequence() && !expected.items().empty())
        return "的公式为 " + formula_text(expected.items().front()) + " 并向下填充";
    if (path == "formula")
        return "的公式为 " + formula_text(expected);
    // The words for bold form a whole clause by themselves, so nothing is put in front.
    if (path == "style.font.bold")
        return value_in_words(path, expected);
    if (path == "style.alignment.horizontal" || path == "style.alignment.vertical") {
        const std::string side = path == "style.alignment.horizontal" ? "水平" : "垂直";
        const std::string words = value_in_words(path, expected);
        // Centering merges with its direction into "水平居中" or "垂直居中"; other alignments read "水平对齐为"
        // or "垂直对齐为" and the word.
        return words == "居中" ? side + "居中" : side + "对齐为" + words;
    }
    if (path == "style.font.name")
        return "的字体为" + base::text_of(&expected);
    if (path == "style.font.size")
        return "的字号为 " + value_in_words(path, expected);
    if (path == "style.fill.pattern_type") {
        // A known pattern's words stand alone as a clause; an unknown one is quoted behind a
        // label.
        const auto* word = expected.is_text() ? value_word(WordKind::fill_pattern, expected.as_text()) : nullptr;
        return word != nullptr ? std::string(word->words) : "的填充图案为" + quoted_value(expected);
    }
    if (path == "style.fill.foreground_color.rgb")
        return "填充" + value_in_words(path, expected);
    if (path == "style.font.color.theme" || path == "style.font.color.tint" || path == "style.font.color.rgb")
        return "的字体颜色为" + value_in_words(path, expected);
    if (path.starts_with("style.border.") && path.ends_with(".style")) {
        static const std::map<std::string, std::string> sides = {
            {"top", "上"}, {"bottom", "下"}, {"left", "左"}, {"right", "右"}};
        // Cuts out the side between the prefix of 13 characters and ".style" of 6, together 19.
        // For "style.border.top.style", 22 long, that leaves 3 characters: "top".
        const std::string side = path.substr(13, path.size() - 19);
        const auto name = sides.find(side);
        // A side without a word of its own keeps its model name.
        return (name != sides.end() ? name->second : side) + "边框为" + line_text(expected);
    }
    if (path == "style.number_format.kind")
        return "为" + value_in_words(path, expected) + "格式";
    if (path == "style.number_format.is_percent")
        return expected.is_bool() && expected.as_bool() ? "为百分比格式" : "不是百分比格式";
    if (path == "style.number_format.code")
        return "的数字格式为 " + base::text_of(&expected);
    if (path == "style.number_format.decimal_places")
        return "保留 " + base::text_of(&expected) + " 位小数";
    if (path == "width")
        return "的列宽为 " + value_in_words(path, expected);
    if (path == "custom_width")
        return "使用" + value_in_words(path, expected);
    static const std::map<std::string, std::string, std::less<>> names = {{"style.font.name", "字体"},
                                                                          {"style.font.size", "字号"},
                                                                          {"style.font.color", "字体颜色"},
                                                                          {"style.font.italic", "倾斜"},
                                                                          {"style.fill.fg_color", "填充颜色"},
                                                                          {"style.fill.color", "填充颜色"},
                                                                          {"style.alignment.wrap_text", "自动换行"},
                                                                          {"style.number_format.kind", "数字格式类别"}};
    const auto name = names.find(path);
    // Neither a phrase nor a name is known for this path, so the generic wording is used and the
    // flag tells office_standard_answer_has_words about it.
    if (name == names.end()) {
        naming.unnamed = true;
        return "的设置为" + value_in_words(path, expected);
    }
    return "的" + name->second + "为" + value_in_words(path, expected);
}

// What a sheet-level selector sets, in the spreadsheet program's words ("page_setup.orientation" → 纸张方向).
std::string sheet_setting_name(const std::string& setting, Naming& naming)
{
    // Reached only for paths that sheet_setting_text left open, either because they are not listed
    // there or because a condition on the value failed.
    static const std::map<std::string, std::string, std::less<>> names = {
        {"page_setup.orientation", "纸张方向"},
        {"auto_filter.ref", "自动筛选区域"},
        {"print_area", "打印区域"},
        {"print_titles", "打印标题"},
        {"conditional_formatting[0].sqref", "条件格式区域"},
        {"conditional_formatting[0].rules[0].formulas[0]", "条件格式的条件值"},
        {"freeze_panes", "冻结窗格"}};
    const auto found = names.find(setting);
    if (found != names.end())
        return found->second;
    // Matches the width of any column, whichever one the brackets name; the name itself is not
    // shown.
    if (setting.starts_with("columns[") && setting.ends_with("].width"))
        return "列宽";
    naming.unnamed = true;
    return "设置";
}

// "sheets["S"].cells["F9"].value" as its sheet, cell and the rest of the path.
bool split_cell_selector(const std::string& selector, std::string& sheet, std::string& cell, std::string& path)
{
    static const std::string head = "sheets[\"";
    static const std::string middle = "\"].cells[\"";
    if (!selector.starts_with(head))
        return false;
    // The whole sequence that closes the sheet name and opens the cell is searched for, so a lone
    // quote or bracket in a sheet name does not end it early.
    const std::size_t sheet_end = selector.find(middle, head.size());
    if (sheet_end == std::string::npos)
        return false;
    const std::size_t cell_end = selector.find("\"].", sheet_end + middle.size());
    // The three results are written only after both searches succeed, so on false they are
    // unchanged.
    if (cell_end == std::string::npos)
        return false;
    sheet = selector.substr(head.size(), sheet_end - head.size());
    cell = selector.substr(sheet_end + middle.size(), cell_end - sheet_end - middle.size());
    // Skips the three characters that close the cell, a quote, a bracket and a dot, so F9"].value
    // leaves "value".
    path = selector.substr(cell_end + 3);
    return true;
}

// An assertion on the cells of a range, field by field ("C3:E10 为数值格式，保留 2 位小数").
bool is_range_assertion(const Value& assertion)
{
    // A true result guarantees that "expected" is present and a map; assertion_text and
    // own_answer_text use it without checking again. A sort assertion is excluded because it
    // describes its range by sort keys, not by fields.
    const Value* expected = assertion.get("expected");
    return base::member_text(assertion, "selector").ends_with(".cells") && expected != nullptr && expected->is_map() &&
           base::member_text(assertion, "operator") != "cell_range_sorted_by";
}

// What a range assertion's fields set, joined by "，".
std::string range_clauses(const Value& expected, Naming& naming)
{
    std::string clauses;
    const Value* fields = expected.get("fields");
    for (const Value& field : fields != nullptr && fields->is_sequence() ? fields->items() : Value::Items{}) {
        // A field states one value for the whole range, or under "values" a list. With neither, a
        // null value is worded.
        const Value* value = field.get("value") != nullptr ? field.get("value") : field.get("values");
        clauses += (clauses.empty() ? "" : "，") +
                   property_text(base::member_text(field, "path"), value != nullptr ? *value : Value(), naming);
    }
    return clauses;
}

// The tests run from groups to single cells to ranges to sheet settings, and the first match
// decides. Moving one can change the wording, since several selectors share the same beginning.
std::string assertion_text(const Value& assertion, Naming& naming)
{
    if (const Value* children = assertion.get("assertions"); children != nullptr && children->is_sequence()) {
        // Alternatives are joined by "，或 ", while any other group reads as a sequence divided by
        // "；". Nested groups go through the same function and share the one flag.
        const char* separator = base::member_text(assertion, "operator") == "any" ? "，或 " : "；";
        std::string joined;
        for (const Value& child : children->items())
            joined += (joined.empty() ? "" : separator) + assertion_text(child, naming);
        return joined;
    }
    const std::string selector = base::member_text(assertion, "selector");
    const Value* expected_value = assertion.get("expected");
    // A missing expectation becomes a null value, so the calls below can take it by reference
    // without checks.
    const Value expected = expected_value != nullptr ? *expected_value : Value();
    std::string sheet, cell, path;
    // Only selectors with a cell in brackets and a path behind it match. A range selector ends in
    // ".cells" and goes on to the later tests.
    if (split_cell_selector(selector, sheet, cell, path))
        return sheet + "!" + cell + " " + property_text(path, expected, naming);
    // "contains" asks for a sheet among others; any other operator states the complete list in
    // order.
    if (selector == "sheet_names")
        return (base::member_text(assertion, "operator") == "contains" ? "有工作表" : "工作表依次为") +
               quoted_value(expected);
    // The number 8 is the length of the opening sheets[" part, so the sheet name runs from there
    // to the next quote.
    if (selector.ends_with(".merged_cells"))
        return selector.substr(8, selector.find('"', 8) - 8) + " 合并 " + base::text_of(&expected);
    // The sheet comes from the selector, the range from the expectation, giving for example
    // "S!C3:E10" followed by one clause per field.
    if (is_range_assertion(assertion))
        return selector.substr(8, selector.find('"', 8) - 8) + "!" + base::member_text(expected, "range") + " " +
               range_clauses(expected, naming);
    const std::string op = base::member_text(assertion, "operator");
    if (selector.starts_with("sheets[\"")) {
        const std::size_t sheet_end = selector.find("\"]", 8);
        // The 3 covers the closing quote, the bracket and the dot. A selector that ends right
        // after the bracket has no path and is left to the fallback below.
        if (sheet_end != std::string::npos && sheet_end + 3 <= selector.size()) {
            const std::string sheet = selector.substr(8, sheet_end - 8);
            const std::string path = selector.substr(std::min(sheet_end + 3, selector.size()));
            // A complete phrase is preferred; only without one are a name and a value joined,
            // which may set the flag.
            if (const auto text = sheet_setting_text(path, op, expected))
                return sheet + " " + *text;
            if (path != "columns")
                return sheet + " " + sheet_setting_name(path, naming) + "为" + value_in_words(path, expected);
            // Column settings come as fields like those of a range, so they are worded one by one
            // with the phrases for cell properties.
            if (path == "columns" && expected.is_map()) {
                std::string clauses;
                const Value* fields = expected.get("fields");
                for (const Value& field : fields != nullptr && fields->is_sequence() ? fields->items() : Value::Items{})
                    clauses += (clauses.empty() ? "" : "，") +
                               property_text(base::member_text(field, "path"),
                                             field.get("value") ? *field.get("value") : Value(), naming);
                return sheet + "!" + base::member_text(expected, "range") + " " + clauses;
            }
        }
    }
    if (selector == "pivot_caches[0].source.ref")
        return "数据透视表的数据源为 " + base::text_of(&expected);
    if (selector == "pivot_caches[0].source.sheet")
        return "数据透视表的数据源工作表为" + quoted_value(expected);
    if (selector.starts_with("pivot_caches[0].fields[") && selector.ends_with("].name")) {
        // The digits start at 23, the length of "pivot_caches[0].fields[", and strtol stops at the
        // closing bracket. Positions count from 0, so fields[2] reads as column 3.
        const long index = std::strtol(selector.c_str() + 23, nullptr, 10);
        return "数据源第 " + std::to_string(index + 1) + " 列为" + quoted_value(expected);
    }
    // A setting without words of its own: the value alone, never the model's path (the content check refuses
    // such a rule, see office_assertion_has_words).
    naming.unnamed = true;
    return "设置为" + value_in_words(selector, expected);
}

} // namespace

// Turns shortened summaries back into plain values, at any depth of lists and maps. Only what a
// summary still holds can be recovered: an object from its items, a sequence or text from its
// preview, a float or decimal from its value. Everything else becomes the fixed text for an answer
// left out.
Value office_answer_unbounded(const Value& value)
{
    if (value.is_sequence()) {
        Value list = Value::list();
        for (const Value& item : value.items())
            list.append(office_answer_unbounded(item));
        return list;
    }
    if (!value.is_map())
        return value;
    // The presence of this key marks a summary, whatever its value. A map without it is ordinary
    // data, but its entries may still be summaries and are unpacked in turn.
    if (value.get("content_digest_complete") == nullptr) {
        base::Map map;
        for (const auto& entry : value.as_map())
            map.set(entry.key, office_answer_unbounded(entry.value));
        return Value(std::move(map));
    }
    const std::string type = base::member_text(value, "type");
    const Value* items = value.get("items");
    if (type == "object" && items != nullptr && items->is_sequence()) {
        base::Map map;
        for (const Value& entry : items->items()) {
            const Value* key = entry.is_map() ? entry.get("key") : nullptr;
            const Value* item = entry.is_map() ? entry.get("value") : nullptr;
            // Entries without a key or a value are skipped, so the rebuilt map can hold fewer
            // entries than the summary listed.
            if (key != nullptr && item != nullptr)
                map.set(*key, office_answer_unbounded(*item));
        }
        // A summary encoded once more is read back once more.
        return office_answer_unbounded(Value(std::move(map)));
    }
    const Value* preview = value.get("preview");
    if (type == "sequence" && preview != nullptr)
        return office_answer_unbounded(*preview);
    // The ellipsis shows the reader that the text was cut.
    if (type == "text" && preview != nullptr && preview->is_text())
        return Value(preview->as_text() + "…");
    if (const Value* number = value.get("value"); number != nullptr && (type == "float" || type == "decimal"))
        return *number;
    return Value(OFFICE_ANSWER_LEFT_OUT);
}

// Copies the rule's standard answer and setting into each result row, matching the row's "rule_id"
// with the rule's "id". The inputs are not changed. If the rules or the rows are missing or not
// lists, the result is returned as it came.
Value office_result_with_rule_answers(const Value& result, const Value& record)
{
    const Value* rules = record.is_map() ? record.get("scoring_rules") : nullptr;
    const Value* rows = result.is_map() ? result.get("rows") : nullptr;
    if (rules == nullptr || !rules->is_sequence() || rows == nullptr || !rows->is_sequence())
        return result;
    // Points into the rules of the record, which outlive this local map. When two rules share an
    // id, emplace keeps the first.
    std::map<std::string, const Value*> by_id;
    for (const Value& rule : rules->items()) {
        if (rule.is_map())
            by_id.emplace(base::member_text(rule, "id"), &rule);
    }
    Value whole = result;
    Value updated = Value::list();
    for (const Value& row : rows->items()) {
        const auto found = row.is_map() ? by_id.find(base::member_text(row, "rule_id")) : by_id.end();
        // A row that is no map or names an unknown rule is passed on unchanged, so the number and
        // order of the rows stay the same.
        if (found == by_id.end()) {
            updated.append(row);
            continue;
        }
        Value copy = row;
        const Value& rule = *found->second;
        // The rule's answer replaces the one in the row; a null answer in the rule leaves the
        // row's own in place.
        if (const Value* standard = rule.get("standard_answer"); standard != nullptr && !standard->is_null())
            copy.as_map().set(Value("standard_answer"), *standard);
        // The setting the rule reads, so that the row's values read as that setting, in its words and units.
        for (const char* key : {"selector", "reference_property"}) {
            const Value* setting = rule.get(key);
            // Here the row takes precedence: the setting is filled in only where the row has none.
            if (copy.get(key) == nullptr && setting != nullptr && setting->is_text())
                copy.as_map().set(Value(key), *setting);
        }
        updated.append(std::move(copy));
    }
    // Only the rows are exchanged; the other entries of the result are kept.
    whole.as_map().set(Value("rows"), std::move(updated));
    return whole;
}

namespace {

// Judges the list by its first item alone, which must select a setting or hold a group. Later
// items may be of another kind, so standard_answer_text checks each one again.
bool is_assertion_list(const Value& value)
{
    return value.is_sequence() && !value.items().empty() && value.items().front().is_map() &&
           (value.items().front().get("selector") != nullptr || value.items().front().get("assertions") != nullptr);
}

// A null answer gives an empty text, and anything that is not a list of assertions is shown as it
// stands, without touching the flag.
std::string standard_answer_text(const Value* value, Naming& naming)
{
    if (value == nullptr || value->is_null())
        return "";
    if (!is_assertion_list(*value))
        return base::text_of(value);
    std::string joined;
    for (const Value& assertion : value->items())
        joined += (joined.empty() ? "" : "；") +
                  (assertion.is_map() ? assertion_text(assertion, naming) : base::text_of(&assertion));
    return joined;
}

} // namespace

// Words the answer for display and drops the flag.
std::string office_standard_answer_text(const Value* value)
{
    Naming naming;
    return standard_answer_text(value, naming);
}

// Runs the same wording as the displayed text and keeps only the flag, so the check and the
// display cannot disagree. An answer without assertions counts as having words, because nothing
// sets the flag for it.
bool office_standard_answer_has_words(const Value& value)
{
    Naming naming;
    standard_answer_text(&value, naming);
    return !naming.unnamed;
}

namespace {

// The setting a score row's values are of: its selector, or the reference property it reads.
std::string row_property(const Value& row)
{
    // The selector wins over the reference property when a row has both. With neither, the empty
    // result means that values are worded without a setting.
    for (const char* key : {"selector", "reference_property"}) {
        if (const Value* value = row.get(key); value != nullptr && value->is_text())
            return value->as_text();
    }
    return {};
}

// The unit a standard answer text gives its number in ("等于：2.5厘米" → 厘米), empty for none.
std::string unit_of(const std::string& text)
{
    for (const char* unit : {"厘米", "磅", "字符"}) {
        // Only the last occurrence of each unit is looked at, and it must directly follow a digit:
        // "2.5厘米" has a unit, while the "字符" in a setting's name does not count. Testing at > 0
        // first keeps the index before it valid.
        const std::size_t at = text.rfind(unit);
        if (at != std::string::npos && at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9')
            return unit;
    }
    return {};
}

bool is_number(const Value& value)
{
    return value.is_int() || value.is_float();
}

// An empty list is not numbers only, so a unit is not attached to nothing.
bool numbers_only(const Value& value)
{
    if (value.is_sequence())
        return !value.items().empty() && std::all_of(value.items().begin(), value.items().end(), is_number);
    return is_number(value);
}

// Also knows "%", which unit_of does not return: a value already worded as a percentage must not
// get a length unit on top.
bool has_unit(const std::string& words)
{
    for (const char* unit : {"厘米", "磅", "字符", "%"}) {
        if (words.find(unit) != std::string::npos)
            return true;
    }
    return false;
}

// A number, or each number of a list once, with the unit the standard answer states it in.
std::string with_unit(const Value& value, const std::string& unit)
{
    std::vector<std::string> words;
    // A single value is wrapped in a list of one, so both cases share the loop.
    for (const Value& item : value.is_sequence() ? value.items() : Value::Items{value}) {
        std::string word = value_in_words("", item) + unit;
        // Repeated values are named once, in order of first appearance: 12, 12 and 14 make two
        // entries.
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
    }
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : "、") + word;
    return joined;
}

// Words one value as the given setting. The special answers of the engine are handled first, since
// value_in_words would read them as ordinary values. The standard answer's text serves only to
// lend its unit; callers pass an empty text when there is none to lend.
std::string answer_in_words(const std::string& property, const Value& value, const std::string& standard)
{
    if (value.is_null())
        return "未设置";
    // What the spreadsheet engine answers for a setting it did not find or could not compare, and for a range
    // of cells checked as a whole.
    if (value.is_map() && value.as_map().size() == 1 && value.get("state") != nullptr) {
        const std::string state = base::member_text(value, "state");
        // Only "missing" says that the setting is absent; any other state becomes the text for an
        // answer left out.
        return state == "missing" ? "未设置" : OFFICE_ANSWER_LEFT_OUT;
    }
    if ((property.ends_with("row_fields[0].x") || property.ends_with("data_fields[0].fld")) &&
        (value.is_text() || value.is_int()))
        return "数据源第 " + pivot_position(value) + " 列";
    // The sign is added for display unless the formula already has it, so it does not appear
    // twice.
    if (property.ends_with(".formula") && value.is_text() && !value.as_text().starts_with("="))
        return "=" + value.as_text();
    // A range checked as a whole: matched true for C3:E10 reads "C3:E10 符合要求". A "matched" that is
    // not a boolean counts as not met.
    if (value.is_map() && value.get("matched") != nullptr && value.get("range") != nullptr) {
        const Value* matched = value.get("matched");
        return base::member_text(value, "range") +
               (matched->is_bool() && matched->as_bool() ? " 符合要求" : " 不符合要求");
    }
    std::string words = value_in_words(property, value);
    // A number of a setting whose name gives no unit takes the unit of the standard answer.
    if (const std::string unit = unit_of(standard); !unit.empty() && numbers_only(value) && !has_unit(words))
        return with_unit(value, unit);
    return words;
}

// A candidate's number against a number the step states is shown with no more decimals than that one has
// (two when it has none), as the office program shows the cell: 66.7, not 66.6666666666667. A whole number
// or a text of digits shows as it is.
std::string rounded_as_expected(const std::string& property, const Value& answer, const Value* expected,
                                std::string words)
{
    // Rounding applies only against a stated number, and only to an answer that is a number or a
    // text that may hold one.
    if (expected == nullptr || !is_number(*expected) || !(is_number(answer) || answer.is_text()))
        return words;
    const std::string raw = answer.is_text() ? answer.as_text() : base::text_of(&answer);
    char* end = nullptr;
    // The end pointer shows whether the whole text was read as a number; "3.5元" leaves a rest and
    // is returned as already worded.
    const double number = std::strtod(raw.c_str(), &end);
    // Without a decimal point there is nothing to shorten. Otherwise the characters behind it are
    // counted: 66.75 has 5 - 2 - 1 = 2 decimals, which is too many where the limit is 1 and fine
    // where it is 2.
    const std::size_t point = raw.find('.');
    if (raw.empty() || end == raw.c_str() || *end != '\0' || !std::isfinite(number) || point == std::string::npos ||
        static_cast<int>(raw.size() - point - 1) <= stated_decimals(expected))
        return words;
    // The rounded number is worded again from the start, so that it gets the words and units of
    // its setting like the unrounded one.
    return answer_in_words(property, Value(std::stod(number_as_stated(number, expected))), "");
}

// A built spreadsheet rule answers assertion by assertion, in the order of its standard answer.
bool answers_by_assertion(const Value& candidate)
{
    // One item with a candidate answer is enough. The others may be plain texts, which
    // assertion_answers_text shows as they are.
    return candidate.is_sequence() &&
           std::any_of(candidate.items().begin(), candidate.items().end(),
                       [](const Value& item) { return item.is_map() && item.get("candidate_answer") != nullptr; });
}

// Declared ahead because it and any_group_answer_text call each other for nested groups.
std::string assertion_answers_text(const Value& candidate, const Value* assertions);

// Answers that read only beside their assertion, so that two assertions of one row answer apart: a range
// checked as a whole names the setting it was checked for ("C3:E10 符合要求（为数值格式）"), and the sheet names
// answer whether the one a "contains" asks for is among them (and, when not, which there are).
bool own_answer_text(const Value& assertion, const Value& answer, std::string& words)
{
    // Returns true only after filling in the words; on false they are untouched and the caller
    // words the answer in the general way.
    const Value* expected = assertion.get("expected");
    if (is_range_assertion(assertion) && answer.is_map() && answer.get("matched") != nullptr &&
        answer.get("range") != nullptr) {
        // This flag has no reader: here the clauses only explain an answer.
        Naming naming;
        std::string clauses = range_clauses(*expected, naming);
        // The clause was made to follow a cell name, so its leading "的" is removed inside the
        // parentheses. The size is taken from the string because the character takes several
        // bytes.
        if (clauses.starts_with("的"))
            clauses.erase(0, std::string("的").size());
        const Value* matched = answer.get("matched");
        words = base::member_text(answer, "range") +
                (matched->is_bool() && matched->as_bool() ? " 符合要求" : " 不符合要求") +
                (clauses.empty() ? "" : "（" + clauses + "）");
        return true;
    }
    if (base::member_text(assertion, "selector") == "sheet_names" &&
        base::member_text(assertion, "operator") == "contains" && expected != nullptr && answer.is_sequence()) {
        // The comparison is strict equality with each sheet name, not a search within the names.
        const bool found = std::any_of(answer.items().begin(), answer.items().end(),
                                       [&](const Value& name) { return base::strict_equal(name, *expected); });
        words = found ? "有工作表" + quoted_value(*expected)
                      : "没有工作表" + quoted_value(*expected) + "（工作表为" + answer_in_words("", answer, "") + "）";
        return true;
    }
    return false;
}

// A group of alternatives ("any") answers once: with its branch that holds, else with its first.
std::string any_group_answer_text(const Value& answers, const Value& branches)
{
    // Without a list of branches, or without answers, there is nothing to choose between and the
    // general wording takes over.
    if (!branches.is_sequence() || answers.items().empty())
        return assertion_answers_text(answers, &branches);
    // Stays 0 when no branch is correct, so the first alternative is the one shown.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < answers.items().size(); ++i) {
        if (answers.items()[i].is_map() && base::member_text(answers.items()[i], "status") == "correct") {
            chosen = i;
            break;
        }
    }
    // The chosen answer and its branch are each put in a list of one, so that they meet again at
    // index 0 in assertion_answers_text.
    Value answer = Value::list();
    answer.append(answers.items()[chosen]);
    Value branch = Value::list();
    // If there is no branch at that position the list stays empty, and the answer is worded
    // without a setting.
    if (chosen < branches.items().size())
        branch.append(branches.items()[chosen]);
    return assertion_answers_text(answer, &branch);
}

// The answers of a rule's assertions, each read as the setting its assertion selects; a group of assertions
// ("all", "any") answers for its own in the same way.
std::string assertion_answers_text(const Value& candidate, const Value* assertions)
{
    std::string joined;
    // Answers and assertions are paired by position alone, so both lists must keep the same order.
    // An answer beyond the last assertion gets none and is worded without a setting.
    for (std::size_t i = 0; i < candidate.items().size(); ++i) {
        const Value* answer = candidate.items()[i].is_map() ? candidate.items()[i].get("candidate_answer") : nullptr;
        const Value* assertion = assertions != nullptr && assertions->is_sequence() && i < assertions->items().size()
                                     ? &assertions->items()[i]
                                     : nullptr;
        const Value* group = assertion != nullptr && assertion->is_map() ? assertion->get("assertions") : nullptr;
        std::string words;
        if (!candidate.items()[i].is_map()) {
            // An answer the engine left out of its bounded row.
            words = base::text_of(&candidate.items()[i]);
        } else if (answer != nullptr && group != nullptr && answers_by_assertion(*answer)) {
            // An "any" group shows one branch, while other groups show all their answers. This
            // case needs an answer that is itself a list by assertion; a group answered by a
            // single value goes on to the cases below.
            words = base::member_text(*assertion, "operator") == "any" ? any_group_answer_text(*answer, *group)
                                                                       : assertion_answers_text(*answer, group);
        } else if (answer != nullptr && assertion != nullptr && assertion->is_map() &&
                   own_answer_text(*assertion, *answer, words)) {
            // Worded by the assertion it answers.
        } else if (answer != nullptr) {
            const std::string property =
                assertion != nullptr && assertion->is_map() ? base::member_text(*assertion, "selector") : "";
            const Value* expected = assertion != nullptr && assertion->is_map() ? assertion->get("expected") : nullptr;
            // No standard text is passed, so no unit is borrowed here; the assertion's expected
            // value only limits the decimals.
            words = rounded_as_expected(property, *answer, expected, answer_in_words(property, *answer, ""));
        }
        // An item that gave no words, such as one without a candidate answer, still takes its
        // place as "未设置", so the parts line up with those of the standard answer.
        joined += (joined.empty() ? "" : "；") + (words.empty() ? std::string("未设置") : words);
    }
    return joined;
}

} // namespace

// The position counts from 0, so a row without an ordinal at position 2 is shown as "3".
std::string office_row_ordinal_text(const Value& row, std::size_t position)
{
    const std::string ordinal = row.is_map() ? base::member_text(row, "ordinal") : std::string();
    return ordinal.empty() ? std::to_string(position + 1) : ordinal;
}

// Gives one entry per row in row order, and an empty list when the result has no rows. Rows are
// read as they stand; answers from the record must have been merged in beforehand.
std::vector<OfficeReportRowTexts> office_report_row_texts(const Value& result)
{
    std::vector<OfficeReportRowTexts> texts;
    const Value* rows = result.is_map() ? result.get("rows") : nullptr;
    if (rows == nullptr || !rows->is_sequence())
        return texts;
    for (std::size_t i = 0; i < rows->items().size(); ++i) {
        const Value& row = rows->items()[i];
        texts.push_back({office_row_ordinal_text(row, i), row.is_map() ? base::member_text(row, "requirement") : "",
                         office_row_standard_answer_text(row), office_row_candidate_answer_text(row),
                         office_row_logic_text(row)});
    }
    return texts;
}

// Merges the rules' answers first, then fills in ordinals and replaces each row's logic by its
// display word.
Value office_report_result(const Value& result, const Value& record)
{
    Value whole = office_result_with_rule_answers(result, record);
    const Value* rows = whole.is_map() ? whole.get("rows") : nullptr;
    if (rows == nullptr || !rows->is_sequence())
        return whole;
    Value numbered = Value::list();
    for (std::size_t i = 0; i < rows->items().size(); ++i) {
        Value row = rows->items()[i];
        if (row.is_map()) {
            // An existing ordinal is kept. New ones follow the position in the list, so rows that
            // are no maps still use up a number.
            if (base::member_text(row, "ordinal").empty())
                row.as_map().set(Value("ordinal"), Value(static_cast<std::int64_t>(i + 1)));
            // Applying this twice does no harm, since office_row_logic_text returns its own words
            // unchanged.
            row.as_map().set(Value("logic"), Value(office_row_logic_text(row)));
        }
        numbered.append(std::move(row));
    }
    whole.as_map().set(Value("rows"), std::move(numbered));
    return whole;
}

std::string office_row_standard_answer_text(const Value& bounded_row)
{
    // The row may hold shortened values, which must be unpacked before the kind of answer can be
    // judged.
    const Value row = office_answer_unbounded(bounded_row);
    if (const Value* standard = row.get("standard_answer"); standard != nullptr && !standard->is_null()) {
        // Texts and lists of maps go to the assertion wording. Any other value, such as a number
        // or a list of numbers, is worded as the setting the row names.
        if (standard->is_text() ||
            (standard->is_sequence() && !standard->items().empty() && standard->items().front().is_map()))
            return office_standard_answer_text(standard);
        return answer_in_words(row_property(row), *standard, "");
    }
    // Without a standard answer the expected value takes its place; with neither, the text is
    // empty.
    const Value* expected = row.get("expected");
    return expected != nullptr ? answer_in_words(row_property(row), *expected, "") : std::string();
}

std::string office_row_candidate_answer_text(const Value& bounded_row)
{
    const Value row = office_answer_unbounded(bounded_row);
    // Needed for its unit: where the standard reads "2.5厘米", a bare candidate number can be shown
    // in 厘米 too.
    const std::string standard = office_row_standard_answer_text(row);
    const Value* candidate = row.get("candidate_answer");
    // The actual value is used only when the candidate answer is missing or null.
    if (candidate == nullptr || candidate->is_null()) {
        const Value* actual = row.get("actual");
        // A row with nothing to show of the candidate found the setting unset, as the spreadsheet rows say.
        return actual != nullptr ? answer_in_words(row_property(row), *actual, standard) : std::string("未设置");
    }
    const Value* assertions = row.get("standard_answer");
    // Must be tested before the general wording, which would treat the list as a single value. The
    // standard answer supplies the assertions by position.
    if (answers_by_assertion(*candidate))
        return assertion_answers_text(*candidate, assertions);
    // A scorer that writes its candidate answers as texts leaves an unset one empty.
    if (candidate->is_text() && base::strip(candidate->as_text()).empty())
        return "未设置";
    return answer_in_words(row_property(row), *candidate, standard);
}

// A row without logic reads "单一", a single condition. A word other than "all" and "any" is
// returned as it is.
std::string office_row_logic_text(const Value& row)
{
    const Value* logic = row.is_map() ? row.get("logic") : nullptr;
    const std::string text = logic != nullptr && logic->is_text() ? logic->as_text() : std::string();
    if (text == "all")
        return "并且";
    if (text == "any")
        return "或者";
    return text.empty() ? "单一" : text;
}

} // namespace zedo::wps_spreadsheet_scoring
