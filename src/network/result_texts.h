#pragma once

#include <string>
#include <vector>

#include "base/value.h"
#include "network/evaluation.h"

// The texts of the scoring result view and of the page's score line, kept apart from the widgets so that the
// number forms can be checked without a display.
namespace zedo::network {

/// One card of the result view.
struct ScoreCardTexts {
    std::string badge;     ///< "#3"
    std::string point;     ///< "第3处"
    std::string score;     ///< "1 / 2"
    std::string standard;  ///< the rule's standard text
    std::string candidate; ///< the candidate's value, or "未填写"
    std::string verdict;   ///< "正确" or "未得分"
    bool right = false;    ///< colours the card as right
};

/// "满分{maximum}分，考生得{earned}分" with the plain number forms (20.0 once half points were added).
std::string score_line_text(const NetworkScoringResult& result);
/// "本题满分 %g 分".
std::string maximum_label_text(const NetworkScoringResult& result);
/// The earned sum for the header badge, "%g".
std::string earned_badge_text(const NetworkScoringResult& result);
/// Whether the header badge shows the right colour: full marks and a maximum above 0.
bool header_badge_right(const NetworkScoringResult& result);
/// "第%s题 %s": the question's number (1 when absent) and category (the page title when absent).
std::string question_info_text(const base::Value& question, const std::string& page_title);
/// The cards, in rule order.
std::vector<ScoreCardTexts> score_cards(const NetworkScoringResult& result);

} // namespace zedo::network
