/*
 * Follows a number format code through its stages: splitting it into sections of tokens, choosing
 * the section that applies to a value, and summarising that section as a kind with decimals,
 * currency and date flags. evaluate_number_format runs the stages together, so its tests rely on
 * what the earlier ones pin down. Values are handed over as text, not as floating-point numbers,
 * which lets the tests use forms such as "-0.000".
 */
#include <gtest/gtest.h>

#include <map>

#include "wps_spreadsheet_scoring/model/number_format.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

TEST(NumberFormat, TokenisesAllFourKinds)
{
    const auto sections = tokenize_number_format(R"(\$#,##0_);[Red]"a""b"* 0;;)");
    // Three semicolons make four sections, the last two empty.
    ASSERT_EQ(sections.size(), 4u);
    using K = FormatToken::Kind;
    // The escaped dollar is one token, the five characters #,##0 are one each, and the underscore
    // with its bracket is the seventh.
    ASSERT_EQ(sections[0].size(), 7u);
    EXPECT_EQ(sections[0][0].kind, K::Protected);
    EXPECT_EQ(sections[0][0].text, "$");
    EXPECT_EQ(sections[0][6].kind, K::Protected);
    EXPECT_EQ(sections[0][6].text, ")");
    ASSERT_EQ(sections[1].size(), 4u);
    EXPECT_EQ(sections[1][0].kind, K::Bracket);
    EXPECT_EQ(sections[1][0].text, "Red");
    EXPECT_EQ(sections[1][1].kind, K::Literal);
    // A doubled quote inside a quoted literal stands for one quote.
    EXPECT_EQ(sections[1][1].text, "a\"b");
    // The star and the character after it form one token that keeps just that character, as the
    // underscore and the backslash do.
    EXPECT_EQ(sections[1][2].kind, K::Protected);
    EXPECT_EQ(sections[1][2].text, " ");
    EXPECT_TRUE(sections[2].empty());
    EXPECT_TRUE(sections[3].empty());

    // Unfinished pieces do not fail. A bracket that is never closed becomes plain syntax, and a
    // quote that is never closed runs to the end, taking the backslash literally.
    const auto odd = tokenize_number_format("[Red\"open\\");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0][0].kind, K::Syntax);
    EXPECT_EQ(odd[0][0].text, "[");
    EXPECT_EQ(odd[0].back().kind, K::Literal);
    EXPECT_EQ(odd[0].back().text, "open\\");
    // The yen sign takes two bytes in UTF-8 and must not be split between tokens.
    EXPECT_EQ(tokenize_number_format("¥0")[0][0].text, "¥");
    // Even an empty code has one section, so there is a first one to look at.
    EXPECT_EQ(tokenize_number_format("").size(), 1u);
}

TEST(NumberFormat, BuiltinTable)
{
    const auto& table = builtin_number_formats();
    ASSERT_EQ(table.size(), 50u);
    EXPECT_EQ(table[0].second, "General");
    EXPECT_EQ(table[13].second, "# ?\?/?\?");
    EXPECT_EQ(table[47].second, "mmss.0");
    EXPECT_EQ(table[49].second, "@");
    // These ids have a slot without a code, which keeps the position in the table equal to the id.
    for (int id : {5, 8, 23, 44, 48}) {
        EXPECT_FALSE(table[static_cast<std::size_t>(id)].second) << id;
    }
    int date_ids = 0;
    for (std::int64_t id = 0; id < 200; ++id) {
        date_ids += is_date_format_id(id) ? 1 : 0;
    }
    EXPECT_EQ(date_ids, 22);
}

// An empty index goes with the kind "unmatched": no section applies to the value.
struct SelectionCase {
    const char* code;
    FormatValue value;
    std::optional<std::size_t> index;
    const char* kind;
};

