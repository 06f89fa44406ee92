/*
 * Checks how numbers turn into text and back: the layout of printed doubles, rounding with ties to
 * even, and conversions among doubles, exact rationals and Decimals. The tests share no state, so
 * they can run in any order. Expected results are fixed texts or values, except that the short-cut
 * test mainly compares two writers with each other. Bad input is reported in two ways: the bounded
 * parsers and parse_uint32 return an empty optional, while parse_int, parse_float and
 * Decimal::parse throw ValueError.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/numbers.h"

using namespace zedo::base;

// Expected texts were taken from python3 (repr, round, "%g", "%.2f", str(Decimal)).
TEST(Numbers, FloatReprLayout)
{
    // Neighbouring rows fix where the layout changes: 0.0001 and 1e15 are written out in full,
    // while 1e-5 and 1e16 take an exponent of at least two digits.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {-0.0, "-0.0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e22, "1e+22"},
        {2.5e-7, "2.5e-07"},
        {-0.0282, "-0.0282"},
        {-1234.5, "-1234.5"},
        {-120.0, "-120.0"},
        {-1.5e-300, "-1.5e-300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // Texts are compared instead of values because NaN equals nothing and -0.0 equals 0.0.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(float_repr(value), text);
    }
}

// Floats of a few decimals take a short cut past the general shortest-digits search; both must give the same
// text for decimals of every length near and past the short cut's limits, at the edges of its range, and for
// random doubles.
TEST(Numbers, FloatReprShortCutAgreesWithTheGeneralSearch)
{
    // Each writer returns the length it wrote, and the strings are built from buffer and length,
    // so the buffers need no terminating zero.
    const auto both = [](double value) {
        char fast[FLOAT_REPR_MAX];
        char general[FLOAT_REPR_MAX];
        return std::pair(std::string(fast, write_float_repr(fast, value)),
                         std::string(general, detail::write_float_repr_general(general, value)));
    };
    std::vector<double> values = {1e-4, 1e15, 0.1 + 0.2, 0.5, 0.25, 1.0 / 3, 2.675, 4.35, 1e14 + 0.5, 9.5e14};
    // nextafter gives the doubles directly below and above each edge, which catches a range check
    // that is off by one step.
    for (const double edge : {1e-4, 1e15, 1.0, 0.001}) {
        values.push_back(std::nextafter(edge, 0.0));
        values.push_back(std::nextafter(edge, 1e300));
    }
    // These go up to 2^52 + 1 and convert to double without rounding. Mantissa 47 with one place
    // gives 4.7.
    const std::uint64_t mantissas[] = {1, 5, 7, 47, 99, 125, 1001, 999999, 123456789, 4503599627370497ULL};
    for (const std::uint64_t mantissa : mantissas) {
        for (int places = 0; places <= 12; ++places) {
            const double value = static_cast<double>(mantissa) / std::pow(10.0, places);
            // The neighbours lie one representable step from a short decimal, so a short cut that
            // accepted a merely close decimal would print the wrong text for them.
            values.insert(values.end(), {value, -value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)});
        }
    }
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 100000; ++i) {
        // At most eight digits and eleven places: 12345678 with 3 places gives 12345.678.
        const double decimal =
            static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<int>(random() % 12));
        // Odd rounds reinterpret 64 random bits as a double, which can also produce negative,
        // subnormal, infinite and NaN values.
        values.push_back(i % 2 == 0 ? decimal : std::bit_cast<double>(random()));
    }
    for (const double value : values) {
        const auto [fast, general] = both(value);
        // ASSERT_EQ ends the test at the first mismatch, so a broken short cut does not print
        // thousands of failures.
        ASSERT_EQ(fast, general) << "value " << general;
    }
    // Agreement alone would also hold if both writers were wrong in the same way, so a few texts
    // are fixed here.
    EXPECT_EQ(float_repr(0.05), "0.05");
    EXPECT_EQ(float_repr(4.7), "4.7");
    EXPECT_EQ(float_repr(1250.0), "1250.0");
}

TEST(Numbers, GAndFixedFormats)
{
    // With the default six significant digits, 100000 (exponent 5) stays plain, while 1000000
    // (exponent 6) switches to exponent form.
    EXPECT_EQ(format_g(100000), "100000");
    EXPECT_EQ(format_g(1000000), "1e+06");
    EXPECT_EQ(format_g(0.00001), "1e-05");
    EXPECT_EQ(format_g(2.0), "2");
    EXPECT_EQ(format_g(123456789), "1.23457e+08");
    EXPECT_EQ(format_g(3.14159, 3), "3.14");
    // The double 2.675 lies slightly below the decimal, so it is no tie and rounds down. 0.125 and
    // 0.375 are exact ties and go to the even digit: 0.12 and 0.38.
    EXPECT_EQ(format_fixed(2.675, 2), "2.67");
    EXPECT_EQ(format_fixed(0.125, 2), "0.12");
    EXPECT_EQ(format_fixed(0.375, 2), "0.38");
    EXPECT_EQ(format_fixed(-0.001, 2), "-0.00");
    EXPECT_EQ(format_fixed(1e20, 2), "100000000000000000000.00");
    // The third argument drops trailing zeros, and the point too when nothing is left after it.
    EXPECT_EQ(format_fixed(2.50, 2, true), "2.5");
    EXPECT_EQ(format_fixed(3.0, 2, true), "3");
    // 1/8 is exactly 12.5 hundredths, a tie that goes to the even 12.
    EXPECT_EQ(format_fixed(Rational(1, 8), 2), "0.12");
    EXPECT_EQ(format_fixed(Rational(-1, 3), 4), "-0.3333");
    EXPECT_EQ(format_fixed(Rational(5, 2), 0), "2");
}

TEST(Numbers, RoundHalfEvenOnExactValues)
{
    const std::pair<Rational, int> integers[] = {
        {Rational(1, 2), 0},   {Rational(3, 2), 2}, {Rational(5, 2), 2},   {Rational(-1, 2), 0},
        {Rational(-3, 2), -2}, {Rational(7, 3), 2}, {Rational(-7, 3), -2},
    };
    for (const auto& [value, expected] : integers) {
        EXPECT_EQ(round_half_even(value), expected) << value;
    }
    // A tie at 267.5 hundredths would go to the even 268, so 2.67 shows that the double's exact
    // value is rounded, not its printed text.
    EXPECT_EQ(round_half_even(2.675, 2), 2.67);
    EXPECT_EQ(round_half_even(0.125, 2), 0.12);
    EXPECT_EQ(round_half_even(0.285, 2), 0.28);
    EXPECT_EQ(round_half_even(1.005, 2), 1.0);
    // Negative places round to the left of the point: 1234.5 is 12.345 hundreds, which gives 12
    // hundreds.
    EXPECT_EQ(round_half_even(1234.5, -2), 1200.0);
    // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked directly.
    EXPECT_TRUE(std::signbit(round_half_even(-0.4, 0)));
    EXPECT_EQ(round_half_even(1e16, 2), 1e16);
    // As a Decimal, 2.675 is a true tie, so the result differs from the double above.
    EXPECT_EQ(round_half_even(Decimal::parse("2.675"), 2).to_sci_string(), "2.68");
    EXPECT_EQ(round_half_even(Decimal::parse("2.665"), 2).to_sci_string(), "2.66");
    EXPECT_EQ(round_half_even(Decimal::parse("1.5"), 0).to_sci_string(), "2");
    // Rounding to more places than the value has pads it with zeros.
    EXPECT_EQ(round_half_even(Decimal::parse("7"), 2).to_sci_string(), "7.00");
}

TEST(Numbers, HundredthsTenthsAndRationals)
{
    EXPECT_EQ(to_hundredths(to_rational(2.675)), 267);
    EXPECT_EQ(to_hundredths(Rational(2675, 1000)), 268);
    EXPECT_EQ(to_tenths(Rational(25, 100)), 2);
    // The exact_ functions refuse to round: 0.25 is 2.5 tenths and gives no value, whereas
    // to_tenths above turns it into 2.
    EXPECT_EQ(exact_tenths(Decimal::parse("0.3").to_rational()), Integer(3));
    EXPECT_EQ(exact_tenths(Decimal::parse("0.30").to_rational()), Integer(3));
    EXPECT_FALSE(exact_tenths(Decimal::parse("0.25").to_rational()).has_value());
    EXPECT_FALSE(exact_tenths(to_rational(0.3)).has_value()); // the double 0.3 is not three tenths
    EXPECT_EQ(exact_hundredths(Rational(5, 4)), Integer(125));
    EXPECT_EQ(to_double(Rational(1, 10)), 0.1);
    EXPECT_EQ(to_double(Rational(1, 3)), 1.0 / 3.0);
    EXPECT_EQ(to_double(to_rational(5e-324) / 2), 0.0);                 // tie at the smallest subnormal: even
    EXPECT_EQ(to_double(to_rational(5e-324) * Rational(3, 2)), 1e-323); // tie between 1 and 2 quanta: even
    EXPECT_EQ(to_double(Rational(Integer(1) << 1024)), HUGE_VAL);
    // This is 2^53 + 1, halfway between two doubles, and the tie goes to the even 2^53.
    EXPECT_EQ(to_double(Rational(Integer("9007199254740993", 10))), 9007199254740992.0);
    EXPECT_THROW(to_rational(std::nan("")), ValueError);
}

TEST(Numbers, DecimalTextForms)
{
    // Exponent form appears when the exponent is above zero or the leading digit sits below the
    // sixth decimal place, so 0.000001 stays plain and 0.0000001 becomes 1E-7. Trailing zeros are
    // kept.
    const std::pair<const char*, const char*> cases[] = {
        {"1.50", "1.50"},         {"1E+2", "1E+2"}, {"0.0000001", "1E-7"},
        {"0.000001", "0.000001"}, {"-0", "-0"},     {"123.456e5", "1.23456E+7"},
        {"1e-3", "0.001"},        {"100", "100"},   {"0E-7", "0E-7"},
        {"Inf", "Infinity"},      {"-nan", "-NaN"}, {"sNaN", "sNaN"},
        {" 0.50 ", "0.50"},
    };
    for (const auto& [text, sci] : cases) {
        EXPECT_EQ(Decimal::parse(text).to_sci_string(), sci) << text;
    }
    EXPECT_EQ(Decimal::from_double(0.1).to_sci_string(), "0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(Decimal::from_double(100.0).to_sci_string(), "100");
    EXPECT_EQ(Decimal::from_double(-0.0).to_sci_string(), "-0");
    // Equality goes by value: trailing zeros, the exponent of a zero and its sign do not count,
    // and NaN is unequal even to itself.
    EXPECT_TRUE(decimal_equal(Decimal::parse("1.50"), Decimal::parse("1.5")));
    EXPECT_TRUE(decimal_equal(Decimal::parse("0E+3"), Decimal::parse("-0.00")));
    EXPECT_FALSE(decimal_equal(Decimal::parse("NaN"), Decimal::parse("NaN")));
    EXPECT_EQ(Decimal::parse("1.50").digit_count(), 3U);
    // The digits 150 have exponent -2, so the leading digit has exponent -2 + 3 - 1 = 0.
    EXPECT_EQ(Decimal::parse("1.50").adjusted_exponent(), 0);
    EXPECT_THROW(Decimal::parse("1.2.3"), ValueError);
    EXPECT_THROW(Decimal::parse("1_000"), ValueError);
    EXPECT_THROW(Decimal::parse("1e999999").to_rational(), ValueError);
}

TEST(Numbers, BoundedParsersCountDigitsFirst)
{
    EXPECT_EQ(parse_bounded_integer("-0012"), Integer(-12));
    // The limit is 100 digits: that many nines pass and one more is refused.
    EXPECT_EQ(parse_bounded_integer(std::string(100, '9')).value().get_str().size(), 100U);
    EXPECT_FALSE(parse_bounded_integer(std::string(101, '9')).has_value());
    for (const char* bad : {"", "+", " 1", "1 ", "1_0", "1.0", "١"}) {
        EXPECT_FALSE(parse_bounded_integer(bad).has_value()) << bad;
    }
    // Leading zeros do not count against the range; the value is 2^32 - 1, and one more is refused
    // instead of wrapping to 0.
    EXPECT_EQ(parse_uint32("0004294967295"), 4294967295U);
    EXPECT_FALSE(parse_uint32("4294967296").has_value());
    EXPECT_FALSE(parse_uint32("-1").has_value());
    EXPECT_FALSE(parse_uint32("").has_value());
    EXPECT_EQ(parse_bounded_decimal(".5")->to_sci_string(), "0.5");
    EXPECT_EQ(parse_bounded_decimal("-1.50E+3")->to_sci_string(), "-1.50E+3");
    EXPECT_FALSE(parse_bounded_decimal("1e10001").has_value());
    EXPECT_TRUE(parse_bounded_decimal("1e10000").has_value());
    // The coefficient has 100 digits and the exponent's digit is counted too, whereas 1e10000 has
    // only six.
    EXPECT_FALSE(parse_bounded_decimal("1" + std::string(99, '0') + "e1").has_value()); // 101 digits
    for (const char* bad : {"5.", "e5", "1e", "1e+", "--1", "1.2.3", "inf", " 1"}) {
        EXPECT_FALSE(parse_bounded_number(bad).has_value()) << bad;
    }
    // These exponents are within the parser's bound but outside the range of a double, so the
    // result is infinity or zero, not an empty optional.
    EXPECT_EQ(parse_bounded_number("1e400"), HUGE_VAL);
    EXPECT_EQ(parse_bounded_number("-1e400"), -HUGE_VAL);
    EXPECT_EQ(parse_bounded_number("1e-400"), 0.0);
    EXPECT_EQ(parse_bounded_number("0.1"), 0.1);
}

TEST(Numbers, IntAndFloatFromText)
{
    EXPECT_EQ(parse_int(" \xE2\x80\x83-42\t"), -42);       // U+2003 EM SPACE
    EXPECT_EQ(parse_int("\xE3\x80\x80+7\xE3\x80\x80"), 7); // U+3000
    // parse_int is not tied to a machine word; this value exceeds 64 bits.
    EXPECT_EQ(parse_int("123456789012345678901234567890"), Integer("123456789012345678901234567890", 10));
    // Refused as well are a non-ASCII digit (U+0661) and a lone no-break space, which holds no
    // digit.
    for (const char* bad : {"", "1_000", "1.0", "0x10", "\xD9\xA1", "- 1", "\xC2\xA0"}) {
        EXPECT_THROW(parse_int(bad), ValueError) << bad;
    }
    try {
        parse_int("abc");
    } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "invalid literal for int() with base 10: 'abc'");
    }
    EXPECT_EQ(parse_float("\xE3\x80\x80 12.5\n"), 12.5);
    EXPECT_EQ(parse_float("-Infinity"), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(parse_float(" nan ")));
    EXPECT_EQ(parse_float("1e400"), HUGE_VAL);
    EXPECT_EQ(parse_float(".5"), 0.5);
    // A bare trailing point is accepted here, although parse_bounded_number refuses it.
    EXPECT_EQ(parse_float("5."), 5.0);
    for (const char* bad : {"", "1_0.5", "1,5", "0x1p3", "infinit"}) {
        EXPECT_THROW(parse_float(bad), ValueError) << bad;
    }
}
