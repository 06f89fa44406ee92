#pragma once

// The core headers come before any Qt header: the learning services use the name "emit", which Qt defines as a
// macro.
#include "network/rule_content.h"
#include "network/scoring_run.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "ui_kit/ui/scoring_run.h"

class QWidget;

// The scoring of the network fill-blank page: the progress window, the learning record and the result view with
// one card per rule.
namespace zedo::network {

/// What the scoring asks of the page. Every hook runs on the user-interface thread.
struct FillBlankScoringHooks {
    /// Stores the current blank values as the question's answer.
    std::function<void()> store_answers;
    /// The page's mode, the current question and the values snapshot.
    std::function<ScoringStart()> current_start;
    /// The plain submit, for a question without rule scoring.
    std::function<void()> plain_submit;
    /// Records the score (record_practice_answer of the page).
    std::function<void(const services::PracticeRecord& record)> record;
    /// Writes the outcome into the page: question state, badge, state label and score line.
    std::function<void(const NetworkScoringResult& result)> apply_result;
};

/// Builds the result view into the scoring window: title "评分", the header with "重新评分" (which runs `rescore`)
/// and the summary, and the body with the information row and the scrolling cards.
void build_fill_blank_scoring_window(QWidget* window, const base::Value& question, const std::string& page_title,
                                     const NetworkScoringResult& result, const std::function<void()>& rescore);

/// The side button "总评分" and the submit of scored questions: one scoring at a time per page.
class FillBlankScoring {
public:
    FillBlankScoring(QWidget* page, std::shared_ptr<const NetworkRuleContent> content, FillBlankScoringHooks hooks);

    /// Stores the answers; scores the current question on a worker, or runs the plain submit when it has no rules
    /// (or the page is neither "综合题" nor "应用题"); only raises the window while a scoring is still running.
    void open();

    ui_kit::ScoringRun& run() { return m_run; }

private:
    QPointer<QWidget> m_page;
    std::shared_ptr<const NetworkRuleContent> m_content;
    FillBlankScoringHooks m_hooks;
    ui_kit::ScoringRun m_run;
};

} // namespace zedo::network
