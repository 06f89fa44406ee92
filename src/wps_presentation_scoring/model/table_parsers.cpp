/*
 * Turns drawing tables, chart points, header-and-footer flags and placeholder shapes into model
 * nodes or plain lists. read_table takes the grid columns first, then the rows, and hands each
 * cell to read_cell, which gets its text through read_paragraphs. The functions share no state;
 * the theme is only passed down for paragraph and fill reading. An optional element may be null
 * and goes straight on to the next xml helper, so these helpers have to accept null.
 */
#include <algorithm>

#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

NodePtr read_cell(const XmlElement& cell, const ModelNode* theme)
{
    NodePtr model = make_node("TableCellModel");
    std::vector<Field> paragraphs;
    std::string text;
    // List-style alignment is not applied in cells.
    for (const auto& paragraph : read_paragraphs(xml::child(&cell, Ns::a, "txBody"), theme)) {
        // The separator depends on paragraphs still being empty for the first one, so this must
        // run before the emplace_back. Paragraphs "A", "" and "B" give "A\n\nB", which keeps the
        // empty one visible.
        text += (paragraphs.empty() ? "" : "\n") + paragraph->value("text").as_text();
        paragraphs.emplace_back(paragraph);
    }
    model->set("text", text);
    model->set("paragraphs", Field::list(std::move(paragraphs)));
    const base::Value span = xml::whole(&cell, "gridSpan");
    const base::Value row_span = xml::whole(&cell, "rowSpan");
    // A missing span means one column or row. Any number that was read is stored without a range
    // check.
    model->set("grid_span", span.is_null() ? base::Value(1) : span);
    model->set("row_span", row_span.is_null() ? base::Value(1) : row_span);
    model->set("horizontal_merge", xml::read_bool(&cell, "hMerge"));
    model->set("vertical_merge", xml::read_bool(&cell, "vMerge"));
    const XmlElement* properties = xml::child(&cell, Ns::a, "tcPr");
    // The anchor places the text vertically in the cell; horizontal alignment belongs to each
    // paragraph.
    model->set("alignment", xml::text_attr(properties, "anchor"));
    model->set("fill", read_fill(properties, theme));
    return model;
}

} // namespace

NodePtr read_table(const XmlElement& table, const ModelNode* theme)
{
    NodePtr model = make_node("TableModel");
    base::Value widths = base::Value::list();
    for (const auto* column : xml::children(xml::child(&table, Ns::a, "tblGrid"), Ns::a, "gridCol")) {
        widths.append(xml::whole(column, "w"));
    }
    // Counts gridCol elements, not cells. A column without a usable width still adds an entry, so
    // columns and column_widths agree.
    model->set("columns", base::Value(static_cast<std::int64_t>(widths.size())));
    model->set("column_widths", widths);
    base::Value heights = base::Value::list();
    std::vector<Field> rows;
    for (const auto* row : xml::children(&table, Ns::a, "tr")) {
        heights.append(xml::whole(row, "h"));
        std::vector<Field> cells;
        for (const auto* cell : xml::children(row, Ns::a, "tc")) {
            cells.emplace_back(read_cell(*cell, theme));
        }
        // Each row holds one entry per tc element, including cells marked as merged, and is not
        // padded to the column count. Index i means the same row here and in row_heights.
        rows.push_back(Field::list(std::move(cells)));
    }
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

base::Value read_chart_points(const XmlElement* element)
{
    std::vector<std::pair<std::int64_t, std::string>> points;
    for (const auto* point : xml::descendants(element, Ns::c, "pt")) {
        // An unreadable index counts as 0 and a missing v gives empty text, so no point is
        // dropped.
        const auto index = xml::parse_whole(point->attribute("idx").value_or(""));
        const XmlElement* value = xml::child(point, Ns::c, "v");
        points.emplace_back(index.value_or(0), std::string(value != nullptr ? value->text() : ""));
    }
    // Stability keeps document order for equal indexes: 2, 0, 0 with texts "c", "a", "b" gives
    // "a", "b", "c". The indexes are then discarded, so a gap between 0 and 3 leaves no hole in
    // the list.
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
    // Within an hf element a flag that is not written counts as on. Without the element nothing is
    // set here.
    if (const XmlElement* flags = xml::child(&root, Ns::p, "hf")) {
        model->set("date", xml::read_bool(flags, "dt", true));
        model->set("footer", xml::read_bool(flags, "ftr", true));
        model->set("header", xml::read_bool(flags, "hdr", true));
        model->set("slide_number", xml::read_bool(flags, "sldNum", true));
    }
    return model;
}

Field read_placeholders(const std::vector<Field>& shapes)
{
    std::vector<Field> placeholders;
    for (const auto& shape : shapes) {
        // Each Field passed in must hold a node. Shapes without a placeholder type are skipped and
        // the rest keep their order.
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
