// The hand-in of a subject-66 attempt: choice answers checked against the frozen paper and every operation
// folder scored by the Python scorer.

#include <cmath>

#include "base/numbers.h"
#include "base/text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/finalizer.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/submission.h"
#include "subjects/python/operation_scorer.h"

namespace zedo::mock_exam {
namespace {

double round2(double value)
{
    return base::round_half_even(value, 2);
}

// Builds a row that carries the question's key, options, texts and pictures along with the
// candidate's answer, so it can be shown without the paper. The mark is all or nothing. `payload`
// and `number` are dereferenced unchecked, so the frozen question must hold both.
Value python_choice_row(const Value& question, const Value& answers)
{
    const Value& payload = *question.get("payload");
    const std::string exam_id = member_text(question, "exam_id");
    const std::string answer = member_text(answers, exam_id.c_str());
    Value correct = Value::list();
    bool right = false;
    if (const Value* listed = payload.get("correct_answers"); listed != nullptr && listed->is_sequence()) {
        for (const Value& letter : listed->items()) {
            correct.append(config_text(letter));
            // A match with one listed letter is enough: with the key A and B, the answer "B" earns
            // full points. The emptiness test keeps an unanswered question from matching an empty
            // entry in the key.
            right = right || (!answer.empty() && config_text(letter) == answer);
        }
    }
    Value options = Value::list();
    if (const Value* given = payload.get("options"); given != nullptr && given->is_map()) {
        // Sorting by key text makes the option order independent of the map's own order. The
        // comparison is by characters, so "10" would come before "2".
        std::vector<std::pair<std::string, Value>> sorted;
        for (const base::MapEntry& entry : given->as_map())
            sorted.emplace_back(config_text(entry.key), entry.value);
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, text] : sorted)
            options.append(Value(base::Map{{"key", key}, {"text", text}}));
    }
    const double points = member_number(question.get("max_score"));
    std::string title = member_text(payload, "title");
    std::string explanation = member_text(payload, "explanation");
    base::Map row{{"exam_id", exam_id}, {"number", *question.get("number")}, {"score", right ? points : 0.0},
                  {"max_score", points}, {"candidate_answer", answer}, {"correct_answers", correct},
                  {"title", title.empty() ? member_text(payload, "question") : title}, {"options", options},
                  {"explanation", explanation.empty() ? member_text(payload, "analysis") : explanation}};
    // Picture fields are copied only when the payload has them, so readers of the row must expect
    // the keys to be absent.
    for (const char* key : {"question_image", "title_image", "image_paths", "option_images"}) {
        if (const Value* value = payload.get(key))
            row.set(key, *value);
    }
    return Value(std::move(row));
}

// An explicit, non-null `correct` decides alone: false stays false even beside the status
// "passed". Only without it do the texts count, with `status` compared in lower case and `result`
// compared exactly.
bool row_correct(const Value& row)
{
    if (const Value* own = row.get("correct"); own != nullptr && !own->is_null())
        return base::truthy(*own);
    const std::string status = base::to_lower(member_text(row, "status"));
    return member_text(row, "result") == "正确" || status == "correct" || status == "passed" || status == "pass" ||
           status == "ok";
}

// Takes the first key that reads as a number, in the order given. A key without a number gives NaN
// and is passed over, and 0 stands in when none is left, so no NaN reaches the rows.
double first_number(const Value& row, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const double value = member_number(row.get(key));
        if (!std::isnan(value))
            return value;
    }
    return 0;
}

std::string first_text(const Value& row, const char* key, const char* fallback_key, const char* fallback = "")
{
    const std::string own = member_text(row, key);
    if (!own.empty())
        return own;
    const std::string other = member_text(row, fallback_key);
    return other.empty() ? fallback : other;
}

// The scorer's rows with the fields the result windows read.
Value standardised(const Value& raw)
{
    // The edits go into this copy and `raw` stays as the scorer gave it. A result without a list
    // of rows is returned unchanged.
    Value copy = raw;
    Value* rows = copy.as_map().find("rows");
    if (rows == nullptr || !rows->is_list())
        return copy;
    std::int64_t number = 0;
    for (Value& row : rows->items()) {
        // Entries that are not maps stay in the list but take no number, so the map rows are
        // counted 1, 2, 3 without gaps.
        if (!row.is_map())
            continue;
        // The presence of `earned` changes what `score` means: there it is the maximum. A row with
        // score 5 and earned 3 becomes max_score 5 and score 3. Both numbers must be read before
        // `score` is overwritten below, and such a row must not pass through here twice, as the
        // second pass would take 3 for the maximum.
        const bool earned = row.get("earned") != nullptr;
        const double max = earned ? first_number(row, {"score"}) : first_number(row, {"max_score", "max_units"});
        const double got = earned ? first_number(row, {"earned"}) : first_number(row, {"score", "earned_units"});
        base::Map& map = row.as_map();
        map.set("number", ++number);
        map.set("max_score", max);
        map.set("score", got);
        // Correctness comes from the row's own verdict fields and not from comparing the points
        // just set.
        map.set("correct", row_correct(row));
        map.set("knowledge_point", first_text(row, "knowledge_point", "description"));
        map.set("logic", first_text(row, "logic", "mode", "单一"));
        map.set("requirement", first_text(row, "requirement", "target_file"));
        map.set("standard_answer", first_text(row, "standard_answer", "standard"));
        map.set("candidate_answer", first_text(row, "candidate_answer", "candidate"));
    }
    return copy;
}

