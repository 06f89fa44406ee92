/*
 * Carries a scoring from its start to its learning record: the rules are resolved from the
 * question, a worker evaluates the snapshot against them, and the result is turned into a record.
 * The worker owns all it needs, so later edits to the page do not reach it.
 */
#include "network/scoring_run.h"

#include <utility>

namespace zedo::network {

bool uses_threaded_scoring(const std::string& page_title, const std::vector<NetworkScoringRule>& rules)
{
    return (page_title == "综合题" || page_title == "应用题") && !rules.empty();
}

services::PracticeRecord score_learning_record(const ScoringStart& start, const NetworkScoringResult& result)
{
    services::PracticeRecord record;
    for (std::size_t i = 0; i < start.snapshot.size(); ++i) {
        // Empty blanks keep their place: "a", "" and "c" give "a |  | c".
        record.answer += (i == 0 ? "" : " | ") + start.snapshot[i];
    }
    record.correct = result.full_marks();
    record.score = result.earned.to_double();
    record.max_score = result.maximum.to_double();
    record.event_type = "score";
    record.question = start.context.question;
    return record;
}

std::shared_ptr<const std::vector<NetworkScoringRule>> resolve_scoring_rules(const NetworkRuleContent& content,
                                                                             const ScoringStart& start)
{
    return std::make_shared<const std::vector<NetworkScoringRule>>(
        comprehensive_scoring_rules(content, start.context, question_number(start.context.question)));
}

ui_kit::ScoringWorker scoring_worker(std::shared_ptr<const std::vector<NetworkScoringRule>> rules,
                                     std::vector<std::string> snapshot)
{
    // The shared pointer keeps the rule list alive as long as the worker exists. `progress` refers
    // to `report`, so it must not be kept beyond this call.
    return [rules = std::move(rules), snapshot = std::move(snapshot)](const ui_kit::ScoringReport& report) {
        const EvaluationProgress progress = [&report](int completed, int total, const std::string& text) {
            report(base::Value(completed), base::Value(total), text);
        };
        return std::any(evaluate_rules(*rules, snapshot, progress));
    };
}

} // namespace zedo::network
