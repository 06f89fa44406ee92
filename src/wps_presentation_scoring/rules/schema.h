#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring {

/// The 83 rule types that the rule evaluator knows, in their documented order.
const std::vector<std::string_view>& rule_types();
bool is_rule_type(std::string_view type);
/// The 34 types that look at one shape's content, and the 15 motion, media, notes and settings types.
bool is_content_rule_type(std::string_view type);
bool is_motion_rule_type(std::string_view type);

/// The rule's identity (id, type): the id is `id` when that key holds a value that is neither empty nor false,
/// else `rule_id`; both must be non-empty texts. Checks the rule's keys first. Throws ValueError.
std::pair<std::string, std::string> rule_identity(const base::Value& rule);

/// Checks one rule record on its own and returns (id, type); throws ValueError with the first fault found.
/// `candidate_artifact` is refused here ("unsupported rule type: candidate_artifact").
std::pair<std::string, std::string> validate_rule_schema(const base::Value& rule);

/// The per-type part of the check, for a rule whose identity and type were already checked.
void validate_rule_type(const base::Value& rule, const std::string& type);

/// The rule's selector; an absent selector counts as an empty object.
const base::Map& rule_selector(const base::Value& rule);

} // namespace zedo::wps_presentation_scoring