TEST(NumberFormat, ChoosesSections)
{
    const auto n = [](const char* text) { return FormatValue::number(text); };
    // With [<=100]0;0.00, 50 meets the condition and takes section 0, while 150 falls back to
    // section 1. Without conditions, sign decides by position: -3 takes the second section and
    // zero the third. "-0.0" is zero, not negative, so with two sections it takes the first. The
    // limit in [>+1] is not accepted as a condition, so that code is chosen by position.
    const SelectionCase cases[] = {
        {"[<=100]0;0.00", n("50"), 0, "conditional"},
        {"[<=100]0;0.00", n("150"), 1, "fallback"},
        {"[<=100]0;0.00", n("100.0"), 0, "conditional"},
        {"0;-0;\"zero\"", n("0"), 2, "positional"},
        {"0;-0;\"zero\"", n("-3"), 1, "positional"},
        {"0;-0;\"zero\"", n("0.5"), 0, "positional"},
        {"0;-0;\"zero\"", n("-0.000"), 2, "positional"},
        {"0;-0;\"zero\"", n("+00.0e5"), 2, "positional"},
        {"0;-0", n("-0.0"), 0, "positional"},
        {"0;-0", n("-1e-3"), 1, "positional"},
        {"0.00", n("-7"), 0, "positional"},
        {"0;0;0;@", FormatValue::text(), 3, "text"},
        {"0.00", FormatValue::text(), std::nullopt, "unmatched"},
        {"0.00", FormatValue::none(), 0, "default"},
        {"0.00", n("abc"), std::nullopt, "unmatched"},
        {"0.00", n(std::string(1001, '1').c_str()), std::nullopt, "unmatched"},
        {"[>10]0;[<-10]0;0", n("5"), 2, "fallback"},
        {"[>10]0;[<-10]0;0", n("-20"), 1, "conditional"},
        {"[>10]0;[<-10]0", n("5"), std::nullopt, "unmatched"},
        {"[=1]\"one\";0;[<0]0", n("2"), std::nullopt, "unmatched"},
        {"[<>0]0;\"z\"", n("0"), 1, "fallback"},
        {"[Red][>=-.5]0;0", n("-0.5"), 0, "conditional"},
        {"[>+1]0;0", n("5"), 0, "positional"},
    };
    // One chooser per code serves every value, and a number lexed beforehand is chosen for as its text is.
    std::map<std::string, SectionChooser> choosers;
    for (const auto& c : cases) {
        const SectionChoice choice = choose_section(tokenize_number_format(c.code), c.value);
        EXPECT_EQ(choice.index, c.index) << c.code << " / " << c.value.number_text;
        EXPECT_EQ(choice.kind, c.kind) << c.code << " / " << c.value.number_text;
        // The chooser made for the first case with a code is kept for later ones, so a chooser
        // that changed with use would give a wrong answer here.
        const SectionChooser& chooser = choosers.try_emplace(c.code, tokenize_number_format(c.code)).first->second;
        const SectionChoice again = c.value.kind == FormatValue::Kind::Number
                                        ? chooser.choose_number(lex_number(c.value.number_text))
                                        : chooser.choose(c.value);
        EXPECT_EQ(again.index, c.index) << c.code << " / " << c.value.number_text;
        EXPECT_EQ(again.kind, c.kind) << c.code << " / " << c.value.number_text;
    }
}

// Missing places mean that decimals do not apply, as for dates and text; 0 means a number shown
// without any.
struct SummaryCase {
    std::optional<std::int64_t> id;
    std::optional<std::string> code;
    const char* kind;
    std::optional<long long> places;
    bool thousands;
    bool date;
    std::optional<std::string> currency;
};

