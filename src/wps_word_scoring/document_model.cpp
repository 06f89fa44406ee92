/*
 * Turns an opened DOCX package into one tree of plain maps and lists that covers sections,
 * paragraphs, runs, tables, headers, footers, fields, media, styles and relationships.
 * DocxPackage::document_model() drives the work: it walks the main document once per kind of
 * element and hands each element to a small builder that returns a record. Body paragraphs also
 * receive style, list and indent data through a ParagraphContext that borrows two views, while
 * header and footer paragraphs are built without one. The fields list is shared: the body fills it
 * first, then the header parts and the footer parts append to it.
 */
#include <algorithm>

#include "base/hash.h"
#include "base/text.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/paragraph_view.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

// Records what the run's own rPr says; nothing is inherited from a style here. The paragraph index
// goes into the record because document_model() also copies the runs into one flat list, where it
// is the link back to the paragraph.
base::Value run_model(const XmlElement& run, std::int64_t paragraph_index)
{
    std::string text = wxml::w_text(&run);
    // However many tab elements the run holds, and wherever they stand, a single tab character is
    // added after the text.
    if (!wxml::own_descendants(&run, ns::w, "tab").empty()) {
        text += '\t';
    }
    const XmlElement* properties = child(&run, ns::w, "rPr");
    const XmlElement* fonts = child(properties, ns::w, "rFonts");
    base::Value font_name;
    // The first non-empty attribute in this order gives the name, so an East Asian font wins over
    // the Latin ones; with none of them the name stays null.
    for (const char* key : {"eastAsia", "ascii", "hAnsi"}) {
        const auto value = wxml::wattr(fonts, key);
        if (value && !value->empty()) {
            font_name = *value;
            break;
        }
    }
    base::Map record;
    record.set("text", text);
    record.set("paragraph_index", paragraph_index);
    record.set("font_name", font_name);
    // The format counts font sizes in half-points, hence the 2.0: a value of 21 is 10.5 points.
    record.set("font_size_pt", wxml::wnumber(child(properties, ns::w, "sz"), "val", 2.0));
    record.set("bold", wxml::on_off(child(properties, ns::w, "b")));
    record.set("italic", wxml::on_off(child(properties, ns::w, "i")));
    record.set("color", wxml::wtext(child(properties, ns::w, "color"), "val"));
    record.set("highlight", wxml::wtext(child(properties, ns::w, "highlight"), "val"));
    record.set("underline", wxml::wtext(child(properties, ns::w, "u"), "val"));
    record.set("spacing_twips", wxml::wnumber(child(properties, ns::w, "spacing"), "val"));
    record.set("scale_percent", wxml::wnumber(child(properties, ns::w, "w"), "val"));
    return base::Value(std::move(record));
}

// What a paragraph of the document's body shows through its styles and lists: the views of the document, or
// none when its style table or its numbering cannot be read (the records then hold nulls).
struct ParagraphContext {
    // Both pointers borrow from local variables of document_model() and hold only while that call
    // runs.
    const DocumentView* view = nullptr;
    const NumberingView* numbering = nullptr;
};

// Absent text and text that does not parse both give null, so a reader cannot tell them apart. The
// divisor converts units: "10" with 20.0 gives 0.5.
base::Value number_or_null(const std::optional<std::string>& text, double divisor = 1.0)
{
    const std::optional<double> value = text ? wxml::parse_float(*text) : std::nullopt;
    return value ? base::Value(*value / divisor) : base::Value();
}

// The heading level of a style named "heading N", "标题N" or "标题 N" (any case, N from 1 to 9).
std::optional<std::int64_t> heading_level_of_name(const std::optional<std::string>& name)
{
    if (!name) {
        return std::nullopt;
    }
    const std::string text = base::to_lower(base::strip(*name));
    for (const std::string prefix : {"heading ", "标题 ", "标题"}) {
        // The length must be the prefix plus exactly one byte, so "heading 10" and a bare "标题"
        // give no level. For the same reason the order of the prefixes does not matter: "标题 3" is
        // one byte too long for the prefix without the space.
        if (text.size() == prefix.size() + 1 && text.compare(0, prefix.size(), prefix) == 0 && text.back() >= '1' &&
            text.back() <= '9') {
            return text.back() - '0';
        }
    }
    return std::nullopt;
}

