/*
 * Reads numeric text in two steps: lex_number scans it once into sign, coefficient digits and
 * power of ten, and the other functions convert or compare that lexeme. The split lets the parse
 * functions refuse oversized input before any big-number or floating-point conversion takes place.
 * A lexeme's value is its coefficient times ten to its scale, with the sign held apart. Comparison
 * works on the digit strings themselves, so it loses nothing to rounding.
 */
#include "wps_spreadsheet_scoring/package/numeric_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Digits of a coefficient that always fits a long of 32 bits.
constexpr std::size_t SMALL_COEFFICIENT_DIGITS = 9;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Scans a run of digits from i, appending them to the coefficient when asked.
std::size_t scan_digits(std::string_view text, std::size_t i, std::string* into)
{
    const std::size_t begin = i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    if (into != nullptr) {
        into->append(text.substr(begin, i - begin));
    }
    // This is a count, not a position; callers advance their own index by it.
    return i - begin;
}

// Reads the exponent digits, saturating so that a thousand-digit exponent is never converted.
bool scan_exponent(std::string_view text, std::size_t& i, NumericLexeme& lexeme, long& exponent)
{
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t begin = i;
    long value = 0;
    while (i < text.size() && is_digit(text[i])) {
        // Growth stops once the value passes 10000, so it never exceeds 100009 and cannot overflow
        // a 32-bit long, while the loop still consumes the remaining digits.
        value = value > MAX_NUMBER_EXPONENT ? value : value * 10 + (text[i] - '0');
        ++i;
    }
    // An exponent mark without digits, as in "1e" or "1e+", makes the whole text invalid.
    if (i == begin) {
        return false;
    }
    lexeme.digit_count += i - begin;
    // Clamping to 10001 keeps an excessive exponent recognisable to over_limits.
    lexeme.exponent_magnitude = value > MAX_NUMBER_EXPONENT ? MAX_NUMBER_EXPONENT + 1 : value;
    exponent = negative ? -lexeme.exponent_magnitude : lexeme.exponent_magnitude;
    return true;
}

// The position of the most significant digit relative to the point, and the significant digits.
struct Normalised {
    bool zero = true;
    long magnitude = 0;
    std::string digits;
};

// Writes the value as 0.digits times ten to the magnitude, so equal numbers get equal fields.
// "0.120" has coefficient "0120" and scale -3, which gives digits "12" and magnitude 3 - 3 = 0.
Normalised normalise(const NumericLexeme& lexeme)
{
    Normalised result;
    const auto first = lexeme.coefficient.find_first_not_of('0');
    if (first == std::string::npos) {
        return result;
    }
    std::string digits = lexeme.coefficient.substr(first);
    const auto last = digits.find_last_not_of('0');
    // The length is taken before trailing zeros are cut, since those zeros still count towards the
    // magnitude: "1200" has magnitude 4 and digits "12".
    const long length = static_cast<long>(digits.size());
    result.zero = false;
    result.magnitude = length + lexeme.scale;
    result.digits = digits.substr(0, last + 1);
    return result;
}

} // namespace

NumericLexeme lex_number(std::string_view text)
{
    NumericLexeme lexeme;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        lexeme.negative = text[i] == '-';
        ++i;
    }
    const std::size_t integer_digits = scan_digits(text, i, &lexeme.coefficient);
    i += integer_digits;
    lexeme.digit_count = integer_digits;
    // An empty text or a lone sign also ends here, with no digits, and is therefore Invalid.
    if (i == text.size()) {
        lexeme.kind = integer_digits > 0 ? NumericLexeme::Kind::Integer : NumericLexeme::Kind::Invalid;
        return lexeme;
    }
    std::size_t fraction_digits = 0;
    if (text[i] == '.') {
        fraction_digits = scan_digits(text, i + 1, &lexeme.coefficient);
        i += 1 + fraction_digits;
        lexeme.digit_count += fraction_digits;
        // A point needs a digit after it but not before it: ".5" is accepted and "5." is not. The
        // fresh lexeme discards what was gathered and is Invalid by default.
        if (fraction_digits == 0) {
            return NumericLexeme{};
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E') && !scan_exponent(text, i, lexeme, exponent)) {
        return NumericLexeme{};
    }
    if (i != text.size()) {
        return NumericLexeme{};
    }
    lexeme.kind = NumericLexeme::Kind::Decimal;
    // "1.50e3" has coefficient "150" and scale 3 - 2 = 1, hence 150 * 10 = 1500.
    lexeme.scale = exponent - static_cast<long>(fraction_digits);
    return lexeme;
}

