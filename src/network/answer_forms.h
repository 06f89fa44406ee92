#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The text forms through which every blank of a network question is compared. All functions are pure and may
// run on the scoring worker thread.
namespace zedo::network {

/// The text form of a content value: texts as they are, null as the empty text, numbers in their usual
/// printed form, anything else as its JSON text.
std::string value_text(const base::Value& value);

/// IP form: stripped; "。" and "．" become "."; every ASCII space removed (tabs and case stay).
std::string normalize_ip_answer(std::string_view value);

/// Command form: stripped; "，" becomes "," and "。"/"．" become "."; white-space runs become one space;
/// lower-cased; no space left next to a comma.
std::string normalize_command_answer(std::string_view value);

/// Range form: the IP form with "－", "—" and "–" turned into "-".
std::string normalize_range_answer(std::string_view value);

/// Compact form: stripped, lower-cased, every white-space character removed.
std::string compact_answer(std::string_view value);

/// The text with every occurrence of `from` (not empty) replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// True when the question's `question_image`, with backslashes as slashes, lies under "assets/router_config/".
bool is_router_config_question(const base::Value& question);

/// The pair rule of two VLAN blanks: the value's command form must be "130 5/2" or "222 5/8", and the value
/// at `other_position` (0-based) of `values` must have a different command form; a missing other value passes.
bool router_q17_vlan_answer(std::string_view value, std::size_t other_position, const std::vector<std::string>& values);

} // namespace zedo::network
