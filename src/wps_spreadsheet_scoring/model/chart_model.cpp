// Chart records: plots, series, axes, titles, legends, data labels and shape properties.
#include "wps_spreadsheet_scoring/model/chart_model.h"

#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// Callers chain these lookups without testing the result, as fill_chart does when it looks for the
// plot area below a chart that may be absent, so null has to pass through child.
const Element* c_child(const Element* element, std::string_view local)
{
    return child(element, local, NS_C);
}

Value c_val(const Element* element, std::string_view local)
{
    return child_val(element, local, NS_C);
}

// Collects matches at any depth, in the order of the walk. The walk also visits the starting
// element, which is left out by address, so an element never finds itself. Null gives an empty
// list, and the pointers are good only while the document's tree lives.
std::vector<const Element*> all_below(const Element* element, std::string_view local, std::string_view ns)
{
    std::vector<const Element*> found;
    if (element != nullptr) {
        element->walk([&](const Element& item) {
            if (&item != element && is_element(item, ns, local)) {
                found.push_back(&item);
            }
        });
    }
    return found;
}

// Joins the drawing text runs below the element, and only if they come to nothing joins the cached
// chart values. Title runs "Sales " and "2024" give "Sales 2024"; a series name with no runs and a
// cached "North" gives "North". Pieces are joined without a separator, and null is returned when
// both passes are empty.
Value chart_text(const Element* element)
{
    if (element == nullptr) {
        return Value();
    }
    for (const auto& [local, ns] : {std::pair{"t", NS_A}, std::pair{"v", NS_C}}) {
        // Runs without text fall back to the cached value, as a title taken from a cell has.
        std::string joined;
        for (const Element* text : all_below(element, local, ns)) {
            joined += text->text();
        }
        if (!joined.empty()) {
            return joined;
        }
    }
    return Value();
}

// The search goes to any depth, so the caller need not know which kind of reference element wraps
// the formula. Data written without a formula gives null.
Value chart_formula(const Element* element)
{
    const Element* formula = descendant(element, "f", NS_C);
    return formula != nullptr ? Value(formula->text()) : Value();
}

// Describes the first child that is one of the four colour kinds tested below and ignores the
// rest. A parent with no such child gives null, the same as a missing parent.
Value drawing_color(const Element* parent)
{
    if (parent == nullptr) {
        return Value();
    }
    for (const Element* item : parent->children()) {
        const std::string_view name = item->local_name();
        if (item->namespace_uri() != NS_A ||
            !(name == "srgbClr" || name == "schemeClr" || name == "sysClr" || name == "prstClr")) {
            continue;
        }
        Map map;
        put(map, "type", name);
        const Value val = text_attribute(item, "val");
        // The stored last colour is used only when there is no `val`. A system colour with val
        // "windowText" and lastClr "000000" is therefore recorded as "windowText"; the other stays
        // readable in raw_attributes.
        put(map, "value", val.is_null() ? text_attribute(item, "lastClr") : val);
        put(map, "raw_attributes", raw_attributes(item));
        // Each modifier becomes a key of the colour's own map, next to type and value, so
        // `<a:lumMod val="75000"/>` adds "lumMod" with the number as it is written, not as a
        // fraction.
        for (const Element* modifier : item->children()) {
            map.set(Value(modifier->local_name()), number_attribute(modifier, "val"));
        }
        return map;
    }
    return Value();
}

Value shape_properties(const Element* properties)
{
    if (properties == nullptr) {
        return Value();
    }
    Map map;
    put(map, "fill", drawing_color(child(properties, "solidFill", NS_A)));
    const Element* line = child(properties, "ln", NS_A);
    // No line element gives a null line, which readers can tell from a line that is present but
    // has noFill: that one is a map with no_fill set.
    if (line == nullptr) {
        put(map, "line", Value());
    } else {
        const Value width = uint32_attribute(line, "w");
        const Value dash = text_attribute(child(line, "prstDash", NS_A), "val");
        Map line_map;
        put(line_map, "raw_attributes", raw_attributes(line));
        put(line_map, "width_emu", width);
        // A point is 12700 EMU, so a width of 19050 becomes 1.5 points. When the width is absent
        // or not an integer the points stay null rather than becoming zero.
        put(line_map, "width_points",
            width.is_int() ? Value(static_cast<double>(width.as_int64()) / 12700.0) : Value());
        put(line_map, "fill", drawing_color(child(line, "solidFill", NS_A)));
        put(line_map, "no_fill", child(line, "noFill", NS_A) != nullptr);
        // A line without a preset dash is reported as solid. This default applies only when the
        // line element exists.
        put(line_map, "dash", dash.is_null() ? Value("solid") : dash);
        put(map, "line", std::move(line_map));
    }
    put(map, "raw", raw_element(properties));
    return map;
}

