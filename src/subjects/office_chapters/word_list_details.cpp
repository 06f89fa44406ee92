/*
 * Grades automatically numbered list items by the label a reader would see, and words the wanted
 * and the found label for the details. Each check is first parsed into a NumberingCheck; then
 * every prefix is looked up in the document, compared and turned into one detail. With the indent
 * option, the last item's indent is carried out of that loop and graded as a detail of its own.
 * The incomplete variant builds the same rows in the same order without reading the document.
 */
#include <algorithm>
#include <cmath>

#include "subjects/office_chapters/word_view.h"
#include "wps_spreadsheet_scoring/value_words.h"

// The details of the automatic-numbering checks: one per named list item, and for the CH233 profile one more
// for the first-line indent of its last item.
namespace zedo::subjects::word_chapter {

namespace {

// Indents are computed as doubles, so a tiny rounding difference must not count as a wrong indent.
constexpr double INDENT_TOLERANCE = 0.000001;

// `prefixes` and `numbers` run in parallel: item i must show numbers[i], so there must be a number
// for each prefix. `level_texts` lists accepted alternatives and needs at least one entry, since
// the first is shown as the standard answer. A null `first_line` means no indent is demanded.
struct NumberingCheck {
    std::vector<std::string> prefixes;
    std::vector<std::int64_t> numbers;
    std::string format;
    std::vector<std::string> level_texts;
    Value first_line;
};

NumberingCheck numbering_check(const Value& check)
{
    const base::Map& map = check.as_map();
    NumberingCheck parsed;
    for (const Value& prefix : map.at("paragraph_prefixes").items()) {
        parsed.prefixes.push_back(prefix.as_text());
    }
    for (const Value& number : map.at("numbers").items()) {
        parsed.numbers.push_back(number.as_int64());
    }
    parsed.format = map.at("num_format").as_text();
    for (const Value& text : map.at("level_texts").items()) {
        parsed.level_texts.push_back(text.as_text());
    }
    parsed.first_line = map.at("first_line_chars");
    return parsed;
}

// The number as a list of the format shows it: 一 to 九 in a Chinese counting list, else digits.
std::string shown_number(std::int64_t number, const std::optional<std::string>& format)
{
    static const char* const chinese[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // In a Chinese counting list 3 gives "三", while 10 lies outside the table and gives "10".
    return chinese_counting(format) && number >= 1 && number <= 9 ? chinese[number - 1] : std::to_string(number);
}

// "%1" of a level text written as the number the list shows.
std::string numbered(const std::string& level_text, std::int64_t number, const std::optional<std::string>& format)
{
    const std::string digits = shown_number(number, format);
    std::string text = level_text;
    // The search resumes behind the inserted number, so inserted text is not scanned again. "第%1章"
    // with 3 in a Chinese counting list becomes "第三章".
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + digits.size())) {
        text.replace(at, 2, digits);
    }
    return text;
}

// An indent in characters with its unit ("2.0字符"), or "未设置".
std::string readable_indent(const std::optional<double>& indent)
{
    return indent ? readable(Value(*indent)) + "字符" : readable(Value());
}

bool indent_is(const std::optional<double>& indent, double wanted)
{
    // An indent that could not be determined is never equal, not even to a wanted 0.
    return indent && std::fabs(*indent - wanted) <= INDENT_TOLERANCE;
}

double number_of(const Value& value)
{
    // The check may write the indent as 2 or as 2.0; both become the same double.
    return value.is_int() ? static_cast<double>(value.as_int64()) : value.as_float();
}

std::string prefix_requirement(const std::string& prefix, const char* what)
{
    return "\"" + prefix + "\"" + what;
}

std::string standard_answer(const NumberingCheck& check, std::size_t index)
{
    // Shows only the first accepted level text, though numbering_matches takes any of them. For
    // "%1、", number 1, a Chinese counting format and an indent of 2 the text is "等于：一、；首行缩进2字符".
    std::string text = "等于：" + numbered(check.level_texts.front(), check.numbers[index], check.format);
    if (!check.first_line.is_null()) {
        text += "；首行缩进" + readable(check.first_line) + "字符";
    }
    return text;
}

// Every item but the last joins the next with "并且"; with the indent detail the last item does too.
const char* item_logic(std::size_t index, std::size_t count, bool with_indent_detail)
{
    // Three items give "并且", "并且" and an empty text; with the indent detail following, all three
    // give "并且".
    return index + 1 < count || with_indent_detail ? "并且" : "";
}

// A list item matches when it shows what the check's format shows for its number: the same label, whichever
// format code the program stored for it.
bool numbering_matches(const NumberingCheck& check, const ParagraphNumbering* found, std::size_t index)
{
    // Two different Chinese counting codes are interchangeable only from 1 to 9, the range in
    // which shown_number writes both with the same characters. Beyond it the codes must be
    // identical.
    const bool same_format = found != nullptr && (found->format == check.format ||
                                                  (chinese_counting(found->format) && chinese_counting(check.format) &&
                                                   found->number >= 1 && found->number <= 9));
    // `same_format` comes first because it is false for a null `found`, which keeps the later
    // reads from touching it. Level 0 is the outermost list level, so a nested item fails even
    // with the right label.
    return same_format && found->level == 0 &&
           std::find(check.level_texts.begin(), check.level_texts.end(), found->level_text) !=
               check.level_texts.end() &&
           found->number == check.numbers[index];
}

std::string numbering_answer(const ParagraphNumbering* found)
{
    if (found == nullptr) {
        return "未设置自动编号";
    }
    return numbered(found->level_text, found->number, found->format) + "（" +
           wps_spreadsheet_scoring::value_in_words("num_format", found->format ? Value(*found->format) : Value()) +
           "）";
}

// The indent travels with the detail so that numbering_details can grade the last item's indent
// without looking the paragraph up again.
struct ItemOutcome {
    Value detail;
    std::optional<double> indent;
};

ItemOutcome item_detail(const NumberingCheck& check, std::size_t index, const DocumentView& document,
                        const NumberingView& numbering, bool with_indent_detail)
{
    const XmlElement* paragraph = document.unique_paragraph(check.prefixes[index]);
    // Without a paragraph there is no numbering either, and the item ends up wrong with "未设置自动编号"
    // as its answer.
    const ParagraphNumbering* found = paragraph != nullptr ? numbering.of(paragraph) : nullptr;
    const bool last = index + 1 == check.prefixes.size();
    // The indent is worked out only where something uses it: for each item when the check demands
    // one, or for the last item when it gets its own detail.
    const bool needs_indent = !check.first_line.is_null() || (with_indent_detail && last);
    const std::optional<double> indent =
        paragraph != nullptr && needs_indent
            ? document.first_line_chars(paragraph, found != nullptr ? found->level_properties : nullptr)
            : std::nullopt;
    bool correct = numbering_matches(check, found, index);
    std::string candidate = numbering_answer(found);
    if (!check.first_line.is_null()) {
        // Label and indent share one detail here, so the item is correct only when both are.
        correct = correct && indent_is(indent, number_of(check.first_line));
        candidate += "；首行缩进" + readable_indent(indent);
    }
    return {decided_detail(prefix_requirement(check.prefixes[index], "自动编号样式"), standard_answer(check, index),
                           candidate, "自动编号样式", item_logic(index, check.prefixes.size(), with_indent_detail),
                           correct),
            indent};
}

Value indent_detail(const std::string& prefix, const std::string& candidate, const std::string& status)
{
    // The wording fixes the standard at 2 characters; numbering_details compares with 2.0, so the
    // two must change together.
    return make_detail(prefix_requirement(prefix, "首行缩进"), "等于：2字符", candidate, "首行缩进", "", status);
}

} // namespace

