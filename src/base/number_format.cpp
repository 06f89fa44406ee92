#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "base/errors.h"
#include "base/numbers.h"

namespace zedo::base {

namespace {

Integer power_of_ten(unsigned long exponent)
{
    Integer result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

std::string strip_fraction_zeros(std::string text)
{
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

constexpr int SHORT_FRACTION_DIGITS = 9;
constexpr std::array<double, SHORT_FRACTION_DIGITS + 1> POWERS_OF_TEN = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                                         1e5, 1e6, 1e7, 1e8, 1e9};

// Writes `number` as `digits` decimal digits (with leading zeros).
char* put_digits(char* out, std::uint64_t number, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return out + digits;
}

// Floats of a few decimals (4.7, 0.05, 1250.0) are the usual ones in content. Their shortest digits are found
// without the general search: the first k in 0..SHORT_FRACTION_DIGITS for which round(|value| * 10^k) / 10^k is
// |value| again. The search stops where a step of 10^-k is less than eight times the spacing of doubles at the
// value: while it is more, the computed rounding is exact, and no other decimal of k places (nor one of fewer,
// all tried before) reads back as the value, so the decimal found is the shortest one. Returns null when the
// value is not such a decimal, or lies outside 1e-4..1e15 where the layout is positional.
char* write_short_decimal(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) {
        return nullptr;
    }
    int binary_exponent = 0;
    static_cast<void>(std::frexp(magnitude, &binary_exponent));
    const double spacing = std::ldexp(1.0, binary_exponent - 53);
    for (int k = 0; k <= SHORT_FRACTION_DIGITS; ++k) {
        const double scale = POWERS_OF_TEN[static_cast<std::size_t>(k)];
        if (spacing * scale > 0.125) {
            return nullptr;
        }
        const double scaled = std::nearbyint(magnitude * scale);
        if (scaled / scale != magnitude) {
            continue;
        }
        const auto digits = static_cast<std::uint64_t>(scaled);
        const auto unit = static_cast<std::uint64_t>(scale);
        if (value < 0) {
            *out++ = '-';
        }
        const auto [end, error] = std::to_chars(out, out + 20, digits / unit);
        static_cast<void>(error);
        out = end;
        *out++ = '.';
        return k == 0 ? put_digits(out, 0, 1) : put_digits(out, digits % unit, k);
    }
    return nullptr;
}

} // namespace

char* write_float_repr(char* out, double value)
{
    if (char* end = write_short_decimal(out, value)) {
        return end;
    }
    return detail::write_float_repr_general(out, value);
}

char* detail::write_float_repr_general(char* out, double value)
{
    const auto copy = [](std::string_view text, char* to) { return std::copy(text.begin(), text.end(), to); };
    if (std::isnan(value)) {
        return copy("nan", out);
    }
    if (std::isinf(value)) {
        return copy(value > 0 ? "inf" : "-inf", out);
    }
    if (value == 0.0) {
        return copy(std::signbit(value) ? "-0.0" : "0.0", out);
    }
    // The shortest round-trip digits in scientific form ("1.2345e+02", "1e-05") give both the digits and the
    // exponent; outside -4..15 that text is already the wanted layout.
    char scientific[FLOAT_REPR_MAX];
    const auto [end, error] =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    (void)error;
    const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
    const std::size_t e_pos = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e_pos + 2, text.data() + text.size(), exponent);
    exponent = text[e_pos + 1] == '-' ? -exponent : exponent;
    if (exponent < -4 || exponent > 15) {
        return copy(text, out);
    }
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::string_view lead = text.substr(sign, 1);
    const std::string_view rest = e_pos > sign + 2 ? text.substr(sign + 2, e_pos - sign - 2) : std::string_view();
    out = copy(text.substr(0, sign), out);
    if (exponent < 0) {
        out = copy("0.", out);
        out = std::fill_n(out, -exponent - 1, '0');
        out = std::copy(lead.begin(), lead.end(), out);
        return std::copy(rest.begin(), rest.end(), out);
    }
    // Digits before the point: the lead and `exponent` more, padded with zeros; then at least one after it.
    out = std::copy(lead.begin(), lead.end(), out);
    const std::size_t before = static_cast<std::size_t>(exponent);
    const std::string_view integral = rest.substr(0, std::min(before, rest.size()));
    out = std::copy(integral.begin(), integral.end(), out);
    out = std::fill_n(out, before - integral.size(), '0');
    *out++ = '.';
    if (rest.size() <= before) {
        *out++ = '0';
        return out;
    }
    const std::string_view fraction = rest.substr(before);
    return std::copy(fraction.begin(), fraction.end(), out);
}

std::string float_repr(double value)
{
    char buffer[FLOAT_REPR_MAX];
    return std::string(buffer, write_float_repr(buffer, value));
}

// std::to_chars with a precision rounds exactly like printf (half to even on the exact binary value) but never
// looks at the locale, so a decimal comma of the user's locale cannot leak into stored or compared texts.
std::string format_g(double value, int precision)
{
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    }
    std::string buffer(static_cast<std::size_t>(std::max(precision, 1)) + 32, '\0');
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, precision == 0 ? 1 : precision);
    (void)error;
    buffer.resize(static_cast<std::size_t>(end - buffer.data()));
    return buffer;
}

