/*
 * Turns rule values into text and compares an expected text with an actual one under a point's
 * options. scoring_text prints values through printed and printed_items, which call each other for
 * nested lists and maps. matches_scoring_text narrows the actual text first, then either searches
 * a pattern or reduces both sides by the same steps and compares them. Options are read through
 * scoring_option, so a null value counts as absent.
 */
#include "subjects/python/scoring_rules.h"

#include "base/record_text.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/utf8.h"
#include "subjects/python/scoring_detail.h"

#include <cmath>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

// Declared ahead because printed_items and printed call each other.
std::string printed(const Value& value, bool quoted);

std::string printed_items(const Value::Items& items, const char* open, const char* close)
{
    std::string result = open;
    for (std::size_t i = 0; i < items.size(); ++i) {
        result += (i == 0 ? "" : ", ") + printed(items[i], true);
    }
    return result + close;
}

// `quoted` is false only for the outermost value: a text a prints as a, but inside a list it
// prints in its quoted form.
std::string printed(const Value& value, bool quoted)
{
    if (std::optional<std::string> scalar = scalar_text(value)) {
        return *scalar;
    }
    switch (value.kind()) {
    case base::Kind::Null:
        return "None";
    case base::Kind::Text:
        return quoted ? base::repr_text(value.as_text()) : value.as_text();
    case base::Kind::Bytes:
        return base::repr_bytes(value.as_bytes());
    case base::Kind::List:
        return printed_items(value.items(), "[", "]");
    case base::Kind::Tuple:
        // A tuple of one item keeps its trailing comma, as in (1,), which tells it from a
        // bracketed value.
        return printed_items(value.items(), "(", value.items().size() == 1 ? ",)" : ")");
    case base::Kind::Set:
    case base::Kind::FrozenSet:
        return printed_items(value.items(), "{", "}");
    default: // A map; truth values and numbers were printed above.
        break;
    }
    std::string result = "{";
    bool first = true;
    for (const base::MapEntry& item : value.as_map()) {
        result += (first ? "" : ", ") + printed(item.key, true) + ": " + printed(item.value, true);
        first = false;
    }
    return result + "}";
}

/// Removes every code point of `characters` from `text`.
std::string remove_characters(const std::string& text, const std::string& characters)
{
    std::string result = text;
    std::size_t pos = 0;
    while (pos < characters.size()) {
        std::size_t start = pos;
        base::next_code_point(characters, pos);
        // The slice covers one whole code point. Removing single bytes would tear apart other
        // characters that share a byte with it.
        result = replace_all(result, std::string_view(characters).substr(start, pos - start));
    }
    return result;
}

/// Narrows the actual text to group 1 of `capture_regex`; false when the option forbids any match.
bool apply_capture(const Value& capture, std::string& actual)
{
    if (!capture.is_text()) {
        return false;
    }
    base::Regex pattern(capture.as_text());
    std::optional<base::RegexMatch> found = pattern.search(actual);
    // A pattern without a group, or one whose group 1 took no part in the match, fails like a
    // pattern that is not found.
    if (!found || found->groups.size() < 2 || !found->group(1)) {
        return false;
    }
    actual = *found->group(1);
    return true;
}

} // namespace

std::string scoring_text(const Value& value)
{
    return printed(value, false);
}

const Value* scoring_option(const Value* options, std::string_view key)
{
    const Value* found = options != nullptr ? entry(*options, key) : nullptr;
    return found != nullptr && !found->is_null() ? found : nullptr;
}

std::optional<double> scoring_number(const Value& value)
{
    if (value.is_int()) {
        return value.as_int().get_d();
    }
    if (value.is_float()) {
        return value.as_float();
    }
    // Infinite and not-a-number decimals have no rational form, so they give nothing.
    if (value.is_decimal() && value.as_decimal().is_finite()) {
        return base::to_double(value.as_decimal().to_rational());
    }
    return std::nullopt;
}

bool matches_scoring_text(std::string_view expected_text, std::string_view actual_text, std::string_view match_type,
                          const Value* options)
{
    std::string expected(expected_text), actual(actual_text);
    if (const Value* capture = scoring_option(options, "capture_regex")) {
        if (!apply_capture(*capture, actual)) {
            return false;
        }
    }
    // A regex comparison returns before the options below are read, so case, blank and ignore
    // settings have no effect on it.
    if (match_type == "regex") {
        return base::Regex(expected, base::RegexOptions{.dotall = true}).search(actual).has_value();
    }
    const Value* characters = scoring_option(options, "ignored_characters");
    const Value* words = scoring_option(options, "ignored_words");
    if ((characters != nullptr && !characters->is_text()) || (words != nullptr && !words->is_list())) {
        return false;
    }
    std::string ignored_characters = characters != nullptr ? characters->as_text() : "";
    std::vector<std::string> ignored_words;
    for (const Value& word : words != nullptr ? words->items() : Value::Items{}) {
        // One malformed word fails the whole comparison; it is not skipped.
        if (!word.is_text() || word.as_text().empty()) {
            return false;
        }
        ignored_words.push_back(word.as_text());
    }
    if (is_exactly(scoring_option(options, "case_sensitive"), false)) {
        expected = base::to_lower(expected);
        actual = base::to_lower(actual);
        // The ignored characters and words are folded too, or they would miss the folded text:
        // ignoring "A" in "Abc" has to find the "a" of "abc" to leave "bc".
        ignored_characters = base::to_lower(ignored_characters);
        for (std::string& word : ignored_words) {
            word = base::to_lower(word);
        }
    }
    if (is_exactly(scoring_option(options, "ignore_all_blanks"), true)) {
        expected = remove_ascii(expected, " \t\r\n\v\f");
        actual = remove_ascii(actual, " \t\r\n\v\f");
    }
    expected = remove_characters(expected, ignored_characters);
    actual = remove_characters(actual, ignored_characters);
    // Words go last and in list order, each searched in what the earlier steps left. With "b" and
    // then "ac" ignored, "abc" shrinks to "ac" and then to nothing. Once blanks are removed, a
    // word that contains a blank no longer matches.
    for (const std::string& word : ignored_words) {
        expected = replace_all(expected, word);
        actual = replace_all(actual, word);
    }
    // Under containment, an expected text that the steps above emptied is found in any actual
    // text.
    return match_type == "equals" ? expected == actual : actual.find(expected) != std::string::npos;
}

} // namespace zedo::subjects
