/*
 * Converts text, integers and doubles into a decimal made of sign, coefficient and power of ten,
 * and from there into text or an exact GMP fraction. Conversions in are exact, and parsing keeps
 * trailing zeros, so 1.50 is held as 150 with exponent -2. Equality therefore works on normalised
 * copies. NaN and infinity travel in a separate marker, which the arithmetic paths test before
 * they use the coefficient.
 */
#include <cctype>
#include <cmath>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"

namespace zedo::base {

namespace {

// Gives true for empty text, so a NaN without payload passes and parse tests for missing digits
// itself.
bool all_digits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Expects the sign to be stripped and stored already. When it returns false the result is
// unchanged, and parse goes on to read a number.
bool parse_special(std::string_view body, Decimal& result)
{
    if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
        result.special = Decimal::Special::Infinity;
        return true;
    }
    const bool signaling = body.size() >= 4 && (body[0] == 's' || body[0] == 'S');
    const std::string_view rest = signaling ? body.substr(1) : body;
    if (rest.size() >= 3 && ascii_iequals(rest.substr(0, 3), "nan") && all_digits(rest.substr(3))) {
        result.special = signaling ? Decimal::Special::SignalingNaN : Decimal::Special::NaN;
        const std::string_view payload = rest.substr(3);
        // The payload is kept in the coefficient: "nan12" stores 12, plain "nan" stores 0.
        result.coefficient = payload.empty() ? Integer(0) : Integer(std::string(payload), 10);
        return true;
    }
    return false;
}

Integer power_of_ten(std::uint64_t exponent)
{
    Integer result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

} // namespace

// Splits the text at the exponent letter, then the mantissa at its point, and joins both digit
// runs into one integer. "12.50e3" gives coefficient 1250 and exponent 3 - 2 = 1, which is 12500.
Decimal Decimal::parse(std::string_view text)
{
    const auto refuse = [&]() { return ValueError("Invalid literal for Decimal: '" + std::string(text) + "'"); };
    std::string_view body = ascii_trim(text);
    Decimal result;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        result.negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (parse_special(body, result)) {
        return result;
    }
    const std::size_t e_pos = body.find_first_of("eE");
    std::string_view mantissa = body.substr(0, e_pos);
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
    // One side of the point may be empty, so "5." and ".5" pass while "." is refused.
    if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction)) {
        throw refuse();
    }
    std::int64_t exponent = 0;
    if (e_pos != std::string_view::npos) {
        std::string_view digits = body.substr(e_pos + 1);
        const bool negative_exponent = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            digits.remove_prefix(1);
        }
        // Seventeen digits, leading zeros included, always fit a 64-bit integer, so stoll cannot
        // overflow and room remains for subtracting the fraction's length.
        if (digits.empty() || !all_digits(digits) || digits.size() > 17) {
            throw refuse();
        }
        exponent = std::stoll(std::string(digits)) * (negative_exponent ? -1 : 1);
    }
    // The explicit base keeps leading zeros from being read as an octal prefix.
    result.coefficient = Integer(std::string(whole) + std::string(fraction), 10);
    result.exponent = exponent - static_cast<std::int64_t>(fraction.size());
    return result;
}

Decimal Decimal::from_integer(const Integer& value)
{
    Decimal result;
    result.negative = value < 0;
    result.coefficient = abs(value);
    return result;
}

Decimal Decimal::from_double(double value)
{
    if (std::isnan(value)) {
        Decimal result;
        result.special = Special::NaN;
        return result;
    }
    if (std::isinf(value)) {
        Decimal result;
        result.special = Special::Infinity;
        result.negative = value < 0;
        return result;
    }
    // The fraction n/2^k in lowest terms equals n × 5^k / 10^k, so the expansion is exact and, n being odd,
    // carries no trailing zero; whole numbers keep exponent 0 (8.0 reads 8, 100.0 reads 100).
    const Rational exact = zedo::base::to_rational(value);
    Decimal result;
    // Taken from the double itself, because the fraction of -0.0 is plain zero and has lost the
    // sign.
    result.negative = std::signbit(value);
    result.coefficient = abs(exact.get_num());
    // A finite double has a power of two as its denominator, and 2^k takes k + 1 bits. For 0.375 =
    // 3/8 the size is 4, so k is 3, the coefficient 3 × 125 = 375 and the exponent -3.
    const std::size_t k = mpz_sizeinbase(exact.get_den_mpz_t(), 2) - 1;
    if (k > 0) {
        Integer five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, k);
        result.coefficient *= five;
        result.exponent = -static_cast<std::int64_t>(k);
    }
    return result;
}

Rational to_rational(double value)
{
    // GMP has no rational for NaN or infinity, so they must be refused before mpq_set_d.
    if (!std::isfinite(value)) {
        throw ValueError("cannot convert float " + float_repr(value) + " to an exact fraction");
    }
    Rational result;
    mpq_set_d(result.get_mpq_t(), value);
    return result;
}

