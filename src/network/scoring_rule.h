#pragma once

#include <optional>
#include <string>

#include "network/matchers.h"
#include "network/points.h"

namespace zedo::network {

/// One scoring rule; rule i of a question's list scores blank i (both counted from 1).
struct NetworkScoringRule {
    /// The standard answer description shown in the result view (may hold a line break).
    std::string standard;
    /// The points a passing matcher earns (3, 2, 1 or 0.5); on a graded rule, the most it can give.
    Points score;
    /// The most a graded rule can give; absent on fixed-point rules.
    std::optional<Points> max_score;
    /// Decides a fixed-point rule; not consulted on graded rules.
    Matcher matched;
    /// Set on graded rules instead of a deciding matcher.
    Grader grader;
    /// The matcher kind, as the rule table names it ("ip_equals", "match_ips", "graded", ...).
    std::string kind;

    /// `max_score` when present, else `score`.
    Points maximum() const { return max_score.value_or(score); }
    bool graded() const { return static_cast<bool>(grader); }
};

} // namespace zedo::network
