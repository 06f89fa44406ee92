// Section choice, date detection and the semantic summary of number-format codes.
#include <algorithm>
#include <array>

#include "wps_spreadsheet_scoring/model/number_format.h"
#include "wps_spreadsheet_scoring/package/numeric_text.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using Condition = SectionCondition;

// Tests ASCII digits only, whatever the locale.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// An operand is an optional "-", then digits with an optional fraction, or a point and digits.
bool valid_operand(std::string_view text)
{
    // A leading "-" is stepped over here, so a lone "-" reaches the digit checks with nothing left
    // and fails.
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    const std::size_t integer_begin = i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    const bool has_integer = i > integer_begin;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction_begin = ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
        }
        // Digits on one side of the point are enough: "5." and ".5" pass, while "." and "-." fail.
        if (!has_integer && i == fraction_begin) {
            return false;
        }
    } else if (!has_integer) {
        return false;
    }
    // Anything left after the number, as in "60x", makes the whole operand invalid.
    return i == text.size();
}

// Takes the first bracket that holds an operator directly followed by a valid operand. Other
// brackets, such as a colour name, are passed over and do not end the search.
std::optional<Condition> section_condition(const FormatSection& section)
{
    // Trying ">" on ">=60" would leave "=60", which valid_operand refuses, so a shorter operator
    // cannot take the place of a longer one.
    static const std::array<std::string_view, 6> operators = {"<=", ">=", "<>", "=", "<", ">"};
    for (const FormatToken& token : section) {
        if (token.kind != FormatToken::Kind::Bracket) {
            continue;
        }
        for (std::string_view op : operators) {
            const std::string_view content = token.text;
            if (content.substr(0, op.size()) == op && valid_operand(content.substr(op.size()))) {
                return Condition{std::string(op), lex_number(content.substr(op.size()))};
            }
        }
    }
    return std::nullopt;
}

bool condition_holds(const Condition& condition, const NumericLexeme& value)
{
    // The cell value is the left side: a negative order means it is below the operand.
    const int order = compare_lexemes(value, condition.operand);
    if (condition.op == "<=") {
        return order <= 0;
    }
    if (condition.op == ">=") {
        return order >= 0;
    }
    if (condition.op == "<>") {
        return order != 0;
    }
    if (condition.op == "=") {
        return order == 0;
    }
    // Only "<" and ">" can arrive here, because section_condition stores no operator outside its
    // list.
    return condition.op == "<" ? order < 0 : order > 0;
}

// Zero shares the first section when there are two, but has the third to itself when there are
// three: 0 gives index 0 for two candidates and 2 for three, while -5 gives 1 in both.
std::size_t positional_index(std::size_t candidates, int sign)
{
    if (candidates == 1) {
        return 0;
    }
    if (candidates == 2) {
        return sign >= 0 ? 0 : 1;
    }
    return sign > 0 ? 0 : (sign < 0 ? 1 : 2);
}

SectionChoice choose_by_conditions(const std::vector<std::optional<Condition>>& conditions, const NumericLexeme& value,
                                   std::size_t positional)
{
    // Counts the conditioned sections at the front, stopping at two so that a third section can
    // still be the fallback.
    std::size_t leading = 0;
    while (leading < 2 && leading < conditions.size() && conditions[leading]) {
        ++leading;
    }
    std::optional<std::size_t> fallback;
    // A fallback needs a leading condition and no condition from there on. For "[>=60]a;b" leading
    // is 1 and section 1 is the fallback, so 40 fails the first test and ends there as "fallback".
    const bool none_after = std::none_of(conditions.begin() + static_cast<long>(leading), conditions.end(),
                                         [](const auto& c) { return c.has_value(); });
    if (leading >= 1 && leading < conditions.size() && none_after) {
        fallback = leading;
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (conditions[i] && condition_holds(*conditions[i], value)) {
            return {i, "conditional"};
        }
        // With no fallback, a section without a condition serves only the sign it stands for.
        if (!conditions[i] && i == positional && !fallback) {
            return {i, "positional"};
        }
    }
    if (fallback) {
        return {fallback, "fallback"};
    }
    // Reached, for example, by 50 with "[<0]a;[>100]b", where both conditions fail and no plain
    // section exists.
    return {std::nullopt, "unmatched"};
}

} // namespace

SectionChooser::SectionChooser(std::vector<FormatSection> sections) : m_sections(std::move(sections))
{
    // Counts m_sections, since the parameter has been moved from. A fourth section is left out
    // because it serves text, and the size of m_conditions later tells positional_index how many
    // candidates there are.
    const std::size_t candidates = std::min<std::size_t>(m_sections.size(), 3);
    for (std::size_t i = 0; i < candidates; ++i) {
        m_conditions.push_back(section_condition(m_sections[i]));
        m_any_condition = m_any_condition || m_conditions.back().has_value();
    }
}

SectionChoice SectionChooser::choose(const FormatValue& value) const
{
    if (value.kind == FormatValue::Kind::Text) {
        return m_sections.size() > 3 ? SectionChoice{3, "text"} : SectionChoice{std::nullopt, "unmatched"};
    }
    // Without a value the first section applies, even if it carries a condition.
    if (value.kind == FormatValue::Kind::None) {
        return {0, "default"};
    }
    return choose_number(lex_number(value.number_text));
}

SectionChoice SectionChooser::choose_number(const NumericLexeme& number) const
{
    if (number.kind == NumericLexeme::Kind::Invalid || number.over_limits(MAX_CELL_NUMBER_DIGITS)) {
        return {std::nullopt, "unmatched"};
    }
    // The sign, as comparing with zero gives it: zero when every digit of the coefficient is zero.
    const bool zero = number.coefficient.find_first_not_of('0') == std::string::npos;
    // Zero is tested before the minus sign, so "-0" counts as zero and not as negative.
    const int sign = zero ? 0 : (number.negative ? -1 : 1);
    const std::size_t positional = positional_index(m_conditions.size(), sign);
    if (!m_any_condition) {
        return {positional, "positional"};
    }
    return choose_by_conditions(m_conditions, number, positional);
}

SectionChoice choose_section(const std::vector<FormatSection>& sections, const FormatValue& value)
{
    // Copies the sections and reads their conditions again on each call; for many values, keep one
    // SectionChooser.
    return SectionChooser(sections).choose(value);
}

} // namespace zedo::wps_spreadsheet_scoring