// Lets a result through unchanged or throws. The finiteness test comes first because comparisons
// with NaN are false and would let a missing score slip past the range checks.
Value checked_score(const Value& result, double points)
{
    if (!result.is_map())
        throw base::ValueError("Python评分器未返回结果对象");
    const double score = member_number(result.get("score"));
    const double max = member_number(result.get("max_score"));
    if (!std::isfinite(score) || !std::isfinite(max) || max <= 0 || score < 0 || score > max)
        throw base::ValueError("Python评分器返回的分值无效");
    // The scorer must mark out of the same points as the frozen paper. The tolerance absorbs
    // floating-point noise: for 10 points, a maximum of 10.0000005 passes and 10.01 throws.
    if (std::fabs(max - points) > 0.000001)
        throw base::ValueError("Python评分器分值与冻结评分点不一致");
    return result;
}

// The row's `title` is the section title, while the question's own title, or else its text, goes
// into `prompt`. The score is the scorer's, rounded, but the maximum is taken from the paper.
Value python_operation_row(const Value& question, const Value& raw)
{
    const Value& payload = *question.get("payload");
    const std::string prompt = member_text(payload, "title");
    const Value* images = payload.get("image_paths");
    return Value(base::Map{
        {"exam_id", *question.get("exam_id")}, {"number", *question.get("number")},
        {"section_code", *question.get("section_code")}, {"section_title", *question.get("section_title")},
        {"title", *question.get("section_title")}, {"prompt", prompt.empty() ? member_text(payload, "question") : prompt},
        {"image_paths", images != nullptr ? *images : Value::list()}, {"status", "scored"},
        {"score", round2(member_number(raw.get("score")))}, {"max_score", member_number(question.get("max_score"))},
        {"raw", standardised(raw)}});
}

} // namespace

PythonQuestionScorer default_python_scorer(const std::optional<std::filesystem::path>& project_root)
{
    // The shared pointer keeps the scorer alive after this function returns, and copies of the
    // returned function use the same scorer.
    auto scorer = std::make_shared<subjects::PythonOperationScorer>(project_root);
    return [scorer](const Value& question, const std::filesystem::path& folder) {
        return scorer->score(question, folder).to_value();
    };
}

Value finalize_python_attempt(const ExamRepository& repository, Value& attempt, const std::string& final_status,
                              const PythonFinalizeOptions& options)
{
    if (final_status != "submitted" && final_status != "auto_submitted")
        throw base::ValueError("交卷状态无效");
    if (!attempt.is_map())
        throw base::ValueError("考试存档不存在");
    if (member_text(attempt, "subject_code") != "66")
        throw base::ValueError("当前考试不是二级Python考试");
    // `paper` below refers into `migrated`, which must therefore live until the end. The caller's
    // attempt is not replaced by the migrated one; it only receives `result` and `status` once all
    // is stored.
    const Value migrated = migrate_python_attempt(attempt, options.catalog, options.project_root);
    const Value& paper = *migrated.get("paper");
    const std::string attempt_id = member_text(migrated, "id");
    const Value answers = repository.load_answers(attempt_id);
    Value choices = Value::list();
    Value operations = Value::list();
    double choice_score = 0;
    double operation_score = 0;
    const CandidateFileService folders(CandidateFileOptions{options.candidate_root, options.project_root, nullptr});
    const PythonQuestionScorer scorer = options.scorer ? options.scorer : default_python_scorer(options.project_root);
    const std::string admission = python_admission_no(migrated);
    for (const Value& question : paper.get("questions")->items()) {
        if (member_text(question, "section_code") == "choice") {
            choices.append(python_choice_row(question, answers));
            choice_score += member_number(choices.items().back().get("score"));
            continue;
        }
        const std::int64_t number = question.get("number")->as_int64();
        const std::filesystem::path folder = folders.question_folder(admission, question);
        // Progress is told before the scoring starts, so the number names the question now being
        // worked on. Choice questions are not reported.
        if (options.progress)
            options.progress(number);
        Value raw;
        // One failed or rejected score ends the whole hand-in, with the question number put into
        // the message. Nothing has been saved by then, so a retry scores every question from the
        // start.
        try {
            raw = checked_score(scorer(question, folder), member_number(question.get("max_score")));
        } catch (const std::exception& error) {
            throw base::ValueError("第" + std::to_string(number) + "题评分失败，可重试：" + error.what());
        }
        operations.append(python_operation_row(question, raw));
        // Adds the rounded score from the row, so the sum agrees with the rows shown. The sum is
        // rounded again below to drop floating-point residue.
        operation_score += member_number(operations.items().back().get("score"));
    }
    // `max_score` is the paper's stated total, not a sum over the questions. `has_errors` can be a
    // constant because a scoring failure has already left by exception.
    const Value result(base::Map{
        {"subject_code", "66"}, {"choice_score", choice_score}, {"operation_score", round2(operation_score)},
        {"total_score", round2(choice_score + operation_score)}, {"max_score", member_number(paper.get("total_score"))},
        {"sections", *paper.get("sections")}, {"has_errors", false}, {"choices", choices},
        {"operations", operations}});
    // Stored first: if saving throws, the caller's attempt keeps its old status and gets no
    // result.
    repository.save_result(attempt_id, result, final_status);
    attempt.as_map().set("result", result);
    attempt.as_map().set("status", final_status);
    return result;
}

} // namespace zedo::mock_exam
