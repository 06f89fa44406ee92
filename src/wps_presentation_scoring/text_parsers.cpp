/*
 * Turns the XML of slide text, tables, chart points and header/footer flags into model nodes and
 * plain values. A text body goes through read_paragraphs, which builds one paragraph node per a:p,
 * and each of those builds its run nodes; read_table reuses the same path for the text of its
 * cells. The theme is only handed down, to resolve fonts, colors, fills, outlines and effects.
 * List styles and master styles are read level by level into maps keyed "1" to "9". Lookups are
 * chained without null checks in between, so the code relies on the xml helpers accepting a null
 * element.
 */
#include "wps_presentation_scoring/text_parsers.h"

#include <algorithm>

#include "wps_presentation_scoring/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// Levels count from 1 here, so level 1 gives "lvl1pPr", while a paragraph's own "lvl" attribute
// counts from 0.
std::string level_element(int level) { return "lvl" + std::to_string(level) + "pPr"; }

// Shared by read_run and read_run_style, so that a run on a slide and a default run style carry
// the same keys and can be compared key by key. The properties may be null, for a run that states
// none.
void read_run_properties(ModelNode& run, const XmlElement* properties, const ModelNode* theme)
{
    run.set("font", theme_font(xml::text_attr(xml::child(properties, Ns::a, "latin"), "typeface"), theme));
    run.set("east_asian_font", theme_font(xml::text_attr(xml::child(properties, Ns::a, "ea"), "typeface"), theme));
    // Sizes are stored in hundredths of a point: sz="1800" becomes 18.
    run.set("size", xml::divided(properties, "sz", 100.0));
    run.set("color", read_color(properties, theme));
    run.set("bold", xml::optional_bool(properties, "b"));
    run.set("italic", xml::optional_bool(properties, "i"));
    run.set("underline", xml::text_attr(properties, "u"));
    run.set("language", xml::text_attr(properties, "lang"));
    run.set("color_transforms", read_color_transforms(properties));
    run.set("fill", read_fill(properties, theme));
    run.set("outline", read_outline(properties, theme));
    run.set("effects", read_effects(properties, theme));
}

// A line break becomes a run of its own with only text, a flag and a language; it returns before
// the font, size and color keys are set.
NodePtr read_run(const XmlElement& element, const ModelNode* theme)
{
    NodePtr run = make_node("RunModel");
    if (xml::is(element, Ns::a, "br")) {
        // The newline makes the break show up in the paragraph text, which read_paragraph joins
        // from the text of its runs.
        run->set("text", "\n");
        run->set("is_break", true);
        run->set("language", xml::text_attr(xml::child(&element, Ns::a, "rPr"), "lang"));
        return run;
    }
    const XmlElement* properties = xml::child(&element, Ns::a, "rPr");
    if (properties == nullptr) {
        properties = xml::child(&element, Ns::a, "endParaRPr");
    }
    read_run_properties(*run, properties, theme);
    const XmlElement* text = xml::child(&element, Ns::a, "t");
    // A run without a:t gets an empty text instead of none, because read_paragraph reads this
    // value as text without a check.
    run->set("text", std::string(text != nullptr ? text->text() : ""));
    return run;
}

// Tries the bullet elements in the order of this list, not of the XML, and takes the first one
// present. Its value is the "char" attribute, else the "type" attribute: buAutoNum with
// type="arabicPeriod" gives type "buAutoNum" and value "arabicPeriod". buNone also yields a map,
// so a bullet switched off on purpose differs from no statement at all, which yields an empty
// value.
base::Value read_bullet(const XmlElement* properties)
{
    for (const char* name : {"buChar", "buAutoNum", "buBlip", "buNone"}) {
        if (const XmlElement* bullet = xml::child(properties, Ns::a, name)) {
            base::Value value = xml::text_attr(bullet, "char");
            if (value.is_null()) {
                value = xml::text_attr(bullet, "type");
            }
            base::Map map;
            map.set("type", name);
            map.set("value", value);
            return base::Value(std::move(map));
        }
    }
    return {};
}

// Reads only spacing given in points, stored in hundredths: 600 becomes 6. A spacing in percent
// has no spcPts child and is not converted here.
base::Value points_spacing(const XmlElement* spacing)
{
    return xml::divided(xml::child(spacing, Ns::a, "spcPts"), "val", 100.0);
}

