/*
 * Answers which formatting is in effect for a body paragraph by searching property elements from
 * the nearest to the most general. style_chain follows `basedOn` links, property_chain puts the
 * paragraph's own properties in front of its styles, and first_value and first_line_chars stop at
 * the first element that decides the matter. font_size applies the same idea to each run. Missing
 * styles, cycles and ambiguous matches raise ValueError instead of yielding a guess. The returned
 * pointers refer to elements of the XML trees the view holds, so they are usable only while it
 * lives.
 */
#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/text.h"
#include "wps_word_scoring/paragraph_view.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

namespace {

using base::ValueError;

const XmlElement* wchild(const XmlElement* element, std::string_view local)
{
    return wxml::child(element, ns::w, local);
}

const XmlElement* at_path(const XmlElement* element, std::initializer_list<std::string_view> path)
{
    // A missing step turns `element` into null, which is passed through the remaining steps and
    // returned.
    for (const std::string_view local : path) {
        element = wchild(element, local);
    }
    return element;
}

// The first value of an attribute of `ind` along a chain of property elements.
std::optional<double> indent_attribute(const std::vector<const XmlElement*>& chain, std::string_view name)
{
    for (const XmlElement* properties : chain) {
        if (const std::optional<std::string> value = wxml::wattr(wchild(properties, "ind"), name)) {
            // The first properties that carry the attribute decide: a value that does not parse
            // gives nothing, and the rest of the chain is not consulted.
            return wxml::parse_float(*value);
        }
    }
    return std::nullopt;
}

double checked_size(const std::optional<std::string>& text)
{
    const std::optional<double> size = text ? wxml::parse_float(*text) : std::nullopt;
    if (!size) {
        throw ValueError("effective target font size is unknown");
    }
    // The finiteness test is needed for NaN, which the comparison with zero alone would let
    // through.
    if (!std::isfinite(*size) || *size <= 0) {
        throw ValueError("effective target font size is invalid");
    }
    return *size;
}

} // namespace

std::optional<std::string> first_value(const std::vector<const XmlElement*>& chain,
                                       std::initializer_list<std::string_view> path)
{
    for (const XmlElement* element : chain) {
        if (const XmlElement* found = at_path(element, path)) {
            // The nearest element at the path ends the search even when it has no `val`; the
            // result is then nothing, and more general properties are not asked.
            return wxml::wattr(found, "val");
        }
    }
    return std::nullopt;
}

// An absent value counts as off, and any text other than these three counts as on. Where the mere
// presence of an element means on, the caller has to check that itself.
bool switched_on(const std::optional<std::string>& value)
{
    return value && *value != "0" && *value != "false" && *value != "off";
}

DocumentView::DocumentView(const DocxPackage& package)
    : m_document(package.xml("word/document.xml")), m_styles(package.xml("word/styles.xml"))
{
    const XmlElement* body = m_document ? wchild(&m_document->root(), "body") : nullptr;
    if (body == nullptr) {
        throw ValueError("Word document body is missing");
    }
    // Only direct children of the body are taken, so paragraphs inside table cells are not in this
    // list.
    m_paragraphs = wxml::children(body, ns::w, "p");
    // A document without a styles part is accepted with an empty style map; a paragraph that names
    // a style then raises in style_chain.
    if (!m_styles) {
        return;
    }
    for (const XmlElement* style : wxml::children(&m_styles->root(), ns::w, "style")) {
        if (const std::optional<std::string> id = wxml::wattr(style, "styleId")) {
            if (!m_styles_by_id.emplace(*id, style).second) {
                throw ValueError("duplicate Word style identity");
            }
        }
    }
}

const XmlElement* DocumentView::unique_paragraph(const std::string& prefix, bool exact) const
{
    const XmlElement* found = nullptr;
    for (const XmlElement* paragraph : m_paragraphs) {
        const std::string text = wxml::w_text(paragraph);
        if (exact ? text == prefix : text.starts_with(prefix)) {
            // The scan goes on after the first match in order to detect a second one. Null
            // therefore means no match, and a result is known to be the only one.
            if (found != nullptr) {
                throw ValueError("target Word paragraph is ambiguous: " + prefix);
            }
            found = paragraph;
        }
    }
    return found;
}

std::vector<const XmlElement*> DocumentView::style_chain(const std::optional<std::string>& id) const
{
    std::vector<const XmlElement*> chain;
    std::set<std::string> seen;
    // The step expression runs after the body has pushed a style, so `chain.back()` exists. No id
    // at all gives an empty chain.
    for (std::optional<std::string> next = id; next; next = wxml::wattr(wchild(chain.back(), "basedOn"), "val")) {
        // Without this check, two styles based on each other would keep the loop running forever.
        if (!seen.insert(*next).second) {
            throw ValueError("cyclic Word style inheritance");
        }
        const auto found = m_styles_by_id.find(*next);
        if (found == m_styles_by_id.end()) {
            throw ValueError("referenced Word style is missing");
        }
        chain.push_back(found->second);
    }
    return chain;
}

const XmlElement* DocumentView::style(const std::string& id) const
{
    const auto found = m_styles_by_id.find(id);
    return found == m_styles_by_id.end() ? nullptr : found->second;
}

std::vector<const XmlElement*> DocumentView::property_chain(const XmlElement* paragraph) const
{
    const XmlElement* own = wchild(paragraph, "pPr");
    std::vector<const XmlElement*> chain;
    if (own != nullptr) {
        chain.push_back(own);
    }
    // Styles follow the paragraph's own properties, nearest first; first_value and
    // first_line_chars depend on that order. Styles without a `pPr` add nothing.
    for (const XmlElement* style : style_chain(wxml::wattr(wchild(own, "pStyle"), "val"))) {
        if (const XmlElement* properties = wchild(style, "pPr")) {
            chain.push_back(properties);
        }
    }
    return chain;
}

