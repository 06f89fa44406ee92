// The date test and the semantic summary (kind, decimals, separators, currency) of a number format.
#include <algorithm>

#include "wps_spreadsheet_scoring/model/number_format.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Bytes outside A to Z stay as they are, so multi-byte characters such as "月" survive.
std::string ascii_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string without_blanks(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), is_blank), text.end());
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
    // base() points just past the last character that is not blank. In an all-blank text it falls
    // back to the beginning while first is at the end, so the test below yields an empty string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), is_blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Joins the tokens of the given kinds; with a blank, every other token counts as one blank.
std::string join_tokens(const FormatSection& section, std::initializer_list<FormatToken::Kind> kinds,
                        bool others_as_blank = false)
{
    std::string text;
    for (const FormatToken& token : section) {
        if (std::find(kinds.begin(), kinds.end(), token.kind) != kinds.end()) {
            text += token.text;
        } else if (others_as_blank) {
            // The blank keeps syntax on both sides of a skipped token apart: an "a" and a "/p"
            // with a literal between them do not read as "a/p".
            text += ' ';
        }
    }
    return text;
}

// Looks for elapsed-time brackets first, then for date letters in the syntax tokens.
bool section_shows_date(const FormatSection& section)
{
    for (const FormatToken& token : section) {
        if (token.kind != FormatToken::Kind::Bracket) {
            continue;
        }
        const std::string content = ascii_lower(token.text);
        // The whole bracket text has to match, so "[Red]" is no date although it contains a "d".
        if (content == "h" || content == "hh" || content == "m" || content == "mm" || content == "s" ||
            content == "ss") {
            return true;
        }
    }
    // Quoted and protected characters become blanks here, so a unit such as "days" in quotes does
    // not turn a number format into a date.
    const std::string syntax = ascii_lower(join_tokens(section, {FormatToken::Kind::Syntax}, true));
    // "General" contains none of these five letters and therefore is not taken for a date.
    return contains(syntax, "am/pm") || contains(syntax, "a/p") || syntax.find_first_of("ymdhs") != std::string::npos;
}

std::optional<std::string> currency_of(std::string_view text)
{
    if (contains(text, "¥") || contains(text, "￥")) {
        return "CNY";
    }
    if (contains(text, "$")) {
        return "USD";
    }
    if (contains(text, "€")) {
        return "EUR";
    }
    if (contains(text, "£")) {
        return "GBP";
    }
    return std::nullopt;
}

// For "#,##0.00" the integer part is "#,##0" and the fraction "00", which gives two decimal places
// and a thousands separator.
void fill_places(NumberFormatSummary& summary, const std::string& syntax)
{
    // The exponent is cut off first, or the zeros after the "E" in "0.00E+00" would count as
    // decimals and give 4 instead of 2.
    std::string mantissa = syntax.substr(0, syntax.find('E'));
    mantissa = mantissa.substr(0, mantissa.find('e'));
    const auto point = mantissa.find('.');
    // Without a point, find returns npos and the whole mantissa becomes the integer part.
    const std::string integer_part = mantissa.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    const auto placeholders = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(), [](char c) { return c == '0' || c == '#' || c == '?'; });
    };
    summary.decimal_places = placeholders(fraction);
    // Only a comma before the point counts, and only next to a digit placeholder; "0.0," has no
    // separator by this test.
    summary.thousands_separator = contains(integer_part, ",") && placeholders(integer_part) > 0;
}

// The order of the tests is the ranking when several flags are set: a percent format with a
// currency symbol is "percent", and a date with one is "date".
std::string kind_of(const NumberFormatSummary& summary, const std::string& syntax, bool placeholder)
{
    // An absent or empty code is "general" before any flag is looked at, even for id 49.
    if (!summary.code || summary.code->empty() || ascii_lower(trimmed(syntax)) == "general") {
        return "general";
    }
    if (summary.is_text) {
        return "text";
    }
    if (summary.is_date) {
        return "date";
    }
    if (summary.is_percent) {
        return "percent";
    }
    if (summary.is_currency) {
        return "currency";
    }
    return placeholder ? "number" : "other";
}

} // namespace

NumberFormatSummary evaluate_number_format(std::optional<std::int64_t> id, const std::optional<std::string>& code,
                                           const FormatValue& value)
{
    NumberFormatSummary summary;
    summary.id = id;
    summary.code = code;
    // An absent code is tokenised as an empty one, which still yields one section, so the indexing
    // below has an element to refer to.
    const std::vector<FormatSection> sections = tokenize_number_format(code.value_or(""));
    const SectionChoice choice = choose_section(sections, value);
    summary.selected_section_index = choice.index;
    summary.selection_kind = choice.kind;
    // When no section matches, the first one is summarised, while selected_section_index stays
    // empty to show that it was not chosen.
    const FormatSection& section = sections[choice.index.value_or(0)];

    const bool empty_code = !code || code->empty();
    // The id alone does not make a date: with an empty code or no matching section the flag stays
    // false.
    if (!(id == 49 || empty_code) && choice.index) {
        summary.is_date = is_date_format_id(id) || section_shows_date(section);
    }
    using K = FormatToken::Kind;
    const std::string syntax = join_tokens(section, {K::Syntax});
    const std::string display = join_tokens(section, {K::Literal, K::Protected, K::Syntax});
    // Bracket text is joined in as well, because a currency symbol may be written inside a
    // bracket.
    const std::string currency = join_tokens(section, {K::Literal, K::Protected, K::Bracket, K::Syntax});
    const bool placeholder = syntax.find_first_of("0#?") != std::string::npos;
    // An "@" beside a digit placeholder does not make a text format.
    const bool text_format = contains(syntax, "@") && !placeholder;
    summary.is_percent = contains(syntax, "%");
    summary.currency_symbol = currency_of(currency);
    summary.is_currency = summary.currency_symbol.has_value();
    // Letter case and blanks are ignored, and literals count, so the two Chinese characters may be
    // quoted or bare.
    if (summary.is_date && ascii_lower(without_blanks(display)) == "m月d日") {
        summary.date_display_kind = "chinese_month_day";
    }
    // Dates keep decimal_places unset: the zeros in "ss.00" are fractions of a second, not
    // decimals of a number.
    if (placeholder && !summary.is_date) {
        fill_places(summary, syntax);
    }
    summary.is_text = text_format || id == 49;
    // Has to come after all the flags are set, since kind_of reads them from the summary.
    summary.kind = kind_of(summary, syntax, placeholder);
    return summary;
}

} // namespace zedo::wps_spreadsheet_scoring