// The paragraph's own style (its pStyle): id, name, the heading level its name or outline level gives, and
// the alignment and character spacing along the style's chain; all null for a paragraph without a style.
base::Value style_record(const DocumentView* view, const XmlElement& paragraph)
{
    const std::optional<std::string> id = wxml::wattr(child(child(&paragraph, ns::w, "pPr"), ns::w, "pStyle"), "val");
    std::vector<const XmlElement*> chain;
    if (id && view != nullptr) {
        try {
            chain = view->style_chain(id);
        } catch (const base::ValueError&) {
            // A missing or cyclic style: what the style itself says, if it exists.
            if (const XmlElement* own = view->style(*id)) {
                chain.push_back(own);
            }
        }
    }
    // The name comes from the front of the chain, the entry taken as the paragraph's own style,
    // whereas outline level, alignment and spacing below are looked up along the whole chain.
    const std::optional<std::string> name =
        chain.empty() ? std::nullopt : wxml::wattr(child(chain.front(), ns::w, "name"), "val");
    const base::Value outline = number_or_null(first_value(chain, {"pPr", "outlineLvl"}));
    std::optional<std::int64_t> heading = heading_level_of_name(name);
    // A level found in the name takes precedence. Otherwise the zero-based outline level is
    // shifted by one, so 0 gives heading 1 and 8 gives heading 9; the value 9, which Word uses for
    // body text, gives no heading.
    if (!heading && outline.is_float() && outline.as_float() >= 0 && outline.as_float() <= 8) {
        heading = static_cast<std::int64_t>(outline.as_float()) + 1;
    }
    base::Map record;
    record.set("id", id ? base::Value(*id) : base::Value());
    record.set("name", name ? base::Value(*name) : base::Value());
    record.set("heading_level", heading ? base::Value(*heading) : base::Value());
    record.set("outline_level", outline);
    const std::optional<std::string> alignment = first_value(chain, {"pPr", "jc"});
    record.set("alignment", alignment ? base::Value(*alignment) : base::Value());
    // Character spacing is stored in twentieths of a point: 30 becomes 1.5 points.
    record.set("character_spacing_pt", number_or_null(first_value(chain, {"rPr", "spacing"}), 20.0));
    return base::Value(std::move(record));
}

// The list of a numbered paragraph: its list (numId), level, number format, level text, counted number and
// the label it shows ("一、", "2．"); all null for a paragraph that is not numbered.
base::Value list_record(const ParagraphNumbering* numbering)
{
    base::Map record;
    // The keys are the same as for a numbered paragraph, each with a null value, so a reader finds
    // the same record shape in both cases.
    if (numbering == nullptr) {
        for (const char* key : {"num_id", "level", "format", "level_text", "number", "label"}) {
            record.set(key, base::Value());
        }
        return base::Value(std::move(record));
    }
    record.set("num_id", numbering->num_id);
    record.set("level", numbering->level);
    record.set("format", numbering->format ? base::Value(*numbering->format) : base::Value());
    record.set("level_text", numbering->level_text);
    record.set("number", numbering->number);
    record.set("label", list_label(*numbering));
    return base::Value(std::move(record));
}

// The style, list and first-line indent in characters of a paragraph; the list and indent include what the
// paragraph's list level sets, and a paragraph's own first-line indent overrides its level's hanging indent.
void add_context(base::Map& record, const XmlElement& paragraph, const ParagraphContext* context)
{
    const DocumentView* view = context != nullptr ? context->view : nullptr;
    const ParagraphNumbering* numbering =
        context != nullptr && context->numbering != nullptr ? context->numbering->of(&paragraph) : nullptr;
    base::Value first_line;
    if (view != nullptr) {
        // A failure here costs just this one value: first_line stays null and the style and list
        // records are still written below.
        try {
            const std::optional<double> chars =
                view->first_line_chars(&paragraph, numbering != nullptr ? numbering->level_properties : nullptr);
            first_line = chars ? base::Value(*chars) : base::Value();
        } catch (const base::ValueError&) {
            // Runs of mixed sizes or a faulty style chain: no indent in characters can be given.
        }
    }
    record.set("style", style_record(view, paragraph));
    record.set("list", list_record(numbering));
    record.set("first_line_chars", std::move(first_line));
}

