#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_word_scoring/package_reader.h"

namespace zedo::wps_word_scoring {

/// Theme colour name (dk1, lt1, accent1 ...) → six hexadecimal digits, or null.
using ThemeColors = std::map<std::string, std::optional<std::string>>;

/// Decides the named-property rules of the four-mountains document: reads the candidate once, computes a
/// fixed table of properties (page, title, headings, bodies, caption, table, header, footer, text-box shape)
/// and compares each rule's property with its expectation.
class Reference14Evaluator {
public:
    /// Opens the package and computes every property; fails when the package cannot be opened or has no
    /// word/document.xml.
    explicit Reference14Evaluator(const std::filesystem::path& document_path);

    /// {correct, candidate_answer} for a rule with `reference_property`, `expected`, `tolerance` and
    /// optionally `reference_checks`. Raises ValueError for a property with a recorded error or not in the
    /// table, and for a tolerance that is not a number.
    base::Value evaluate(const base::Value& rule) const;

    /// The property table: name → value.
    const base::Map& values() const { return m_values; }
    /// Name → message for the properties that could not be computed.
    const std::map<std::string, std::string>& errors() const { return m_errors; }

private:
    void compute();
    void compute_page(const formats::XmlElement& root);
    void compute_paragraph_families(const formats::XmlElement* body);
    void compute_table(const formats::XmlElement& root);
    void compute_header_footer(const formats::XmlElement& root);
    void compute_shape(const formats::XmlElement* body);
    void compute_shape_line(const formats::XmlElement* line);
    void record_error(std::initializer_list<std::string> names, const std::string& message);

    DocxPackage m_package;
    formats::XmlDocument m_document;
    ThemeColors m_theme;
    base::Map m_values;
    std::map<std::string, std::string> m_errors;
};

/// The thirteen properties of one paragraph (null values when `paragraph` is null); run properties are lists
/// with one entry per direct child run that has text. Colours are resolved against `theme` when given.
base::Map reference14_paragraph_properties(const formats::XmlElement* paragraph, const ThemeColors* theme);

/// The effective colour of a `w:color` element as six upper-case hexadecimal digits, or nothing: the theme's
/// colour (with its tint or shade applied in HLS space) when it names one, else its `val`.
std::optional<std::string> reference14_color(const formats::XmlElement* color, const ThemeColors* theme);

/// The colour scheme of a theme part's root.
ThemeColors reference14_theme(const formats::XmlElement& root);

/// The text-effect test of the title paragraph: black fill, white solid outline and a 1 pt blur, 3 pt shadow
/// at 0 or 45 degrees on every run with text.
bool reference14_title_effect(const formats::XmlElement* paragraph);

} // namespace zedo::wps_word_scoring
