#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The rules of one WPS choice record that both the loader and the audit apply.
namespace zedo::subjects::wps_rules {

using base::Value;

/// True for one of the four WPS categories.
bool is_category(const std::string& point);
/// Letters A to F whose trimmed text is not empty, with their texts.
Value text_options(const Value& raw);
/// Answers split at "," and "，" only, trimmed, upper-cased, empty and repeated ones dropped.
std::vector<std::string> answers(const Value& raw);
/// True when there is at least one answer and every answer is an option.
bool answers_are_options(const std::vector<std::string>& answers, const Value& options);
/// The record's id as a whole number (from its trimmed text), or nothing.
std::optional<long long> record_id(const Value& raw);
/// The trimmed `title`, else `stem`.
std::string record_title(const Value& raw);

} // namespace zedo::subjects::wps_rules
