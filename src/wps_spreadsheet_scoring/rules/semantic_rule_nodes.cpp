// The rule-row nodes of the semantic rule builder made into assertions: literal assertions, composites and the
// builder calls that expand to sheet checks, stage alternatives and range rules with generated fields.
#include "wps_spreadsheet_scoring/rules/semantic_rule_parts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "wps_spreadsheet_scoring/rules/domain_contracts.h"

namespace zedo::wps_spreadsheet_scoring::semantic_parts {

using base::Value;
using base::ValueError;

[[noreturn]] void fail(const std::string& message)
{
    throw ValueError(message);
}

// Does not return, so callers can dereference or read on after their check, and build_node can end
// with it in place of a return value.
[[noreturn]] void malformed_row(const std::string& step_id)
{
    fail("semantic scoring rule row is malformed: " + step_id);
}

// The assertions key alone decides; whether it holds a list is for the caller to know.
bool is_composite(const Value& node)
{
    return node.is_map() && node.get("assertions") != nullptr;
}

Value atomic(const std::string& selector, const std::string& op, const Value& expected)
{
    return Value::map({{"selector", selector}, {"operator", op}, {"expected", expected}});
}

Value composite(const std::string& op, Value::Items children)
{
    return Value::map({{"operator", op}, {"assertions", Value::list(std::move(children))}});
}

// `sheets[` + the sheet name as a JSON string with non-ASCII characters unescaped + `]` + suffix.
std::string sheet_selector(const std::string& sheet, const std::string& suffix)
{
    // Dumping the name as JSON also escapes quotes inside it, so a name a"b gives sheets["a\"b"]
    // and the selector still has one quoted part.
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    return "sheets[" + base::json::dumps(Value(sheet), style) + "]" + suffix;
}

// A node that is no map, an absent key and a value that is no text all end in the same
// malformed-row error. The returned reference points into the node and lives only as long as it
// does.
const std::string& text_member(const Value& node, std::string_view key, const std::string& step_id)
{
    const Value* value = node.is_map() ? node.get(key) : nullptr;
    if (value == nullptr || !value->is_text()) {
        malformed_row(step_id);
    }
    return value->as_text();
}

const Value& member(const Value& node, std::string_view key, const std::string& step_id)
{
    const Value* value = node.is_map() ? node.get(key) : nullptr;
    if (value == nullptr) {
        malformed_row(step_id);
    }
    return *value;
}

namespace {

const Value::Items& list_member(const Value& node, std::string_view key, const std::string& step_id)
{
    const Value& value = member(node, key, step_id);
    if (!value.is_list()) {
        malformed_row(step_id);
    }
    return value.items();
}

// "{row}" replaced by the row number in every text of a template.
Value substitute(const Value& value, long row)
{
    // The search goes on behind the inserted number, and the result stays text even when the
    // placeholder was all there was. With row 7, =A{row}+B{row} becomes =A7+B7.
    if (value.is_text()) {
        std::string text = value.as_text();
        const std::string number = std::to_string(row);
        for (std::size_t at = text.find("{row}"); at != std::string::npos;
             at = text.find("{row}", at + number.size())) {
            text.replace(at, 5, number);
        }
        return Value(text);
    }
    if (value.is_list()) {
        Value out = Value::list();
        for (const Value& item : value.items()) {
            out.append(substitute(item, row));
        }
        return out;
    }
    // Only the values are substituted; keys are taken over as they are.
    if (value.is_map()) {
        base::Map out;
        for (const auto& entry : value.as_map()) {
            out.set(entry.key, substitute(entry.value, row));
        }
        return Value(std::move(out));
    }
    return value;
}

// Reads one integer of a positional list. A short list, an item that is no integer, and a number
// outside 0 to 1048576, both ends included, are malformed. The upper bound also makes the cast to
// long lossless where long has 32 bits.
long small_member(const Value& list, std::size_t index, const std::string& step_id)
{
    if (!list.is_list() || list.items().size() <= index || !list.items()[index].is_int()) {
        malformed_row(step_id);
    }
    const std::int64_t number = list.items()[index].as_int64();
    if (number < 0 || number > 1048576) {
        malformed_row(step_id);
    }
    return static_cast<long>(number);
}

// Uses the plural values key: the list holds one style for each cell of the block, not one style
// for the whole range.
Value border_field(const char* side, Value values)
{
    return Value::map({{"path", std::string("style.border.") + side + ".style"},
                       {"operator", "equals"},
                       {"values", std::move(values)}});
}

// The four border fields of a block, each side's per-cell values in row-major order from `style_of`.
template <class StyleOf> Value::Items side_fields(long rows, long columns, const StyleOf& style_of)
{
    Value::Items fields;
    for (const char* side : {"top", "bottom", "left", "right"}) {
        // The value for a cell sits at row * columns + column, so a block of 2 by 3 gives four
        // fields of 6 values each. This order has to match the order in which the range's cells
        // are compared.
        Value values = Value::list();
        for (long row = 0; row < rows; ++row) {
            for (long column = 0; column < columns; ++column) {
                values.append(style_of(std::string(side), row, column));
            }
        }
        fields.push_back(border_field(side, std::move(values)));
    }
    return fields;
}

// Outside on the block's edges (top row, bottom row, first and last column), inside elsewhere.
Value::Items border_fields(long rows, long columns, const Value& outside, const Value& inside)
{
    // A cell can be outside on one side and inside on another. For 2 by 2 with thick outside and
    // thin inside, top is thick, thick, thin, thin and left is thick, thin, thick, thin.
    return side_fields(rows, columns, [&](const std::string& side, long row, long column) {
        const bool on_edge = (side == "top" && row == 0) || (side == "bottom" && row == rows - 1) ||
                             (side == "left" && column == 0) || (side == "right" && column == columns - 1);
        return on_edge ? outside : inside;
    });
}

// A thick box round the block's first row; every other side thin.
Value::Items title_row_box_border_fields(long rows, long columns)
{
    // For 2 by 3, top and bottom are both thick three times and then thin three times, left is
    // thick only at the first value, and right only at the third.
    return side_fields(rows, columns, [&](const std::string& side, long row, long column) {
        const bool thick = row == 0 && (side == "top" || side == "bottom" || (side == "left" && column == 0) ||
                                        (side == "right" && column == columns - 1));
        return Value(thick ? "thick" : "thin");
    });
}

// The range fields of a rule row, generated fields expanded.
Value::Items range_fields(const Value::Items& entries, const std::string& step_id)
{
    Value::Items fields;
    for (const Value& entry : entries) {
        if (!entry.is_map()) {
            malformed_row(step_id);
        }
        if (entry.get("path") != nullptr) {
            fields.push_back(entry);
        } else if (const Value* op = entry.get("formula")) {
            // The formula key holds the operator, and rows is a pair of first and last row, both
            // included. Equal numbers mean one row; a last row before the first is malformed.
            const Value& rows = member(entry, "rows", step_id);
            const long first = small_member(rows, 0, step_id);
            const long last = small_member(rows, 1, step_id);
            if (!op->is_text() || last < first) {
                malformed_row(step_id);
            }
            Value values = Value::list();
            const Value* single = entry.get("template");
            for (long row = first; row <= last; ++row) {
                if (single != nullptr) {
                    values.append(substitute(*single, row));
                } else {
                    // All templates are filled for one row before the next begins, giving
                    // row-major values. Rows 2 to 3 with =A{row} and =B{row} give =A2, =B2, =A3,
                    // =B3.
                    for (const Value& item : list_member(entry, "templates", step_id)) {
                        values.append(substitute(item, row));
                    }
                }
            }
            fields.push_back(Value::map({{"path", "formula"}, {"operator", *op}, {"values", std::move(values)}}));
        } else if (const Value* box = entry.get("borders")) {
            // The list is rows, columns, outside style and, if present, inside style, which is
            // thin by default. This line guards its own access to the fourth item; the size check
            // after it covers the third.
            const Value inside = box->is_list() && box->items().size() > 3 ? box->items()[3] : Value("thin");
            if (!box->is_list() || box->items().size() < 3) {
                malformed_row(step_id);
            }
            for (Value& field : border_fields(small_member(*box, 0, step_id), small_member(*box, 1, step_id),
                                              box->items()[2], inside)) {
                fields.push_back(std::move(field));
            }
        } else if (const Value* title = entry.get("title_row_box")) {
            for (Value& field :
                 title_row_box_border_fields(small_member(*title, 0, step_id), small_member(*title, 1, step_id))) {
                fields.push_back(std::move(field));
            }
        } else {
            malformed_row(step_id);
        }
    }
    return fields;
}

// A range rule whose fields are grouped by their semantic domain, one rule per domain (several under `all`).
Value range_assertion(const std::string& selector, const std::string& op, const Value& range, Value::Items fields,
                      bool split)
{
    // Takes the group by value so its fields can be moved into the rule; selector, operator and
    // range are the same for each group.
    const auto rule = [&](Value::Items group) {
        return atomic(selector, op, Value::map({{"range", range}, {"fields", Value::list(std::move(group))}}));
    };
    if (!split) {
        return rule(std::move(fields));
    }
    // A vector searched in line keeps the domains in the order they first appear, which a sorted
    // map would not. Fields keep their order within a domain.
    std::vector<std::pair<std::string, Value::Items>> groups;
    for (Value& field : fields) {
        // The domain has to be read before the field is moved into its group.
        const std::string domain = infer_range_field_domain(field);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == domain; });
        if (found == groups.end()) {
            groups.emplace_back(domain, Value::Items{});
            // emplace_back may have moved the storage, which makes the old iterator invalid, so it
            // is taken again from the end.
            found = std::prev(groups.end());
        }
        found->second.push_back(std::move(field));
    }
    Value::Items rules;
    for (auto& group : groups) {
        rules.push_back(rule(std::move(group.second)));
    }
    // A single domain needs no composite, so its rule is returned bare.
    return rules.size() == 1 ? rules.front() : composite("all", std::move(rules));
}