NodePtr read_paragraph(const XmlElement& element, const ModelNode* theme)
{
    NodePtr paragraph = make_node("ParagraphModel");
    const XmlElement* properties = xml::child(&element, Ns::a, "pPr");
    paragraph->set("alignment", alignment_word(xml::text_attr(properties, "algn")));
    const XmlElement* line = xml::child(properties, Ns::a, "lnSpc");
    // Percentages are stored in thousandths of a percent, so 150000 becomes the factor 1.5.
    base::Value spacing = xml::divided(xml::child(line, Ns::a, "spcPct"), "val", 100000.0);
    // Points are tried only when there is no percentage, so "line_spacing" may hold a factor (1.5)
    // or points (18) with nothing to tell them apart. The spec set below keeps the kind beside the
    // number.
    if (spacing.is_null()) {
        spacing = points_spacing(line);
    }
    paragraph->set("line_spacing", spacing);
    paragraph->set("line_spacing_spec", read_spacing(line));
    paragraph->set("bullet", read_bullet(properties));
    std::vector<Field> runs;
    std::string text;
    for (const auto* item : element.children()) {
        // Breaks, runs and fields are taken in one pass to keep their order in the text; other
        // children, such as the properties, add nothing.
        if (xml::is(*item, Ns::a, "br") || xml::is(*item, Ns::a, "r") || xml::is(*item, Ns::a, "fld")) {
            NodePtr run = read_run(*item, theme);
            text += run->value("text").as_text();
            runs.emplace_back(run);
        }
    }
    paragraph->set("runs", Field::list(std::move(runs)));
    paragraph->set("space_after", points_spacing(xml::child(properties, Ns::a, "spcAft")));
    paragraph->set("space_before", points_spacing(xml::child(properties, Ns::a, "spcBef")));
    // A missing level means the top one, 0. It matches key "1" in the level maps, which count from
    // 1.
    const base::Value level = xml::whole(properties, "lvl");
    paragraph->set("level", level.is_null() ? base::Value(0) : level);
    paragraph->set("margin_left", xml::whole(properties, "marL"));
    paragraph->set("indent", xml::whole(properties, "indent"));
    paragraph->set("text", text);
    return paragraph;
}

// Gives the same text that read_run stores for a run, without building a node or needing a theme.
std::string run_text(const XmlElement& run)
{
    const XmlElement* text = xml::child(&run, Ns::a, "t");
    return std::string(text != nullptr ? text->text() : "");
}

// Collects the levels one master style states; a level without an element is left out. A level
// without defRPr still gets an entry, which then holds its alignment alone.
Field master_category(const XmlElement& style, const ModelNode* theme)
{
    std::vector<std::pair<std::string, Field>> levels;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(&style, Ns::a, level_element(level));
        if (properties == nullptr) {
            continue;
        }
        base::Value entry = base::Value::map();
        if (const XmlElement* defaults = xml::child(properties, Ns::a, "defRPr")) {
            entry = read_run_style(defaults, theme)->canonical_dict();
        }
        // Must follow the replacement of the entry by the run style, which would otherwise drop
        // the alignment.
        entry.as_map().set("alignment", alignment_word(xml::text_attr(properties, "algn")));
        levels.emplace_back(std::to_string(level), Field(std::move(entry)));
    }
    return Field::map(std::move(levels));
}

// Element name and the key it is stored under. The order here is the order of the categories in
// both master readers.
const std::pair<const char*, const char*> MASTER_STYLES[] = {
    {"titleStyle", "title"}, {"bodyStyle", "body"}, {"otherStyle", "other"}};

} // namespace

// The result has no "text" key, unlike a node from read_run.
NodePtr read_run_style(const XmlElement* properties, const ModelNode* theme)
{
    NodePtr run = make_node("RunModel");
    read_run_properties(*run, properties, theme);
    return run;
}

// Keeps the unit beside the number: spcPct 90000 gives percent 0.9, spcPts 1200 gives points 12.
// The percentage wins if both are present. With neither, the empty value tells
// read_list_line_spacings to skip the level.
base::Value read_spacing(const XmlElement* element)
{
    base::Map map;
    if (const XmlElement* percent = xml::child(element, Ns::a, "spcPct")) {
        map.set("kind", "percent");
        map.set("value", xml::divided(percent, "val", 100000.0));
    } else if (const XmlElement* points = xml::child(element, Ns::a, "spcPts")) {
        map.set("kind", "points");
        map.set("value", xml::divided(points, "val", 100.0));
    } else {
        return {};
    }
    return base::Value(std::move(map));
}

// Serves list styles and the master's text styles alike, since both hold the same level elements.
// Levels that state no line spacing get no key.
Field read_list_line_spacings(const XmlElement* list_style)
{
    std::vector<std::pair<std::string, Field>> levels;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(list_style, Ns::a, level_element(level));
        base::Value spacing = read_spacing(xml::child(properties, Ns::a, "lnSpc"));
        if (!spacing.is_null()) {
            levels.emplace_back(std::to_string(level), Field(std::move(spacing)));
        }
    }
    return Field::map(std::move(levels));
}