Value data_labels(const Element* labels)
{
    if (labels == nullptr) {
        return Value();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(labels));
    put(map, "position", c_val(labels, "dLblPos"));
    const std::pair<const char*, const char*> flags[] = {
        {"show_legend_key", "showLegendKey"},    {"show_value", "showVal"},
        {"show_category_name", "showCatName"},   {"show_series_name", "showSerName"},
        {"show_percent", "showPercent"},         {"show_bubble_size", "showBubbleSize"},
        {"show_leader_lines", "showLeaderLines"}};
    // The flags go through on_off even when their element is absent, so its treatment of null
    // decides what an unstated flag reads as.
    for (const auto& [key, tag] : flags) {
        put(map, key, on_off(c_child(labels, tag)));
    }
    const Element* separator = c_child(labels, "separator");
    // An absent separator is null, while one that is present but empty keeps its empty text.
    put(map, "separator", separator != nullptr ? Value(separator->text()) : Value());
    put(map, "raw", raw_element(labels));
    return map;
}

// Builds the record of one series. The plot's type is stored in it because fill_chart also puts
// the series of all plots into one list, where the plot they came from would otherwise be lost.
Value series_model(const Element* series, std::string_view plot_type)
{
    const Element* tx = c_child(series, "tx");
    Map formulas;
    const std::pair<const char*, const char*> sources[] = {
        {"category", "cat"}, {"value", "val"}, {"x", "xVal"}, {"y", "yVal"}, {"bubble", "bubbleSize"}};
    // The individual formula entries further down dereference find without a check, so a key they
    // name must not be removed from this table. Sources the series lacks, such as x and y in a
    // category chart, get null formulas.
    for (const auto& [key, tag] : sources) {
        put(formulas, key, chart_formula(c_child(series, tag)));
    }
    const Element* marker = c_child(series, "marker");
    Map map;
    put(map, "raw_attributes", raw_attributes(series));
    put(map, "plot_type", plot_type);
    put(map, "index", uint32_attribute(c_child(series, "idx"), "val"));
    put(map, "order", uint32_attribute(c_child(series, "order"), "val"));
    put(map, "name", chart_text(tx));
    put(map, "name_formula", chart_formula(tx));
    put(map, "category_formula", *formulas.find("category"));
    put(map, "value_formula", *formulas.find("value"));
    put(map, "x_formula", *formulas.find("x"));
    put(map, "y_formula", *formulas.find("y"));
    put(map, "bubble_formula", *formulas.find("bubble"));
    // The map is moved away here, so this has to stay after the five entries that read from it.
    put(map, "formulas", std::move(formulas));
    put(map, "data_labels", data_labels(c_child(series, "dLbls")));
    put(map, "shape_properties", shape_properties(c_child(series, "spPr")));
    if (marker == nullptr) {
        put(map, "marker", Value());
    } else {
        Map marker_map;
        put(marker_map, "raw_attributes", raw_attributes(marker));
        put(marker_map, "symbol", c_val(marker, "symbol"));
        put(marker_map, "size", uint32_attribute(c_child(marker, "size"), "val"));
        put(marker_map, "raw", raw_element(marker));
        put(map, "marker", std::move(marker_map));
    }
    put(map, "raw", raw_element(series));
    return map;
}