const XmlElement* DocumentView::heading1_style() const
{
    static const std::set<std::string> names = {"heading 1", "标题1", "标题 1"};
    const XmlElement* found = nullptr;
    for (const auto& [id, style] : m_styles_by_id) {
        const std::optional<std::string> name = wxml::wattr(wchild(style, "name"), "val");
        // The name is stripped and lowercased before the comparison, so "Heading 1" matches
        // "heading 1"; character and table styles are ruled out by their type.
        if (wxml::wattr(style, "type") != "paragraph" || !name ||
            names.count(base::to_lower(base::strip(*name))) == 0) {
            continue;
        }
        if (found != nullptr) {
            throw ValueError("Heading1 style is ambiguous");
        }
        found = style;
    }
    return found;
}

const XmlElement* DocumentView::default_paragraph_style() const
{
    const XmlElement* found = nullptr;
    for (const auto& [id, style] : m_styles_by_id) {
        // A style without a `default` attribute is not the default. Null is returned when no style
        // qualifies.
        if (wxml::wattr(style, "type") == "paragraph" && switched_on(wxml::wattr(style, "default"))) {
            if (found != nullptr) {
                throw ValueError("default paragraph font style is ambiguous");
            }
            found = style;
        }
    }
    return found;
}

std::optional<double> DocumentView::size_along(const std::vector<const XmlElement*>& styles) const
{
    for (const XmlElement* style : styles) {
        if (const XmlElement* size = at_path(style, {"rPr", "sz"})) {
            // The nearest style with a size decides; an unusable value there raises instead of
            // falling back to the parent style.
            return checked_size(wxml::wattr(size, "val"));
        }
    }
    return std::nullopt;
}

double DocumentView::font_size(const XmlElement* paragraph) const
{
    std::optional<std::string> style_id = wxml::wattr(at_path(paragraph, {"pPr", "pStyle"}), "val");
    if (!style_id) {
        // A paragraph that names no style takes the default paragraph style; if there is none
        // either, the id stays empty and the style chain is empty too.
        style_id = wxml::wattr(default_paragraph_style(), "styleId");
    }
    const std::vector<const XmlElement*> paragraph_styles = style_chain(style_id);
    const XmlElement* defaults =
        m_styles ? at_path(&m_styles->root(), {"docDefaults", "rPrDefault", "rPr", "sz"}) : nullptr;
    // Sizes are kept in half-points as stored. The set merges equal ones, so runs of 24 and 24
    // leave one entry, while 24 and 28 leave two and raise below.
    std::set<double> sizes;
    for (const XmlElement* run : wxml::own_descendants(paragraph, ns::w, "r")) {
        // Runs without text do not affect the size. A paragraph made only of such runs leaves the
        // set empty and raises.
        if (wxml::w_text(run).empty()) {
            continue;
        }
        std::optional<double> size;
        if (const XmlElement* own = at_path(run, {"rPr", "sz"})) {
            size = checked_size(wxml::wattr(own, "val"));
        }
        // The order is the run itself, its character style, the paragraph's styles and last the
        // document defaults; a run that finds no size in any of them raises in checked_size.
        if (!size) {
            size = size_along(style_chain(wxml::wattr(at_path(run, {"rPr", "rStyle"}), "val")));
        }
        if (!size) {
            size = size_along(paragraph_styles);
        }
        sizes.insert(size ? *size : checked_size(defaults ? wxml::wattr(defaults, "val") : std::nullopt));
    }
    if (sizes.size() != 1) {
        throw ValueError("effective target font size is missing or mixed");
    }
    return *sizes.begin();
}

std::optional<double> DocumentView::first_line_chars(const XmlElement* paragraph,
                                                     const XmlElement* level_properties) const
{
    std::vector<const XmlElement*> chain = property_chain(paragraph);
    if (level_properties != nullptr) {
        // List level properties go last, so the paragraph and its styles take precedence over
        // them.
        chain.push_back(level_properties);
    }
    // The first-line indent and the hanging indent are one setting: the nearest properties that give either
    // decide it, so a paragraph's own first-line indent overrides the hanging indent of its list level.
    for (const XmlElement* properties : chain) {
        // Looking at one element at a time makes all four attributes come from the same
        // properties, never mixed across levels of the chain.
        const std::vector<const XmlElement*> own{properties};
        const std::optional<double> hanging_chars = indent_attribute(own, "hangingChars");
        const std::optional<double> hanging = indent_attribute(own, "hanging");
        const std::optional<double> chars = indent_attribute(own, "firstLineChars");
        const std::optional<double> twips = indent_attribute(own, "firstLine");
        if (!hanging_chars && !hanging && !chars && !twips) {
            continue;
        }
        // The character-based value outranks the twip one: `hangingChars` 0 cancels `hanging` 420,
        // and the first-line values below are then used. A real hanging indent means there is no
        // first-line indent to report.
        if ((hanging_chars && *hanging_chars != 0) || (!hanging_chars && hanging && *hanging != 0)) {
            return std::nullopt;
        }
        if (chars) {
            // The attribute is in hundredths of a character, so 200 gives 2.0.
            return *chars / 100.0;
        }
        if (twips) {
            // A half-point is 10 twips, so the product is the width of one character: at size 24
            // (12 points) it is 240, and a `firstLine` of 480 gives 2.0. Only this branch needs
            // font_size, and so only it can raise for mixed sizes.
            return *twips / (font_size(paragraph) * 10.0);
        }
        // Reached when only a hanging indent of zero was given, which settles the indent as none.
        return 0.0;
    }
    return std::nullopt;
}

} // namespace zedo::wps_word_scoring
