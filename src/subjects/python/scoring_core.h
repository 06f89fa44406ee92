#pragma once

#include "base/errors.h"
#include "base/value.h"
#include "subjects/python/interpreter.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zedo::subjects {

/// Missing scoring infrastructure: no usable interpreter, or one that cannot be started.
class PythonScoringRuntimeError : public base::Error {
public:
    using Error::Error;
};

/// Where the practice page's evaluation and the operation scorer differ; everything else is shared.
struct PythonEvaluationPolicy {
    /// A missing interpreter ends the call with PythonScoringRuntimeError; otherwise the condition fails.
    bool missing_interpreter_raises = true;
    /// A program that cannot be started ends the call; otherwise the condition fails with the reason.
    bool start_failure_raises = true;
    /// Windows: children start without a console window.
    bool hide_console = true;
    /// Each LF of a test input is written as CR LF.
    bool stdin_crlf = true;
    /// The target-file rule of question 20054 and the top-ten output check of question 21979.
    bool question_specific_checks = true;

    /// The operation scorer of the mock exam.
    static PythonEvaluationPolicy operation();
    /// The practice page's own evaluation.
    static PythonEvaluationPolicy practice();
};

/// One evaluated condition: whether it was met, what was expected and what the student's work gave.
struct ConditionOutcome {
    bool met = false;
    std::string standard;
    std::string candidate;
};

/// One row of a scoring result, one per scoring point in point order.
struct PythonScoringRow {
    base::Value point_id = "";
    base::Value description = "";
    std::string mode;
    std::string relation_mode;
    base::Value depends_on = "";
    base::Value score = 0;
    base::Value earned = 0;
    std::string target_file;
    std::string standard;
    std::string candidate;
    std::string result;
    /// Only under `alternative_score_mode` "max": {index, score, description, passed} per branch.
    std::optional<base::Value> branch_details;

    base::Value to_value() const;
};

/// What scoring a question gives: the sums of the rows' earned and full scores, and the rows.
struct PythonScoringResult {
    double score = 0;
    double max_score = 0;
    std::vector<PythonScoringRow> rows;

    base::Value to_value() const;
};

/// Called after each point with (points done, number of points, "正在评分：%d/%d").
using PythonScoringProgress = std::function<void(int done, int total, const std::string& text)>;

/// Evaluates the scoring points of one question against one candidate folder. One instance serves one scoring
/// call and owns its run cache, so that a program runs at most once per input, interpreter and start-up policy.
class PythonScoringCore {
public:
    PythonScoringCore(PythonEvaluationPolicy policy, PythonInterpreterFinder& finder,
                      const std::filesystem::path& candidate_folder, const std::atomic<bool>* cancel = nullptr);

    /// Evaluates every point in order, applies the parallel relation and sums the rows. Raises base::ValueError
    /// for configuration faults, PythonScoringRuntimeError for missing infrastructure (by policy) and
    /// PythonScoringCancelled when the cancel flag turned true.
    PythonScoringResult evaluate_points(const base::Value::Items& points, const PythonScoringProgress& progress);
    /// Evaluates one point into its row (before the parallel relation).
    PythonScoringRow evaluate_point(const base::Value& point);

private:
    bool evaluate_variant(const base::Value& point, std::vector<ConditionOutcome>& outcomes);
    bool evaluate_checks(const base::Value& point, const char* key, std::vector<ConditionOutcome>& outcomes);
    ConditionOutcome evaluate_condition(const base::Value& point, const std::string& expected);
    ConditionOutcome evaluate_file_property(const base::Value& point, const std::filesystem::path& target,
                                            const std::string& expected, ConditionOutcome outcome);
    ConditionOutcome evaluate_source(const base::Value& point, const std::filesystem::path& target,
                                     const std::string& expected, ConditionOutcome outcome);
    ConditionOutcome evaluate_run(const base::Value& point, const std::filesystem::path& target,
                                  const std::string& expected, ConditionOutcome outcome);
    const PythonRunOutcome* cached_or_new_run(const base::Value& point, const std::filesystem::path& target,
                                              const std::string& input, const PythonCommand& interpreter);
    ConditionOutcome judge_completed_run(const base::Value& point, const PythonRunOutcome& run,
                                         const std::string& expected, const std::string& input_part,
                                         ConditionOutcome outcome);
    bool check_output_files(const base::Value& point, std::string& candidate);
    void throw_if_cancelled() const;

    PythonEvaluationPolicy m_policy;
    PythonInterpreterFinder& m_finder;
    std::filesystem::path m_folder;
    const std::atomic<bool>* m_cancel;
    std::map<std::string, PythonRunOutcome> m_runs;
};

/// The parallel relation: a "并联关系" row whose `depends_on` names a row (by `point_id` as text, the last such
/// row) that earned 0 or less earns 0, reads "错误" and says why; zeroed rows count for rows after them.
void apply_parallel_relation(std::vector<PythonScoringRow>& rows);

/// The top-ten word-frequency check of question 21979 over a run's output.
bool top_ten_frequency_line_present(const std::string& output);

/// The candidate folder joined with a content-given relative path, in final absolute form; nothing when the
/// path is absolute or leads outside the folder (links followed).
std::optional<std::filesystem::path> path_inside_folder(const std::filesystem::path& folder,
                                                        const std::string& relative);

/// A path in its final absolute form: links followed when it exists, else made absolute as given.
std::filesystem::path final_absolute_form(const std::filesystem::path& path);

} // namespace zedo::subjects
