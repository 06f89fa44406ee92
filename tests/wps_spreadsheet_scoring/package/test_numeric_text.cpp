/*
 * Checks number text in stages: lex_number classifies it and measures its size, then other
 * functions convert or compare the lexeme exactly. Size limits can be tested on the lexeme before
 * any costly conversion. parse_number_text and parse_integer_text go from text to value in one
 * call and return an empty result for text they refuse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wps_spreadsheet_scoring/package/numeric_text.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using Kind = NumericLexeme::Kind;

// The whole text has to match, so a space or newline at either end makes it invalid. Digits may be
// missing before the point but not after it, and only ASCII digits count.
TEST(NumericText, LexesTheCellGrammar)
{
    const std::pair<const char*, Kind> cases[] = {
        {"007", Kind::Integer}, {"-12", Kind::Integer},   {"+3", Kind::Integer},   {"1.50", Kind::Decimal},
        {"1e5", Kind::Decimal}, {".5", Kind::Decimal},    {"5.", Kind::Invalid},   {"-1.5E-3", Kind::Decimal},
        {"abc", Kind::Invalid}, {"", Kind::Invalid},      {"1 ", Kind::Invalid},   {" 1", Kind::Invalid},
        {"1\n", Kind::Invalid}, {".", Kind::Invalid},     {"1e", Kind::Invalid},   {"1e+", Kind::Invalid},
        {"--1", Kind::Invalid}, {"1.2.3", Kind::Invalid}, {"0x10", Kind::Invalid}, {"١٢", Kind::Invalid},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(lex_number(text).kind, kind) << text;
    }
}

TEST(NumericText, CountsDigitsAndExponentWithoutConverting)
{
    const NumericLexeme big = lex_number(std::string(1001, '7'));
    EXPECT_EQ(big.kind, Kind::Integer);
    EXPECT_TRUE(big.over_limits(MAX_CELL_NUMBER_DIGITS));
    EXPECT_FALSE(lex_number(std::string(1000, '7')).over_limits(MAX_CELL_NUMBER_DIGITS));
    // Exponent digits count too.
    EXPECT_TRUE(lex_number(std::string(998, '1') + "e100").over_limits(MAX_CELL_NUMBER_DIGITS));
    EXPECT_FALSE(lex_number("1e10000").over_limits(MAX_CELL_NUMBER_DIGITS));
    EXPECT_TRUE(lex_number("1e10001").over_limits(MAX_CELL_NUMBER_DIGITS));
    // The exponent is too large for any built-in integer, so it has to be judged without
    // overflowing. The 501 digits are within the limit, which leaves the exponent as the reason.
    EXPECT_TRUE(lex_number("1e-" + std::string(500, '9')).over_limits(MAX_CELL_NUMBER_DIGITS));
}

TEST(NumericText, ConvertsExactly)
{
    // Leading zeros are dropped while the trailing zero, part of the decimal's scale, is kept.
    const NumericLexeme decimal = lex_number("-001.50");
    EXPECT_EQ(lexeme_decimal(decimal).to_sci_string(), "-1.50");
    EXPECT_EQ(lexeme_decimal(lex_number("1e5")).to_sci_string(), "1E+5");
    EXPECT_EQ(lexeme_integer(lex_number("007")), 7);
    EXPECT_EQ(lexeme_integer(lex_number("-08")), -8);
    EXPECT_EQ(parse_number_text("0.511811023622047"), 0.511811023622047);
    EXPECT_EQ(parse_number_text("+.5e1"), 5.0);
    EXPECT_FALSE(parse_number_text("1,5"));
    EXPECT_FALSE(parse_number_text("inf"));
    // 101 digits are refused here, far below the limit for cells.
    EXPECT_FALSE(parse_number_text(std::string(101, '1')));
    // A well-formed number too large for a double becomes infinity, although the word "inf" is
    // refused.
    EXPECT_TRUE(std::isinf(*parse_number_text("1e400")));
    EXPECT_EQ(*parse_number_text("-1e-400"), 0.0);
    EXPECT_EQ(parse_integer_text("+12"), 12);
    // The form decides, not the value: "1.0" is whole but is not written as an integer.
    EXPECT_FALSE(parse_integer_text("1.0"));
    EXPECT_FALSE(parse_integer_text(std::string(101, '1')));
}

TEST(NumericText, ComparesExactDecimals)
{
    const auto cmp = [](const char* a, const char* b) { return compare_lexemes(lex_number(a), lex_number(b)); };
    EXPECT_EQ(cmp("1.50", "1.5"), 0);
    EXPECT_EQ(cmp("0", "-0.0"), 0);
    EXPECT_EQ(cmp("100", "1e2"), 0);
    EXPECT_LT(cmp("99.999", "100"), 0);
    EXPECT_GT(cmp("-1", "-2"), 0);
    EXPECT_LT(cmp("-5", "0.001"), 0);
    // As doubles these two would be equal, so the comparison has to work on the decimal digits.
    EXPECT_GT(cmp("0.1000000000000000000001", "0.1"), 0);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
