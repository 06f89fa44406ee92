// Filters, sort state, conditional formats, data validations and table parts.
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// Keeps the elements in the order given and reduces each one to its raw attributes, so child
// elements and text are not carried over. An empty vector gives an empty list.
Value attribute_list(const std::vector<const Element*>& elements)
{
    Value list = Value::list();
    for (const Element* element : elements) {
        list.append(raw_attributes(element));
    }
    return list;
}

// Models a column's value filter. The plain values and the date groups go into separate lists,
// because a "filter" carries one "val" while a "dateGroupItem" spreads its date over several
// attributes, which are kept raw. An absent element gives a default Value rather than an empty
// map, so a reader can tell "no value filter" from "a value filter that lists nothing".
Value filters_model(const Element* filters)
{
    if (filters == nullptr) {
        return Value();
    }
    Value values = Value::list();
    for (const Element* filter : children(filters, "filter")) {
        values.append(text_attribute(filter, "val"));
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(filters));
    // Blank cells are chosen by this flag and not by an entry in "values", so a filter showing
    // only blanks has an empty value list and "blank" true.
    put(map, "blank", bool_attribute(filters, "blank", false));
    put(map, "values", std::move(values));
    put(map, "date_groups", attribute_list(children(filters, "dateGroupItem")));
    return map;
}

Value custom_filters_model(const Element* custom)
{
    if (custom == nullptr) {
        return Value();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(custom));
    // Says how the conditions below combine: true needs both to hold, false, also the fallback,
    // lets either one do.
    put(map, "and", bool_attribute(custom, "and", false));
    put(map, "filters", attribute_list(children(custom, "customFilter")));
    return map;
}

Value dynamic_filter_model(const Element* dynamic)
{
    if (dynamic == nullptr) {
        return Value();
    }
    Map map;
    put(map, "type", text_attribute(dynamic, "type"));
    // The bounds are read as numbers, unlike the filter values in filters_model, which stay text.
    put(map, "value", number_attribute(dynamic, "val"));
    put(map, "max_value", number_attribute(dynamic, "maxVal"));
    return map;
}

// Gives one record per filtered column, with an entry for each kind of filter. The kinds are
// looked up independently, so the record itself does not say which one applies; a reader has to
// see which entry is filled.
Value filter_column_model(const Element* column)
{
    Map map;
    put(map, "raw_attributes", raw_attributes(column));
    // The number counts from the left edge of the filter's own range, not from column A: in a
    // filter on C1:F9, colId 1 means column D.
    put(map, "column_id", uint32_attribute(column, "colId"));
    put(map, "hidden_button", bool_attribute(column, "hiddenButton", false));
    // The fallback is true here, against false for hiddenButton: a column that mentions neither
    // attribute shows its button.
    put(map, "show_button", bool_attribute(column, "showButton", true));
    put(map, "filters", filters_model(child(column, "filters")));
    put(map, "custom_filters", custom_filters_model(child(column, "customFilters")));
    put(map, "top10", raw_element(child(column, "top10")));
    put(map, "dynamic_filter", dynamic_filter_model(child(column, "dynamicFilter")));
    put(map, "color_filter", raw_element(child(column, "colorFilter")));
    put(map, "icon_filter", raw_element(child(column, "iconFilter")));
    return map;
}

Value data_bar_model(const Element* rule)
{
    // The outer lookup also runs when the rule has no "dataBar", so child has to accept a null
    // parent. Both a missing bar and a bar without a colour end in the null check below.
    const Element* color = child(child(rule, "dataBar"), "color");
    if (color == nullptr) {
        return Value();
    }
    Map inner;
    // Only the "rgb" attribute is read, so a colour given by theme or index is not resolved here;
    // rule_model's "raw" entry is the place to look for it.
    put(inner, "rgb", argb_value(text_attribute(color, "rgb")));
    Map map;
    put(map, "color", std::move(inner));
    return map;
}