// A level counts only if it has defRPr. One that states nothing but line spacing is missing here,
// yet appears in read_list_line_spacings.
Field read_shape_text_styles(const XmlElement* list_style, const ModelNode* theme)
{
    std::vector<std::pair<std::string, Field>> levels;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(list_style, Ns::a, level_element(level));
        const XmlElement* defaults = xml::child(properties, Ns::a, "defRPr");
        if (defaults == nullptr) {
            continue;
        }
        NodePtr run = read_run_style(defaults, theme);
        // This is the map with kind and value, not the bare number that read_paragraph stores
        // under the same key.
        run->set("line_spacing", read_spacing(xml::child(properties, Ns::a, "lnSpc")));
        levels.emplace_back(std::to_string(level), Field(run));
    }
    return Field::map(std::move(levels));
}

base::Value read_list_alignments(const XmlElement* list_style)
{
    base::Map alignments;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(list_style, Ns::a, level_element(level));
        // Only a stated alignment gets a key, so a missing key means that the level says nothing
        // about it.
        if (const auto code = xml::attr(properties, "algn")) {
            alignments.set(base::Value(std::to_string(level)), alignment_word(base::Value(*code)));
        }
    }
    return base::Value(std::move(alignments));
}

// Looks for txStyles directly under the given root, so the root must be the element that holds it.
Field read_master_text_styles(const XmlElement* root, const ModelNode* theme)
{
    std::vector<std::pair<std::string, Field>> categories;
    const XmlElement* styles = xml::child(root, Ns::p, "txStyles");
    for (const auto& [element, key] : MASTER_STYLES) {
        if (const XmlElement* style = xml::child(styles, Ns::p, element)) {
            Field levels = master_category(*style, theme);
            // A style element without levels is dropped, whereas read_master_line_spacings keeps
            // such a category with an empty map.
            if (!levels.entries().empty()) {
                categories.emplace_back(key, std::move(levels));
            }
        }
    }
    return Field::map(std::move(categories));
}

Field read_master_line_spacings(const XmlElement* root)
{
    std::vector<std::pair<std::string, Field>> categories;
    const XmlElement* styles = xml::child(root, Ns::p, "txStyles");
    for (const auto& [element, key] : MASTER_STYLES) {
        if (const XmlElement* style = xml::child(styles, Ns::p, element)) {
            categories.emplace_back(key, read_list_line_spacings(style));
        }
    }
    return Field::map(std::move(categories));
}

std::vector<NodePtr> read_paragraphs(const XmlElement* text_body, const ModelNode* theme)
{
    std::vector<NodePtr> paragraphs;
    for (const auto* element : xml::children(text_body, Ns::a, "p")) {
        paragraphs.push_back(read_paragraph(*element, theme));
    }
    return paragraphs;
}

// Walks the same child elements as read_paragraph and must stay in step with it, so that both give
// one text: "A", a break and "B" read "A\nB".
std::string paragraph_text(const XmlElement& paragraph)
{
    std::string text;
    for (const auto* item : paragraph.children()) {
        if (xml::is(*item, Ns::a, "br")) {
            text += "\n";
        } else if (xml::is(*item, Ns::a, "r") || xml::is(*item, Ns::a, "fld")) {
            text += run_text(*item);
        }
    }
    return text;
}

// Climbs from the link towards the shape to find what it is attached to. Inside a run or field the
// anchor is that run's text; inside paragraph properties or end-of-paragraph properties it is the
// whole paragraph's text. A link that reaches the shape without meeting either, such as one on the
// shape itself, has no anchor text.
base::Value hyperlink_anchor_text(const XmlElement& link, const XmlElement& shape)
{
    // The shape itself is not examined. The null check ends the climb if the link does not lie
    // inside the shape.
    for (const XmlElement* up = link.parent(); up != nullptr && up != &shape; up = up->parent()) {
        if (xml::is(*up, Ns::a, "r") || xml::is(*up, Ns::a, "fld")) {
            return base::Value(run_text(*up));
        }
        if (xml::is(*up, Ns::a, "pPr") || xml::is(*up, Ns::a, "endParaRPr")) {
            const XmlElement* paragraph = xml::ancestor(up, Ns::a, "p");
            return paragraph != nullptr ? base::Value(paragraph_text(*paragraph)) : base::Value();
        }
    }
    return {};
}