// A run that only anchors a drawing (a text box, a picture): it holds no text of the paragraph, and its
// properties are not the paragraph's.
bool anchors_only(const XmlElement& run)
{
    // Text or a tab outranks the drawing, so a run that holds both a picture and some text is kept
    // with all its properties.
    if (!wxml::w_text(&run).empty() || !wxml::own_descendants(&run, ns::w, "tab").empty()) {
        return false;
    }
    return child(&run, ns::w, "drawing") != nullptr || child(&run, ns::w, "pict") != nullptr ||
           child(&run, ns::w, "object") != nullptr || child(&run, ns::mc, "AlternateContent") != nullptr;
}

// Collects the run records first and joins their texts into the paragraph's text, which therefore
// includes the tab that run_model() may add and leaves out the runs that anchors_only() drops. The
// fields taken from pPr are direct formatting, kept apart from the style's values in the "style"
// record. Without a context that record still holds the style id, but its other values, the list
// record and the indent in characters are null.
base::Value paragraph_model(const XmlElement& paragraph, std::int64_t index, const ParagraphContext* context = nullptr)
{
    base::Value runs = base::Value::list();
    std::string text;
    for (const XmlElement* run : wxml::children(&paragraph, ns::w, "r")) {
        if (anchors_only(*run)) {
            continue;
        }
        base::Value record = run_model(*run, index);
        // The text is read from the record before the record is moved into the list.
        text += record.get("text")->as_text();
        runs.append(std::move(record));
    }
    const XmlElement* properties = child(&paragraph, ns::w, "pPr");
    const XmlElement* spacing = child(properties, ns::w, "spacing");
    const XmlElement* indent = child(properties, ns::w, "ind");
    base::Map record;
    record.set("index", index);
    record.set("text", text);
    record.set("alignment", wxml::wtext(child(properties, ns::w, "jc"), "val"));
    record.set("style_id", wxml::wtext(child(properties, ns::w, "pStyle"), "val"));
    // The format gives paragraph spacing in twentieths of a point: "before" of 120 is 6 points.
    // The line value below stays in the document's own unit, because its meaning depends on the
    // line rule.
    record.set("space_before_pt", wxml::wnumber(spacing, "before", 20.0));
    record.set("space_after_pt", wxml::wnumber(spacing, "after", 20.0));
    record.set("line_twips", wxml::wnumber(spacing, "line"));
    record.set("line_rule", wxml::wtext(spacing, "lineRule"));
    record.set("left_indent_twips", wxml::wnumber(indent, "left"));
    record.set("right_indent_twips", wxml::wnumber(indent, "right"));
    record.set("first_line_twips", wxml::wnumber(indent, "firstLine"));
    add_context(record, paragraph, context);
    record.set("runs", std::move(runs));
    return base::Value(std::move(record));
}

// Reads how many grid columns a cell covers; without the element or its value that is 1. The text
// must be a whole number after trimming, with an optional sign: " +3 " gives 3, while "2.5" or an
// empty value raises ValueError. document_model() does not catch that error, so one bad span
// refuses the whole model.
std::int64_t grid_span_value(const XmlElement* span)
{
    const auto value = wxml::wattr(span, "val");
    if (span == nullptr || !value) {
        return 1;
    }
    const std::string_view trimmed = base::ascii_trim(*value);
    std::string_view digits = trimmed;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    // Eighteen digits always fit into 64 bits, so std::stoll below cannot run out of range.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 18) {
        throw base::ValueError("invalid literal for int() with base 10: " + base::repr_text(*value));
    }
    return std::stoll(std::string(trimmed));
}

