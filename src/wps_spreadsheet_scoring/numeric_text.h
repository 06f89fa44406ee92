#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring {

/// Digits allowed in the numeric text of a cell (counted over the whole text, exponent included).
inline constexpr std::size_t MAX_CELL_NUMBER_DIGITS = 1000;
/// Digits allowed in a numeric attribute.
inline constexpr std::size_t MAX_ATTRIBUTE_NUMBER_DIGITS = 100;
/// Largest exponent value accepted anywhere.
inline constexpr long MAX_NUMBER_EXPONENT = 10000;

/// What the numeric lexer found in a text. Digits are counted before anything is converted, so a text of
/// thousands of digits or a huge exponent costs one scan.
struct NumericLexeme {
    enum class Kind { Invalid, Integer, Decimal };
    Kind kind = Kind::Invalid;
    std::size_t digit_count = 0;
    /// The absolute value of the exponent, saturated at MAX_NUMBER_EXPONENT + 1.
    long exponent_magnitude = 0;
    bool negative = false;
    /// The digits of the coefficient, without sign, point or exponent (leading zeros kept).
    std::string coefficient;
    /// The power of ten that the coefficient is multiplied by (exponent minus the fraction's digits).
    long scale = 0;

    bool over_limits(std::size_t max_digits) const
    {
        return digit_count > max_digits || exponent_magnitude > MAX_NUMBER_EXPONENT;
    }
};

/// Reads an integer (optional sign, ASCII digits) or a decimal (optional sign, digits with an optional fraction
/// or a fraction alone, optional exponent). The whole text must match: blanks or a newline make it invalid.
NumericLexeme lex_number(std::string_view text);

/// `_uint32`: ASCII digits only with a value of at most 4294967295; nullopt for any other text (also empty).
std::optional<unsigned long long> parse_uint32(std::string_view text);

/// `_number` of a text that is not empty: nullopt for text outside the grammar or its limits, +/-infinity when
/// the value overflows a double (the caller then uses its default).
std::optional<double> parse_attribute_double(std::string_view text);

/// The nearest double of a lexeme that passed its limits (overflow gives an infinity).
double lexeme_to_double(const NumericLexeme& lexeme, std::string_view text);

/// Compares two lexemes by exact decimal value: negative, zero or positive. Both must be valid.
int compare_lexemes(const NumericLexeme& left, const NumericLexeme& right);

} // namespace zedo::wps_spreadsheet_scoring
