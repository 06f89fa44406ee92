#pragma once

#include "base/value.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/rules/result.h"

namespace zedo::wps_presentation_scoring {

/// Checks one rule (identity, type, per-type check) and evaluates it against the model. Faulty rules and
/// ambiguous name or text selectors raise ValueError; faults of the candidate become issues or incomplete
/// outcomes.
RuleResult evaluate_rule(const PresentationModel& model, const base::Value& rule);

} // namespace zedo::wps_presentation_scoring
