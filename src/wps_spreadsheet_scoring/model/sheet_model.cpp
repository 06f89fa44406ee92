// One sheet record: cells and rows, columns, simple sheet settings and the related parts.
#include <algorithm>
#include <set>

#include "base/text.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Map;
using base::Value;

// Turns the XML of one worksheet into a record, a map of plain values. build_sheet is the way in:
// it loads the part and its relationships, then fills the record key by key, handing each small
// builder the matching child element or the whole worksheet root. Linked tables, drawings and
// pivot tables first pass through related_ids, which settles which relationship ids belong to a
// kind and in what order. The context supplies the package, styles and theme, so styles and theme
// must be in place before a sheet is built.
Value column_models(const Element& worksheet)
{
    Value list = Value::list();
    // A worksheet may hold more than one cols block, so their columns are joined into one list in
    // document order. An entry stands for the range min to max, for example 2 to 5 for columns B
    // to E, and is not split into single columns.
    for (const Element* cols : children(&worksheet, "cols")) {
        for (const Element* col : children(cols, "col")) {
            Map map;
            put(map, "raw_attributes", raw_attributes(col));
            put(map, "min", uint32_attribute(col, "min"));
            put(map, "max", uint32_attribute(col, "max"));
            put(map, "width", number_attribute(col, "width"));
            put(map, "hidden", bool_attribute(col, "hidden", false));
            put(map, "best_fit", bool_attribute(col, "bestFit", false));
            put(map, "custom_width", bool_attribute(col, "customWidth", false));
            put(map, "style_id", uint32_attribute(col, "style"));
            put(map, "outline_level", uint32_attribute(col, "outlineLevel", Value(0)));
            put(map, "collapsed", bool_attribute(col, "collapsed", false));
            list.append(std::move(map));
        }
    }
    return list;
}

// format is null when the worksheet has no sheetFormatPr. It goes to the attribute helpers
// unchecked, so the result has the same keys either way and is not an empty map.
Value sheet_format_model(const Element* format)
{
    Map map;
    put(map, "raw_attributes", raw_attributes(format));
    put(map, "default_row_height", number_attribute(format, "defaultRowHeight"));
    put(map, "default_col_width", number_attribute(format, "defaultColWidth"));
    put(map, "base_column_width", uint32_attribute(format, "baseColWidth"));
    put(map, "zero_height", bool_attribute(format, "zeroHeight", false));
    put(map, "thick_top", bool_attribute(format, "thickTop", false));
    put(map, "thick_bottom", bool_attribute(format, "thickBottom", false));
    put(map, "outline_level_row", uint32_attribute(format, "outlineLevelRow", Value(0)));
    put(map, "outline_level_column", uint32_attribute(format, "outlineLevelCol", Value(0)));
    return map;
}

// Takes the pane of the first sheetView that has one; panes of later views are ignored. Without a
// pane the result is an empty map rather than null.
Value pane_model(const Element& worksheet)
{
    for (const Element* views : children(&worksheet, "sheetViews")) {
        for (const Element* view : children(views, "sheetView")) {
            if (const Element* pane = child(view, "pane")) {
                Map map;
                put(map, "raw_attributes", raw_attributes(pane));
                // The pane is reported whatever its state. In a frozen pane the splits count
                // columns and rows, in an unfrozen one they are distances in twentieths of a
                // point, so they can only be read together with state.
                put(map, "x_split", number_attribute(pane, "xSplit"));
                put(map, "y_split", number_attribute(pane, "ySplit"));
                put(map, "top_left_cell", text_attribute(pane, "topLeftCell"));
                put(map, "active_pane", text_attribute(pane, "activePane"));
                put(map, "state", text_attribute(pane, "state"));
                return map;
            }
        }
    }
    return Map();
}

// rels maps a relationship id to its record. A record found there must hold target,
// resolved_target and is_external, because the lookups below dereference them without a check.
Value hyperlink_models(const Element& worksheet, const Value& rels)
{
    Value list = Value::list();
    for (const Element* link : children(child(&worksheet, "hyperlinks"), "hyperlink")) {
        Map map;
        put(map, "raw_attributes", raw_attributes(link));
        put(map, "reference", text_attribute(link, "ref"));
        const Value id = text_attribute(link, rel_id());
        put(map, "relationship_id", id);
        put(map, "location", text_attribute(link, "location"));
        put(map, "display", text_attribute(link, "display"));
        put(map, "tooltip", text_attribute(link, "tooltip"));
        // A link inside the workbook has a location but no relationship id. It then gets null
        // targets and is_external false, as does a link whose id is not in rels.
        const Value* record = id.is_text() ? rels.get(id.as_text()) : nullptr;
        put(map, "target", record != nullptr ? *record->get("target") : Value());
        put(map, "resolved_target", record != nullptr ? *record->get("resolved_target") : Value());
        put(map, "is_external", record != nullptr ? *record->get("is_external") : Value(false));
        list.append(std::move(map));
    }
    return list;
}

