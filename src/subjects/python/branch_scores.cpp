/*
 * Gives each branch of a scoring point its own score, or the point's score where it has none, and
 * throws ValueError for an invalid mode, alternative or score.
 */
#include "subjects/python/scoring_rules.h"

#include "base/errors.h"

#include <algorithm>
#include <cmath>

namespace zedo::subjects {

using base::Value;

namespace {

/// The score as a number when it is valid (a number, never a boolean, finite, not negative).
double valid_score(const Value& score, const std::string& label)
{
    std::optional<double> number = scoring_number(score);
    if (!number || !std::isfinite(*number) || *number < 0) {
        throw base::ValueError(label + "分值无效");
    }
    return *number;
}

} // namespace

// Without a mode the result is nullopt, which is not an error. Otherwise there is one score per
// branch, in order, and the maximum is not picked here: a point of 5 with branches scored 3 and
// unscored gives [3, 5].
std::optional<std::vector<Value>> resolve_alternative_scores(const Value& point, const Value& branches)
{
    const Value* mode = point.get("alternative_score_mode");
    if (mode == nullptr) {
        return std::nullopt;
    }
    if (!mode->is_text() || mode->as_text() != "max") {
        throw base::ValueError("评分点分支计分模式无效");
    }
    const Value* own = point.get("alternatives");
    // The point's own alternatives are checked for shape even though the scores are taken from
    // `branches`.
    if (own != nullptr && (!own->is_list() || std::any_of(own->items().begin(), own->items().end(),
                                                          [](const Value& item) { return !item.is_map(); }))) {
        throw base::ValueError("评分点分支配置无效");
    }
    // A missing score counts as 0, so any branch with a positive score then exceeds it and throws.
    const Value point_score = point.get("score") != nullptr ? *point.get("score") : Value(0);
    const double full = valid_score(point_score, "评分点");
    // No usable branches means one empty branch, so the result has at least one entry, the point's
    // own score.
    const Value::Items used =
        branches.is_list() && !branches.items().empty() ? branches.items() : Value::Items{Value(base::Map{})};
    std::vector<Value> scores;
    for (std::size_t i = 0; i < used.size(); ++i) {
        const Value* own_score = used[i].is_map() ? used[i].get("score") : nullptr;
        Value score = own_score != nullptr ? *own_score : point_score;
        const std::string number = std::to_string(i + 1);
        if (valid_score(score, "分支" + number) > full) {
            throw base::ValueError("分支" + number + "分值超过评分点满分");
        }
        scores.push_back(std::move(score));
    }
    return scores;
}

} // namespace zedo::subjects
