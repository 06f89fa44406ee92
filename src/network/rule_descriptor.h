#pragma once

#include "base/value.h"
#include "network/scoring_rule.h"

// Scoring rules written as data: a map with the matcher `kind`, the `score`, the `standard` text and the kind's
// parameters. The rule table's literal content is kept in this form beside the question catalogue.
namespace zedo::network {

/// The points of a JSON number: an int gives whole points, a float a value written with decimals; it must be a
/// non-negative multiple of 0.5 (ValueError otherwise).
Points points_from_value(const base::Value& value);

/// Builds the rule a descriptor describes. Parameters by kind: `expected` (text), `accepted` (list of texts),
/// `fragment`, `phrase`, `fragments` (two texts), `phrases` (texts), `letter`, `dotted` (bool), `variant` (int),
/// `other_position` (0-based blank of the VLAN pair); graded rules give `full` and `partial` (lists of command
/// forms), `max_score` and `partial_score`. Throws ValueError naming the fault for an unknown kind or a missing or
/// mistyped field.
NetworkScoringRule rule_from_descriptor(const base::Value& descriptor);

} // namespace zedo::network
