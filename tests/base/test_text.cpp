/*
 * Pins down the text helpers: white space, splitting, case mapping, normalisation, character
 * classes, quoted forms and joining. Most text functions take UTF-8 and work by code point, and
 * the malformed inputs tried on them must raise ValueError. The ascii_ helpers and repr_bytes work
 * on bytes instead, so they accept input that is not valid UTF-8. The expected values fix Unicode
 * edge cases where a byte-wise or ASCII-only version would give another answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"

using namespace zedo::base;
using Lines = std::vector<std::string>;

TEST(Text, WhiteSpaceSetCoversUnicodeSpacesAndSeparators)
{
    for (const char32_t cp : {U'\t', U'\n', U'\v', U'\f', U'\r', U'\x1c', U'\x1f', U' ', U'\u0085', U'\u00a0',
             U'\u1680', U'\u2000', U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
        // The cast prints the code point as a number when a check fails.
        EXPECT_TRUE(is_space(cp)) << static_cast<unsigned>(cp);
    }
    // Zero-width and format characters are not white space.
    for (const char32_t cp : {U'\u200b', U'\u180e', U'\ufeff', U'\x1b', U'a', U'\u00b7'}) {
        EXPECT_FALSE(is_space(cp)) << static_cast<unsigned>(cp);
    }
    EXPECT_EQ(strip(" \u3000\u00a0x y\t\x1f\u205f"), "x y");
    EXPECT_EQ(lstrip("\u3000 a "), "a ");
    EXPECT_EQ(rstrip(" a\u3000\r\n"), " a");
    EXPECT_EQ(strip("\u3000\u3000"), "");
    EXPECT_EQ(strip("\u200bx\u200b"), "\u200bx\u200b");
    // The second argument is a set of characters, not a prefix or suffix: the end holds the same
    // two marks in reverse order and loses them as well.
    EXPECT_EQ(strip_chars("，。答案。，", "，。"), "答案");
    EXPECT_TRUE(is_space_text("\u3000\t"));
    // Empty text does not count as white space, although it contains no other character.
    EXPECT_FALSE(is_space_text(""));
    EXPECT_THROW(strip("\xff"), ValueError);
}

TEST(Text, SplittingFollowsTheClassicStringRules)
{
    // The literal is broken after \x1f because a hex escape takes as many hex digits as follow,
    // and "c" would become part of it. Runs of separators count as one, and those at the ends give
    // no empty pieces.
    EXPECT_EQ(split_whitespace(" a\u3000b\x1c\x1d\x1e\x1f" "c\u0085d\u00a0e\u200b" "f "),
        (Lines{"a", "b", "c", "d", "e\u200b" "f"}));
    EXPECT_EQ(split_whitespace(" \u3000 "), Lines{});
    EXPECT_EQ(split("a,,b,", ","), (Lines{"a", "", "b", ""}));
    // Splitting on a separator keeps empty pieces, so empty text gives one empty piece, where
    // split_whitespace gives none.
    EXPECT_EQ(split("", ","), (Lines{""}));
    // The limit counts splits, not pieces, so 1 leaves two pieces and the rest stays whole.
    EXPECT_EQ(split("a::b::c", "::", 1), (Lines{"a", "b::c"}));
    EXPECT_THROW(split("a", ""), ValueError);

    // \x1c to \x1e end a line but \x1f does not, although it is white space. The final newline
    // closes the last line without opening an empty one.
    EXPECT_EQ(splitlines("a\nb\r\nc\rd\ve\ff\x1cg\x1dh\x1ei\x1fj\u0085k\u2028l\u2029m\n"),
        (Lines{"a", "b", "c", "d", "e", "f", "g", "h", "i\x1fj", "k", "l", "m"}));
    EXPECT_EQ(splitlines("a\r\n\nb", true), (Lines{"a\r\n", "\n", "b"}));
    EXPECT_EQ(splitlines(""), Lines{});
    EXPECT_EQ(splitlines("\n"), (Lines{""}));
    // The first \r ends one line and the following \r\n counts as a single ending, which makes two
    // empty lines.
    EXPECT_EQ(splitlines("\r\r\n"), (Lines{"", ""}));
}

TEST(Text, FullCaseMappingAndFolding)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
        const char* folded;
    };
    const Case cases[] = {
        {"straße", "STRASSE", "straße", "strasse"},
        {"İ", "İ", "i\u0307", "i\u0307"},     // Turkish dotted I, root-locale rules
        {"ı", "I", "ı", "ı"},                 // dotless i
        {"ΣΑΣ Σ", "ΣΑΣ Σ", "σας σ", "σασ σ"}, // final sigma when lower-casing only
        {"ﬁ", "FI", "ﬁ", "fi"},
        {"ǅ", "Ǆ", "ǆ", "ǆ"},
        {"ŉ", "ʼN", "ŉ", "ʼn"},
        {"Ａｂ１", "ＡＢ１", "ａｂ１", "ａｂ１"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_upper(c.text), c.upper) << c.text;
        EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
        EXPECT_EQ(casefold(c.text), c.folded) << c.text;
    }
    EXPECT_EQ(casefold("STRASSE"), casefold("straße"));
    // These two bytes are an overlong encoding of "/", which is malformed UTF-8.
    EXPECT_THROW(to_upper("\xc0\xaf"), ValueError);
}

TEST(Text, NfkcFoldsCompatibilityForms)
{
    EXPECT_EQ(nfkc("Ａｂｃ１２３"), "Abc123");
    EXPECT_EQ(nfkc("ﬁ①Ⅻ²"), "fi1XII2");
    EXPECT_EQ(nfkc("\u3000"), " ");
    // The half-width letter and its separate voicing mark become one code point, so normalisation
    // composes as well as replaces.
    EXPECT_EQ(nfkc("ｶﾞ"), "ガ");
    EXPECT_EQ(nfkc("e\u0301"), "é");
}

TEST(Text, CategoriesOfAnyScript)
{
    struct Case {
        char32_t cp;
        bool alnum, decimal, numeric, letter;
    };
    // In these rows a decimal is also numeric, and a numeric is also alphanumeric, but not the
    // reverse: superscript two is numeric without being a decimal digit. The ideograph for three
    // is both numeric and a letter, while the Roman numeral is not a letter.
    const Case cases[] = {
        {U'7', true, true, true, false},      {U'７', true, true, true, false}, // full-width digit
        {U'٣', true, true, true, false},      {U'²', true, false, true, false},
        {U'Ⅻ', true, false, true, false},     {U'三', true, false, true, true},
        {U'a', true, false, false, true},     {U'中', true, false, false, true},
        {U'_', false, false, false, false},   {U' ', false, false, false, false},
        {U'\u00b7', false, false, false, false},
    };
    for (const auto& c : cases) {
        const auto cp = static_cast<unsigned>(c.cp);
        EXPECT_EQ(is_alnum(c.cp), c.alnum) << cp;
        EXPECT_EQ(is_decimal(c.cp), c.decimal) << cp;
        EXPECT_EQ(is_numeric(c.cp), c.numeric) << cp;
        EXPECT_EQ(is_letter(c.cp), c.letter) << cp;
    }
    EXPECT_EQ(decimal_value(U'７'), 7);
    EXPECT_EQ(decimal_value(U'٣'), 3);
    // -1 marks a character with no decimal value, in agreement with is_decimal.
    EXPECT_EQ(decimal_value(U'²'), -1);
    EXPECT_TRUE(is_alnum_text("Ab中文７"));
    EXPECT_FALSE(is_alnum_text("a b"));
    EXPECT_TRUE(is_decimal_text("１２3"));
    EXPECT_FALSE(is_decimal_text(""));
    // Ten bytes but four code points; the combining accent counts as one of its own.
    EXPECT_EQ(code_point_length("a中😀\u0301"), 4U);
    EXPECT_THROW(code_point_length("\xe4\xb8"), ValueError);
}

TEST(Text, ReprQuotesLikeTheClassicLiteralForm)
{
    const std::pair<const char*, const char*> texts[] = {
        {"abc", "'abc'"},
        {"it's", R"("it's")"},
        {R"(say "hi")", R"('say "hi"')"},
        {R"(both ' ")", R"('both \' "')"},
        {R"(a\b)", R"('a\\b')"},
        {"tab\tnl\ncr\r", R"('tab\tnl\ncr\r')"},
        {"\x7f\u0085\u00a0", R"('\x7f\x85\xa0')"},
        {"中文\u3000", R"('中文\u3000')"},
        {"\u200b\u2028\ue000", R"('\u200b\u2028\ue000')"},
        {"😀\U000E0001", R"('😀\U000e0001')"},
        {"é\u00ad", R"('é\xad')"},
        {"", "''"},
    };
    for (const auto& [text, quoted] : texts) {
        EXPECT_EQ(repr_text(text), quoted);
    }
    // The explicit length is needed, since a C string would end at the NUL and look empty.
    EXPECT_EQ(repr_text(std::string("\0", 1)), R"('\x00')");

    EXPECT_EQ(repr_bytes("abc"), "b'abc'");
    EXPECT_EQ(repr_bytes("it's"), R"(b"it's")");
    EXPECT_EQ(repr_bytes(std::string("\0\xff\\'\"", 5)), R"(b'\x00\xff\\\'"')");
    // Each byte above ASCII is escaped by itself, so one three-byte character gives three escapes.
    EXPECT_EQ(repr_bytes("\t\n\r\x7f中"), R"(b'\t\n\r\x7f\xe4\xb8\xad')");
    // A structural encoding holds single quotes and no double quote, so it is written in double quotes.
    EXPECT_EQ(repr_bytes("('fmtScheme', (), '', ())"), R"x(b"('fmtScheme', (), '', ())")x");
    EXPECT_THROW(repr_text("\xff"), ValueError);
}

TEST(Text, AsciiHelpersLeaveOtherBytesAlone)
{
    EXPECT_TRUE(ascii_iequals("Content-Length", "content-LENGTH"));
    EXPECT_TRUE(ascii_iequals("", ""));
    EXPECT_FALSE(ascii_iequals("inf", "infinity"));
    EXPECT_FALSE(ascii_iequals("\xC3\x84", "\xC3\xA4")); // Ä and ä differ outside ASCII
    // The two brackets are 0x5B and 0x7B, which differ by the same 0x20 as upper and lower case
    // letters, so clearing that bit blindly would make them equal.
    EXPECT_FALSE(ascii_iequals("[", "{"));               // only letters fold
    EXPECT_EQ(ascii_trim(" \t\v\f x y\r\n"), "x y");
    EXPECT_EQ(ascii_trim(" \t "), "");
    // The second argument replaces the default set, so the form feeds stay.
    EXPECT_EQ(ascii_trim("\fvalue\f", " \t\r\n"), "\fvalue\f");
    EXPECT_EQ(ascii_trim("\xC2\xA0x"), "\xC2\xA0x"); // no-break space is not ASCII white space
    EXPECT_EQ(hex_digit_value('0'), 0);
    EXPECT_EQ(hex_digit_value('f'), 15);
    EXPECT_EQ(hex_digit_value('A'), 10);
    EXPECT_EQ(hex_digit_value('g'), -1);
    // 0xB0 is "0" with the high bit set, and is negative where char is signed, so it must be
    // neither masked to a digit nor used as a raw table index.
    EXPECT_EQ(hex_digit_value('\xB0'), -1);
}

TEST(Text, ConcatJoinsEveryKindOfTextInOrder)
{
    const std::string long_piece(40, 'x');
    // The view carries its length of 3, so joining must go by size and not stop at the NUL.
    const std::string_view with_nul("a\0b", 3);
    EXPECT_EQ(concat(), "");
    EXPECT_EQ(concat("Q", std::to_string(7), std::string_view("-S"), long_piece), "Q7-S" + long_piece);
    EXPECT_EQ(concat("", "", "z"), "z");
    EXPECT_EQ(concat(with_nul, "c"), std::string("a\0bc", 4));
}