// One alternative is returned bare, not wrapped in an any of one.
Value any_of(Value::Items items)
{
    return items.size() == 1 ? items.front() : composite("any", std::move(items));
}

// An empty list is malformed too, so the stage branches in build_node have at least one name to
// build from.
std::vector<std::string> text_list(const Value& value, const std::string& step_id)
{
    if (!value.is_list() || value.items().empty()) {
        malformed_row(step_id);
    }
    std::vector<std::string> out;
    for (const Value& item : value.items()) {
        if (!item.is_text()) {
            malformed_row(step_id);
        }
        out.push_back(item.as_text());
    }
    return out;
}

// One node of a rule row made into an assertion.
Value build_node(const Value& node, const std::string& step_id)
{
    if (!node.is_map()) {
        malformed_row(step_id);
    }
    if (node.get("selector") != nullptr) {
        // A literal assertion is passed on unchanged, but a key outside these four makes the row
        // malformed, so a misspelt one is not silently ignored.
        for (const auto& entry : node.as_map()) {
            const std::string key = entry.key.is_text() ? entry.key.as_text() : "";
            if (key != "selector" && key != "operator" && key != "expected" && key != "tolerance") {
                malformed_row(step_id);
            }
        }
        return node;
    }
    // Children are built recursively, so composites can be nested. An empty list is refused here,
    // which keeps composites without children out of the result.
    for (const char* op : {"all", "any"}) {
        if (const Value* children = node.get(op)) {
            if (!children->is_list() || children->items().empty()) {
                malformed_row(step_id);
            }
            Value::Items built;
            for (const Value& child : children->items()) {
                built.push_back(build_node(child, step_id));
            }
            return composite(op, std::move(built));
        }
    }
    if (const Value* sheet = node.get("sheet")) {
        // The comma expression gives the conditional a second text operand so that it compiles.
        // malformed_row throws first, so the empty text is not used.
        return atomic(sheet_selector(sheet->is_text() ? sheet->as_text() : (malformed_row(step_id), ""),
                                     text_member(node, "suffix", step_id)),
                      text_member(node, "operator", step_id), member(node, "expected", step_id));
    }
    // The same check is made for each named sheet, and any one of them may satisfy it: two names
    // give an any of two assertions that differ only in their selector.
    if (const Value* sheets = node.get("stage_sheets")) {
        Value::Items branches;
        for (const std::string& name : text_list(*sheets, step_id)) {
            branches.push_back(atomic(sheet_selector(name, text_member(node, "suffix", step_id)),
                                      text_member(node, "operator", step_id), member(node, "expected", step_id)));
        }
        return any_of(std::move(branches));
    }
    const Value::Items* fields = nullptr;
    // Expands the fields afresh on each call, so each stage branch gets its own list to move from.
    const auto fields_of = [&]() {
        fields = &list_member(node, "fields", step_id);
        return range_fields(*fields, step_id);
    };
    if (const Value* sheet = node.get("cells")) {
        const Value::Items made = fields_of();
        return range_assertion(
            sheet_selector(sheet->is_text() ? sheet->as_text() : (malformed_row(step_id), ""), ".cells"),
            "cell_range_equals", member(node, "range", step_id), made, true);
    }
    // Splitting by domain happens inside each branch, so the result is an any of alls when the
    // fields span several domains. Fields of one alternative must all hold on the same sheet.
    if (const Value* sheets = node.get("stage_cells")) {
        Value::Items branches;
        for (const std::string& name : text_list(*sheets, step_id)) {
            branches.push_back(range_assertion(sheet_selector(name, ".cells"), "cell_range_equals",
                                               member(node, "range", step_id), fields_of(), true));
        }
        return any_of(std::move(branches));
    }
    // Differs from cells in the selector's suffix and in the operator; the fields are expanded and
    // split by domain in the same way.
    if (const Value* sheet = node.get("columns")) {
        const Value::Items made = fields_of();
        return range_assertion(
            sheet_selector(sheet->is_text() ? sheet->as_text() : (malformed_row(step_id), ""), ".columns"),
            "column_range_equals", member(node, "range", step_id), made, true);
    }
    // The selector is given ready made, and the fields stay together in one rule whatever their
    // domains.
    if (node.get("cells_selector") != nullptr) {
        return range_assertion(text_member(node, "cells_selector", step_id), "cell_range_equals",
                               member(node, "range", step_id), fields_of(), false);
    }
    malformed_row(step_id);
}

} // namespace

// A null pointer means the row has no such nodes and gives an empty list, while a value that is no
// list is malformed. One bad node throws and gives up the whole list, so no partial result is
// returned.
Value::Items build_nodes(const Value* nodes, const std::string& step_id)
{
    Value::Items built;
    if (nodes == nullptr) {
        return built;
    }
    if (!nodes->is_list()) {
        malformed_row(step_id);
    }
    for (const Value& node : nodes->items()) {
        built.push_back(build_node(node, step_id));
    }
    return built;
}

// Compares with strict_equal in a linear search, and an empty list gives false.
bool contains_equal(const Value::Items& items, const Value& wanted)
{
    return std::any_of(items.begin(), items.end(), [&](const Value& item) { return base::strict_equal(item, wanted); });
}

} // namespace zedo::wps_spreadsheet_scoring::semantic_parts
