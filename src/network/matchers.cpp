/*
 * Builds the functions that decide whether a typed answer is right, or how many points it earns. A
 * factory here captures its expected texts by value and returns a closure, so the caller's
 * arguments need not outlive it. When called, the closure brings the answer into a comparison form
 * (IP, command, range, compact or nearly raw) and tests it for equality or for a contained
 * fragment. Expected texts are mostly compared as given, so one that its normaliser could not
 * produce would not match; the named match_ functions at the end combine these tests for
 * particular terms.
 */
#include "network/matchers.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"
#include "network/answer_forms.h"

namespace zedo::network {
namespace {

// Compares bytes, which also works for whole UTF-8 phrases. An empty `part` is found in every
// text, so an empty fragment would accept any answer.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool one_of(const std::string& text, const std::vector<std::string>& options)
{
    return std::find(options.begin(), options.end(), text) != options.end();
}

// Works byte by byte, so `chars` must be ASCII; the bytes of a multi-byte UTF-8 character are then
// left alone.
std::string without_chars(const std::string& text, std::string_view chars)
{
    std::string out;
    for (const char c : text) {
        if (chars.find(c) == std::string_view::npos) {
            out += c;
        }
    }
    return out;
}

std::string letters_and_digits(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Moves `pos` past the character it reads, which is what ends the loop.
        const char32_t cp = base::next_code_point(text, pos);
        if (base::is_alnum(cp)) {
            base::append_utf8(out, cp);
        }
    }
    return out;
}

/// The normal form of an answer that a matcher compares.
using Normaliser = std::string (*)(std::string_view);

/// Accepts an answer whose normal form is `expected`.
Matcher normal_form_equals(Normaliser normalise, std::string expected)
{
    return [normalise, expected = std::move(expected)](const std::string& value, const auto&) {
        return normalise(value) == expected;
    };
}

/// Accepts an answer whose normal form is one of `expected`.
Matcher normal_form_in(Normaliser normalise, std::vector<std::string> expected)
{
    return [normalise, expected = std::move(expected)](const std::string& value, const auto&) {
        return one_of(normalise(value), expected);
    };
}

} // namespace

Matcher ip_equals(std::string expected)
{
    return normal_form_equals(normalize_ip_answer, std::move(expected));
}

Matcher ip_in(std::vector<std::string> expected)
{
    return normal_form_in(normalize_ip_answer, std::move(expected));
}

Matcher command_equals(std::string expected)
{
    return normal_form_equals(normalize_command_answer, std::move(expected));
}

Matcher command_in(std::vector<std::string> expected)
{
    return normal_form_in(normalize_command_answer, std::move(expected));
}

Matcher command_equals_unsuffixed(std::string expected)
{
    return [expected = std::move(expected)](const std::string& value, const auto&) {
        return replace_all(normalize_command_answer(value), "/30", "") == expected;
    };
}

Matcher range_equals(std::string expected)
{
    return normal_form_equals(normalize_range_answer, std::move(expected));
}

Matcher command_contains(std::string fragment)
{
    return [fragment = std::move(fragment)](const std::string& value, const auto&) {
        return contains(normalize_command_answer(value), fragment);
    };
}

Matcher command_contains_either(std::string first, std::string second)
{
    return [first = std::move(first), second = std::move(second)](const std::string& value, const auto&) {
        const std::string form = normalize_command_answer(value);
        return contains(form, first) || contains(form, second);
    };
}

// The phrase is looked for in the untouched answer, so a space typed inside it prevents that
// match; the fragment gets the benefit of normalising.
Matcher command_or_raw_contains(std::string fragment, std::string phrase)
{
    return [fragment = std::move(fragment), phrase = std::move(phrase)](const std::string& value, const auto&) {
        return contains(normalize_command_answer(value), fragment) || contains(value, phrase);
    };
}

Matcher command_equals_or_raw_contains(std::string expected, std::vector<std::string> phrases)
{
    return [expected = std::move(expected), phrases = std::move(phrases)](const std::string& value, const auto&) {
        if (normalize_command_answer(value) == expected) {
            return true;
        }
        // With an empty phrase list this is false, leaving the equality test above as the sole way
        // to match.
        return std::any_of(phrases.begin(), phrases.end(), [&](const std::string& p) { return contains(value, p); });
    };
}

Matcher raw_contains(std::string phrase)
{
    return [phrase = std::move(phrase)](const std::string& value, const auto&) { return contains(value, phrase); };
}

Matcher address_contained(std::vector<std::string> addresses)
{
    return [addresses = std::move(addresses)](const std::string& value, const auto&) {
        const std::string form = normalize_command_answer(value);
        return std::any_of(addresses.begin(), addresses.end(),
                           [&](const std::string& address) { return contains(form, address); });
    };
}

