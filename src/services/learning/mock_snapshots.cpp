/*
 * Turns one stored mock-exam attempt into learning records that are ready to append.
 * mock_snapshot_records parses the paper and result JSON, attempt_rows joins the questions with
 * their answers and graded items, and snapshot_base builds the fields shared by the chunks. The
 * rows are then packed by size, and chunk_record seals each pack with an id computed from its
 * content. The code keeps no state between calls, so equal input gives equal ids. Data of the
 * wrong shape raises base::ValueError, which makes the back-fill skip the attempt.
 */
#include "services/learning/mock_snapshots.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"

namespace zedo::services {
namespace {

using base::Value;

const Value kEmptyMap{base::Map{}};

// A JSON column: an empty one reads as an empty object.
Value json_column(const std::string& text)
{
    return text.empty() ? kEmptyMap : base::json::parse(text);
}

// A missing or null member, or a map argument that is not a map, gives the shared empty list.
// Otherwise the reference points into `map`, which must outlive its use.
const Value::Items& list_member(const Value& map, const char* key)
{
    static const Value::Items kNone;
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    if (value == nullptr || value->is_null())
        return kNone;
    if (!value->is_list())
        throw base::ValueError(std::string(key) + " is not a list");
    return value->items();
}

// "exam_id" wins over "id", and a value that is not truthy is passed over. The result is text, so
// a numeric id 12 and the text "12" match when graded items and answers are looked up. Empty text
// means that there is no usable id.
std::string identity_of(const Value& item)
{
    for (const char* key : {"exam_id", "id"}) {
        const Value* value = item.get(key);
        if (learning_truthy(value))
            return learning_value_text(*value);
    }
    return {};
}

// Folds a missing key, a null value and a container that is not a map into one null pointer, so
// callers need a single test.
const Value* present(const Value& map, const char* key)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && !value->is_null() ? value : nullptr;
}

// The missing-file mark may stand on the graded item or inside its "raw" map; either one is
// enough, whatever the status says.
bool not_scored(const Value& graded)
{
    const Value* status = present(graded, "status");
    const std::string state = status != nullptr && status->is_text() ? status->as_text() : std::string();
    const Value* raw = present(graded, "raw");
    return learning_truthy(graded.get("missing_file")) || state == "pending" || state == "error" ||
           state == "not_started" || (raw != nullptr && raw->is_map() && learning_truthy(raw->get("missing_file")));
}

// Options are compared as text, so the number 2 among the correct answers matches the stored
// answer "2". A value that is not a sequence matches nothing.
bool answer_in(const std::string& answer, const Value& correct_answers)
{
    if (!correct_answers.is_sequence())
        return false;
    return std::any_of(correct_answers.items().begin(), correct_answers.items().end(),
                       [&](const Value& option) { return learning_value_text(option) == answer; });
}

double as_real(const Value& value)
{
    if (value.is_int())
        return value.as_int().get_d();
    if (value.is_float())
        return value.as_float();
    throw base::ValueError("not a number");
}

// The maximum, score and correctness of one paper question: from its graded item when there is one, else by
// comparing the answer with the question's correct answers.
struct Grade {
    Value maximum;
    Value score;
    Value correct;
};

// A graded item takes precedence over comparing answers. Without one, answer "B" with correct
// answers ["B"] and maximum 2 scores 2 and is correct, while "C" scores 0 and is not. With neither
// a graded item nor an answer to compare, score and correctness stay null, meaning unknown.
Grade grade_of(const Value& question, const std::string& answer, const Value* graded)
{
    Grade grade;
    // The test is for the key, not its value: a "max_score" that is present but null still hides
    // "score".
    grade.maximum = question.as_map().contains("max_score") ? *question.get("max_score")
                    : question.get("score")                 ? *question.get("score")
                                                            : Value();
    const Value* payload = present(question, "payload");
    if (graded != nullptr) {
        if (graded->as_map().contains("max_score"))
            grade.maximum = *graded->get("max_score");
        grade.score = graded->get("score") ? *graded->get("score") : Value();
        // Correct means full marks: 5 of 5 is correct, 3 of 5 is not. Without a score or a usable
        // maximum there is nothing to compare, so correctness stays null.
        if (!grade.score.is_null() && learning_truthy(&grade.maximum))
            grade.correct = as_real(grade.score) >= as_real(grade.maximum);
    } else if (!answer.empty() && payload != nullptr && present(*payload, "correct_answers") != nullptr) {
        const bool right = answer_in(answer, *payload->get("correct_answers"));
        grade.correct = right;
        if (!grade.maximum.is_null())
            grade.score = right ? grade.maximum : Value(0);
    }
    return grade;
}

// One paper question as a record row (step 1 of the snapshot).
Value paper_row(const Value& question, std::size_t position, const std::string& identity, const std::string& answer,
                const Value* graded)
{
    Grade grade = grade_of(question, answer, graded);
    const Value* section = present(question, "section_code");
    const std::string section_text = section ? learning_value_text(*section) : std::string();
    // A choice question counts as answered just by its answer text, since a graded item may exist
    // for one left blank. In other sections a graded item alone is enough, unless not_scored
    // overrules it below.
    bool answered = section_text == "choice" ? !answer.empty() : (!answer.empty() || graded != nullptr);
    if (graded != nullptr && not_scored(*graded))
        answered = false;
    // An unanswered question is neither right nor wrong, so a verdict from grade_of is withdrawn;
    // score and maximum are kept.
    if (!answered)
        grade.correct = Value();
    const Value* number = question.get("number");
    const Value* payload = present(question, "payload");
    const Value* title =
        payload ? (learning_truthy(payload->get("title")) ? payload->get("title") : payload->get("question")) : nullptr;
    base::Map row{{"id", identity},
                  {"number", learning_truthy(number) ? *number : Value(static_cast<long long>(position + 1))},
                  {"section", cut_code_points(section_text, 80)},
                  {"title", cut_code_points(title ? learning_value_text(*title) : std::string(), 120)},
                  {"answer", cut_code_points(answer, 128)},
                  {"answered", answered},
                  {"correct", grade.correct},
                  {"score", grade.score},
                  {"max_score", grade.maximum}};
    return Value(std::move(row));
}

std::string answer_for(const MockAttemptRow& attempt, const std::string& identity)
{
    const Value* answer = attempt.answers.find(identity);
    return answer ? learning_value_text(*answer) : std::string();
}

// The question rows of an attempt, and how many questions its paper (or its id list) holds.
std::pair<Value::Items, std::size_t> attempt_rows(const MockAttemptRow& attempt, const Value& paper,
                                                  const Value& result)
{
    // Indexes the graded items by identity for the lookup below. Those without an identity land
    // under the empty key, which is never looked up because questions with an empty identity are
    // skipped.
    base::Map graded;
    for (const char* key : {"choices", "operations"}) {
        for (const Value& item : list_member(result, key)) {
            if (item.is_map())
                graded.set(identity_of(item), item);
        }
    }
    Value::Items rows;
    const Value::Items& questions = list_member(paper, "questions");
    for (std::size_t i = 0; i < questions.size(); ++i) {
        if (!questions[i].is_map())
            throw base::ValueError("paper question is not a map");
        const std::string identity = identity_of(questions[i]);
        // The question gets no row but still counts in the returned total, and later questions
        // keep their number, which comes from the paper position.
        if (identity.empty())
            continue;
        rows.push_back(paper_row(questions[i], i, identity, answer_for(attempt, identity), graded.find(identity)));
    }
    if (!questions.empty())
        return {std::move(rows), questions.size()};
    // Without paper questions the id list supplies the rows, holding just id, number and answer.
    // An empty column fails here too, because json_column gives an object and not a list.
    const Value ids = json_column(attempt.question_ids_json);
    const Value::Items& id_list = ids.is_list() ? ids.items() : throw base::ValueError("question ids are not a list");
    for (std::size_t i = 0; i < id_list.size(); ++i) {
        const std::string id = learning_value_text(id_list[i]);
        rows.push_back(Value(base::Map{{"id", id},
                                       {"number", static_cast<long long>(i + 1)},
                                       {"answer", cut_code_points(answer_for(attempt, id), 128)}}));
    }
    return {std::move(rows), id_list.size()};
}

// "submitting" is reported as still in progress. A status outside STATUSES becomes "paused", so
// the record carries a status from that list.
std::string snapshot_status(const std::string& status)
{
    if (status == "submitting")
        return "in_progress";
    return std::find(STATUSES.begin(), STATUSES.end(), status) != STATUSES.end() ? status : "paused";
}

// The record without its rows and id (the fields every chunk shares).
base::Map snapshot_base(const MockAttemptRow& attempt, const Value& result, std::size_t question_count,
                        const std::string& device_id)
{
    const std::string status = snapshot_status(attempt.status);
    // Time after the deadline is not counted: started at 1000, deadline 4600 and updated at 5000
    // give 3600 seconds. The clamp turns a negative span into 0 and caps the result at 604800.
    const double end = std::min(attempt.updated_at, attempt.deadline_at);
    base::Map record{
        {"session_id", attempt.id},
        {"device_id", device_id},
        {"account", attempt.user_key},
        {"subject_code", attempt.subject_code},
        {"kind", "mock_exam"},
        {"event_type", status == "submitted" || status == "auto_submitted" ? "finish" : "snapshot"},
        {"started_at", attempt.started_at},
        {"occurred_at", attempt.updated_at},
        {"status", status},
        {"duration_seconds", static_cast<long long>(std::clamp(std::trunc(end - attempt.started_at), 0.0, 604800.0))},
        {"question_count", static_cast<long long>(question_count)}};
    const Value* total = present(result, "total_score");
    const Value* maximum = present(result, "max_score");
    record.set("total_score", total ? *total : Value());
    // The default of 100 applies only beside a total score; without a total, a missing maximum
    // stays null.
    record.set("max_score", maximum ? *maximum : total ? Value(100) : Value());
    return record;
}

// The id must be set last, because the digest covers the record without it. A change to the
// prefix, the canonical form or a field would give unchanged attempts new ids, and they would be
// stored again. `base` is copied, so it can serve the next chunk.
Value chunk_record(const base::Map& base, Value::Items rows)
{
    base::Map record = base;
    record.set("questions", Value::list(std::move(rows)));
    const std::string digest = base::sha256_hex(canonical(Value(record)));
    record.set("event_id", base::uuid5(base::kUuidNamespaceUrl, "karvo-learning-mock:" + digest));
    return Value(std::move(record));
}

} // namespace

