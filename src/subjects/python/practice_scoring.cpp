/*
 * Scores a configuration that the caller has already loaded, by passing its points to a
 * PythonScoringCore under the practice policy. All points are checked for their alternatives and
 * scores first, so a bad one throws before the core starts. The finder is configured once in the
 * constructor and shared by student_command and score.
 */
#include "subjects/python/practice_scoring.h"

#include "base/errors.h"
#include "subjects/python/scoring_rules.h"

namespace zedo::subjects {

using base::Value;

namespace {

InterpreterSearchSettings practice_settings(const std::filesystem::path& root, platform::EnvLookup env)
{
    InterpreterSearchSettings settings;
    settings.env = std::move(env);
    settings.installation_root = root;
    settings.probe_requires_exit_zero = false;
    settings.module_search_uses_candidates = false;
    settings.hide_console = false;
    return settings;
}

/// A point's score as the page reads it: a number, or text that reads as one.
bool is_numeric_score(const Value* score)
{
    // An absent score is accepted and a truth value is refused, even where scoring_number can read
    // it. So 2.5 and "2.5" pass, while true and "abc" do not.
    if (score == nullptr || scoring_number(*score)) {
        return score == nullptr || !score->is_bool();
    }
    if (!score->is_text()) {
        return false;
    }
    // Only whether the parse throws matters here; the parsed number is dropped.
    try {
        base::parse_float(score->as_text());
        return true;
    } catch (const base::ValueError&) {
        return false;
    }
}

} // namespace

PythonPracticeScorer::PythonPracticeScorer(const std::filesystem::path& installation_root, platform::EnvLookup env)
    : m_finder(practice_settings(installation_root, std::move(env)))
{
}

std::optional<PythonCommand> PythonPracticeScorer::student_command()
{
    return m_finder.student_command();
}

PythonScoringResult PythonPracticeScorer::score(const Value& config, const std::filesystem::path& candidate_folder,
                                                const PythonScoringProgress& progress, const std::atomic<bool>* cancel)
{
    // A configuration that is not a map is treated like one without points and gives an empty
    // list, whereas points of the wrong type are a fault.
    const Value* points = config.is_map() ? config.get("points") : nullptr;
    if (points != nullptr && !points->is_list()) {
        throw base::ValueError("评分点配置无效");
    }
    const Value::Items items = points != nullptr ? points->items() : Value::Items{};
    for (const Value& point : items) {
        if (point.is_map() && point.get("alternative_score_mode") != nullptr) {
            const Value* alternatives = point.get("alternatives");
            // Called only for the exception it may raise, so its result is not kept. Missing
            // alternatives are passed on as a default Value, leaving the verdict to that function.
            resolve_alternative_scores(point, alternatives != nullptr ? *alternatives : Value());
        }
        if (point.is_map() && !is_numeric_score(point.get("score"))) {
            throw base::ValueError("评分点分值无效");
        }
    }
    FinderCancelScope scope(m_finder, cancel);
    PythonScoringCore core(PythonEvaluationPolicy::practice(), m_finder, candidate_folder, cancel);
    return core.evaluate_points(items, progress);
}

} // namespace zedo::subjects