// A form "00-11-22-33-44-55" becomes "001122334455" either way, while "0011.2233.4455" does so
// only when `dotted` is set; otherwise its dots stay and the comparison fails.
Matcher mac_equals(std::string expected, bool dotted)
{
    return [expected = std::move(expected), dotted](const std::string& value, const auto&) {
        return without_chars(normalize_command_answer(value), dotted ? "-:." : "-:") == expected;
    };
}

// Drops separators of any kind instead of a fixed set: "00:1A 2B-3C.4D5E" becomes "001a2b3c4d5e".
// `expected` must therefore be lower-case and without separators.
Matcher hex_digits_equal(std::string expected)
{
    return [expected = std::move(expected)](const std::string& value, const auto&) {
        return letters_and_digits(base::to_lower(value)) == expected;
    };
}

Matcher class_letter_in(std::vector<std::string> accepted)
{
    return [accepted = std::move(accepted)](const std::string& value, const auto&) {
        // An answer " a 类" becomes "A类", so the accepted texts need capital letters and no spaces.
        return one_of(replace_all(base::to_upper(base::strip(value)), " ", ""), accepted);
    };
}

// A capital is required in `letter`, since the answer is upper-cased first: "b类" matches "B".
Matcher letter_contained(std::string letter)
{
    return [letter = std::move(letter)](const std::string& value, const auto&) {
        return contains(base::to_upper(value), letter);
    };
}

Matcher match_any(std::vector<std::string> options)
{
    // The options are normalised once, when the matcher is built, because command_in compares them
    // as they are.
    for (std::string& option : options) {
        option = normalize_command_answer(option);
    }
    return command_in(std::move(options));
}

Matcher command_form_equals(const std::string& expected)
{
    return command_equals(normalize_command_answer(expected));
}

// Passes the whole value list on, since whether this blank is right can depend on what stands in
// the other one.
Matcher vlan_pair(std::size_t other_position)
{
    return [other_position](const std::string& value, const std::vector<std::string>& values) {
        return router_q17_vlan_answer(value, other_position, values);
    };
}

Matcher match_router()
{
    return command_contains("rc");
}

Matcher match_directory()
{
    return [](const std::string& value, const auto&) {
        const std::string form = normalize_command_answer(value);
        // "ad" must be the entire form because those two letters also occur inside unrelated words
        // such as "address"; the longer names may stand within a sentence.
        return contains(value, "活动目录") || form == "ad" || contains(form, "active directory");
    };
}

// Variants 1 and 2 accept the term inside a longer answer, and 1 adds a second Chinese name.
// Variant 3 wants the term alone. An unknown variant throws while the rule is built, not when an
// answer is scored.
Matcher match_ips(int variant)
{
    if (variant == 1 || variant == 2) {
        return [variant](const std::string& value, const auto&) {
            return contains(normalize_command_answer(value), "ips") || contains(value, "入侵防护系统") ||
                   (variant == 1 && contains(value, "入侵防御系统"));
        };
    }
    if (variant == 3) {
        return [](const std::string& value, const auto&) {
            return normalize_command_answer(value) == "ips" || compact_answer(value) == "入侵防护系统";
        };
    }
    throw base::ValueError("match_ips 没有第" + std::to_string(variant) + "种写法");
}

Matcher match_nat()
{
    return command_or_raw_contains("nat", "网络地址转换");
}

Matcher match_fixup()
{
    return command_in({"fixup", "fixup protocol ftp"});
}

// The variant is checked before the closure is made, so a wrong number shows up when the rules are
// built. The term must be the entire answer in its command or compact form.
Matcher match_tap(int variant)
{
    if (variant != 1 && variant != 2) {
        throw base::ValueError("match_tap 没有第" + std::to_string(variant) + "种写法");
    }
    return [variant](const std::string& value, const auto&) {
        const std::string form = normalize_command_answer(value);
        const std::string compact = compact_answer(value);
        if (form == "tap" || compact == "分路器") {
            return true;
        }
        return variant == 1 && (form == "hub" || compact == "集线器");
    };
}

// Full forms are tested first, so a form listed in both vectors earns `full`. No match gives a
// default Points, which is zero and written without decimals.
Grader graded_command(std::vector<std::string> full_forms, Points full, std::vector<std::string> partial_forms,
                      Points partial)
{
    return [full_forms = std::move(full_forms), full, partial_forms = std::move(partial_forms),
            partial](const std::string& value) {
        const std::string form = normalize_command_answer(value);
        if (one_of(form, full_forms)) {
            return full;
        }
        return one_of(form, partial_forms) ? partial : Points();
    };
}

} // namespace zedo::network
