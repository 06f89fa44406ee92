/*
 * Turns decimal text into GMP integers, 32-bit unsigned values, exact decimals and doubles. The
 * decimal and floating-point parsers go through split_number, which checks the grammar and returns
 * views into the caller's text, so the conversions after it work on well-formed digits. The
 * bounded parsers and parse_uint32 report a refusal as an empty optional, while parse_int and
 * parse_float strip the text first and throw ValueError. No state is kept between calls.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"

namespace zedo::base {

namespace {

// Compares with the ASCII range directly, so the locale plays no part and bytes above 0x7F,
// negative where char is signed, are simply not digits.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Parts of a number in the common decimal grammar; empty `whole` and `fraction` never both.
struct NumberParts {
    // Kept apart from the digits so that "-0" still carries its sign into a Decimal or a double.
    bool negative = false;
    // The views point into the text given to split_number, which must outlive them.
    std::string_view whole;
    std::string_view fraction;
    std::string_view exponent; // digits only
    bool negative_exponent = false;
};

// Returns the offset just past the run of digits starting at `at`; a result equal to `at` means
// there was none.
std::size_t take_digits(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    return at;
}

// `bare_point` admits a point without digits after it ("5."), which float() takes and the bounded grammar
// does not.
std::optional<NumberParts> split_number(std::string_view text, bool bare_point)
{
    // `at` is the cursor of a single left-to-right scan: "-12.5e-3" gives negative, whole "12",
    // fraction "5", exponent "3" and negative_exponent.
    NumberParts parts;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        parts.negative = text[at++] == '-';
    }
    std::size_t end = take_digits(text, at);
    parts.whole = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '.') {
        end = take_digits(text, ++at);
        parts.fraction = text.substr(at, end - at);
        if (parts.fraction.empty() && !bare_point) {
            return std::nullopt;
        }
        at = end;
    }
    // Refuses ".", a lone sign and "e5". Text that passes has at least one digit, which is why
    // nearest_double may read text[0].
    if (parts.whole.empty() && parts.fraction.empty()) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            parts.negative_exponent = text[at++] == '-';
        }
        end = take_digits(text, at);
        parts.exponent = text.substr(at, end - at);
        if (parts.exponent.empty()) {
            return std::nullopt;
        }
        at = end;
    }
    // Leftover characters, as in "1.5x", refuse the whole text.
    return at == text.size() ? std::optional(parts) : std::nullopt;
}

// Converts text of the common grammar (already checked) to the nearest double; overflow gives ±inf and
// underflow ±0, which from_chars reports only as "out of range".
double nearest_double(std::string_view text, const NumberParts& parts)
{
    // from_chars takes no leading "+", so the sign is cut off here and applied at the end, which
    // also turns "-0" into negative zero.
    const std::string_view unsigned_text = text.substr(text[0] == '+' || text[0] == '-' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value,
                                              std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        const bool huge = !parts.negative_exponent && !parts.exponent.empty();
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return parts.negative ? -value : value;
}

} // namespace

std::optional<Integer> parse_bounded_integer(std::string_view text, std::size_t max_digits)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        digits.remove_prefix(1);
    }
    // Checked before GMP sees the text, because mpz_class throws on malformed digits. Leading
    // zeros count towards the limit: "007" uses three digits.
    if (digits.empty() || digits.size() > max_digits || take_digits(digits, 0) != digits.size()) {
        return std::nullopt;
    }
    Integer value(std::string(digits), 10);
    // The explicit Integer gives both branches one type, since -value alone is a gmpxx expression
    // object.
    return text[0] == '-' ? Integer(-value) : value;
}

std::optional<std::uint32_t> parse_uint32(std::string_view text)
{
    if (text.empty() || take_digits(text, 0) != text.size()) {
        return std::nullopt;
    }
    // Stops at one character, so "000" becomes "0" and not an empty text.
    while (text.size() > 1 && text[0] == '0') {
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone left, what fails here is a value that does not fit: "4294967295" passes,
    // "4294967296" is refused.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Decimal> parse_bounded_decimal(std::string_view text, const NumericLimits& limits)
{
    const auto parts = split_number(text, false);
    if (!parts || parts->whole.size() + parts->fraction.size() + parts->exponent.size() > limits.max_digits) {
        return std::nullopt;
    }
    std::string_view exponent_digits = parts->exponent;
    while (exponent_digits.size() > 1 && exponent_digits[0] == '0') {
        exponent_digits.remove_prefix(1);
    }
    std::int64_t exponent = 0;
    if (!exponent_digits.empty()) {
        const auto [end, error] =
            std::from_chars(exponent_digits.data(), exponent_digits.data() + exponent_digits.size(), exponent);
        (void)end;
        // An exponent too long for 64 bits fails in from_chars and is refused too. The magnitude
        // is compared before the sign is applied, so "1e5" and "1e-5" meet the same limit.
        if (error != std::errc() || exponent > limits.max_exponent) {
            return std::nullopt;
        }
    }
    Decimal result;
    result.negative = parts->negative;
    // Joining the digits drops the point, and the exponent below makes up for it: "1.50e3" gives
    // coefficient 150 and exponent 3 - 2 = 1.
    result.coefficient = Integer(std::string(parts->whole) + std::string(parts->fraction), 10);
    // The limit applies to the written exponent, not to this one: under the default limits
    // "1.5e-10000" ends at -10001.
    result.exponent =
        (parts->negative_exponent ? -exponent : exponent) - static_cast<std::int64_t>(parts->fraction.size());
    return result;
}

std::optional<double> parse_bounded_number(std::string_view text, const NumericLimits& limits)
{
    if (!parse_bounded_decimal(text, limits)) {
        return std::nullopt;
    }
    // The second split cannot come back empty, as parse_bounded_decimal has just accepted the same
    // text under the same point rule.
    return nearest_double(text, *split_number(text, false));
}

Integer parse_int(std::string_view text)
{
    const std::string stripped = strip(text);
    const std::string_view body = stripped;
    // The largest size_t switches the digit limit off.
    std::optional<Integer> value = parse_bounded_integer(body, std::numeric_limits<std::size_t>::max());
    if (!value) {
        throw ValueError("invalid literal for int() with base 10: '" + std::string(text) + "'");
    }
    return *value;
}

double parse_float(std::string_view text)
{
    const std::string stripped = strip(text);
    const std::string_view body = stripped;
    // `word` loses its sign for the comparison with the names, while `body` keeps it for
    // split_number.
    std::string_view word = body;
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        word.remove_prefix(1);
    }
    if (ascii_iequals(word, "inf") || ascii_iequals(word, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ascii_iequals(word, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto parts = split_number(body, true);
    if (!parts) {
        throw ValueError("could not convert string to float: '" + std::string(text) + "'");
    }
    return nearest_double(body, *parts);
}

} // namespace zedo::base