base::Value cell_model(const XmlElement& cell)
{
    const XmlElement* properties = child(&cell, ns::w, "tcPr");
    const XmlElement* merge = child(properties, ns::w, "vMerge");
    base::Value vertical_merge;
    // The format lets vMerge stand without a value, which means the cell continues the one above.
    // So null means not merged, "restart" opens a merged block and "continue" belongs to one.
    if (merge != nullptr) {
        vertical_merge = wxml::wattr(merge, "val").value_or("continue");
    }
    base::Map record;
    record.set("text", wxml::w_text(&cell));
    record.set("width_twips", wxml::wnumber(child(properties, ns::w, "tcW"), "w"));
    record.set("grid_span", grid_span_value(child(properties, ns::w, "gridSpan")));
    record.set("vertical_merge", vertical_merge);
    record.set("vertical_alignment", wxml::wtext(child(properties, ns::w, "vAlign"), "val"));
    record.set("shading_fill", wxml::wtext(child(properties, ns::w, "shd"), "fill"));
    return base::Value(std::move(record));
}

// Builds the record of one header or footer part. Paragraph indexes start again at 0 in each part,
// so an index identifies a paragraph only together with the part name.
base::Value story_model(const DocxPackage& package, const std::string& part_name, const XmlElement& root)
{
    base::Value paragraphs = base::Value::list();
    std::string text;
    std::int64_t index = 0;
    for (const XmlElement* paragraph : wxml::descendants(&root, ns::w, "p")) {
        base::Value record = paragraph_model(*paragraph, index++);
        text += record.get("text")->as_text();
        paragraphs.append(std::move(record));
    }
    base::Map record;
    record.set("part_name", part_name);
    record.set("text", text);
    record.set("paragraphs", std::move(paragraphs));
    record.set("relationships", base::Value(package.relationships(part_name)));
    return base::Value(std::move(record));
}

// Appends one record per field instruction, first those in instrText elements and then those of
// fldSimple, so the list is grouped by kind within a part. Each instrText element makes its own
// record, even where several of them belong to one field. Instructions that are blank after
// stripping are dropped.
void collect_fields(const std::string& part_name, const XmlElement& root, base::Value& fields)
{
    auto add = [&](const std::string& instruction) {
        const std::string stripped = base::strip(instruction);
        if (!stripped.empty()) {
            base::Map record;
            record.set("part_name", part_name);
            record.set("instruction", stripped);
            fields.append(base::Value(std::move(record)));
        }
    };
    for (const XmlElement* item : wxml::descendants(&root, ns::w, "instrText")) {
        add(std::string(item->text()));
    }
    for (const XmlElement* item : wxml::descendants(&root, ns::w, "fldSimple")) {
        add(wxml::wattr(item, "instr").value_or(""));
    }
}

// Header or footer parts by name alone: word/header.xml, word/header1.xml ... in ascending text order.
std::vector<std::string> story_parts(const DocxPackage& package, const std::string& kind)
{
    const std::string prefix = "word/" + kind;
    std::vector<std::string> names;
    for (const std::string& name : package.part_names()) {
        // The length test comes first because the subtraction below is unsigned and needs at least
        // the prefix and ".xml" in the name.
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".xml") != 0) {
            continue;
        }
        // For "word/header12.xml" 17 bytes less the 11 of the prefix and the 4 of ".xml" leave
        // "12". For "word/header.xml" nothing is left, and std::all_of accepts an empty range.
        const std::string_view number(name.data() + prefix.size(), name.size() - prefix.size() - 4);
        if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            names.push_back(name);
        }
    }
    return names;
}

