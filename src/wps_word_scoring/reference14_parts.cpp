/*
 * Fills m_values with facts about the header, footer, page and anchored shape of a word-processing
 * package. The header, the footer and the background picture are reached through the relationships
 * of word/document.xml, while page geometry and the shape are read from the document tree passed
 * in. The XML readers accept null elements, so lookups are chained without tests and a missing
 * piece ends as false, null or an absent key. compute_shape passes the outline element on to
 * compute_shape_line. Errors caught or found here are filed by record_error under the keys they
 * concern.
 */
#include <cmath>

#include "base/text.h"
#include "wps_spreadsheet_scoring/theme_colors.h"
#include "wps_word_scoring/reference14.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

// The internal part a relationship of word/document.xml points to, when it exists.
std::optional<std::string> internal_target(const DocxPackage& package, const base::Map& relationships,
                                           const std::optional<std::string>& id)
{
    // Without an id there is no lookup, so a document that lacks the reference ends here as "no
    // target".
    const base::Value* record = id ? relationships.find(*id) : nullptr;
    // The record is expected to carry both target_mode and target, as neither is tested before
    // use. An external target lies outside the package and cannot be opened as a part.
    if (record == nullptr || record->get("target_mode")->as_text() == "External") {
        return std::nullopt;
    }
    const std::string& target = record->get("target")->as_text();
    try {
        // A leading slash counts from the package root, anything else from the folder of
        // document.xml: "/word/header1.xml" and "header1.xml" both become "word/header1.xml". A
        // name the normaliser rejects throws, and the catch turns that into the same answer as a
        // missing part.
        const std::string name =
            normalise_docx_part_name(!target.empty() && target.front() == '/' ? target.substr(1) : "word/" + target);
        if (package.has_part(name)) {
            return name;
        }
    } catch (const DocxPackageError&) {
    }
    return std::nullopt;
}

// Sections are tried in document order and those without such a reference are passed over. The
// type of the reference is not looked at, so a first-page header wins if it stands first. A
// reference without r:id ends the search with nothing.
std::optional<std::string> first_reference_id(const XmlElement& root, std::string_view kind)
{
    for (const XmlElement* section : wxml::descendants(&root, ns::w, "sectPr")) {
        if (const XmlElement* reference = child(section, ns::w, kind)) {
            return wxml::attr(reference, ns::r, "id");
        }
    }
    return std::nullopt;
}

// True when the object is aligned to the centre of the named base. An object placed by a numeric
// offset has no align element and gives false, even if it happens to sit in the middle.
bool positioned(const XmlElement* anchor, std::string_view relative_from)
{
    const XmlElement* position = child(anchor, ns::wp, "positionH");
    const XmlElement* align = child(position, ns::wp, "align");
    return wxml::attr(position, "", "relativeFrom") == std::optional<std::string>(relative_from) && align != nullptr &&
           base::strip(align->text()) == "center";
}

// A field is stored either as instrText between field characters or as the instr attribute of
// fldSimple, so both are gathered. Codes are trimmed and upper-cased, so " page " becomes "PAGE";
// has_field relies on this and needs its name in capitals.
std::vector<std::string> field_codes(const XmlElement& root)
{
    std::vector<std::string> codes;
    for (const XmlElement* item : wxml::descendants(&root, ns::w, "instrText")) {
        codes.push_back(base::to_upper(base::strip(item->text())));
    }
    for (const XmlElement* item : wxml::descendants(&root, ns::w, "fldSimple")) {
        codes.push_back(base::to_upper(base::strip(wxml::wattr(item, "instr").value_or(""))));
    }
    return codes;
}

bool has_field(const std::vector<std::string>& codes, std::string_view name)
{
    for (const std::string& code : codes) {
        // The character after the name must be a space or the end, otherwise "PAGEREF _Toc1" would
        // pass as PAGE. The size test comes first and keeps the index inside the string.
        if (code.rfind(name, 0) == 0 &&
            (code.size() == name.size() || base::is_space(static_cast<unsigned char>(code[name.size()])))) {
            return true;
        }
    }
    return false;
}

} // namespace

