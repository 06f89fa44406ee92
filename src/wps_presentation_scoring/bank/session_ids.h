#pragma once

// The identifiers of presentation questions and practice steps as the session and the reference registry
// read them: "WPSPRESENT-Q001" to "WPSPRESENT-Q020" and "Qnnn-Snn", each matched as the whole text.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zedo::wps_presentation_scoring {

/// The number 1 to 20 of a "WPSPRESENT-Qnnn" id; nothing for any other text.
std::optional<int> presentation_question_number(std::string_view id);

/// "WPSPRESENT-Q" and the number in three digits.
std::string presentation_question_id(int number);

/// The question and step numbers of a "Qnnn-Snn" text (any digits); nothing for any other text.
std::optional<std::pair<int, int>> practice_step_numbers(std::string_view id);

/// "Q", the question number in three digits, "-S" and the step number in two digits.
std::string practice_step_id(int question, int step);

} // namespace zedo::wps_presentation_scoring
