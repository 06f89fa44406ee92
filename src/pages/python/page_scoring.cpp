/*
 * Joins the Python scorer to the operation page's folder rules and packs its result together with
 * the question and configuration it was run on. The remaining helpers build a rules path and an
 * IDLE command, judge a score and test for a usable configuration. None of them keeps state
 * between calls.
 */
#include "pages/python/page_scoring.h"

#include "pages/operation_materials.h"

namespace zedo::pages {

namespace fs = std::filesystem;

fs::path python_rules_root(const fs::path& root)
{
    return root / "assets" / "scoring" / "python_2";
}

PythonPageScore score_python_question(subjects::PythonPracticeScorer& scorer, const base::Value& question,
                                      const base::Value& config, const CandidateFolderRules& rules,
                                      const subjects::PythonScoringProgress& progress, const std::atomic<bool>* cancel)
{
    const fs::path folder = resolved_page_path(question_candidate_folder(question, rules));
    subjects::PythonScoringResult result = scorer.score(config, folder, progress, cancel);
    return {question, config, std::move(result.rows), result.max_score, result.score};
}

std::optional<bool> python_score_correct(double total, double earned)
{
    // Without this test 0 of 0 would count as correct; 8 of 10 gives false and 10 of 10 true.
    if (total == 0)
        return std::nullopt;
    return earned >= total;
}

subjects::PythonCommand idle_command(const subjects::PythonCommand& interpreter)
{
    subjects::PythonCommand command = interpreter;
    command.push_back("-m");
    command.push_back("idlelib");
    return command;
}

bool is_scoring_config_present(const std::optional<base::Value>& config)
{
    // Null is ruled out first, and a value that is neither map, collection nor text, such as a
    // number, counts as present.
    if (!config || config->is_null())
        return false;
    if (config->is_map())
        return !config->as_map().empty();
    if (config->is_collection())
        return config->size() != 0;
    if (config->is_text())
        return !config->as_text().empty();
    return true;
}

} // namespace zedo::pages
