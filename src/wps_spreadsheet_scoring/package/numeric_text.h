#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/numbers.h"

namespace zedo::wps_spreadsheet_scoring {

/// Digits allowed in the numeric text of a cell (counted over the whole text, exponent included).
inline constexpr std::size_t MAX_CELL_NUMBER_DIGITS = 1000;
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
/// of at least one digit, or a fraction alone, optional exponent). The whole text must match: blanks or a newline make
/// it invalid.
NumericLexeme lex_number(std::string_view text);

/// The exact integer of an Integer lexeme.
base::Integer lexeme_integer(const NumericLexeme& lexeme);
/// The exact decimal of an Integer or Decimal lexeme, with the exponent as written (1.50 keeps its zero).
base::Decimal lexeme_decimal(const NumericLexeme& lexeme);
/// The nearest double of a lexeme's text (an overflow gives an infinity, an underflow zero).
double lexeme_to_double(const NumericLexeme& lexeme, std::string_view text);
/// `_number` of a non-empty text: the nearest double, nothing outside the grammar or its limits (100 digits,
/// exponent 10000), an infinity on overflow.
std::optional<double> parse_number_text(std::string_view text);
/// `_integer` of a non-empty text: optional sign and at most 100 ASCII digits.
std::optional<base::Integer> parse_integer_text(std::string_view text);

/// Compares two lexemes by exact decimal value: negative, zero or positive. Both must be valid.
int compare_lexemes(const NumericLexeme& left, const NumericLexeme& right);

} // namespace zedo::wps_spreadsheet_scoring
