#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wps_spreadsheet_scoring/package/numeric_text.h"

namespace zedo::wps_spreadsheet_scoring {

/// One token of a number-format code.
struct FormatToken {
    enum class Kind { Protected, Literal, Bracket, Syntax };
    Kind kind = Kind::Syntax;
    std::string text;
};

using FormatSection = std::vector<FormatToken>;

/// Splits a code into sections of tokens: "\", "_" and "*" protect the next character, double quotes make a
/// literal (doubled quotes stand for one), "[...]" a bracket, ";" separates sections. Always one section at least.
std::vector<FormatSection> tokenize_number_format(std::string_view code);

/// The built-in codes by format id, 0 to 49; ids without a built-in code map to nullopt.
const std::vector<std::pair<std::int64_t, std::optional<std::string>>>& builtin_number_formats();

/// Whether a format id always shows a date (14 to 22, 27 to 36, 45 to 47).
bool is_date_format_id(std::optional<std::int64_t> id);

/// The value a format is evaluated for.
struct FormatValue {
    enum class Kind { None, Text, Number };
    Kind kind = Kind::None;
    /// For Number: the value as decimal text (an integer, a decimal or any text a cell holds).
    std::string number_text;

    static FormatValue none() { return {}; }
    static FormatValue text() { return {Kind::Text, {}}; }
    static FormatValue number(std::string text) { return {Kind::Number, std::move(text)}; }
};

/// Which section applies to a value and why.
struct SectionChoice {
    std::optional<std::size_t> index;
    /// "text", "default", "positional", "conditional", "fallback" or "unmatched".
    std::string kind;
};

/// Chooses the section of a tokenised code for a value: by sign, by the bracket conditions of the first three
/// sections, or the fourth (text) section for text.
SectionChoice choose_section(const std::vector<FormatSection>& sections, const FormatValue& value);

/// A bracket condition of a section, such as "[>=60]".
struct SectionCondition {
    std::string op;
    NumericLexeme operand;
};

/// The sections of one code with their bracket conditions read once, for choosing a section for many values.
class SectionChooser {
public:
    explicit SectionChooser(std::vector<FormatSection> sections);

    const std::vector<FormatSection>& sections() const { return m_sections; }
    /// `choose_section(sections(), value)`.
    SectionChoice choose(const FormatValue& value) const;
    /// The same for a number value whose text is already lexed.
    SectionChoice choose_number(const NumericLexeme& number) const;

private:
    std::vector<FormatSection> m_sections;
    // The conditions of the first three sections, and whether any of them has one.
    std::vector<std::optional<SectionCondition>> m_conditions;
    bool m_any_condition = false;
};

/// The semantic summary of a number format evaluated for one value.
struct NumberFormatSummary {
    std::optional<std::int64_t> id;
    std::optional<std::string> code;
    std::string kind;
    std::optional<long long> decimal_places;
    bool thousands_separator = false;
    bool is_percent = false;
    bool is_date = false;
    std::optional<std::string> date_display_kind;
    bool is_text = false;
    bool is_currency = false;
    std::optional<std::string> currency_symbol;
    std::optional<std::size_t> selected_section_index;
    std::string selection_kind;
};

/// `_number_format_model`: the section choice, the date test and the summary of a format for a value.
NumberFormatSummary evaluate_number_format(std::optional<std::int64_t> id, const std::optional<std::string>& code,
                                           const FormatValue& value);

} // namespace zedo::wps_spreadsheet_scoring