void Reference14Evaluator::compute_header_footer(const XmlElement& root)
{
    const base::Map relationships = m_package.relationships("word/document.xml");
    // Defaults go in before any part is opened, so these four keys have a value even when there is
    // no header or footer.
    m_values.set("header.title", false);
    m_values.set("header.alignment", base::Value::list());
    m_values.set("footer.page_format", false);
    m_values.set("footer.centered", false);
    // Header and footer have separate try blocks, so a header that cannot be read does not keep
    // the footer from being judged.
    try {
        const auto header = internal_target(m_package, relationships, first_reference_id(root, "headerReference"));
        if (const auto document = header ? m_package.xml(*header) : std::nullopt) {
            m_values.set("header.title", wxml::w_text(&document->root()).find("中国四大名山") != std::string::npos);
            base::Value alignments = base::Value::list();
            for (const XmlElement* paragraph : wxml::descendants(&document->root(), ns::w, "p")) {
                // Blank paragraphs are left out so that they do not add alignments of their own. A
                // paragraph with text but no jc adds null, which keeps one entry per paragraph
                // with text.
                if (!base::strip(wxml::w_text(paragraph)).empty()) {
                    alignments.append(wxml::wtext(child(child(paragraph, ns::w, "pPr"), ns::w, "jc"), "val"));
                }
            }
            m_values.set("header.alignment", std::move(alignments));
        }
    } catch (const base::ValueError& error) {
        record_error({"header.title", "header.alignment"}, error.what());
    }
    try {
        const auto footer = internal_target(m_package, relationships, first_reference_id(root, "footerReference"));
        if (const auto document = footer ? m_package.xml(*footer) : std::nullopt) {
            const std::string text = wxml::w_text(&document->root());
            const auto codes = field_codes(document->root());
            // The three characters may stand in any order, but both fields must be real: typed
            // digits do not count. NUMPAGES cannot stand in for PAGE, because has_field matches
            // from the start of the code.
            m_values.set("footer.page_format", text.find("第") != std::string::npos &&
                                                   text.find("页") != std::string::npos &&
                                                   text.find("共") != std::string::npos && has_field(codes, "PAGE") &&
                                                   has_field(codes, "NUMPAGES"));
            m_values.set("footer.centered", positioned(wxml::descendant(&document->root(), ns::wp, "anchor"), "margin"));
        }
    } catch (const base::ValueError& error) {
        record_error({"footer.page_format", "footer.centered"}, error.what());
    }
}

void Reference14Evaluator::compute_page(const XmlElement& root)
{
    // Takes the first section in document order. With no section at all, no page geometry keys are
    // written here.
    if (const XmlElement* section = wxml::descendant(&root, ns::w, "sectPr")) {
        const base::Value record = section_model(*section);
        for (const auto& [key, value] : record.as_map()) {
            m_values.set("page." + key.as_text(), value);
        }
    }
    // The background is looked for directly under the root first, then inside the body.
    const XmlElement* background = child(&root, ns::w, "background");
    if (background == nullptr) {
        background = child(child(&root, ns::w, "body"), ns::w, "background");
    }
    const XmlElement* fill = child(child(background, ns::v, "background"), ns::v, "fill");
    // The conditions must hold together, and the texts are compared exactly. The picture lookup
    // comes last, so relationships are read again only when the attributes already match, and a
    // picture whose part is missing fails.
    const bool textured = fill != nullptr && wxml::attr(fill, "", "type") == std::optional<std::string>("tile") &&
                          wxml::attr(fill, ns::o, "title") == std::optional<std::string>("paper2") &&
                          wxml::wattr(background, "color") == std::optional<std::string>("F8F5F4") &&
                          internal_target(m_package, m_package.relationships("word/document.xml"),
                                          wxml::attr(fill, ns::r, "id"))
                              .has_value();
    m_values.set("page.paper2_texture", textured);
}

void Reference14Evaluator::compute_shape(const XmlElement* body)
{
    const XmlElement* anchor = nullptr;
    for (const XmlElement* paragraph : wxml::children(body, ns::w, "p")) {
        for (const XmlElement* run : wxml::children(paragraph, ns::w, "r")) {
            // Keeps the first anchor found and ignores later ones. Only runs directly in body
            // paragraphs are searched, so an anchor inside a table is not seen.
            anchor = anchor != nullptr ? anchor : wxml::descendant(run, ns::wp, "anchor");
        }
    }
    const XmlElement* shape = wxml::descendant(anchor, ns::wps, "wsp");
    const XmlElement* properties = child(shape, ns::wps, "spPr");
    const XmlElement* extent = child(anchor, ns::wp, "extent");
    // Lengths are stored in EMU, 360000 to the centimetre, so cx="3600000" is 10 cm. A missing or
    // unreadable size gives null, not zero.
    auto emu = [&](std::string_view key) {
        const auto text = wxml::attr(extent, "", key);
        const auto number = text ? wxml::parse_float(*text) : std::nullopt;
        return number ? base::Value(emu_to_cm(*number)) : base::Value();
    };
    const auto geometry = wxml::attr(child(properties, ns::a, "prstGeom"), "", "prst");
    m_values.set("shape.geometry", geometry ? base::Value(*geometry) : base::Value());
    m_values.set("shape.width_cm", emu("cx"));
    m_values.set("shape.height_cm", emu("cy"));
    const XmlElement* text_paragraph =
        child(child(child(shape, ns::wps, "txbx"), ns::w, "txbxContent"), ns::w, "p");
    // The first paragraph of the text box must equal the title exactly; the header test above is
    // content with finding it inside longer text.
    m_values.set("shape.title", text_paragraph != nullptr && wxml::w_text(text_paragraph) == "中国四大名山");
    for (const auto& [key, value] : reference14_paragraph_properties(text_paragraph, &m_theme)) {
        m_values.set("shape." + key.as_text(), value);
    }
    compute_shape_line(child(properties, ns::a, "ln"));
    m_values.set("shape.page_centered", positioned(anchor, "page"));
}

