#pragma once

#include <memory>
#include <string>
#include <vector>

#include "network/evaluation.h"
#include "network/rule_content.h"
#include "network/rule_table.h"
#include "services/learning/desktop_learning.h"
#include "ui_kit/scoring_progress.h"

// The threaded scoring of one network question: the rule list is resolved on the user-interface thread when the
// scoring starts and handed to the scoring controller's worker as an immutable list, which matches it against a
// snapshot of the blanks taken at the same moment; the result is recorded on the user-interface thread.
namespace zedo::network {

/// What a scoring works on, fixed when it starts.
struct ScoringStart {
    RuleQuestionContext context;       ///< the page's mode and the question current at the start
    std::vector<std::string> snapshot; ///< the stripped blank values (see blank_answer_values)
};

/// True when the page's submit goes to the threaded scoring: page title "综合题" or "应用题" and a rule list.
bool uses_threaded_scoring(const std::string& page_title, const std::vector<NetworkScoringRule>& rules);

/// The learning record of a completed scoring: the snapshot joined by " | " (all values, unpadded), correct when
/// the earned sum reaches the maximum, the earned and maximum points, event type "score", the scored question.
services::PracticeRecord score_learning_record(const ScoringStart& start, const NetworkScoringResult& result);

/// The rule list of the question of `start` (by its `number`), resolved once on the calling thread.
std::shared_ptr<const std::vector<NetworkScoringRule>> resolve_scoring_rules(const NetworkRuleContent& content,
                                                                             const ScoringStart& start);

/// The worker: evaluates the snapshot against the fixed rule list, reporting progress. Its result is a
/// NetworkScoringResult held in the std::any.
ui_kit::ScoringWorker scoring_worker(std::shared_ptr<const std::vector<NetworkScoringRule>> rules,
                                     std::vector<std::string> snapshot);

} // namespace zedo::network
