#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml_tree.h"
#include "wps_word_scoring/package_reader.h"

// Read-only views of a document's top-level paragraphs with their style and property chains, the Heading 1
// style, effective font sizes and first-line indents, and the counted automatic numbering of every paragraph.
// The document model's list and style records and the Word chapter checks both read them.
namespace zedo::wps_word_scoring {

using formats::XmlElement;

/// The paragraphs and styles of one document. Every lookup that meets a faulty style table raises ValueError.
class DocumentView {
public:
    /// Reads word/document.xml (required: "Word document body is missing") and word/styles.xml (optional).
    explicit DocumentView(const DocxPackage& package);

    /// The root of word/document.xml.
    const XmlElement& root() const { return m_document->root(); }
    /// The direct `p` children of the body, in order.
    const std::vector<const XmlElement*>& paragraphs() const { return m_paragraphs; }
    /// The unique paragraph whose text starts with (or, when `exact`, equals) `prefix`; null when there is
    /// none, ValueError "target Word paragraph is ambiguous: <prefix>" when there are several.
    const XmlElement* unique_paragraph(const std::string& prefix, bool exact = false) const;
    /// The paragraph's own `pPr`, then the `pPr` of each style in the chain of its `pStyle`.
    std::vector<const XmlElement*> property_chain(const XmlElement* paragraph) const;
    /// The style named `id`, then the style it is based on, and so on; empty without an id.
    std::vector<const XmlElement*> style_chain(const std::optional<std::string>& id) const;
    /// The style with this id, or null.
    const XmlElement* style(const std::string& id) const;
    /// Whether the document has a styles part.
    bool has_styles() const { return m_styles.has_value(); }
    /// The single paragraph style named Heading 1 (in English or Chinese), or null.
    const XmlElement* heading1_style() const;
    /// Effective font size in half-points of the paragraph's runs with text; they must agree.
    double font_size(const XmlElement* paragraph) const;
    /// First-line indent in characters along the paragraph's property chain with `level_properties` appended;
    /// nothing for a hanging indent or when no first-line indent is set.
    std::optional<double> first_line_chars(const XmlElement* paragraph, const XmlElement* level_properties) const;

private:
    const XmlElement* default_paragraph_style() const;
    std::optional<double> size_along(const std::vector<const XmlElement*>& styles) const;

    std::optional<formats::XmlDocument> m_document;
    std::optional<formats::XmlDocument> m_styles;
    std::vector<const XmlElement*> m_paragraphs;
    std::map<std::string, const XmlElement*> m_styles_by_id;
};

/// The automatic numbering of one paragraph.
struct ParagraphNumbering {
    std::string num_id;
    std::int64_t level = 0;
    std::optional<std::string> format;
    std::string level_text;
    const XmlElement* level_properties = nullptr;
    std::int64_t number = 0;
};

/// The numbering of every top-level paragraph, counted in document order. Building raises ValueError for a
/// numbered paragraph whose definition is missing, linked or ambiguous.
class NumberingView {
public:
    NumberingView(const DocxPackage& package, const DocumentView& document);
    /// The paragraph's numbering, or null when it is not numbered.
    const ParagraphNumbering* of(const XmlElement* paragraph) const;

private:
    std::optional<ParagraphNumbering> resolve(const XmlElement* paragraph, const DocumentView& document) const;

    std::optional<formats::XmlDocument> m_numbering;
    std::map<std::string, const XmlElement*> m_nums;
    std::map<std::string, const XmlElement*> m_abstracts;
    std::map<const XmlElement*, ParagraphNumbering> m_by_paragraph;
};

/// The `val` of the first element at `path` (local names in the WordprocessingML namespace) under any of
/// `chain`, in order; nothing when no element of the chain has one there, or when it has no `val`.
std::optional<std::string> first_value(const std::vector<const XmlElement*>& chain,
                                       std::initializer_list<std::string_view> path);
/// True for an attribute that is present and not "0", "false" or "off".
bool switched_on(const std::optional<std::string>& value);

/// Whether a number format shows the numbers one to nine as the same Chinese numerals 一 to 九: each program
/// writes its own code for such a list (LibreOffice writes taiwaneseCountingThousand for 一、二、).
bool chinese_counting(const std::optional<std::string>& format);
/// The number as a list of this format shows it: Chinese numerals up to 99 for the Chinese counting formats,
/// letters, Roman numerals, full-width digits, else ASCII digits.
std::string shown_list_number(std::int64_t number, const std::optional<std::string>& format);
/// The label a list level shows for `number`: the level text with its placeholder `%<level + 1>` replaced by
/// the shown number (placeholders of the outer levels are kept as they are).
std::string list_label(const ParagraphNumbering& numbering);

} // namespace zedo::wps_word_scoring