namespace {

// Whether `rgb` (six hexadecimal digits) is accent 1 of the document's theme, else of the standard Office
// scheme, 25 % darker, within the programs' rounding: a word processor that cannot write a theme colour saves
// the RGB its picker showed for "蓝色，个性色1，深色25%".
bool accent1_darker_quarter(const ThemeColors& theme, const std::string& rgb)
{
    // An accent1 entry without a colour is treated like a missing one, and the standard scheme is
    // used.
    const auto found = theme.find("accent1");
    const auto accent = found != theme.end() && found->second
                            ? wps_spreadsheet_scoring::rgb_from_hex(*found->second)
                            : wps_spreadsheet_scoring::rgb_from_hex(wps_spreadsheet_scoring::STANDARD_THEME_COLORS[wps_spreadsheet_scoring::FIRST_ACCENT]);
    const auto stored = wps_spreadsheet_scoring::rgb_from_hex(rgb);
    // A colour text that does not parse gives false. The comparison allows for rounding because
    // programs differ slightly when they darken a colour.
    return accent && stored && wps_spreadsheet_scoring::close_to(*stored, wps_spreadsheet_scoring::tinted(*accent, -0.25));
}

} // namespace

void Reference14Evaluator::compute_shape_line(const XmlElement* line)
{
    const auto dash = wxml::attr(child(line, ns::a, "prstDash"), "", "val");
    // DrawingML lets defaults be left out, so an absent cmpd counts as "sng" and an absent
    // prstDash as solid. An absent line element is still false.
    m_values.set("shape.stroke_solid", line != nullptr && wxml::attr(line, "", "cmpd").value_or("sng") == "sng" &&
                                           child(line, ns::a, "noFill") == nullptr && (!dash || *dash == "solid"));
    const auto width = wxml::attr(line, "", "w");
    const auto width_number = width ? wxml::parse_float(*width) : std::nullopt;
    // One point is 12700 EMU, so w="28575" gives 2.25.
    m_values.set("shape.stroke_width_pt", width_number ? base::Value(*width_number / 12700.0) : base::Value());
    const XmlElement* solid = child(line, ns::a, "solidFill");
    const XmlElement* scheme = child(solid, ns::a, "schemeClr");
    const auto rgb = wxml::attr(child(solid, ns::a, "srgbClr"), "", "val");
    // Accepts the theme reference with lumMod 75000, the fixed colour 2E75B6 under any theme, or a
    // stored colour that matches the darkened accent.
    m_values.set("shape.stroke_accent1_dark25",
                 (wxml::attr(scheme, "", "val") == std::optional<std::string>("accent1") &&
                  wxml::attr(child(scheme, ns::a, "lumMod"), "", "val") == std::optional<std::string>("75000")) ||
                     (rgb && (base::to_upper(*rgb) == "2E75B6" || accent1_darker_quarter(m_theme, *rgb))));
    // Searched at any depth, since alpha sits inside whichever colour element is used. No alpha
    // means fully opaque.
    const XmlElement* alpha = wxml::descendant(line, ns::a, "alpha");
    if (alpha == nullptr) {
        m_values.set("shape.stroke_transparency", 0.0);
        return;
    }
    const auto text = wxml::attr(alpha, "", "val");
    const auto number = text ? wxml::parse_float(*text) : std::nullopt;
    // Alpha is opacity in thousandths of a percent: 40000 gives 0.4 and so a transparency of 0.6.
    // NAN stands for a missing or unreadable number, so the one range test below covers that case
    // as well as inf and nan texts.
    const double fraction = number ? *number / 100000.0 : NAN;
    if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0) {
        record_error({"shape.stroke_transparency"}, "shape line alpha is not a finite percentage");
    } else {
        m_values.set("shape.stroke_transparency", 1.0 - fraction);
    }
}

} // namespace zedo::wps_word_scoring
