#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/evaluation.h"
#include "network/rule_content.h"
#include "network/rule_table.h"
#include "services/desktop_learning.h"
#include "shell/scoring_progress.h"

// The threaded scoring of one network question: the rule list is built and matched on the controller's worker
// over a snapshot taken when the scoring started, and the result is recorded and handed to the page on the
// user-interface thread. Closing the dialog cancels the run, so a late result records nothing.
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

/// The worker: builds the question's rules (by its `number`) and evaluates the snapshot, reporting progress.
/// Its result is a NetworkScoringResult held in the std::any.
shell::ScoringWorker scoring_worker(std::shared_ptr<const NetworkRuleContent> content, ScoringStart start);

class NetworkScoringRun {
public:
    struct Callbacks {
        std::function<void(int percent, const std::string& text)> progress;
        /// Records the score (the page calls record_practice_answer); runs before `success`.
        std::function<void(const services::PracticeRecord& record)> record;
        std::function<void(const NetworkScoringResult& result)> success;
        std::function<void(const std::string& message)> error;
    };

    NetworkScoringRun(shell::PollScheduler& scheduler, std::shared_ptr<const NetworkRuleContent> content,
                      ScoringStart start, Callbacks callbacks);

    /// Starts the work; false while a run is active.
    bool start();
    /// After an error: scores the same snapshot again.
    bool retry() { return start(); }
    /// Drops the run: no callback follows, nothing is recorded.
    void cancel();
    /// True while the worker's outcome is pending.
    bool running() const { return m_controller.active(); }
    const ScoringStart& scoring_start() const { return m_start; }

private:
    void on_success(const std::any& outcome);

    std::shared_ptr<const NetworkRuleContent> m_content;
    ScoringStart m_start;
    Callbacks m_callbacks;
    shell::ScoringTaskController m_controller;
};

} // namespace zedo::network
