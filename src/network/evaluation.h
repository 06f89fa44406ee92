#pragma once

#include <functional>
#include <string>
#include <vector>

#include "network/scoring_rule.h"

// Scoring of one network question over a snapshot of its blank values. Pure: runs on the scoring worker and
// reads nothing but its arguments.
namespace zedo::network {

/// One scored rule, in rule order.
struct NetworkScoreRow {
    int index = 0;         ///< blank number, from 1
    Points score;          ///< the rule's maximum
    Points earned;         ///< points earned
    std::string standard;  ///< the rule's standard text
    std::string candidate; ///< the value scored ("" for a blank the snapshot lacks)

    /// A row counts as right when it earned more than nothing (a partial graded answer included).
    bool right() const { return earned > Points(); }
};

/// The maximum, the earned sum and the rows of one scoring.
struct NetworkScoringResult {
    Points maximum;
    Points earned;
    std::vector<NetworkScoreRow> rows;

    /// True when the earned sum reaches the maximum: the question counts as correct.
    bool full_marks() const { return earned >= maximum; }
};

/// Progress after each rule: (completed, total, "正在评分：completed/total").
using EvaluationProgress = std::function<void(int completed, int total, const std::string& text)>;

/// Scores rule i over value i; missing values are scored as empty texts and values beyond the last rule are
/// ignored. A graded rule earns its grader's points, a fixed rule its score when its matcher passes. The matchers
/// see the padded value list.
NetworkScoringResult evaluate_rules(const std::vector<NetworkScoringRule>& rules, std::vector<std::string> values,
                                    const EvaluationProgress& progress = {});

/// The values snapshot taken when scoring starts: the stripped blank texts, or, on a question without blanks, the
/// stripped single answer as a one-element list (empty when that is empty).
std::vector<std::string> blank_answer_values(const std::vector<std::string>& blank_texts, bool has_blanks,
                                             const std::string& single_answer);

/// The stored answer of a question: the stripped blank texts joined by line feeds.
std::string stored_blank_answer(const std::vector<std::string>& blank_texts);

/// The blank texts to write back from a stored answer: line i for blank i, "" where the answer has fewer lines.
std::vector<std::string> restore_blank_answers(const std::string& stored, std::size_t blank_count);

} // namespace zedo::network