// Parts are chosen by name, not through the sections' references, so a header that no section uses
// is still recorded. A part for which xml() yields no document is passed over. Field instructions
// go to the caller's list, not into the story's record.
base::Value stories(const DocxPackage& package, const std::string& kind, base::Value& fields)
{
    base::Value records = base::Value::list();
    for (const std::string& name : story_parts(package, kind)) {
        const auto document = package.xml(name);
        if (!document) {
            continue;
        }
        records.append(story_model(package, name, document->root()));
        collect_fields(name, document->root(), fields);
    }
    return records;
}

base::Value styles_model(const DocxPackage& package)
{
    base::Map styles;
    // A package without a style part gives an empty map, not an error.
    const auto document = package.xml("word/styles.xml");
    if (!document) {
        return base::Value(std::move(styles));
    }
    for (const XmlElement* style : wxml::children(&document->root(), ns::w, "style")) {
        base::Map record;
        const base::Value id = wxml::wtext(style, "styleId");
        record.set("id", id);
        record.set("name", wxml::wtext(child(style, ns::w, "name"), "val"));
        record.set("type", wxml::wtext(style, "type"));
        record.set("default", wxml::wtext(style, "default"));
        record.set("based_on", wxml::wtext(child(style, ns::w, "basedOn"), "val"));
        // When an id occurs twice the last style wins. Erasing first makes it a new entry instead
        // of an overwrite of the earlier one.
        styles.erase(id);
        styles.set(id, base::Value(std::move(record)));
    }
    return base::Value(std::move(styles));
}

// Keeps size and hash in place of the bytes, which is enough for two models to be compared for
// changed pictures. A part that read_part() returns nothing for is recorded with size 0.
base::Value media_model(const DocxPackage& package)
{
    base::Value media = base::Value::list();
    for (const std::string& name : package.part_names()) {
        if (name.rfind("word/media/", 0) != 0) {
            continue;
        }
        const std::string bytes = package.read_part(name).value_or("");
        base::Map record;
        record.set("part_name", name);
        record.set("size", static_cast<std::int64_t>(bytes.size()));
        record.set("sha256", base::sha256_hex(bytes));
        media.append(base::Value(std::move(record)));
    }
    return media;
}

} // namespace

// Page measures are given in centimetres although the document counts in twips: 1440 twips are one
// inch, or 2.54 cm. A size without an orientation counts as portrait, which is the format's
// default.
base::Value section_model(const XmlElement& section)
{
    const XmlElement* size = child(&section, ns::w, "pgSz");
    const XmlElement* margins = child(&section, ns::w, "pgMar");
    base::Map record;
    record.set("orientation", wxml::wattr(size, "orient").value_or("portrait"));
    record.set("page_width_cm", wxml::wcm(size, "w"));
    record.set("page_height_cm", wxml::wcm(size, "h"));
    record.set("margin_top_cm", wxml::wcm(margins, "top"));
    record.set("margin_bottom_cm", wxml::wcm(margins, "bottom"));
    record.set("margin_left_cm", wxml::wcm(margins, "left"));
    record.set("margin_right_cm", wxml::wcm(margins, "right"));
    record.set("header_distance_cm", wxml::wcm(margins, "header"));
    record.set("footer_distance_cm", wxml::wcm(margins, "footer"));
    return base::Value(std::move(record));
}

// Describes one table by its own rows and cells. A table nested in a cell is not unfolded here; it
// gets a separate record because document_model() walks tables at every depth. Entry i of
// "row_heights" belongs to entry i of "rows", so both lists must grow together in the loop.
base::Value table_model(const XmlElement& table)
{
    const XmlElement* properties = child(&table, ns::w, "tblPr");
    base::Value rows = base::Value::list();
    base::Value heights = base::Value::list();
    std::size_t column_count = 0;
    const auto row_elements = wxml::children(&table, ns::w, "tr");
    for (const XmlElement* row : row_elements) {
        base::Value cells = base::Value::list();
        for (const XmlElement* cell : wxml::children(row, ns::w, "tc")) {
            cells.append(cell_model(*cell));
        }
        // Counts cell elements, not grid columns: a row of two cells, one with a span of 3, counts
        // as 2. The size must be read before the cells are moved away on the next statement.
        column_count = std::max(column_count, cells.size());
        rows.append(std::move(cells));
        const XmlElement* height = child(child(row, ns::w, "trPr"), ns::w, "trHeight");
        base::Map record;
        record.set("value_twips", wxml::wnumber(height, "val"));
        record.set("rule", wxml::wtext(height, "hRule"));
        heights.append(base::Value(std::move(record)));
    }
    base::Map record;
    record.set("row_count", static_cast<std::int64_t>(row_elements.size()));
    record.set("column_count", static_cast<std::int64_t>(column_count));
    record.set("alignment", wxml::wtext(child(properties, ns::w, "jc"), "val"));
    record.set("style_id", wxml::wtext(child(properties, ns::w, "tblStyle"), "val"));
    record.set("rows", std::move(rows));
    record.set("row_heights", std::move(heights));
    return base::Value(std::move(record));
}

