/*
 * Turns one question into a score: loads its rules, settles which file each point reads, then
 * hands the points to a PythonScoringCore. One interpreter finder, set up in the constructor,
 * serves score and both lookup methods, while a new core is built for each score call. The target
 * names and the one special point must be rewritten before the core runs, because it works on the
 * points as they then stand.
 */
#include "subjects/python/operation_scorer.h"

#include "base/text.h"
#include "subjects/python/scoring_config.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

namespace zedo::subjects {

using base::Value;

namespace {

constexpr const char* kTopTenCondition = "2019年前10词频完整正确，6次同频词中任选3个";

std::filesystem::path installation_root(const platform::EnvLookup& env)
{
    return final_absolute_form(platform::content_root_or_executable_folder(env));
}

InterpreterSearchSettings search_settings(const platform::EnvLookup& env)
{
    InterpreterSearchSettings settings;
    settings.env = env;
    settings.installation_root = installation_root(env);
    return settings;
}

// Matches the point by its whole shape and not by its id alone: exactly one condition, the text
// "重大:6", and a match_type that is absent or "contains". A point with the same id but, say, two
// conditions is scored by the ordinary rules.
bool is_top_ten_point(const Value& point)
{
    const Value* id = point.get("point_id");
    const Value* conditions = point.get("conditions");
    const Value* match_type = point.get("match_type");
    return id != nullptr && scoring_text(*id) == "2197905" && conditions != nullptr && conditions->is_list() &&
           conditions->items().size() == 1 && conditions->items()[0].is_text() &&
           conditions->items()[0].as_text() == "重大:6" &&
           (match_type == nullptr || (match_type->is_text() && match_type->as_text() == "contains"));
}

} // namespace

std::string python_question_identity(const Value& question)
{
    return first_non_empty_text(question_view(question), {"internal_id", "id", "source_id"});
}

PythonOperationScorer::PythonOperationScorer(std::optional<std::filesystem::path> project_root,
                                             std::optional<PythonCommand> python_command, platform::EnvLookup env)
    : m_finder(search_settings(env))
{
    // env is read a second time here, after the finder's initialiser used it, so it must not be
    // moved from there.
    m_content_root = final_absolute_form(project_root ? *project_root : platform::content_root_or_executable_folder(env));
    if (python_command) {
        m_finder.use_command(*python_command);
    }
}

std::optional<PythonCommand> PythonOperationScorer::_student_python_command()
{
    return m_finder.student_command();
}

std::optional<PythonCommand> PythonOperationScorer::_python_command_with_module(const std::string& module,
                                                                                const PythonCommand& excluded)
{
    return m_finder.command_with_module(module, excluded);
}

std::string PythonOperationScorer::resolve_target_file(const Value& question, const std::string& target_file,
                                                       const std::filesystem::path& candidate_folder)
{
    // The substitution is tied to this one question and this one name; anything else returns
    // before the disk is touched.
    if (python_question_identity(question) != "20054" || target_file != "001参考答案.py") {
        return target_file;
    }
    // With an error code the two tests do not throw: a path that cannot be examined counts as not
    // present.
    std::error_code error;
    const bool has_new = std::filesystem::is_regular_file(candidate_folder / "PY102.py", error);
    const bool has_old =
        std::filesystem::is_regular_file(candidate_folder / detail::text_path("001参考答案.py"), error);
    // The condition groups as (has_new || !has_old). Both files present gives "PY102.py", and so
    // does neither; only the old file alone keeps the old name.
    return has_new || !has_old ? "PY102.py" : target_file;
}

std::filesystem::path PythonOperationScorer::scoring_file_for_question(const Value& question) const
{
    return subjects::scoring_file_for_question(question, m_content_root);
}

Value PythonOperationScorer::load_scoring_config(const Value& question) const
{
    return subjects::load_scoring_config(question, m_content_root);
}

PythonScoringResult PythonOperationScorer::score(const Value& question, const std::filesystem::path& candidate_folder,
                                                 const PythonScoringProgress& progress, const std::atomic<bool>* cancel)
{
    // This call owns its copy of the configuration, so the edits made to the points below do not
    // carry over into a later score.
    Value config = load_scoring_config(question);
    const std::filesystem::path folder = final_absolute_form(candidate_folder);
    const PythonEvaluationPolicy policy = PythonEvaluationPolicy::operation();
    const bool top_ten_question = policy.question_specific_checks && python_question_identity(question) == "21979";
    for (Value& point : config.as_map().find("points")->items()) {
        const Value* target = point.get("target_file");
        // An absent or null target becomes empty text, so target_file is set on each point from
        // here on.
        std::string name = target != nullptr && !target->is_null() ? scoring_text(*target) : "";
        if (policy.question_specific_checks) {
            name = resolve_target_file(question, name, folder);
        }
        point.as_map().set("target_file", name);
        // The test has to come before the replacement, as it recognises the point by the condition
        // that is then overwritten. The flag marks the point for the special check;
        // runtime_output_for_scoring refuses an output_stream on a point that carries it.
        if (top_ten_question && is_top_ten_point(point)) {
            point.as_map().set(std::string(kTopTenCheckKey), true);
            point.as_map().set("conditions", Value::list({Value(kTopTenCondition)}));
        }
    }
    // The finder outlives this call, so the cancel flag is attached through a local scope object
    // that also ends when scoring throws. The core receives the same flag separately.
    FinderCancelScope scope(m_finder, cancel);
    PythonScoringCore core(policy, m_finder, folder, cancel);
    return core.evaluate_points(config.as_map().find("points")->items(), progress);
}

} // namespace zedo::subjects