Value plot_model(const Element& plot)
{
    const std::string_view type = plot.local_name();
    Value axis_ids = Value::list();
    for (const Element* axis : children(&plot, "axId", NS_C)) {
        axis_ids.append(uint32_attribute(axis, "val"));
    }
    Value series = Value::list();
    for (const Element* item : children(&plot, "ser", NS_C)) {
        series.append(series_model(item, type));
    }
    const Element* vary = c_child(&plot, "varyColors");
    Map map;
    put(map, "type", type);
    put(map, "raw_attributes", raw_attributes(&plot));
    put(map, "axis_ids", std::move(axis_ids));
    put(map, "series", std::move(series));
    put(map, "data_labels", data_labels(c_child(&plot, "dLbls")));
    put(map, "grouping", c_val(&plot, "grouping"));
    put(map, "bar_direction", c_val(&plot, "barDir"));
    // Overlap is read as a signed integer because it can be negative: -20 leaves a space between
    // neighbouring bars. The gap width cannot, and is read unsigned.
    put(map, "overlap", integer_attribute(c_child(&plot, "overlap"), "val"));
    put(map, "gap_width", uint32_attribute(c_child(&plot, "gapWidth"), "val"));
    // Tested for presence first, so that a plot which does not state the setting gives null and
    // not a plain on or off.
    put(map, "vary_colors", vary != nullptr ? Value(on_off(vary)) : Value());
    put(map, "raw", raw_element(&plot));
    return map;
}

Value axis_model(const Element& axis)
{
    const Element* scaling = c_child(&axis, "scaling");
    // Takes solid fills at any depth of the text properties; the first in walk order supplies
    // text_color below. An axis without text properties gives an empty list and so a null colour.
    const auto fills = all_below(c_child(&axis, "txPr"), "solidFill", NS_A);
    // The scaling map is built even when the axis has no scaling element, so readers always find a
    // map there and look for nulls inside it.
    Map scaling_map;
    put(scaling_map, "raw_attributes", raw_attributes(scaling));
    put(scaling_map, "minimum", number_attribute(c_child(scaling, "min"), "val"));
    put(scaling_map, "maximum", number_attribute(c_child(scaling, "max"), "val"));
    put(scaling_map, "log_base", number_attribute(c_child(scaling, "logBase"), "val"));
    put(scaling_map, "orientation", c_val(scaling, "orientation"));
    const Value major = raw_element(c_child(&axis, "majorGridlines"));
    const Value minor = raw_element(c_child(&axis, "minorGridlines"));
    Map gridlines;
    // Both gridline values are stored twice, here and at the top level of the axis record, so they
    // are copied and must not be moved.
    put(gridlines, "major", major);
    put(gridlines, "minor", minor);
    Map map;
    put(map, "raw_attributes", raw_attributes(&axis));
    put(map, "id", c_val(&axis, "axId"));
    put(map, "type", axis.local_name());
    put(map, "position", c_val(&axis, "axPos"));
    put(map, "text_color", drawing_color(fills.empty() ? nullptr : fills.front()));
    put(map, "scaling", std::move(scaling_map));
    put(map, "cross_axis_id", c_val(&axis, "crossAx"));
    put(map, "crosses", c_val(&axis, "crosses"));
    put(map, "crosses_at", number_attribute(c_child(&axis, "crossesAt"), "val"));
    put(map, "major_gridlines", major);
    put(map, "minor_gridlines", minor);
    put(map, "gridlines", std::move(gridlines));
    put(map, "raw", raw_element(&axis));
    return map;
}

// A chart without a legend gives an empty map, unlike the data table and shape properties, which
// give null when absent.
Value legend_model(const Element* legend)
{
    if (legend == nullptr) {
        return Map();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(legend));
    put(map, "position", c_val(legend, "legendPos"));
    put(map, "overlay", on_off(c_child(legend, "overlay")));
    put(map, "layout", raw_element(c_child(legend, "layout")));
    put(map, "raw", raw_element(legend));
    return map;
}

Value data_table_model(const Element* table)
{
    if (table == nullptr) {
        return Value();
    }
    Map map;
    put(map, "raw_attributes", raw_attributes(table));
    put(map, "show_horizontal_border", on_off(c_child(table, "showHorzBorder")));
    put(map, "show_vertical_border", on_off(c_child(table, "showVertBorder")));
    put(map, "show_outline", on_off(c_child(table, "showOutline")));
    put(map, "show_keys", on_off(c_child(table, "showKeys")));
    put(map, "raw", raw_element(table));
    return map;
}

// One bold setting anywhere in the title is enough, whether on a run, a paragraph end or the
// default properties. A run with b="1" beside another with b="0" still makes the title bold, since
// nothing resets the flag.
bool title_is_bold(const Element* title)
{
    bool bold = false;
    if (title != nullptr) {
        title->walk([&](const Element& item) {
            const std::string_view name = item.local_name();
            if (item.namespace_uri() == NS_A && (name == "rPr" || name == "endParaRPr" || name == "defRPr")) {
                const auto b = attribute_string(&item, "b");
                bold = bold || (b.has_value() && flag_text(*b));
            }
        });
    }
    return bold;
}