// Builds the complete model on each call; nothing is kept in the package object by this code.
// Package errors and a missing main document end the call, while other value errors from the two
// views only empty the data that depends on them.
base::Value DocxPackage::document_model() const
{
    // The style and list views read the same document.xml; without a body, or with a style table or
    // numbering they cannot read, the paragraphs' style, list and indent records are null.
    std::optional<DocumentView> view;
    std::optional<NumberingView> numbering;
    try {
        view.emplace(*this);
        // The numbering view is built from the style view, so the order is fixed. If only this
        // step fails, the style view stays filled and the paragraphs lose just their list data.
        numbering.emplace(*this, *view);
    } catch (const DocxPackageError&) {
        throw;
    } catch (const base::ValueError&) {
    }
    std::optional<formats::XmlDocument> document;
    // The document is read here only when the style view could not be built.
    if (!view) {
        document = xml("word/document.xml");
        if (!document) {
            throw DocxPackageError("DOCX package has no word/document.xml");
        }
    }
    // Uses the view's own tree when there is one, because the views are asked about paragraphs by
    // element pointer. The view or the document must outlive the walks below, which hold
    // references into the tree.
    const XmlElement& root = view ? view->root() : document->root();
    const ParagraphContext context{view ? &*view : nullptr, numbering ? &*numbering : nullptr};
    base::Value sections = base::Value::list();
    for (const XmlElement* section : wxml::descendants(&root, ns::w, "sectPr")) {
        sections.append(section_model(*section));
    }
    base::Value paragraphs = base::Value::list();
    base::Value runs = base::Value::list();
    std::int64_t index = 0;
    // The walk takes in paragraphs inside table cells as well, so the index counts those too and
    // is not a count of top-level paragraphs.
    for (const XmlElement* paragraph : wxml::descendants(&root, ns::w, "p")) {
        base::Value record = paragraph_model(*paragraph, index++, &context);
        // The runs are copied into the flat list before the record is moved, so each run appears
        // both there and under its paragraph.
        for (const base::Value& run : record.get("runs")->items()) {
            runs.append(run);
        }
        paragraphs.append(std::move(record));
    }
    base::Value tables = base::Value::list();
    for (const XmlElement* table : wxml::descendants(&root, ns::w, "tbl")) {
        tables.append(table_model(*table));
    }
    base::Value fields = base::Value::list();
    // Body fields go in before the header and footer fields; the two calls below append to the
    // same list, which is moved into the model only after them.
    collect_fields("word/document.xml", root, fields);
    base::Value headers = stories(*this, "header", fields);
    base::Value footers = stories(*this, "footer", fields);
    base::Map model;
    model.set("sections", std::move(sections));
    model.set("paragraphs", std::move(paragraphs));
    model.set("runs", std::move(runs));
    model.set("tables", std::move(tables));
    model.set("headers", std::move(headers));
    model.set("footers", std::move(footers));
    model.set("fields", std::move(fields));
    model.set("media", media_model(*this));
    model.set("styles", styles_model(*this));
    model.set("relationships", base::Value(relationships("word/document.xml")));
    return base::Value(std::move(model));
}

} // namespace zedo::wps_word_scoring
