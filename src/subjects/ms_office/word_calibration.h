#pragma once

#include "base/value.h"
#include "subjects/ms_office/word_reference_scores.h"

// Turning a computed MS Word score into the result that the reference scoring captured for the same snapshot.
// Rows find their rule through `rule_id`; a rule's `source_ordinal` (0 when the rule is unknown) is what the
// captured data names.
namespace zedo::subjects {

/// The captured data narrowed to one practice step's rows: only the correct ordinals and rule units of the
/// rows' rules are kept, and the total becomes the sum of the kept rule units, or without any the sum of the
/// maxima of the rows whose rule is among the kept correct ordinals.
CapturedReference practice_step_reference(const base::Value& result, const base::Value& rules,
                                          const CapturedReference& captured);

/// The result with the captured total as `earned_units`, the computed one as `raw_earned_units` (a whole
/// number), `reference_snapshot_calibrated` true and, when it has rows, the captured rows: each earns its
/// rule's captured units (or, without rule units, its maximum when its rule is among the correct ordinals),
/// shows the captured candidate answer (empty text when none) and gets `points`, `correct` and a "correct" or
/// "wrong" status; `correct_count` and `wrong_count` are added and `incomplete_count` becomes 0. Raises
/// ValueError "reference correct-rule calibration does not match captured total" when the correct rows are
/// not exactly the correct ordinals or their units do not add up to the total (an absent total counts as 0).
base::Value calibrated_ms_word_result(const base::Value& result, const base::Value& rules,
                                      const CapturedReference& captured);

} // namespace zedo::subjects
