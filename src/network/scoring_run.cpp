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
        record.answer += (i == 0 ? "" : " | ") + start.snapshot[i];
    }
    record.correct = result.full_marks();
    record.score = result.earned.to_double();
    record.max_score = result.maximum.to_double();
    record.event_type = "score";
    record.question = start.context.question;
    return record;
}

shell::ScoringWorker scoring_worker(std::shared_ptr<const NetworkRuleContent> content, ScoringStart start)
{
    return [content = std::move(content), start = std::move(start)](const shell::ScoringReport& report) {
        const std::vector<NetworkScoringRule> rules =
            comprehensive_scoring_rules(*content, start.context, question_number(start.context.question));
        const EvaluationProgress progress = [&report](int completed, int total, const std::string& text) {
            report(base::Value(completed), base::Value(total), text);
        };
        return std::any(evaluate_rules(rules, start.snapshot, progress));
    };
}

NetworkScoringRun::NetworkScoringRun(shell::PollScheduler& scheduler, std::shared_ptr<const NetworkRuleContent> content,
                                     ScoringStart start, Callbacks callbacks)
    : m_content(std::move(content))
    , m_start(std::move(start))
    , m_callbacks(std::move(callbacks))
    , m_controller(
          scheduler,
          [this](int percent, const std::string& text) {
              if (m_callbacks.progress) {
                  m_callbacks.progress(percent, text);
              }
          },
          [this](const std::any& outcome) { on_success(outcome); },
          [this](const std::exception_ptr& error) {
              if (m_callbacks.error) {
                  m_callbacks.error(shell::scoring_error_text(error));
              }
          })
{
}

bool NetworkScoringRun::start()
{
    return m_controller.start(scoring_worker(m_content, m_start));
}

void NetworkScoringRun::cancel()
{
    m_controller.cancel();
}

void NetworkScoringRun::on_success(const std::any& outcome)
{
    const NetworkScoringResult& result = std::any_cast<const NetworkScoringResult&>(outcome);
    if (m_callbacks.record) {
        m_callbacks.record(score_learning_record(m_start, result));
    }
    if (m_callbacks.success) {
        m_callbacks.success(result);
    }
}

} // namespace zedo::network
