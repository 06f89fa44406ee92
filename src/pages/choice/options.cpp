/*
 * Deals the options of a choice question out in random order under new letters and keeps the
 * letters in the answer texts in step with them. The shuffle yields two maps: display letter to
 * bank letter, which grading reads, and the reverse, which rewrites an analysis for the shown
 * order. Correct letters stay bank letters throughout, so they have to go through the reverse map
 * before they are shown beside the cards.
 */
#include <algorithm>
#include <functional>
#include <set>

#include "base/record_text.h"
#include "base/regex.h"
#include "base/text.h"
#include "pages/choice/records.h"

namespace zedo::pages {

namespace {

constexpr std::string_view DISPLAY_LETTERS = "ABCDEFG";

std::string value_text(const Value& value)
{
    return value.is_text() ? value.as_text() : base::text_of(&value);
}

/// Rewrites every match of `pattern` whose letter (group `letter_group`) has a display letter, with the text
/// that `build` makes of the match and that display letter.
std::string remap_pass(std::string_view text, const base::Regex& pattern, std::size_t letter_group,
                       const std::map<std::string, std::string>& map,
                       const std::function<std::string(const base::RegexMatch&, const std::string&)>& build)
{
    std::string out;
    std::size_t done = 0;
    for (const base::RegexMatch& match : pattern.finditer(text)) {
        // The patterns also accept a to g, while the map has upper-case keys, so the letter is
        // raised before the lookup.
        const auto found = map.find(base::to_upper(match.group(letter_group).value_or("")));
        out.append(text.substr(done, match.start - done));
        // A letter without a display letter leaves its match exactly as it stood.
        out += found == map.end() ? match.text() : build(match, found->second);
        done = match.end;
    }
    // Adds what follows the last match; with no match at all this is the whole text.
    out.append(text.substr(done));
    return out;
}

std::string group(const base::RegexMatch& match, std::size_t index)
{
    return match.group(index).value_or("");
}

} // namespace

OptionParts choice_option_parts(const Value& option)
{
    OptionParts parts;
    if (!option.is_sequence()) {
        return parts;
    }
    const auto& items = option.items();
    parts.letter = items.size() > 0 ? value_text(items[0]) : "";
    parts.text = items.size() > 1 ? value_text(items[1]) : "";
    parts.image = items.size() > 2 ? value_text(items[2]) : "";
    return parts;
}

std::string replace_option_label(std::string_view text, std::string_view letter)
{
    // Takes one label at the start, such as "（A）", "(a)", "B." or "C、". A bare letter without
    // bracket or punctuation is not a label and stays part of the text. With letter C, "A. 栈"
    // becomes "（C）栈".
    static const base::Regex label(R"(^\s*(?:[（(]\s*[A-Ga-g]\s*[）)]|[A-Ga-g]\s*[.、．:：])\s*)");
    const std::string trimmed = base::strip(text);
    const std::string prefix = "（" + std::string(letter) + "）";
    if (const auto match = label.match(trimmed)) {
        return prefix + trimmed.substr(match->end);
    }
    // The pattern knows only A to G, so this test keeps a text that already carries another
    // letter's prefix from getting it twice.
    return trimmed.starts_with(prefix) ? trimmed : prefix + trimmed;
}

DisplayOptions shuffled_display_options(const Value& question, const ChoiceRandom& random)
{
    std::vector<OptionParts> order;
    if (const Value* options = question.is_map() ? question.as_map().find("options") : nullptr;
        options && options->is_sequence()) {
        for (const Value& option : options->items()) {
            order.push_back(choice_option_parts(option));
        }
    }
    const ChoiceRandom pick = random ? random : ChoiceRandom(shared_random_index);
    // Fisher-Yates shuffle from the end. `pick(i)` has to return an index from 0 to i-1, because
    // it is used to index `order` without a check. An empty or single option list makes no draw.
    for (std::size_t i = order.size(); i > 1; --i) {
        std::swap(order[i - 1], order[pick(i)]);
    }
    DisplayOptions shown;
    for (std::size_t p = 0; p < order.size() && p < DISPLAY_LETTERS.size(); ++p) {
        const std::string display(1, DISPLAY_LETTERS[p]);
        // Trimmed and upper-cased just as `correct_letters` does it, so that both sides compare
        // equal. If bank options A, B, C land in the order C, A, B, display A maps to bank C and
        // bank C maps back to display A.
        const std::string bank = base::to_upper(base::strip(order[p].letter));
        shown.display_to_bank[display] = bank;
        shown.bank_to_display[bank] = display;
        shown.options.push_back({display, replace_option_label(order[p].text, display), order[p].image});
    }
    return shown;
}

std::string remap_analysis_option_labels(std::string_view text,
                                         const std::map<std::string, std::string>& bank_to_display)
{
    static const base::Regex bracketed(R"(([（(]\s*)([A-Ga-g])\s*([）)]))");
    static const base::Regex after_word(
        R"((选项|答案|正确答案|正确选项|应选|应选择)((?:\s*(?:为|是|：|:))?\s*)([A-Ga-g]))");
    // The lookbehind leaves a letter alone when it merely ends a longer word.
    static const base::Regex before_option(R"((?<!\w)([A-Ga-g])(\s*选项))");
    // Each pass runs on the result of the one before, so one letter may be rewritten twice.
    std::string out = remap_pass(text, bracketed, 2, bank_to_display, [](const auto& match, const std::string& shown) {
        return group(match, 1) + shown + group(match, 3);
    });
    out = remap_pass(out, after_word, 3, bank_to_display, [](const auto& match, const std::string& shown) {
        return group(match, 1) + group(match, 2) + shown;
    });
    return remap_pass(out, before_option, 1, bank_to_display,
                      [](const auto& match, const std::string& shown) { return shown + group(match, 2); });
}

std::vector<std::string> correct_letters(const Value& question)
{
    std::vector<std::string> letters;
    // Yields bank letters in stored order, duplicates included: "a, C" gives A and C. Blank parts
    // are dropped, so a question without an answer gives an empty list.
    for (const std::string& part : base::split(question_text(question, "correct"), ",")) {
        std::string letter = base::to_upper(base::strip(part));
        if (!letter.empty()) {
            letters.push_back(std::move(letter));
        }
    }
    return letters;
}

} // namespace zedo::pages