// In the result "rows" and "columns" are counts, while "cells" holds the rows as lists of cell
// nodes. The column count comes from the grid, not from the cells of a row.
NodePtr read_table(const XmlElement& table, const ModelNode* theme)
{
    NodePtr model = make_node("TableModel");
    base::Value widths = base::Value::list();
    for (const auto* column : xml::children(xml::child(&table, Ns::a, "tblGrid"), Ns::a, "gridCol")) {
        widths.append(xml::whole(column, "w"));
    }
    model->set("columns", base::Value(static_cast<std::int64_t>(widths.size())));
    model->set("column_widths", widths);
    base::Value heights = base::Value::list();
    std::vector<Field> rows;
    for (const auto* row : xml::children(&table, Ns::a, "tr")) {
        heights.append(xml::whole(row, "h"));
        std::vector<Field> cells;
        for (const auto* cell : xml::children(row, Ns::a, "tc")) {
            NodePtr model_cell = make_node("TableCellModel");
            std::vector<Field> paragraphs;
            std::string text;
            for (const auto& paragraph : read_paragraphs(xml::child(cell, Ns::a, "txBody"), theme)) {
                // The separator depends on the paragraphs collected so far, not on the text, so an
                // empty first paragraph still counts: "" and "A" give "\nA". The paragraph must
                // therefore be added after this line.
                text += (paragraphs.empty() ? "" : "\n") + paragraph->value("text").as_text();
                paragraphs.emplace_back(paragraph);
            }
            model_cell->set("text", text);
            model_cell->set("paragraphs", Field::list(std::move(paragraphs)));
            const base::Value span = xml::whole(cell, "gridSpan");
            const base::Value row_span = xml::whole(cell, "rowSpan");
            // A cell without a span attribute covers one column and one row. Cells hidden by a
            // merge are kept too and marked by the two merge flags below.
            model_cell->set("grid_span", span.is_null() ? base::Value(1) : span);
            model_cell->set("row_span", row_span.is_null() ? base::Value(1) : row_span);
            model_cell->set("horizontal_merge", xml::read_bool(cell, "hMerge"));
            model_cell->set("vertical_merge", xml::read_bool(cell, "vMerge"));
            const XmlElement* cell_properties = xml::child(cell, Ns::a, "tcPr");
            // For a cell this is the vertical anchor, kept as the raw code and not passed through
            // alignment_word.
            model_cell->set("alignment", xml::text_attr(cell_properties, "anchor"));
            model_cell->set("fill", read_fill(cell_properties, theme));
            cells.emplace_back(model_cell);
        }
        rows.push_back(Field::list(std::move(cells)));
    }
    // The count must be taken before the rows are moved into "cells".
    model->set("rows", base::Value(static_cast<std::int64_t>(rows.size())));
    model->set("row_heights", heights);
    model->set("cells", Field::list(std::move(rows)));
    const XmlElement* properties = xml::child(&table, Ns::a, "tblPr");
    const XmlElement* style = xml::child(properties, Ns::a, "tableStyleId");
    model->set("style_id", style != nullptr ? base::Value(style->text()) : base::Value());
    model->set("first_row", xml::read_bool(properties, "firstRow"));
    model->set("banded_rows", xml::read_bool(properties, "bandRow"));
    return model;
}

// Searches all depths, so the points are found however deeply their cache is nested. The result is
// dense: indexes 0 and 2 give a list of two, with no gap for 1.
base::Value read_chart_points(const XmlElement* element)
{
    std::vector<std::pair<std::int64_t, std::string>> points;
    for (const auto* point : xml::descendants(element, Ns::c, "pt")) {
        // A point with a missing or unreadable index counts as 0 and sorts to the front.
        const auto index = xml::parse_whole(point->attribute("idx").value_or(""));
        const XmlElement* value = xml::child(point, Ns::c, "v");
        points.emplace_back(index.value_or(0), std::string(value != nullptr ? value->text() : ""));
    }
    // The stable sort keeps points with equal indexes in document order.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Value list = base::Value::list();
    for (auto& point : points) {
        list.append(base::Value(std::move(point.second)));
    }
    return list;
}

NodePtr read_header_footer(const XmlElement& root)
{
    NodePtr model = make_node("HeaderFooterModel");
    // Within hf a flag that is absent counts as on. Without hf no flag is set at all, so the two
    // cases stay distinct.
    if (const XmlElement* flags = xml::child(&root, Ns::p, "hf")) {
        model->set("date", xml::read_bool(flags, "dt", true));
        model->set("footer", xml::read_bool(flags, "ftr", true));
        model->set("header", xml::read_bool(flags, "hdr", true));
        model->set("slide_number", xml::read_bool(flags, "sldNum", true));
    }
    return model;
}

// Works on shape nodes that were already read, not on XML, and keeps their order. Every field in
// the list must hold a node, since it is used without a check.
Field read_placeholders(const std::vector<Field>& shapes)
{
    std::vector<Field> placeholders;
    for (const auto& shape : shapes) {
        if (shape.node()->value("placeholder_type").is_null()) {
            continue;
        }
        NodePtr placeholder = make_node("PlaceholderModel");
        placeholder->set("name", shape.node()->value("name"));
        placeholder->set("placeholder_type", shape.node()->value("placeholder_type"));
        placeholder->set("placeholder_index", shape.node()->value("placeholder_index"));
        placeholders.emplace_back(placeholder);
    }
    return Field::list(std::move(placeholders));
}

} // namespace zedo::wps_presentation_scoring