// Models one conditional formatting rule. The format a rule applies is not written in the rule but
// referenced by number, so it is looked up in the styles here and stored beside the number. The
// styles must therefore be built before the sheets.
Value rule_model(const Element* rule, const Value& styles)
{
    const Value dxf_id = uint32_attribute(rule, "dxfId");
    const Value* formats = styles.get("differential_formats");
    Value differential;
    // dxfId is a zero-based position in the list: with three formats, 0 to 2 pick one and 3 leaves
    // "differential_format" at its default. The rule is still recorded then, and "dxf_id" keeps
    // the number as read.
    if (dxf_id.is_int() && formats != nullptr && dxf_id.as_int64() < static_cast<std::int64_t>(formats->size())) {
        differential = formats->items()[static_cast<std::size_t>(dxf_id.as_int64())];
    }
    Value formulas = Value::list();
    // A rule may hold several formulas, such as the two bounds of a "between" rule, so their order
    // has to be kept.
    for (const Element* formula : children(rule, "formula")) {
        formulas.append(formula->text());
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(rule));
    put(map, "type", text_attribute(rule, "type"));
    put(map, "operator", text_attribute(rule, "operator"));
    put(map, "text", text_attribute(rule, "text"));
    put(map, "priority", uint32_attribute(rule, "priority"));
    put(map, "rank", uint32_attribute(rule, "rank"));
    put(map, "bottom", bool_attribute(rule, "bottom", false));
    put(map, "data_bar", data_bar_model(rule));
    put(map, "dxf_id", dxf_id);
    put(map, "differential_format", std::move(differential));
    put(map, "stop_if_true", bool_attribute(rule, "stopIfTrue", false));
    // No fallback is passed, unlike the flags "bottom" and "stopIfTrue". The file format takes an
    // absent aboveAverage as true, so a fallback of false would turn such a rule round.
    put(map, "above_average", bool_attribute(rule, "aboveAverage"));
    put(map, "formulas", std::move(formulas));
    put(map, "raw", raw_element(rule));
    return map;
}

Value table_style_model(const Element* style)
{
    if (style == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(style));
    put(map, "name", text_attribute(style, "name"));
    // Each pair is the key in the model and the attribute in the file. A further flag needs only
    // another pair, provided that its absence also means false.
    for (const auto& [key, name] :
         {std::pair{"show_first_column", "showFirstColumn"}, std::pair{"show_last_column", "showLastColumn"},
          std::pair{"show_row_stripes", "showRowStripes"}, std::pair{"show_column_stripes", "showColumnStripes"}}) {
        put(map, key, bool_attribute(style, name, false));
    }
    return map;
}

} // namespace

// Models a sort state, whether it stands inside an auto filter or is passed in by another caller.
// Without an element it gives an empty map, unlike the filter helpers above, which give a default
// Value.
Value sort_state_model(const Element* element)
{
    if (element == nullptr) {
        return Map();
    }
    Value conditions = Value::list();
    // The order of the conditions is their precedence, the first being the main sort key, so the
    // list must not be rearranged.
    for (const Element* condition : children(element, "sortCondition")) {
        Map entry;
        put(entry, "raw_attributes", raw_attributes(condition));
        put(entry, "ref", text_attribute(condition, "ref"));
        put(entry, "descending", bool_attribute(condition, "descending", false));
        put(entry, "sort_by", text_attribute(condition, "sortBy"));
        put(entry, "dxf_id", uint32_attribute(condition, "dxfId"));
        put(entry, "custom_list", text_attribute(condition, "customList"));
        conditions.append(std::move(entry));
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(element));
    put(map, "ref", text_attribute(element, "ref"));
    put(map, "case_sensitive", bool_attribute(element, "caseSensitive", false));
    put(map, "sort_method", text_attribute(element, "sortMethod"));
    put(map, "conditions", std::move(conditions));
    return map;
}

// Serves tables too: table_model passes the table's own "autoFilter" here. An absent filter gives
// an empty map, so callers need no check of their own.
Value auto_filter_model(const Element* element)
{
    if (element == nullptr) {
        return Map();
    }
    Value columns = Value::list();
    for (const Element* column : children(element, "filterColumn")) {
        columns.append(filter_column_model(column));
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(element));
    put(map, "ref", text_attribute(element, "ref"));
    put(map, "filter_columns", std::move(columns));
    // The sort state is read from inside the filter element, so a sort state elsewhere on the
    // sheet does not appear in this entry.
    put(map, "sort_state", sort_state_model(child(element, "sortState")));
    return map;
}

