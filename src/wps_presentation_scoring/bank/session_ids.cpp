/*
 * Converts question and practice step ids between text and numbers, parsing strictly by length,
 * fixed characters and ASCII digits.
 */
#include "wps_presentation_scoring/bank/session_ids.h"

#include <algorithm>
#include <cstdio>

namespace zedo::wps_presentation_scoring {

namespace {

constexpr std::string_view QUESTION_PREFIX = "WPSPRESENT-Q";

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits already checked by all_digits; callers pass at most three, so the int cannot
// overflow.
int number_of(std::string_view digits)
{
    int number = 0;
    for (const char c : digits) {
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

std::optional<int> presentation_question_number(std::string_view id)
{
    // The exact length makes "WPSPRESENT-Q7" fail, while "WPSPRESENT-Q021" passes here and is
    // refused by the range test below.
    if (id.size() != QUESTION_PREFIX.size() + 3 || !id.starts_with(QUESTION_PREFIX) ||
        !all_digits(id.substr(QUESTION_PREFIX.size()))) {
        return std::nullopt;
    }
    const int number = number_of(id.substr(QUESTION_PREFIX.size()));
    return number >= 1 && number <= 20 ? std::optional<int>(number) : std::nullopt;
}

std::string presentation_question_id(int number)
{
    char buffer[32];
    // The width pads but does not cut: 7 gives "007", 1000 keeps four digits.
    std::snprintf(buffer, sizeof buffer, "WPSPRESENT-Q%03d", number);
    return buffer;
}

std::optional<std::pair<int, int>> practice_step_numbers(std::string_view id)
{
    // The length test comes first so the fixed positions exist. "Q000-S00" passes as (0, 0);
    // callers must check ranges.
    if (id.size() != 8 || id[0] != 'Q' || !all_digits(id.substr(1, 3)) || id.substr(4, 2) != "-S" ||
        !all_digits(id.substr(6, 2))) {
        return std::nullopt;
    }
    return std::make_pair(number_of(id.substr(1, 3)), number_of(id.substr(6, 2)));
}

std::string practice_step_id(int question, int step)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Q%03d-S%02d", question, step);
    return buffer;
}

} // namespace zedo::wps_presentation_scoring
