#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/reference14.h"

// The read-only views of a candidate document that the Word chapter checks read: top-level paragraphs with
// their style and property chains, the Heading 1 style, effective font sizes and first-line indents, and the
// counted automatic numbering of every paragraph.
namespace zedo::subjects::word_chapter {

using base::Value;
using formats::XmlElement;

/// The paragraphs and styles of one document. Every lookup that meets a faulty style table raises ValueError.
class DocumentView {
public:
    /// Reads word/document.xml (required: "Word document body is missing") and word/styles.xml (optional).
    explicit DocumentView(const wps_word_scoring::DocxPackage& package);

    /// The direct `p` children of the body, in order.
    const std::vector<const XmlElement*>& paragraphs() const { return m_paragraphs; }
    /// The unique paragraph whose text starts with (or, when `exact`, equals) `prefix`; null when there is
    /// none, ValueError "target Word paragraph is ambiguous: <prefix>" when there are several.
    const XmlElement* unique_paragraph(const std::string& prefix, bool exact = false) const;
    /// The paragraph's own `pPr`, then the `pPr` of each style in the chain of its `pStyle`.
    std::vector<const XmlElement*> property_chain(const XmlElement* paragraph) const;
    /// The style named `id`, then the style it is based on, and so on; empty without an id.
    std::vector<const XmlElement*> style_chain(const std::optional<std::string>& id) const;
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
    NumberingView(const wps_word_scoring::DocxPackage& package, const DocumentView& document);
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

/// The readable text of a value: "未设置" for null, "是"/"否", list items joined with "；", objects as
/// canonical JSON, numbers as their shortest decimal text.
std::string readable(const Value& value);
/// The text, or the readable text of null when there is none.
std::string readable_text(const std::optional<std::string>& text);
/// Whether two values have the same canonical JSON text.
bool canonical_equal(const Value& a, const Value& b);

/// The content root of the Word chapter scorer: `asset_root`, else the chapter module root, resolved.
std::filesystem::path content_root_of(const std::optional<std::filesystem::path>& asset_root);
/// Every reviewed-profile check of `validate_word_chapter_scoring` against the source bank under `root`
/// (already resolved); the selected source rules.
Value selected_source_rules(const Value& record, const std::filesystem::path& root);
/// Exact hundredths of a Word chapter rule's units; positive, else ValueError.
std::int64_t word_units_to_hundredths(const Value& units);

/// One condition's detail: the texts, `status` ("correct", "wrong" or "incomplete"), `correct` and the
/// Chinese `result` of the status.
Value make_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
                  const std::string& knowledge_point, const std::string& logic, const std::string& status);
/// A decided detail: status "correct" or "wrong".
Value decided_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
                     const std::string& knowledge_point, const std::string& logic, bool correct);

/// The details of one check (see the scorer): each detail has requirement, standard and candidate answers,
/// knowledge point, logic, status, correct and result.
Value numbering_details(const Value& check, const DocumentView& document, const NumberingView& numbering,
                        bool with_indent_detail);
Value heading_details(const Value& check, const DocumentView& document);
Value reference_details(const Value& rule, const wps_word_scoring::Reference14Evaluator& evaluator);
/// The undecided details of a numbering check, with `error` as candidate answer.
Value numbering_incomplete_details(const Value& check, bool with_indent_detail, const std::string& error);
/// The details of a check that could not be decided, with `error` as candidate answer.
Value incomplete_details(const Value& check, const Value& rule, const std::string& error);
/// The score row of a rule worth `hundredths` from its details; `status` overrides the derived one.
Value score_row(const Value& rule, std::int64_t hundredths, const Value& details,
                const std::optional<std::string>& status = {});

} // namespace zedo::subjects::word_chapter
