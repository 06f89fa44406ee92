/*
 * Reads text from drawing XML: paragraphs and runs become model nodes, while list styles and
 * master styles become maps keyed by level. read_paragraphs goes through read_paragraph to
 * read_run, and written runs and style defaults share read_run_properties, so both get the same
 * formatting fields. The level readers try lvl1pPr to lvl9pPr in order and leave out levels that
 * have nothing for them to report. No state is kept between calls, and absent elements travel as
 * null pointers through the xml helpers.
 */
#include "wps_presentation_scoring/model/text_parsers.h"

#include <algorithm>

#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

std::string level_element(int level) { return "lvl" + std::to_string(level) + "pPr"; }

// Sets formatting only; the text is left to the caller. The properties may be null, as when a run
// has no rPr, and the fields are still set from the results for null.
void read_run_properties(ModelNode& run, const XmlElement* properties, const ModelNode* theme)
{
    run.set("font", theme_font(xml::text_attr(xml::child(properties, Ns::a, "latin"), "typeface"), theme));
    run.set("east_asian_font", theme_font(xml::text_attr(xml::child(properties, Ns::a, "ea"), "typeface"), theme));
    // The size is written in hundredths of a point, so 1800 becomes 18.0.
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

NodePtr read_run(const XmlElement& element, const ModelNode* theme)
{
    NodePtr run = make_node("RunModel");
    // A break returns early with only text, flag and language set. Its "\n" is what puts the line
    // break into the paragraph text that read_paragraph joins.
    if (xml::is(element, Ns::a, "br")) {
        run->set("text", "\n");
        run->set("is_break", true);
        run->set("language", xml::text_attr(xml::child(&element, Ns::a, "rPr"), "lang"));
        return run;
    }
    const XmlElement* properties = xml::child(&element, Ns::a, "rPr");
    // endParaRPr is consulted only when rPr is absent; the two are not merged.
    if (properties == nullptr) {
        properties = xml::child(&element, Ns::a, "endParaRPr");
    }
    read_run_properties(*run, properties, theme);
    const XmlElement* text = xml::child(&element, Ns::a, "t");
    run->set("text", std::string(text != nullptr ? text->text() : ""));
    return run;
}

// The first name in the list that is present decides the type. The value is the char attribute,
// else the type attribute: a buAutoNum with type "arabicPeriod" gives that word as value. An
// explicit buNone still returns a map, so it stays distinct from null, which means that no bullet
// was declared here.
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

// Handles spacing in points only, so 600 becomes 6.0. Spacing given as a percentage finds no
// spcPts and comes out null, which is what space_before and space_after then hold.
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
    // A percentage becomes a factor, 90000 giving 0.9, and only without one are points tried, 1800
    // giving 18.0. The bare number does not tell which case applied; line_spacing_spec carries the
    // kind.
    base::Value spacing = xml::divided(xml::child(line, Ns::a, "spcPct"), "val", 100000.0);
    if (spacing.is_null()) {
        spacing = points_spacing(line);
    }
    paragraph->set("line_spacing", spacing);
    paragraph->set("line_spacing_spec", read_spacing(line));
    paragraph->set("bullet", read_bullet(properties));
    std::vector<Field> runs;
    std::string text;
    for (const auto* item : element.children()) {
        // Document order matters, as the text is joined while the runs are collected: "A", a break
        // and "B" give "A\nB". Other children such as pPr are passed over.
        if (xml::is(*item, Ns::a, "br") || xml::is(*item, Ns::a, "r") || xml::is(*item, Ns::a, "fld")) {
            NodePtr run = read_run(*item, theme);
            text += run->value("text").as_text();
            runs.emplace_back(run);
        }
    }
    paragraph->set("runs", Field::list(std::move(runs)));
    paragraph->set("space_after", points_spacing(xml::child(properties, Ns::a, "spcAft")));
    paragraph->set("space_before", points_spacing(xml::child(properties, Ns::a, "spcBef")));
    const base::Value level = xml::whole(properties, "lvl");
    // Paragraph levels count from 0, whereas the style maps use keys from "1", so level 0 goes
    // with key "1".
    paragraph->set("level", level.is_null() ? base::Value(0) : level);
    paragraph->set("margin_left", xml::whole(properties, "marL"));
    paragraph->set("indent", xml::whole(properties, "indent"));
    paragraph->set("text", text);
    return paragraph;
}