Value sheet_properties_model(const Element* properties, const ThemePalette& palette)
{
    Map map;
    put(map, "raw_attributes", raw_attributes(properties));
    put(map, "code_name", text_attribute(properties, "codeName"));
    put(map, "filter_mode", bool_attribute(properties, "filterMode", false));
    put(map, "tab_color", color_model(child(properties, "tabColor"), &palette));
    const Element* outline_element = child(properties, "outlinePr");
    Value outline = raw_element(outline_element);
    // The outline flags are written into this map below, so it has to exist even when the sheet
    // has no outlinePr. The synthetic map imitates the shape of a raw element, so readers find the
    // same keys in both cases.
    if (outline.is_null()) {
        Map synthetic;
        put(synthetic, "tag", "outlinePr");
        put(synthetic, "namespace", NS_MAIN);
        put(synthetic, "raw_attributes", Map());
        put(synthetic, "text", "");
        put(synthetic, "children", Value::list());
        outline = std::move(synthetic);
    }
    // Both flags default to true, the standard's default: summary rows lie below and summary
    // columns to the right of their detail unless the file says otherwise.
    outline.as_map().set("summary_below", bool_attribute(outline_element, "summaryBelow", true));
    outline.as_map().set("summary_right", bool_attribute(outline_element, "summaryRight", true));
    put(map, "outline", std::move(outline));
    const Element* page = child(properties, "pageSetUpPr");
    put(map, "page_setup", raw_element(page));
    put(map, "fit_to_page", bool_attribute(page, "fitToPage", false));
    return map;
}

// An unprotected sheet gives an empty map, while a sheetProtection element without attributes
// gives a map with every flag false. Callers can tell the two apart by emptiness.
Value protection_model(const Element* protection)
{
    if (protection == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(protection));
    // Each name serves both as the XML attribute and as the key in the record, which is why these
    // keys keep their camel case.
    for (const char* key : {"sheet", "objects", "scenarios", "formatCells", "formatColumns", "formatRows",
                            "insertColumns", "insertRows", "insertHyperlinks", "deleteColumns", "deleteRows", "sort",
                            "autoFilter", "pivotTables", "selectLockedCells", "selectUnlockedCells"}) {
        put(map, key, bool_attribute(protection, key, false));
    }
    return map;
}

Value merged_cells(const Element& worksheet)
{
    std::vector<std::string> refs;
    for (const Element* merge : children(child(&worksheet, "mergeCells"), "mergeCell")) {
        const auto ref = attribute_string(merge, "ref");
        if (ref.has_value() && !ref->empty()) {
            refs.push_back(*ref);
        }
    }
    // The order is that of text, not of position on the sheet: A10:B10 comes before A2:B2.
    // Duplicates are kept.
    std::sort(refs.begin(), refs.end());
    Value list = Value::list();
    for (auto& ref : refs) {
        list.append(std::move(ref));
    }
    return list;
}

// The related parts of one kind: those the markup names first, then every other relationship of that kind.
std::vector<std::string> related_ids(const Element& worksheet, const Value& rels, std::string_view container,
                                     std::string_view item, std::string_view kind)
{
    std::vector<std::string> ids;
    std::set<std::string> seen;
    std::vector<const Element*> markup;
    // With an empty container the items are direct children of the worksheet, as drawing is;
    // otherwise they sit inside a list element, as tablePart sits in tableParts.
    if (container.empty()) {
        markup = children(&worksheet, item);
    } else {
        for (const Element* list : children(&worksheet, container)) {
            for (const Element* element : children(list, item)) {
                markup.push_back(element);
            }
        }
    }
    for (const Element* element : markup) {
        const auto id = attribute_string(element, rel_id());
        // An id counts only if it has a relationship, and only the first time it is named. The
        // insert comes last in the condition, so ids without a relationship never enter seen.
        if (id.has_value() && rels.get(*id) != nullptr && seen.insert(*id).second) {
            ids.push_back(*id);
        }
    }
    std::vector<std::string> others;
    const std::string wanted = base::to_lower(kind);
    for (const auto& entry : rels.as_map()) {
        const Value* type = entry.value.get("type");
        const std::string text = type->is_text() ? type->as_text() : std::string();
        // Keeps what follows the last slash of the type, so a type ending in /relationships/table
        // gives table; a type without a slash is used whole. The comparison is for the full word,
        // which keeps vmlDrawing from counting as drawing.
        const std::string last = text.substr(text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1);
        if (base::to_lower(last) == wanted && !seen.contains(entry.key.as_text())) {
            others.push_back(entry.key.as_text());
        }
    }
    // Sorted as text, so rId10 comes before rId2. If the markup names rId3 and rels also holds
    // rId10 and rId2 of this kind, the result is rId3, rId10, rId2.
    std::sort(others.begin(), others.end());
    ids.insert(ids.end(), others.begin(), others.end());
    return ids;
}

} // namespace