// Reads the coefficient and ignores the scale, so the caller must have checked that the kind is
// Integer.
base::Integer lexeme_integer(const NumericLexeme& lexeme)
{
    base::Integer value(lexeme.coefficient, 10);
    return lexeme.negative ? base::Integer(-value) : value;
}

base::Decimal lexeme_decimal(const NumericLexeme& lexeme)
{
    base::Decimal decimal;
    decimal.negative = lexeme.negative;
    // Nine digits reach at most 999999999, below the 32-bit limit of 2147483647.
    if (lexeme.coefficient.size() <= SMALL_COEFFICIENT_DIGITS) {
        // Most coefficients fit a long (of 32 bits on Windows): set without reading the digits as text again.
        long number = 0;
        for (const char digit : lexeme.coefficient) {
            number = number * 10 + (digit - '0');
        }
        decimal.coefficient = base::Integer(number);
    } else {
        decimal.coefficient = base::Integer(lexeme.coefficient, 10);
    }
    decimal.exponent = lexeme.scale;
    return decimal;
}

double lexeme_to_double(const NumericLexeme& lexeme, std::string_view text)
{
    // from_chars rounds the exact decimal to the nearest double and, unlike strtod, ignores the C locale.
    if (!text.empty() && text.front() == '+') {
        // from_chars accepts a leading minus but not a plus.
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // This error covers both overflow and underflow and leaves the value unset, so the magnitude
    // decides: "1e400" has 401 and gives infinity, "1e-400" has -399 and gives zero. The sign is
    // kept in both cases.
    if (result.ec == std::errc::result_out_of_range) {
        const double size = normalise(lexeme).magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return lexeme.negative ? -size : size;
    }
    return value;
}

std::optional<double> parse_number_text(std::string_view text)
{
    const NumericLexeme lexeme = lex_number(text);
    if (lexeme.kind == NumericLexeme::Kind::Invalid || lexeme.over_limits(100)) {
        return std::nullopt;
    }
    return lexeme_to_double(lexeme, text);
}

std::optional<base::Integer> parse_integer_text(std::string_view text)
{
    const NumericLexeme lexeme = lex_number(text);
    // Leading zeros count towards the 100 digits, and "1.0" is refused because its kind is
    // Decimal.
    if (lexeme.kind != NumericLexeme::Kind::Integer || lexeme.digit_count > 100) {
        return std::nullopt;
    }
    return lexeme_integer(lexeme);
}

int compare_lexemes(const NumericLexeme& left, const NumericLexeme& right)
{
    const Normalised a = normalise(left);
    const Normalised b = normalise(right);
    const int sign_a = a.zero ? 0 : (left.negative ? -1 : 1);
    const int sign_b = b.zero ? 0 : (right.negative ? -1 : 1);
    // Zero has sign 0 whatever was written, so "-0" equals "0". Past this point both values are
    // non-zero and share a sign.
    if (sign_a != sign_b || sign_a == 0) {
        return sign_a < sign_b ? -1 : (sign_a > sign_b ? 1 : 0);
    }
    int order = 0;
    if (a.magnitude != b.magnitude) {
        order = a.magnitude < b.magnitude ? -1 : 1;
    } else {
        // With equal magnitudes the digits line up from the left, so text order is numeric order:
        // "12" sorts before "125" just as 0.12 is less than 0.125.
        const int digits = a.digits.compare(b.digits);
        order = digits < 0 ? -1 : (digits > 0 ? 1 : 0);
    }
    // For negatives the larger absolute value is the smaller number: -3 against -2 has order 1 and
    // yields -1.
    return sign_a * order;
}

} // namespace zedo::wps_spreadsheet_scoring
