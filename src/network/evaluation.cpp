/*
 * Scores a list of blank values against a list of rules, matched by position, and converts blank
 * texts to and from the single string in which an answer is stored. Position is what ties
 * everything together, so an empty blank keeps its place in the value list and in the stored
 * string.
 */
#include "network/evaluation.h"

#include "base/text.h"

namespace zedo::network {

NetworkScoringResult evaluate_rules(const std::vector<NetworkScoringRule>& rules, std::vector<std::string> values,
                                    const EvaluationProgress& progress)
{
    // Padding the by-value copy before the loop makes values[i] valid for every rule and lets
    // matchers look at the other blanks too.
    if (values.size() < rules.size()) {
        values.resize(rules.size());
    }
    NetworkScoringResult result;
    const int total = static_cast<int>(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const NetworkScoringRule& rule = rules[i];
        const std::string& value = values[i];
        Points points;
        if (rule.graded()) {
            points = rule.grader(value);
        } else if (rule.matched && rule.matched(value, values)) {
            points = rule.score;
        }
        // The maximum grows even when the rule earned nothing, so a missed blank still counts
        // against full marks.
        result.maximum += rule.maximum();
        result.earned += points;
        result.rows.push_back({static_cast<int>(i) + 1, rule.maximum(), points, rule.standard, value});
        if (progress) {
            const int done = static_cast<int>(i) + 1;
            progress(done, total, "正在评分：" + std::to_string(done) + "/" + std::to_string(total));
        }
    }
    return result;
}

std::vector<std::string> blank_answer_values(const std::vector<std::string>& blank_texts, bool has_blanks,
                                             const std::string& single_answer)
{
    if (!has_blanks) {
        const std::string answer = base::strip(single_answer);
        return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
    }
    std::vector<std::string> values;
    for (const std::string& text : blank_texts) {
        values.push_back(base::strip(text));
    }
    return values;
}

std::string stored_blank_answer(const std::vector<std::string>& blank_texts)
{
    std::string stored;
    for (std::size_t i = 0; i < blank_texts.size(); ++i) {
        // Empty blanks still add their separator: "a", "" and "c" become "a\n\nc", so restoring
        // three blanks puts "c" back in the third.
        stored.append(i == 0 ? "" : "\n").append(base::strip(blank_texts[i]));
    }
    return stored;
}

std::vector<std::string> restore_blank_answers(const std::string& stored, std::size_t blank_count)
{
    const std::vector<std::string> lines = base::split(stored, "\n");
    std::vector<std::string> texts(blank_count);
    for (std::size_t i = 0; i < blank_count && i < lines.size(); ++i) {
        texts[i] = lines[i];
    }
    return texts;
}

} // namespace zedo::network