// sheet is the workbook's entry for this worksheet, with its name, id and state, and not the
// worksheet root. relationship must hold an id and a text resolved_target, since both are
// dereferenced without a check.
Value build_sheet(ModelContext& context, const std::string& name, const Element& sheet, const Value& relationship)
{
    const std::string part = relationship.get("resolved_target")->as_text();
    // An indexed sheet is read without its cells, which the model makes from the index when asked for.
    const bool indexed = context.package.sheet_index(part) != nullptr;
    const auto document = indexed ? context.package.xml_without_cells(part) : context.package.xml(part);
    if (!document) {
        throw XlsxPackageError("worksheet part is missing: " + part);
    }
    const Element& worksheet = document->root();
    const Value rels = context.package.relationships(part);
    // These stay null for an indexed sheet, which sets it apart from a sheet that was read in full
    // and has no cells: that one gets maps.
    Value cells;
    Value rows;
    if (!indexed) {
        Map cell_map;
        Map row_map;
        build_cells(context, child(&worksheet, "sheetData"), cell_map, row_map);
        cells = std::move(cell_map);
        rows = std::move(row_map);
    }
    const Value state = text_attribute(&sheet, "state");

    Map map;
    put(map, "name", name);
    put(map, "sheet_id", uint32_attribute(&sheet, "sheetId"));
    put(map, "state", state.is_null() ? Value("visible") : state);
    // Any state other than visible, such as hidden or veryHidden, makes this false. A missing
    // state counts as visible.
    put(map, "visible", state.is_null() || state.as_text() == "visible");
    put(map, "relationship_id", *relationship.get("id"));
    put(map, "part_name", part);
    put(map, "raw_attributes", raw_attributes(&sheet));
    put(map, "relationships", rels);
    put(map, "cells", std::move(cells));
    put(map, "rows", std::move(rows));
    put(map, "columns", column_models(worksheet));
    put(map, "sheet_format", sheet_format_model(child(&worksheet, "sheetFormatPr")));
    put(map, "merged_cells", merged_cells(worksheet));
    put(map, "freeze_panes", pane_model(worksheet));
    const Element* filter = child(&worksheet, "autoFilter");
    Value auto_filter = auto_filter_model(filter);
    const Value* filter_sort = auto_filter.get("sort_state");
    // A sort stored inside the filter wins; the worksheet's own sortState is used only when the
    // filter has none or an empty one. filter_sort points into auto_filter, so its value must be
    // copied here, before auto_filter is moved into the record.
    Value sort_state = (filter_sort != nullptr && filter_sort->size() > 0)
                           ? *filter_sort
                           : sort_state_model(child(&worksheet, "sortState"));
    put(map, "auto_filter", std::move(auto_filter));
    put(map, "sort_state", std::move(sort_state));
    put(map, "conditional_formatting", conditional_formatting_models(worksheet, context.styles));
    put(map, "data_validations", data_validation_models(worksheet));
    Value tables = Value::list();
    for (const auto& id : related_ids(worksheet, rels, "tableParts", "tablePart", "table")) {
        tables.append(table_model(context, id, rels));
    }
    put(map, "tables", std::move(tables));
    Value drawings = Value::list();
    Value charts = Value::list();
    Value images = Value::list();
    // One call fills all three lists, since charts and images are reached through the drawings.
    build_drawings(context, related_ids(worksheet, rels, "", "drawing", "drawing"), rels, drawings, charts, images);
    put(map, "drawings", std::move(drawings));
    put(map, "charts", std::move(charts));
    put(map, "images", std::move(images));
    Value pivots = Value::list();
    for (const auto& id : related_ids(worksheet, rels, "pivotTableParts", "pivotTablePart", "pivotTable")) {
        pivots.append(pivot_table_model(context, id, rels));
    }
    put(map, "pivot_tables", std::move(pivots));
    put(map, "hyperlinks", hyperlink_models(worksheet, rels));
    put(map, "page_setup", page_setup_model(worksheet));
    put(map, "page_margins", page_margins_model(worksheet));
    put(map, "print_options", print_options_model(worksheet));
    put(map, "header_footer", header_footer_model(worksheet));
    put(map, "sheet_properties", sheet_properties_model(child(&worksheet, "sheetPr"), context.theme));
    put(map, "sheet_protection", protection_model(child(&worksheet, "sheetProtection")));
    put(map, "print_area", Value());
    put(map, "print_titles", Value());
    return map;
}

} // namespace zedo::wps_spreadsheet_scoring