Value numbering_details(const Value& check_value, const DocumentView& document, const NumberingView& numbering,
                        bool with_indent_detail)
{
    const NumberingCheck check = numbering_check(check_value);
    Value details = Value::list();
    std::optional<double> last_indent;
    for (std::size_t i = 0; i < check.prefixes.size(); ++i) {
        ItemOutcome outcome = item_detail(check, i, document, numbering, with_indent_detail);
        details.append(std::move(outcome.detail));
        // Overwritten on each pass, so after the loop it holds the indent of the last item, the
        // one item_detail reads for the extra row.
        last_indent = outcome.indent;
    }
    if (with_indent_detail) {
        // Taking the last prefix requires a check that names at least one item.
        details.append(indent_detail(check.prefixes.back(), readable_indent(last_indent),
                                     indent_is(last_indent, 2.0) ? "correct" : "wrong"));
    }
    return details;
}

// Needs only the check itself, so it works when the document could not be read. The error text
// fills the candidate's answer in every row, the indent row included.
Value numbering_incomplete_details(const Value& check_value, bool with_indent_detail, const std::string& error)
{
    const NumberingCheck check = numbering_check(check_value);
    Value details = Value::list();
    for (std::size_t i = 0; i < check.prefixes.size(); ++i) {
        details.append(make_detail(prefix_requirement(check.prefixes[i], "自动编号样式"), standard_answer(check, i),
                                   error, "自动编号样式", item_logic(i, check.prefixes.size(), with_indent_detail),
                                   "incomplete"));
    }
    if (with_indent_detail) {
        details.append(indent_detail(check.prefixes.back(), error, "incomplete"));
    }
    return details;
}

} // namespace zedo::subjects::word_chapter