// Fits both r and fld, which keep their text in a t child; without one the result is empty.
std::string run_text(const XmlElement& run)
{
    const XmlElement* text = xml::child(&run, Ns::a, "t");
    return std::string(text != nullptr ? text->text() : "");
}

// Levels become plain maps here, not nodes as in read_shape_text_styles. A level without defRPr
// still gets an entry, holding just its alignment.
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
        // Must follow the defRPr step, which replaces the whole entry and would discard an
        // alignment set earlier.
        entry.as_map().set("alignment", alignment_word(xml::text_attr(properties, "algn")));
        levels.emplace_back(std::to_string(level), Field(std::move(entry)));
    }
    return Field::map(std::move(levels));
}

// Pairs the XML element name with the result key. Both master readers loop over this table, so its
// order is also the order of their categories.
const std::pair<const char*, const char*> MASTER_STYLES[] = {
    {"titleStyle", "title"}, {"bodyStyle", "body"}, {"otherStyle", "other"}};

} // namespace

NodePtr read_run_style(const XmlElement* properties, const ModelNode* theme)
{
    NodePtr run = make_node("RunModel");
    read_run_properties(*run, properties, theme);
    return run;
}

// The percentage is checked first: 120000 gives kind percent with 1.2, while spcPts 1200 gives
// kind points with 12.0. Null for neither is what lets read_list_line_spacings skip a level.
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

Field read_list_line_spacings(const XmlElement* list_style)
{
    std::vector<std::pair<std::string, Field>> levels;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(list_style, Ns::a, level_element(level));
        // A missing level needs no test of its own: the null pointer passes through both lookups
        // and ends as a null spacing.
        base::Value spacing = read_spacing(xml::child(properties, Ns::a, "lnSpc"));
        if (!spacing.is_null()) {
            levels.emplace_back(std::to_string(level), Field(std::move(spacing)));
        }
    }
    return Field::map(std::move(levels));
}

Field read_shape_text_styles(const XmlElement* list_style, const ModelNode* theme)
{
    std::vector<std::pair<std::string, Field>> levels;
    for (int level = 1; level <= 9; ++level) {
        const XmlElement* properties = xml::child(list_style, Ns::a, level_element(level));
        const XmlElement* defaults = xml::child(properties, Ns::a, "defRPr");
        // A level that has lnSpc but no defRPr is left out here, though read_list_line_spacings
        // still reports it.
        if (defaults == nullptr) {
            continue;
        }
        NodePtr run = read_run_style(defaults, theme);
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
        // Tests the attribute itself, so a level that exists without algn gets no key.
        if (const auto code = xml::attr(properties, "algn")) {
            alignments.set(base::Value(std::to_string(level)), alignment_word(base::Value(*code)));
        }
    }
    return base::Value(std::move(alignments));
}

Field read_master_text_styles(const XmlElement* root, const ModelNode* theme)
{
    std::vector<std::pair<std::string, Field>> categories;
    const XmlElement* styles = xml::child(root, Ns::p, "txStyles");
    for (const auto& [element, key] : MASTER_STYLES) {
        if (const XmlElement* style = xml::child(styles, Ns::p, element)) {
            Field levels = master_category(*style, theme);
            // A style element without any level adds no category, unlike in
            // read_master_line_spacings.
            if (!levels.entries().empty()) {
                categories.emplace_back(key, std::move(levels));
            }
        }
    }
    return Field::map(std::move(categories));
}

// Keeps a category for each style element present, even when no level declares a spacing and its
// map is empty.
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

// Builds the same text as read_paragraph without creating nodes. Both must treat breaks, runs and
// fields alike, or hyperlink texts would stop matching the paragraph texts.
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

// Climbs from the link's parent. Inside a run or field the answer is that item's text; inside pPr
// or endParaRPr, which have no text of their own, it is the text of the whole paragraph. Reaching
// the shape first, as with a link on the shape itself, gives null.
base::Value hyperlink_anchor_text(const XmlElement& link, const XmlElement& shape)
{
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

} // namespace zedo::wps_presentation_scoring
