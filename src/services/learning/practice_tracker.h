#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::services {

class LearningOutbox;

/// Seconds since the epoch; the trackers take one so that tests can drive time.
using LearningClock = std::function<double()>;

/// The system clock in seconds since the epoch, with sub-second precision.
double learning_system_clock();

/// Text of a question-map value as the record carries it: texts as they are, integers in decimals, reals in
/// their shortest form; empty text for null.
std::string learning_value_text(const base::Value& value);

/// Truthiness of a record value: absent, null, false, zero, empty text and empty containers count as empty.
bool learning_truthy(const base::Value* value);

/// One answer or score of a practice page, as the tracker records it.
struct PracticeAnswer {
    std::string answer{};                 ///< the student's answer text (empty for none)
    std::optional<bool> correct{};        ///< whether it was right, when known
    std::optional<double> score{};        ///< the points earned
    std::optional<double> max_score{};    ///< the question's maximum
    std::string event_type = "answer";    ///< "answer", or "score" for a scored operation question
    std::optional<std::string> step_id{}; ///< the step of an operation question that was scored
};

/// The question row of an answer or score: "section:identity" id, number, title (200 characters), answer (512),
/// the caller's correct flag and scores, `answered` true for a score event, and the step id when given.
base::Value practice_question_row(const base::Value& question, const PracticeAnswer& answer);

/// One practice session of one page: emits "start" when created, one record per answer or score, and
/// "finish" with status "completed" when closed. The records of a session have strictly increasing
/// `occurred_at`, at least 10 microseconds apart, whatever the clock does. Used on one thread.
class PracticeTracker {
public:
    /// Fills the session and emits its "start" record at once (errors of that append propagate).
    /// `question_count` is clamped to 0..100000; `clock` defaults to the system clock.
    PracticeTracker(std::shared_ptr<const LearningOutbox> outbox, std::string account, std::string subject_code,
                    std::string kind = "full_bank", LearningClock clock = {}, long long question_count = 0);

    /// Records one answer or score of `question`; nothing (and no record) once the tracker is closed.
    /// Returns the record's event id. Errors of the contract or the outbox propagate.
    std::optional<std::string> answer(const base::Value& question, const PracticeAnswer& answer = {});

    /// Emits "finish" with status "completed" on the first call and closes the tracker; later calls do nothing.
    void close();

    bool closed() const { return m_closed; }
    const std::string& session_id() const { return m_session_id; }
    const std::string& account() const { return m_account; }
    const std::string& kind() const { return m_kind; }
    double started_at() const { return m_started_at; }
    long long question_count() const { return m_question_count; }

private:
    std::string append_event(const std::string& event_type, const std::string& status, const base::Value* question);

    std::shared_ptr<const LearningOutbox> m_outbox;
    std::string m_account;
    std::string m_subject_code;
    std::string m_kind;
    LearningClock m_clock;
    double m_started_at = 0;
    double m_last_time = 0;
    std::string m_session_id;
    long long m_question_count = 0;
    bool m_closed = false;
};

} // namespace zedo::services