// Fills the record from the chart part's root. One pass over the plot area sorts its children into
// plots and axes in document order; the rest are single lookups that may start from a missing
// chart element.
void fill_chart(ModelContext& context, Map& map, const Element& space, const Value& chart_rels)
{
    const Element* chart = c_child(&space, "chart");
    const Element* plot_area = c_child(chart, "plotArea");
    Value plots = Value::list();
    Value axes = Value::list();
    Value series = Value::list();
    // Without a plot area the loop runs over an empty list, leaving plots, axes and series as
    // empty lists instead of null.
    for (const Element* item : plot_area != nullptr ? plot_area->children() : std::vector<Element*>{}) {
        const std::string_view name = item->local_name();
        // Matching the ending takes in barChart, lineChart, pie3DChart and the like without
        // listing them.
        if (name.ends_with("Chart")) {
            Value plot = plot_model(*item);
            // The series are copied before the plot is moved into its list, so they appear both in
            // their plot and in the chart-wide list. A bar plot with 2 series and a line plot with
            // 1 give 2 plots and 3 series.
            for (const Value& entry : plot.get("series")->items()) {
                series.append(entry);
            }
            plots.append(std::move(plot));
        } else if (item->namespace_uri() == NS_C &&
                   (name == "catAx" || name == "dateAx" || name == "valAx" || name == "serAx")) {
            axes.append(axis_model(*item));
        }
    }
    const Element* title = c_child(chart, "title");
    Map title_format;
    put(title_format, "bold", title_is_bold(title));
    const Value producer = document_producer(context);
    const Value chart_style = related_style_model(context, chart_rels, "chartStyle", "chartStyle");
    const Value color_style = related_style_model(context, chart_rels, "chartColorStyle", "colorStyle");
    put(map, "raw_attributes", raw_attributes(&space));
    // The type of the first plot stands for the whole chart, also when several are combined. It
    // must be read before the next line moves the plots away.
    put(map, "chart_type", plots.size() > 0 ? *plots.items().front().get("type") : Value());
    put(map, "plot_types", std::move(plots));
    put(map, "axes", std::move(axes));
    put(map, "title", chart_text(title));
    put(map, "title_format", std::move(title_format));
    put(map, "shape_properties", shape_properties(c_child(&space, "spPr")));
    put(map, "series", std::move(series));
    put(map, "legend", legend_model(c_child(chart, "legend")));
    put(map, "data_table", data_table_model(c_child(plot_area, "dTable")));
    // The style record draws on the related style part and the producer, so both are worked out
    // before the map is filled.
    put(map, "style", chart_style_record(space, chart_style, producer));
    put(map, "producer", producer);
    put(map, "relationships", chart_rels);
    put(map, "chart_style", chart_style);
    put(map, "color_style", color_style);
    put(map, "raw", raw_element(&space));
}

} // namespace

// Follows the drawing's reference to a chart part: relationship id, then relationship record, then
// the target part and its XML. A break at any step still gives a record with the id, part name,
// target_exists and anchor, so a broken chart stays visible in the output.
Value chart_model(ModelContext& context, const Element& reference, const Value& drawing_rels, const Value& anchor)
{
    const Value id = text_attribute(&reference, rel_id());
    const Value* record = id.is_text() ? drawing_rels.get(id.as_text()) : nullptr;
    const auto part = existing_target(record);
    Map map;
    put(map, "relationship_id", id);
    // Dereferenced without a check, so every relationship record passed in must have a
    // resolved_target entry.
    put(map, "part_name", record != nullptr ? *record->get("resolved_target") : Value());
    put(map, "target_exists", part.has_value());
    put(map, "anchor", anchor);
    const auto document = part ? context.package.xml(*part) : std::nullopt;
    if (!document) {
        // Set when there is no XML to read, which also covers a part that exists but yields no
        // document; target_exists is then true as well. Charts that were read have no "missing"
        // key at all.
        put(map, "missing", true);
        return map;
    }
    fill_chart(context, map, document->root(), context.package.relationships(*part));
    return map;
}

} // namespace zedo::wps_spreadsheet_scoring