// Keeps the grouping of the file: one record per "conditionalFormatting" block with its range and
// its rules. Blocks with the same range are not merged and rules are not sorted by priority, so a
// reader who needs the order of application has to use each rule's "priority".
Value conditional_formatting_models(const Element& worksheet, const Value& styles)
{
    Value list = Value::list();
    for (const Element* formatting : children(&worksheet, "conditionalFormatting")) {
        Value rules = Value::list();
        for (const Element* rule : children(formatting, "cfRule")) {
            rules.append(rule_model(rule, styles));
        }
        Map map;
        put(map, "raw_attributes", raw_attributes(formatting));
        put(map, "sqref", text_attribute(formatting, "sqref"));
        put(map, "rules", std::move(rules));
        list.append(std::move(map));
    }
    return list;
}

Value data_validation_models(const Element& worksheet)
{
    Value list = Value::list();
    for (const Element* validation : children(child(&worksheet, "dataValidations"), "dataValidation")) {
        const Element* formula1 = child(validation, "formula1");
        const Element* formula2 = child(validation, "formula2");
        Map map;
        put(map, "raw_attributes", raw_attributes(validation));
        // The file format lets a writer leave out the default type and operator. Filling in "none"
        // and "between" makes a validation that omits them read the same as one that spells them
        // out. The fallback is for an absent attribute only; "raw_attributes" still shows what was
        // written.
        put(map, "type", attribute(validation, "type") ? text_attribute(validation, "type") : Value("none"));
        put(map, "operator",
            attribute(validation, "operator") ? text_attribute(validation, "operator") : Value("between"));
        put(map, "sqref", text_attribute(validation, "sqref"));
        put(map, "allow_blank", bool_attribute(validation, "allowBlank", false));
        put(map, "show_input_message", bool_attribute(validation, "showInputMessage", false));
        put(map, "show_error_message", bool_attribute(validation, "showErrorMessage", false));
        // An absent formula stays apart from one that is present but empty: the first gives a
        // default Value, the second an empty text.
        put(map, "formula1", formula1 != nullptr ? Value(formula1->text()) : Value());
        put(map, "formula2", formula2 != nullptr ? Value(formula2->text()) : Value());
        put(map, "raw", raw_element(validation));
        list.append(std::move(map));
    }
    return list;
}

// Follows a sheet's relationship id to the table part and models it. The path is id, relationship
// record, existing target, parsed document; a break at any of these steps gives a missing_part
// record instead of an exception, so one lost table does not stop the workbook from being built.
Value table_model(ModelContext& context, const std::string& id, const Value& sheet_rels)
{
    const Value* record = sheet_rels.get(id);
    const auto part = existing_target(record);
    const auto document = part ? context.package.xml(*part) : std::nullopt;
    if (!document) {
        // The target name is reported when the record has one, even though the part could not be
        // read; with no record at all, only the id is left to report.
        const Value* resolved = record != nullptr ? record->get("resolved_target") : nullptr;
        return missing_part(id, resolved != nullptr ? *resolved : Value());
    }
    const Element& root = document->root();
    Value columns = Value::list();
    for (const Element* column : children(child(&root, "tableColumns"), "tableColumn")) {
        Map entry;
        put(entry, "raw_attributes", raw_attributes(column));
        put(entry, "id", uint32_attribute(column, "id"));
        put(entry, "name", text_attribute(column, "name"));
        put(entry, "totals_row_function", text_attribute(column, "totalsRowFunction"));
        columns.append(std::move(entry));
    }
    Map map;
    put(map, "relationship_id", id);
    // part holds a name here, because document is filled only when part was.
    put(map, "part_name", *part);
    put(map, "raw_attributes", raw_attributes(&root));
    put(map, "id", uint32_attribute(&root, "id"));
    put(map, "name", text_attribute(&root, "name"));
    put(map, "display_name", text_attribute(&root, "displayName"));
    put(map, "ref", text_attribute(&root, "ref"));
    put(map, "totals_row_shown", bool_attribute(&root, "totalsRowShown", false));
    put(map, "auto_filter", auto_filter_model(child(&root, "autoFilter")));
    put(map, "columns", std::move(columns));
    put(map, "style", table_style_model(child(&root, "tableStyleInfo")));
    put(map, "raw", raw_element(&root));
    return map;
}

} // namespace zedo::wps_spreadsheet_scoring
