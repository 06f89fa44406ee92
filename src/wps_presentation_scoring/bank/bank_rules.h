#pragma once

// The scoring-rule side of the presentation bank: half-unit counts and the rules of one question checked
// against its steps and its reviewed prompt clauses.

#include <string>
#include <vector>

#include "base/value.h"
#include "wps_presentation_scoring/bank/clause_coverage.h"

namespace zedo::wps_presentation_scoring::bank {

/// A validated practice step of a question.
struct Step {
    std::string id;
    std::int64_t ordinal;
    std::string label;
    double units;
};

/// A whole or half unit count; `description` names the value in the messages. Throws ValueError.
double half_units(const base::Value* value, const std::string& description, bool positive = false);

/// Checks the scoring rules of question `id` (number `number`, three digits) against its steps and the clauses
/// that `contract` holds for its prompt. Throws ValueError.
void scoring_rules(const base::Value& question, const std::string& id, const std::string& number,
                   const std::vector<Step>& steps, const ClauseContract& contract);

} // namespace zedo::wps_presentation_scoring::bank