std::string format_fixed(double value, int places, bool strip_zeros)
{
    if (!std::isfinite(value)) {
        return float_repr(value);
    }
    std::string buffer(static_cast<std::size_t>(std::max(places, 0)) + 330, '\0');
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, std::max(places, 0));
    (void)error;
    buffer.resize(static_cast<std::size_t>(end - buffer.data()));
    return strip_zeros ? strip_fraction_zeros(buffer) : buffer;
}

std::string format_fixed(const Rational& value, int places, bool strip_zeros)
{
    const int kept = places < 0 ? 0 : places;
    const Integer scaled = round_half_even(value * Rational(power_of_ten(static_cast<unsigned long>(kept))));
    std::string digits = Integer(abs(scaled)).get_str();
    if (digits.size() <= static_cast<std::size_t>(kept)) {
        digits.insert(0, static_cast<std::size_t>(kept) + 1 - digits.size(), '0');
    }
    if (kept > 0) {
        digits.insert(digits.end() - kept, '.');
    }
    // A negative value that rounds to zero keeps its sign, as printf does ("-0.00").
    std::string text = (value < 0 ? "-" : "") + digits;
    return strip_zeros ? strip_fraction_zeros(text) : text;
}

Integer round_half_even(const Rational& value)
{
    Integer floor;
    mpz_fdiv_q(floor.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
    const Integer twice_rest = 2 * (value.get_num() - floor * value.get_den());
    const int side = cmp(twice_rest, value.get_den());
    if (side > 0 || (side == 0 && mpz_odd_p(floor.get_mpz_t()) != 0)) {
        floor += 1;
    }
    return floor;
}

double round_half_even(double value, int places)
{
    if (!std::isfinite(value) || value == 0.0 || places > 400) {
        return value;
    }
    const Rational scale(power_of_ten(static_cast<unsigned long>(places < 0 ? -places : places)));
    const Rational exact = to_rational(value);
    const Rational scaled = places >= 0 ? Rational(exact * scale) : Rational(exact / scale);
    const Rational rounded(round_half_even(scaled));
    const double result = to_double(places >= 0 ? Rational(rounded / scale) : Rational(rounded * scale));
    // Rounding a negative value to zero gives -0.0, as the built-in round does.
    return result == 0.0 ? std::copysign(0.0, value) : result;
}

Decimal round_half_even(const Decimal& value, int places)
{
    if (!value.is_finite()) {
        return value;
    }
    const std::int64_t target = -static_cast<std::int64_t>(places);
    Decimal result = value;
    result.exponent = target;
    if (value.exponent >= target) {
        result.coefficient = value.coefficient * power_of_ten(static_cast<unsigned long>(value.exponent - target));
        return result;
    }
    const std::int64_t drop = target - value.exponent;
    if (static_cast<std::size_t>(drop) > value.digit_count() + 1) {
        result.coefficient = 0;
        return result;
    }
    result.coefficient = round_half_even(Rational(value.coefficient, power_of_ten(static_cast<unsigned long>(drop))));
    return result;
}

double to_double(const Rational& value)
{
    if (value == 0) {
        return 0.0;
    }
    // Scale so that the integer quotient carries 54–55 significant bits, then round to the precision the
    // result's exponent allows (fewer bits for subnormals), ties to even, with the remainder as sticky bit.
    const Integer numerator = abs(value.get_num());
    const Integer& denominator = value.get_den();
    const long shift = 55 - (static_cast<long>(mpz_sizeinbase(numerator.get_mpz_t(), 2)) -
                             static_cast<long>(mpz_sizeinbase(denominator.get_mpz_t(), 2)));
    Integer scaled_numerator = shift >= 0 ? Integer(numerator << shift) : numerator;
    const Integer scaled_denominator = shift >= 0 ? denominator : Integer(denominator << -shift);
    Integer quotient;
    Integer remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled_numerator.get_mpz_t(),
                scaled_denominator.get_mpz_t());
    const long bits = static_cast<long>(mpz_sizeinbase(quotient.get_mpz_t(), 2));
    const long leading_exponent = bits - 1 - shift;
    long precision = 53;
    if (leading_exponent < -1022) {
        precision = 53 - (-1022 - leading_exponent);
    }
    const long drop = bits - precision;
    Integer mantissa = quotient >> drop;
    const Integer dropped = quotient - (mantissa << drop);
    const Integer half = Integer(1) << (drop - 1);
    const int side = cmp(dropped, half);
    if (side > 0 || (side == 0 && (remainder != 0 || mpz_odd_p(mantissa.get_mpz_t()) != 0))) {
        mantissa += 1;
    }
    const double magnitude = std::ldexp(mantissa.get_d(), static_cast<int>(drop - shift));
    return value < 0 ? -magnitude : magnitude;
}

Integer to_hundredths(const Rational& value)
{
    return round_half_even(value * 100);
}

Integer to_tenths(const Rational& value)
{
    return round_half_even(value * 10);
}

std::optional<Integer> exact_hundredths(const Rational& value)
{
    const Rational scaled = value * 100;
    if (scaled.get_den() != 1) {
        return std::nullopt;
    }
    return scaled.get_num();
}

std::optional<Integer> exact_tenths(const Rational& value)
{
    const Rational scaled = value * 10;
    if (scaled.get_den() != 1) {
        return std::nullopt;
    }
    return scaled.get_num();
}

} // namespace zedo::base