std::vector<Value> mock_snapshot_records(const MockAttemptRow& attempt, const std::string& device_id)
{
    const Value paper = json_column(attempt.paper_json);
    const Value result = json_column(attempt.result_json);
    auto [rows, question_count] = attempt_rows(attempt, paper, result);
    const base::Map base = snapshot_base(attempt, result, question_count, device_id);
    base::Map empty = base;
    empty.set("questions", Value::list());
    // The canonical text is compact, so a chunk's size is the empty record's plus its rows and their commas.
    const std::size_t empty_size = canonical(Value(empty)).size();
    std::vector<Value> records;
    Value::Items chunk;
    std::size_t size = empty_size;
    for (Value& row : rows) {
        // Counts the row's comma when the chunk already holds a row. The size is taken before the
        // row is moved away.
        const std::size_t row_size = canonical(row).size() + (chunk.empty() ? 0 : 1);
        // The limit is 23552 bytes. With an empty record of 400 and three rows of 10000, the size
        // grows to 10400 and 20401; the third would make 30402, so it opens a new chunk at 10400.
        // A single row above the limit still gets a chunk of its own, as an empty chunk is never
        // flushed here.
        if (!chunk.empty() && size + row_size > MOCK_CHUNK_BYTES) {
            records.push_back(chunk_record(base, std::move(chunk)));
            // A moved-from vector has an unspecified content, so it is cleared before reuse.
            chunk.clear();
            size = empty_size;
            chunk.push_back(std::move(row));
            // The row now comes first in its chunk, so the comma counted above is taken off again.
            size += row_size - 1;
            continue;
        }
        chunk.push_back(std::move(row));
        size += row_size;
    }
    // Runs even when there are no rows, so an attempt always yields at least one record.
    records.push_back(chunk_record(base, std::move(chunk)));
    return records;
}

} // namespace zedo::services
