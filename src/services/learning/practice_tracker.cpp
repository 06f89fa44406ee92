/*
 * Records a practice session as a series of outbox events and supplies value helpers that the
 * mock-exam snapshots use as well. Constructing a PracticeTracker appends a "start" event, answer
 * appends one event per call, and close appends "finish", after which further calls add nothing.
 * These paths meet in append_event, which stamps the shared session fields and keeps the event
 * times rising through m_last_time.
 */
#include "services/learning/practice_tracker.h"

#include <algorithm>
#include <chrono>

#include "base/errors.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/numbers.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"

namespace zedo::services {
namespace {

using base::Value;

// Records of one session lie at least this far apart, so their order survives equal clock readings.
constexpr double kTimeStep = 0.00001;
// Upper limit in seconds of a record's duration, equal to seven days.
constexpr double kMaxDuration = 604800.0;

// The text of the first filled value among `keys` of the question, or empty text.
std::string first_text(const Value& question, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const Value* value = question.get(key);
        if (learning_truthy(value))
            return learning_value_text(*value);
    }
    return {};
}

// The question's `number` as an integer: 0 when missing or empty, the fraction of a real cut off.
long long question_number(const Value& question)
{
    const Value* value = question.get("number");
    if (!learning_truthy(value))
        return 0;
    if (value->is_int())
        return value->as_int64();
    if (value->is_float())
        return static_cast<long long>(value->as_float());
    // The parsed number is wrapped in a Value so that text and integers are narrowed by the same
    // as_int64.
    if (value->is_text())
        return base::Value(base::parse_int(value->as_text())).as_int64();
    throw base::ValueError("invalid question number");
}

Value optional_number(const std::optional<double>& value)
{
    return value ? Value(*value) : Value();
}

} // namespace

// Seconds since the Unix epoch, with a fraction. This clock can be set back, which append_event
// makes up for.
double learning_system_clock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool learning_truthy(const Value* value)
{
    return value != nullptr && base::truthy(*value);
}

// Gives one text form to ids, answers and titles. The snapshots match questions, answers and
// correct options by this text, so changing a format here can break those matches and alter the
// content-derived ids.
std::string learning_value_text(const Value& value)
{
    if (value.is_null())
        return {};
    if (value.is_text())
        return value.as_text();
    if (value.is_int())
        return value.as_int().get_str();
    if (value.is_float())
        return base::float_repr(value.as_float());
    if (value.is_bool())
        return value.as_bool() ? "True" : "False";
    return canonical(value);
}

Value practice_question_row(const Value& question, const PracticeAnswer& answer)
{
    const std::string identity = first_text(question, {"internal_id", "id", "number"});
    const std::string section = cut_code_points(first_text(question, {"section_code", "question_kind", "type"}), 80);
    base::Map row;
    // The section prefix keeps equal identities in different sections apart: identity 7 in section
    // "choice" becomes "choice:7". The section is already cut at this point, so the id agrees with
    // the "section" field.
    row.set("id", section + ":" + identity);
    row.set("number", question_number(question));
    row.set("section", section);
    row.set("title", cut_code_points(first_text(question, {"title", "prompt"}), 200));
    row.set("answer", cut_code_points(answer.answer, 512));
    // Null stands for a verdict not known, as distinct from false.
    row.set("correct", answer.correct ? Value(*answer.correct) : Value());
    row.set("score", optional_number(answer.score));
    row.set("max_score", optional_number(answer.max_score));
    // "answered" and "step_id" are left out when they do not apply, instead of being stored as
    // null.
    if (answer.event_type == "score") {
        row.set("answered", true);
    }
    if (answer.step_id) {
        row.set("step_id", cut_code_points(*answer.step_id, 80));
    }
    return Value(std::move(row));
}

// An empty clock falls back to the system clock, and the question count is forced into 0 to
// 100000.
PracticeTracker::PracticeTracker(std::shared_ptr<const LearningOutbox> outbox, std::string account,
                                 std::string subject_code, std::string kind, LearningClock clock,
                                 long long question_count)
    : m_outbox(std::move(outbox)), m_account(std::move(account)), m_subject_code(std::move(subject_code)),
      m_kind(std::move(kind)), m_clock(clock ? std::move(clock) : LearningClock(learning_system_clock)),
      m_session_id(base::uuid4()), m_question_count(std::clamp(question_count, 0LL, 100000LL))
{
    m_started_at = m_clock();
    // Starting one step back lets the "start" event carry the start time itself instead of being
    // pushed past it.
    m_last_time = m_started_at - kTimeStep;
    append_event("start", "in_progress", nullptr);
}

std::optional<std::string> PracticeTracker::answer(const Value& question, const PracticeAnswer& answer)
{
    if (m_closed)
        return std::nullopt;
    // The row is built before append_event runs, so a question that raises an error leaves neither
    // an event nor a changed m_last_time.
    const Value row = practice_question_row(question, answer);
    return append_event(answer.event_type, "in_progress", &row);
}

void PracticeTracker::close()
{
    if (m_closed)
        return;
    // Set before the append, so that if it throws, a later close does not try a second "finish".
    m_closed = true;
    append_event("finish", "completed", nullptr);
}

std::string PracticeTracker::append_event(const std::string& event_type, const std::string& status,
                                          const Value* question)
{
    // Takes the clock unless it stands still or runs back. Three readings of 100.0 give about
    // 100.0, 100.00001 and 100.00002. Doubles near present epoch times lie about 0.00000024 apart,
    // so the step is not lost to rounding.
    const double time = std::max(m_clock(), m_last_time + kTimeStep);
    m_last_time = time;
    base::Map record;
    // A random id makes each event a record of its own, even when two answers are identical; the
    // snapshots instead derive theirs from content.
    record.set("event_id", base::uuid4());
    record.set("session_id", m_session_id);
    record.set("device_id", m_outbox->device_id());
    record.set("account", m_account);
    record.set("subject_code", m_subject_code);
    record.set("kind", m_kind);
    record.set("event_type", event_type);
    record.set("started_at", m_started_at);
    record.set("occurred_at", time);
    // The fraction is cut off, so 59.9 seconds are stored as 59.
    record.set("duration_seconds", static_cast<long long>(std::clamp(time - m_started_at, 0.0, kMaxDuration)));
    record.set("status", status);
    record.set("question_count", m_question_count);
    if (question != nullptr) {
        record.set("question", *question);
    }
    return m_outbox->append(Value(std::move(record)));
}

} // namespace zedo::services
