#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::base {

/// Unbounded integers are GMP integers.
using Integer = mpz_class;
/// Exact fractions are GMP rationals, always kept in lowest terms.
using Rational = mpq_class;

/// A decimal number: (-1)^negative × coefficient × 10^exponent, keeping the exponent it was written with
/// (1.50 has coefficient 150 and exponent -2), plus the special values infinity, quiet NaN and signalling NaN.
struct Decimal {
    enum class Special { None, Infinity, NaN, SignalingNaN };

    bool negative = false;
    Integer coefficient; ///< Never negative; for NaNs it holds the diagnostic payload (usually 0).
    std::int64_t exponent = 0;
    Special special = Special::None;

    bool is_finite() const { return special == Special::None; }
    bool is_nan() const { return special == Special::NaN || special == Special::SignalingNaN; }

    /// Reads a decimal in the usual text forms: optional sign, digits with an optional point, an optional
    /// exponent, or Infinity/Inf/NaN/sNaN in any letter case; surrounding ASCII blanks are allowed.
    /// Throws ValueError for anything else ("Invalid literal for Decimal: '...'").
    static Decimal parse(std::string_view text);
    /// The exact value of a finite double.
    static Decimal from_double(double value);
    static Decimal from_integer(const Integer& value);

    /// The to-scientific-string form of the General Decimal Arithmetic: "1.50", "1E+2", "1E-7", "-0",
    /// "Infinity", "NaN", "sNaN".
    std::string to_sci_string() const;
    /// The number of digits of the coefficient (1 for zero).
    std::size_t digit_count() const;
    /// Exponent of the most significant digit (exponent + digits - 1).
    std::int64_t adjusted_exponent() const;
    /// The exact value; throws ValueError for special values and for exponents too large to expand
    /// (magnitude above `max_exponent`).
    Rational to_rational(std::int64_t max_exponent = 100000) const;
    /// The same number without trailing zeros in the coefficient (1.50 → 1.5, 100 → 1E+2).
    Decimal normalized() const;
};

/// Numeric comparison of two decimals by value (1.5 == 1.50). NaN is unequal to everything.
bool decimal_equal(const Decimal& a, const Decimal& b);

/// Number of decimal digits of |value| (1 for zero).
std::size_t decimal_digit_count(const Integer& value);

/// The shortest text that reads back to the same double, in the familiar layout: positional with at least one
/// digit after the point while the decimal exponent lies in -4..15 ("1.0", "0.0001", "123456789012345.0"),
/// otherwise scientific with a signed exponent of at least two digits ("1e-05", "1e+16", "1.5e+300");
/// "inf", "-inf" and "nan" for non-finite values.
std::string float_repr(double value);

/// Room that `write_float_repr` needs.
inline constexpr std::size_t FLOAT_REPR_MAX = 32;
/// Writes `float_repr(value)` to `out`, which must have room for FLOAT_REPR_MAX characters; returns the end.
/// For writers that build long texts without a string per number.
char* write_float_repr(char* out, double value);

namespace detail {
/// `write_float_repr` by the general shortest-digits search alone, without its short cut for floats of a few
/// decimals; the tests check that both agree.
char* write_float_repr_general(char* out, double value);
} // namespace detail

/// printf's "%.{precision}g": significant digits, trailing zeros and a bare point removed.
std::string format_g(double value, int precision = 6);

/// Fixed notation with `places` digits after the point, rounded half to even on the exact binary value
/// (2.675 at two places is "2.67" because the double is slightly below). With `strip_zeros`, trailing zeros
/// after the point and then a bare point are removed ("2.50" → "2.5", "3.00" → "3").
std::string format_fixed(double value, int places, bool strip_zeros = false);
/// Fixed notation of an exact rational, rounded half to even.
std::string format_fixed(const Rational& value, int places, bool strip_zeros = false);

/// The nearest integer, ties to the even one (0.5 → 0, 1.5 → 2, -2.5 → -2).
Integer round_half_even(const Rational& value);
/// Rounds the exact value of a double to `places` decimal places, ties to even, and returns the double nearest
/// to the result, like the built-in round of the original scripts (round(2.675, 2) == 2.67). Non-finite values
/// are returned unchanged.
double round_half_even(double value, int places);
/// Rounds a decimal to `places` digits after the point (exponent -places), ties to even.
Decimal round_half_even(const Decimal& value, int places);

/// The exact rational value of a finite double; throws ValueError for NaN and infinities.
Rational to_rational(double value);
/// The double nearest to a rational (ties to even), ±inf when it is out of range.
double to_double(const Rational& value);

/// The value in hundredths (tenths), rounded half to even on the exact value: 2.675 → 267, 0.125 → 12.
Integer to_hundredths(const Rational& value);
Integer to_tenths(const Rational& value);
/// The value in hundredths (tenths) when it is an exact multiple of 0.01 (0.1), else nothing.
std::optional<Integer> exact_hundredths(const Rational& value);
std::optional<Integer> exact_tenths(const Rational& value);

/// Limits for the bounded numeric parsers; digits are counted before anything is converted.
struct NumericLimits {
    std::size_t max_digits = 100;      ///< digits counted over the whole text (exponent included)
    std::int64_t max_exponent = 10000; ///< largest exponent magnitude written after E
};

/// Optional sign and ASCII digits only (no blanks, no "_"), at most `max_digits` digits; nothing otherwise.
std::optional<Integer> parse_bounded_integer(std::string_view text, std::size_t max_digits = 100);
/// ASCII digits only, value at most 4294967295 after leading zeros; nothing otherwise.
std::optional<std::uint32_t> parse_uint32(std::string_view text);
/// Optional sign, digits with an optional fraction or a fraction alone (a point is always followed by digits),
/// optional exponent (E or e, optional sign, digits), within `limits`; the exact decimal, or nothing.
std::optional<Decimal> parse_bounded_decimal(std::string_view text, const NumericLimits& limits = {});
/// The same grammar converted to the nearest double; nothing when refused. An overflow gives ±inf.
std::optional<double> parse_bounded_number(std::string_view text, const NumericLimits& limits = {});

/// Integer from text as the int() of the original scripts accepts it: surrounding Unicode white space, an
/// optional sign, ASCII digits (no "_", no other scripts' digits). Throws ValueError
/// "invalid literal for int() with base 10: '...'" otherwise.
Integer parse_int(std::string_view text);
/// Float from text as float() accepts it: surrounding Unicode white space, optional sign, decimal digits with
/// point and exponent, or inf/infinity/nan in any case (no "_"). Throws ValueError
/// "could not convert string to float: '...'" otherwise.
double parse_float(std::string_view text);

} // namespace zedo::base
