/*
 * Checks that the headers a document really uses carry a single-line bottom border. It reads the
 * styles, settings and relationships first, then walks the sections in document order to resolve
 * the header kinds in force to a set of part names, and finally examines the paragraphs of each
 * part. A border can come from the paragraph or from its style chain. An unusable header reference
 * ends the check with a wrong answer, whereas a broken style chain raises.
 */
#include <set>

#include "base/errors.h"
#include "base/text.h"
#include "wps_word_scoring/legacy_sync_guard.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::XmlElement;
using wxml::child;

namespace {

// An absent element means off, but an element present without a val attribute means on.
bool flag_element(const XmlElement* element)
{
    if (element == nullptr) {
        return false;
    }
    return guarded_on_off(wxml::wattr(element, "val"), true);
}

// The pointers lead into the parsed styles document, which must outlive this struct;
// header_bottom_borders keeps both as locals for that reason.
struct Styles {
    std::map<std::string, const XmlElement*> by_id;
    std::optional<std::string> default_paragraph;
};

Styles read_styles(const formats::XmlDocument* document)
{
    Styles styles;
    if (document == nullptr) {
        return styles;
    }
    for (const XmlElement* style : wxml::children(&document->root(), ns::w, "style")) {
        const auto id = wxml::wattr(style, "styleId");
        if (!id) {
            continue;
        }
        // When an id occurs twice, the later style replaces the earlier one.
        styles.by_id[*id] = style;
        const auto marked = wxml::wattr(style, "default");
        // The first paragraph style marked as default wins. The separate test of marked matters:
        // with a fallback of true, a style without the attribute would otherwise count as the
        // default.
        if (!styles.default_paragraph && wxml::wattr(style, "type") == std::optional<std::string>("paragraph") &&
            marked && guarded_on_off(marked, true)) {
            styles.default_paragraph = *id;
        }
    }
    return styles;
}

// Serves paragraphs and styles alike, since both hold their paragraph properties as a direct
// child.
const XmlElement* bottom_border(const XmlElement* element)
{
    return child(child(child(element, ns::w, "pPr"), ns::w, "pBdr"), ns::w, "bottom");
}

// The effective bottom border of a header paragraph: its own, else the first along its style chain.
std::optional<std::string> effective_border(const XmlElement& paragraph, const Styles& styles)
{
    // An own border settles the matter whatever its value, so "none" on the paragraph hides a
    // "single" in its style.
    if (const XmlElement* own = bottom_border(&paragraph)) {
        return wxml::wattr(own, "val").value_or("");
    }
    std::optional<std::string> style_id = wxml::wattr(child(child(&paragraph, ns::w, "pPr"), ns::w, "pStyle"), "val");
    // A paragraph that names no style takes the default paragraph style, if there is one.
    if (!style_id) {
        style_id = styles.default_paragraph;
    }
    std::set<std::string> seen;
    while (style_id) {
        // Styles A based on B and B based on A would loop forever; the second visit to A raises
        // instead. The error arises only if no border was found earlier in the chain.
        if (!seen.insert(*style_id).second) {
            throw base::ValueError("header paragraph style inheritance is cyclic");
        }
        const auto found = styles.by_id.find(*style_id);
        if (found == styles.by_id.end()) {
            throw base::ValueError("referenced header paragraph style is missing");
        }
        if (const XmlElement* border = bottom_border(found->second)) {
            return wxml::wattr(border, "val").value_or("");
        }
        style_id = wxml::wattr(child(found->second, ns::w, "basedOn"), "val");
    }
    return std::nullopt;
}

// The header part named by a relationship id, or the reason it is not usable.
std::variant<std::string, const char*> header_part(const DocxPackage& package, const base::Map& relationships,
                                                   const std::string& id)
{
    const base::Value* record = relationships.find(id);
    const std::string type = record != nullptr ? record->get("type")->as_text() : "";
    // Only the last seven characters of the type are compared. The size test has to come first,
    // because the subtraction would wrap around for a shorter text.
    if (record == nullptr || record->get("target_mode")->as_text() == "External" ||
        type.size() < 7 || type.compare(type.size() - 7, 7, "/header") != 0) {
        return "有效页眉引用缺失或无效";
    }
    const std::string& target = record->get("target")->as_text();
    // A leading slash marks a target counted from the package root; others are relative to the
    // folder of the main document. Thus "header1.xml" and "/word/header1.xml" both lead to
    // "word/header1.xml". A name the normaliser rejects with DocxPackageError is reported as a
    // missing part.
    try {
        const std::string name =
            normalise_docx_part_name(!target.empty() && target.front() == '/' ? target.substr(1) : "word/" + target);
        if (name.rfind("word/", 0) == 0 && package.has_part(name)) {
            return name;
        }
    } catch (const DocxPackageError&) {
    }
    return "实际引用的页眉部件缺失";
}

} // namespace

base::Value header_bottom_borders(const DocxPackage& package)
{
    const auto document = package.xml("word/document.xml");
    if (!document) {
        throw DocxPackageError("DOCX package has no word/document.xml");
    }
    const base::Map relationships = package.relationships("word/document.xml");
    const auto styles_document = package.xml("word/styles.xml");
    const Styles styles = read_styles(styles_document ? &*styles_document : nullptr);
    const auto settings = package.xml("word/settings.xml");
    const bool even_odd = settings && flag_element(child(&settings->root(), ns::w, "evenAndOddHeaders"));
    // Declared outside the section loop on purpose: a section without a reference of some kind
    // inherits that of the section before it. Resetting the map for each section would lose this.
    std::map<std::string, std::string> references;
    std::set<std::string> parts;
    for (const XmlElement* section : wxml::descendants(&document->root(), ns::w, "sectPr")) {
        for (const XmlElement* reference : wxml::children(section, ns::w, "headerReference")) {
            references[wxml::wattr(reference, "type").value_or("default")] =
                wxml::attr(reference, ns::r, "id").value_or("");
        }
        // The default header is required in each section, the first-page one only where titlePg is
        // on, and the even one only when the document-wide setting is on. References of inactive
        // kinds are not checked.
        std::vector<std::string> kinds = {"default"};
        if (flag_element(child(section, ns::w, "titlePg"))) {
            kinds.push_back("first");
        }
        if (even_odd) {
            kinds.push_back("even");
        }
        for (const std::string& kind : kinds) {
            const auto found = references.find(kind);
            const auto part = header_part(package, relationships, found == references.end() ? "" : found->second);
            if (const auto* reason = std::get_if<const char*>(&part)) {
                return guard_answer(false, *reason);
            }
            // Sections that share a header add the same name, so the part is examined once.
            parts.insert(std::get<std::string>(part));
        }
    }
    if (parts.empty()) {
        return guard_answer(false, "文档没有有效页眉");
    }
    base::Map borders;
    bool correct = true;
    for (const std::string& part : parts) {
        const auto header = package.xml(part);
        base::Value values = base::Value::list();
        for (const XmlElement* paragraph : wxml::children(header ? &header->root() : nullptr, ns::w, "p")) {
            // Paragraphs without a border are left out and do no harm by themselves.
            if (const auto border = effective_border(*paragraph, styles)) {
                values.append(*border);
                correct = correct && *border == "single";
            }
        }
        // A part needs at least one border, and each one found must be "single": one bordered
        // paragraph among plain ones passes, "single" beside "double" fails.
        correct = correct && values.size() > 0;
        borders.set(part, std::move(values));
    }
    return guard_answer(correct, base::Value(std::move(borders)));
}

} // namespace zedo::wps_word_scoring