TEST(NumberFormat, Summaries)
{
    // Optional digits count as places, so 0.0# gives 2, but the zeros of an exponent do not. Id 14
    // makes "0.00" a date, id 7 without a code stays general, and letters in quotes, as in "day",
    // are no date.
    const SummaryCase cases[] = {
        {164, "0.00%", "percent", 2, false, false, std::nullopt},
        {164, "#,##0", "number", 0, true, false, std::nullopt},
        {164, "¥#,##0.00", "currency", 2, true, false, "CNY"},
        // The dollar sign of a locale bracket is tested before the euro sign.
        {164, "[$€-407]#,##0", "currency", 0, true, false, "USD"},
        {164, "#,##0 €", "currency", 0, true, false, "EUR"},
        {164, "£0", "currency", 0, false, false, "GBP"},
        {164, "[$$-409]0.0", "currency", 1, false, false, "USD"},
        {164, "yyyy-mm-dd", "date", std::nullopt, false, true, std::nullopt},
        {164, "[h]:mm:ss", "date", std::nullopt, false, true, std::nullopt},
        {164, "h:mm AM/PM", "date", std::nullopt, false, true, std::nullopt},
        {11, "0.00E+00", "number", 2, false, false, std::nullopt},
        {14, "0.00", "date", std::nullopt, false, true, std::nullopt},
        {7, std::nullopt, "general", std::nullopt, false, false, std::nullopt},
        {0, "General", "general", std::nullopt, false, false, std::nullopt},
        {49, "@", "text", std::nullopt, false, false, std::nullopt},
        {164, "\"Total: \"@", "text", std::nullopt, false, false, std::nullopt},
        {164, "0.00\"kg\"", "number", 2, false, false, std::nullopt},
        {164, "\"day\"", "other", std::nullopt, false, false, std::nullopt},
        {164, "#,##0.0#_);[Red](#,##0.0#)", "number", 2, true, false, std::nullopt},
        {std::nullopt, "0.000", "number", 3, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // With no value the first section is chosen, so each summary describes that one.
        const NumberFormatSummary s = evaluate_number_format(c.id, c.code, FormatValue::none());
        const std::string label = c.code.value_or("(none)");
        EXPECT_EQ(s.kind, c.kind) << label;
        EXPECT_EQ(s.decimal_places, c.places) << label;
        EXPECT_EQ(s.thousands_separator, c.thousands) << label;
        EXPECT_EQ(s.is_date, c.date) << label;
        EXPECT_EQ(s.currency_symbol, c.currency) << label;
        EXPECT_EQ(s.is_currency, c.currency.has_value()) << label;
    }
}

TEST(NumberFormat, ChineseMonthDayAndValueDependentDates)
{
    const auto md = evaluate_number_format(176, "m\"月\"d\"日\"", FormatValue::number("45000"));
    EXPECT_TRUE(md.is_date);
    EXPECT_EQ(md.date_display_kind, "chinese_month_day");
    // With a year in the code it is no longer the month and day display, so the kind is left
    // empty.
    EXPECT_FALSE(evaluate_number_format(176, "yyyy\"年\"m\"月\"d\"日\"", FormatValue::none()).date_display_kind);

    // A text value with a one-section code chooses nothing: never a date, summary from the first section.
    const auto text = evaluate_number_format(14, "0.00", FormatValue::text());
    EXPECT_FALSE(text.is_date);
    EXPECT_EQ(text.kind, "number");
    EXPECT_EQ(text.selection_kind, "unmatched");
    EXPECT_FALSE(text.selected_section_index);
    // The date test follows the chosen section.
    EXPECT_TRUE(evaluate_number_format(164, "yyyy;0.00", FormatValue::number("1")).is_date);
    // -1 takes the second section, 0.00, so the date in the first one no longer matters.
    EXPECT_FALSE(evaluate_number_format(164, "yyyy;0.00", FormatValue::number("-1")).is_date);
    // The d in Red is inside a bracket, and the one in "days" below is inside quotes; neither is a
    // date part.
    EXPECT_FALSE(evaluate_number_format(164, "[Red]0.00", FormatValue::none()).is_date);
    EXPECT_FALSE(evaluate_number_format(164, "\"days\" 0", FormatValue::none()).is_date);
    // An empty code overrides even a date id, unlike the "0.00" with id 14 in the summaries.
    EXPECT_FALSE(evaluate_number_format(14, "", FormatValue::none()).is_date);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