// The sign is ignored. If GMP estimates 4 digits for 999, the comparison with 1000 brings the
// count down to 3.
std::size_t decimal_digit_count(const Integer& value)
{
    if (value == 0) {
        return 1;
    }
    std::size_t digits = mpz_sizeinbase(value.get_mpz_t(), 10);
    // mpz_sizeinbase may be one too large for base 10; check against the power of ten.
    if (digits > 1 && mpz_cmpabs(value.get_mpz_t(), power_of_ten(digits - 1).get_mpz_t()) < 0) {
        --digits;
    }
    return digits;
}

std::size_t Decimal::digit_count() const
{
    return decimal_digit_count(coefficient);
}

// This is the power of ten of the leading digit: 1250 with exponent -2 gives -2 + 4 - 1 = 1,
// matching 12.50.
std::int64_t Decimal::adjusted_exponent() const
{
    return exponent + static_cast<std::int64_t>(digit_count()) - 1;
}

std::string Decimal::to_sci_string() const
{
    const std::string sign = negative ? "-" : "";
    if (special == Special::Infinity) {
        return sign + "Infinity";
    }
    if (is_nan()) {
        // A zero payload is left out, so "NaN0" is written back as "NaN".
        const std::string payload = coefficient == 0 ? "" : coefficient.get_str();
        return sign + (special == Special::SignalingNaN ? "sNaN" : "NaN") + payload;
    }
    const std::string digits = coefficient.get_str();
    const std::int64_t adjusted = adjusted_exponent();
    // Plain notation needs an exponent of zero or below and a leading digit no smaller than 10^-6.
    // Thus 1 with exponent -6 prints 0.000001, with -7 it prints 1E-7, and 12 with exponent 3
    // prints 1.2E+4.
    if (exponent <= 0 && adjusted >= -6) {
        if (exponent == 0) {
            return sign + digits;
        }
        const auto places = static_cast<std::size_t>(-exponent);
        if (digits.size() > places) {
            return sign + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
        }
        // Zeros fill the gap after the point: 5 with exponent -3 has three places and one digit,
        // giving 0.005.
        return sign + "0." + std::string(places - digits.size(), '0') + digits;
    }
    std::string text = sign + digits.substr(0, 1);
    if (digits.size() > 1) {
        text += '.';
        text += digits.substr(1);
    }
    return text + "E" + (adjusted >= 0 ? "+" : "") + std::to_string(adjusted);
}

Rational Decimal::to_rational(std::int64_t max_exponent) const
{
    if (!is_finite()) {
        throw ValueError("cannot convert " + to_sci_string() + " to an exact fraction");
    }
    // Checked before the power of ten is built, since a short text such as 1E+1000000000 would
    // otherwise demand a huge integer. Zero is exempt because it returns unscaled.
    if (coefficient != 0 && (exponent > max_exponent || exponent < -max_exponent)) {
        throw ValueError("decimal exponent too large to convert exactly");
    }
    Rational value(negative ? Integer(-coefficient) : coefficient);
    if (coefficient == 0) {
        return value;
    }
    const Integer scale = power_of_ten(static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent));
    value = exponent < 0 ? Rational(value / scale) : Rational(value * scale);
    value.canonicalize();
    return value;
}

Decimal Decimal::normalized() const
{
    // Zero must leave here: it is divisible by 10 forever, so the loop below would not end. It
    // keeps its sign and gets exponent 0.
    if (!is_finite() || coefficient == 0) {
        return is_finite() ? Decimal{negative, 0, 0, Special::None} : *this;
    }
    Decimal result = *this;
    Integer quotient;
    while (mpz_divisible_ui_p(result.coefficient.get_mpz_t(), 10) != 0) {
        mpz_divexact_ui(quotient.get_mpz_t(), result.coefficient.get_mpz_t(), 10);
        result.coefficient.swap(quotient);
        ++result.exponent;
    }
    return result;
}

// NaN equals nothing, itself included, and infinities match by sign. Zeros are equal whatever
// their sign or exponent.
bool decimal_equal(const Decimal& a, const Decimal& b)
{
    if (a.is_nan() || b.is_nan()) {
        return false;
    }
    if (!a.is_finite() || !b.is_finite()) {
        return a.special == b.special && a.negative == b.negative;
    }
    if (a.coefficient == 0 || b.coefficient == 0) {
        return a.coefficient == b.coefficient;
    }
    // Stripping zeros gives each nonzero value one form, so 1.50 and 1.5 both become 15 with
    // exponent -1. No scaling is needed, however far apart the exponents are.
    const Decimal x = a.normalized();
    const Decimal y = b.normalized();
    return x.negative == y.negative && x.exponent == y.exponent && x.coefficient == y.coefficient;
}

} // namespace zedo::base
