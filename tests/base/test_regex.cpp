/*
 * Pins down how Regex compiles and matches patterns of a classic dialect that
 * translate_classic_pattern rewrites for PCRE. Tables pair a pattern and subject with the expected
 * text, where std::nullopt stands for no match, and the remaining checks look at spans, groups,
 * names and start offsets. Patterns outside the dialect must fail in the constructor with
 * PatternError, while a bad subject or offset fails at search time with ValueError. Offsets are
 * byte positions in UTF-8, yet matching advances by whole characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/regex.h"
#include "support/source_tree.h"

using namespace zedo::base;
using Texts = std::vector<std::string>;

namespace {

std::optional<std::string> search(const char* pattern, std::string_view subject, RegexOptions options = {})
{
    const auto found = Regex(pattern, options).search(subject);
    return found ? std::optional<std::string>(found->text()) : std::nullopt;
}

} // namespace

TEST(Regex, TranslatedConstructsKeepTheClassicMeaning)
{
    struct Case {
        const char* pattern;
        // A std::string rather than a C string, because one row holds a NUL and needs its explicit
        // length of 4.
        std::string subject;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {R"(a\Z)", "a\n", std::nullopt}, // \Z is the very end
        {R"(a$)", "a\n", "a"},           // $ also matches before a final newline
        {R"(\u4e2d\U0001F600)", "x中😀", "中😀"},
        {R"(\x41\101[\101]\0)", std::string("AAA\0", 4), std::string("AAA\0", 4)},
        {R"(a{,2})", "aaa", "aa"},
        {R"(a{,})", "aaa", "aaa"},
        {R"(x{}y{a})", "x{}y{a}", "x{}y{a}"},
        {R"(\s+)", "a\x1c\u3000b", "\x1c\u3000"},
        {R"(\s)", "\u180e", std::nullopt},
        {R"([^\S\n]+)", "a \t\nb", " \t"},
        {R"([a\S]+)", " ab ", "ab"},
        {R"([^a\S]+)", "a \x1f" "a", " \x1f"},
        {R"([[:alpha:]])", "a]", "a]"}, // "[" is literal inside a set
        {R"([[:alpha:]])", "b", std::nullopt},
        {R"(\b\w+\b)", " wörld_1 ", "wörld_1"},
        {R"(\d+)", "x１２٣", "１２٣"},
        {R"((?P<y>\d{2})-(?P=y))", "19-20 20-20", "20-20"},
        {R"((a)?(?(1)b|c))", "c", "c"},
        {R"((?<=a)b)", "cbab", "b"},
        {R"(a(?#note)*)", "aaa", "aaa"},
        {R"(a(?i)b)", "AB", "AB"}, // inline flags hold for the whole pattern
        {R"(\.\*中)", ".*中", ".*中"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.pattern, c.subject), c.found) << c.pattern;
    }
    EXPECT_EQ(search("a.b", "a\nb"), std::nullopt);
    EXPECT_EQ(search("a.b", "a\nb", {.dotall = true}), "a\nb");
    EXPECT_EQ(search("(?s)a.b", "a\nb"), "a\nb");
    EXPECT_EQ(search("^b$", "a\nb\n", {.multiline = true}), "b");
    // Verbose mode drops the blanks and the comment up to the newline, but a blank inside a set
    // still counts, so the subject must end in a space.
    EXPECT_EQ(Regex("(?x) a b # comment\n c [ ]").fullmatch("abc ").has_value(), true);
    EXPECT_EQ(Regex("a [b]", {.verbose = true}).fullmatch("ab").has_value(), true);
}

TEST(Regex, RefusesWhatTheClassicDialectLacks)
{
    // Some of these, such as a*+, (?>a) and \K, are valid PCRE, so passing them through unchanged
    // would accept them. Others are plain mistakes: open groups, reversed bounds, or a reference
    // to a group that is missing or still open.
    for (const char* pattern : {"a*+", "a++", "a?+", "a{2}+", "a{2}{3}", "a???", "*a", "a|*", "(*FAIL)", "\\b*",
             "^*", "(?>a)", "(?R)", "(?1)", "(?|a)", "(?i:a)", "(?-i)a", "(?<name>a)", "(?'n'a)", "(?a)a", "(?L)a",
             "(?P>n)", "\\p{L}", "\\K", "\\z", "\\h", "\\R", "\\Q.\\E", "\\x4", "\\u12", "\\U00110000", "[\\z]",
             "(a", "a)", "[a", "(?P=x)", "(a)\\2", "(a\\1)", "(?P<a>x)(?P<a>y)", "a{3,2}", "\\", "(?#open",
             "(?P<中>a)", "\\777"}) {
        // The braces matter: Regex(pattern); as a statement would declare a new variable called
        // pattern instead of compiling the text.
        EXPECT_THROW(Regex{pattern}, PatternError) << pattern;
    }
    try {
        Regex("ab(?>c)");
        FAIL();
    } catch (const PatternError& error) {
        // Positions count from zero: "ab" takes 0 and 1, so the refused group opens at 2.
        EXPECT_STREQ(error.what(), "unknown extension ?> at position 2");
    }
}

TEST(Regex, FindallFollowsTheClassicEmptyMatchRule)
{
    struct Case {
        const char* pattern;
        const char* subject;
        Texts found;
    };
    // In the first row x* matches empty at 0, "x" at 1, empty at 2 before "b", and empty at the
    // end. In the third, the empty match at 0 moves the next try to 1, so "two" loses its first
    // letter.
    const Case cases[] = {
        {"x*", "axb", {"", "x", "", ""}},
        {"a??", "a", {"", ""}},            // after an empty match the next try starts one character later
        {R"(^|\w+)", "two words", {"", "wo", "words"}},
        {"", "中文", {"", "", ""}},         // positions advance by characters, not bytes
        {"(a)|b", "ab", {"a", ""}},         // a group that took no part gives empty text
        {R"(\d+)", "1２٣ x 45", {"1２٣", "45"}},
        {"a{,2}", "aaa", {"aa", "a", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).findall(c.subject), c.found) << c.pattern;
    }
    // The second match sits at offset 2, after the final newline, where PCRE's multiline ^ does
    // not match by default.
    EXPECT_EQ(Regex("^", {.multiline = true}).findall("a\n"), (Texts{"", ""}));
    const auto spans = Regex("(\\w)(\\d)?").finditer("a1b");
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(spans[0].group(2), "1");
    EXPECT_EQ(spans[1].start, 2U);
    // Match objects keep an absent group as std::nullopt, unlike findall, which turns it into
    // empty text.
    EXPECT_EQ(spans[1].group(2), std::nullopt);
    // With one group findall returns that group's text, so two groups would not fit its flat list
    // of texts.
    EXPECT_THROW(Regex("(a)(b)").findall("ab"), std::logic_error);
}

TEST(Regex, MatchFullmatchGroupsAndNames)
{
    const Regex alternatives("a|ab");
    // The first alternative matches "a" and leaves "b" over, so fullmatch has to go on to the
    // second alternative instead of just checking where the first match ended.
    EXPECT_EQ(alternatives.fullmatch("ab")->text(), "ab");
    EXPECT_EQ(alternatives.match("abc")->text(), "a");
    EXPECT_FALSE(alternatives.match("ca").has_value());
    EXPECT_FALSE(Regex("a{,2}").fullmatch("aaa").has_value());

    const Regex named(R"((?P<key>\w+)=(?P<value>\d*)?)");
    EXPECT_EQ(named.group_count(), 2U);
    EXPECT_EQ(named.group_index("value"), 2U);
    EXPECT_EQ(named.group_index("missing"), std::nullopt);
    const auto found = named.search("  名=42");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start, 2U);
    EXPECT_EQ(found->group(1), "名");
    EXPECT_EQ(found->group(2), "42");
    EXPECT_EQ(Regex("(a)?b").search("b")->group(1), std::nullopt);
    // The result is counted from the beginning of the subject, not from the starting offset 2.
    EXPECT_EQ(Regex("b").search("abcb", 2)->start, 3U);
    EXPECT_THROW(Regex("a").search("\xff"), ValueError);
    // The first character takes three bytes, so offset 1 falls inside it and is refused, while 3
    // is a character boundary.
    EXPECT_THROW(Regex("a").search("中a", 1), ValueError);
    EXPECT_EQ(Regex("a").search("中a", 3)->start, 3U);
}

TEST(Regex, RunawayBacktrackingIsAPatternError)
{
    // Nested repeats can divide a run of 64 letters in exponentially many ways. The "c" blocks
    // every one of them, and the search must report an error rather than claim that nothing
    // matched. The same object must still work on a subject that matches directly.
    const Regex runaway("(a+)+b");
    EXPECT_THROW(runaway.search(std::string(64, 'a') + "cb"), PatternError);
    EXPECT_TRUE(runaway.search(std::string(64, 'a') + "b").has_value());
}

TEST(Regex, EscapeMakesAnyTextLiteral)
{
    const std::string text = "a.b*c(中)[x]{1} $^|\\?+#\n";
    EXPECT_TRUE(Regex(regex_escape(text)).fullmatch(text).has_value());
    // Verbose mode would skip an unescaped blank and read # as a comment, so the escaping has to
    // cover these as well.
    EXPECT_TRUE(Regex(regex_escape(text), {.verbose = true}).fullmatch(text).has_value());
}

TEST(Regex, CountsAndGroupNumbersOfAnySizeAreCompared)
{
    // Counts beyond 64 bits once escaped from the translator as std::out_of_range.
    std::ifstream in(zedo::testing::source_path("tests/base/data/regex_huge_count.txt"));
    std::string found;
    ASSERT_TRUE(std::getline(in, found));
    // Twenty digits, above the 64-bit maximum of 18446744073709551615.
    const std::string huge = "99999999999999999999";
    for (const std::string& pattern : std::vector<std::string>{found, "a{" + huge + ",1}", "a{" + huge + "}", "a{1," + huge + "}",
                                       "a{0" + huge + ",1" + huge + "}", "(a)(?(" + huge + ")a|b)", "(a)(?(00)a|b)"}) {
        EXPECT_THROW(Regex{pattern}, PatternError) << pattern;
    }
    // Bounds compare by value, so 007 is below 10 although it has more digits, and the digits
    // reach the output unchanged.
    EXPECT_EQ(translate_classic_pattern("a{007,10}").pcre, "a{007,10}");
    EXPECT_THROW(translate_classic_pattern("a{10,007}"), PatternError);
    EXPECT_EQ(translate_classic_pattern("(a)(?(01)b|c)").pcre, "(a)(?(01)b|c)");
    EXPECT_THROW(translate_classic_pattern("(a)(?(2)b|c)"), PatternError);
}
