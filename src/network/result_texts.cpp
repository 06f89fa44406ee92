/*
 * Turns a finished scoring result into display texts, without computing any points itself. The
 * score line and the cards write points with plain_text(), while the maximum label and the header
 * badge use g_text(), so one value can look different in the two places.
 */
#include "network/result_texts.h"

#include "base/text.h"
#include "network/answer_forms.h"

namespace zedo::network {

std::string score_line_text(const NetworkScoringResult& result)
{
    return "满分" + result.maximum.plain_text() + "分，考生得" + result.earned.plain_text() + "分";
}

std::string maximum_label_text(const NetworkScoringResult& result)
{
    return "本题满分 " + result.maximum.g_text() + " 分";
}

std::string earned_badge_text(const NetworkScoringResult& result)
{
    return result.earned.g_text();
}

bool header_badge_right(const NetworkScoringResult& result)
{
    // The second test keeps a result with a maximum of 0 from being coloured right, whatever
    // full_marks() says of it.
    return result.full_marks() && result.maximum > Points();
}

std::string question_info_text(const base::Value& question, const std::string& page_title)
{
    // A question that is not a map takes both defaults, giving 第1题 and the page title.
    const base::Value* number = question.is_map() ? question.get("number") : nullptr;
    const base::Value* category = question.is_map() ? question.get("category") : nullptr;
    return "第" + (number != nullptr ? value_text(*number) : std::string("1")) + "题 " +
           (category != nullptr ? value_text(*category) : page_title);
}

std::vector<ScoreCardTexts> score_cards(const NetworkScoringResult& result)
{
    std::vector<ScoreCardTexts> cards;
    for (const NetworkScoreRow& row : result.rows) {
        ScoreCardTexts card;
        card.badge = base::concat("#", std::to_string(row.index));
        card.point = "第" + std::to_string(row.index) + "处";
        card.score = row.earned.plain_text() + " / " + row.score.plain_text();
        card.standard = row.standard;
        // Only an entirely empty value becomes 未填写.
        card.candidate = row.candidate.empty() ? "未填写" : row.candidate;
        card.right = row.right();
        card.verdict = card.right ? "正确" : "未得分";
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace zedo::network
