#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "base/value.h"
#include "mock_exam/attempt_store.h"

// The state of the choice section of one attempt: its items, the stored answers and marks and the current
// question. Every answer, mark and move is written to the attempt store at once, so nothing is lost when the
// application ends unexpectedly; reopening the attempt restores the same state.
namespace zedo::mock_exam {

using base::Value;

/// The choice section of the attempt named by the configuration's `_mock_exam_attempt_id`.
class ChoiceSession {
public:
    /// Builds the items of the exam kind and binds the attempt. Throws base::ValueError "选择题题库为空。"
    /// without items, ExamStartError-like base::ValueError texts for a missing or foreign attempt.
    ChoiceSession(Value& config, const ExamRepository& repository, std::string subject_code, const Value& user,
                  std::function<double()> now = {}, std::function<Value()> catalog_loader = {});

    const Value& items() const { return m_items; }
    std::int64_t item_count() const { return static_cast<std::int64_t>(m_items.items().size()); }
    const Value& attempt() const { return m_attempt; }
    const std::string& attempt_id() const { return m_attempt_id; }
    const std::string& subject_code() const { return m_subject; }
    std::int64_t choice_count() const { return m_choice_count; }
    std::int64_t total_question_count() const { return m_total_question_count; }
    double deadline() const { return m_deadline; }
    std::int64_t current_index() const { return m_current_index; }
    const Value& current_item() const;
    const Value& answers() const { return m_answers; }
    const std::set<std::string>& marks() const { return m_marks; }
    const Value& config() const { return m_config; }

    std::string item_id(std::int64_t index) const;
    /// The stored option key of the question, empty when unanswered.
    std::string answer_of(std::int64_t index) const;
    bool marked(std::int64_t index) const;

    /// Whether a hand-in runs or has finished (the shared flags): then nothing is accepted.
    bool locked() const;
    /// Whole seconds left, rounded up.
    std::int64_t remaining_seconds() const;
    bool deadline_passed() const;

    /// Stores the option as the current question's answer; false when locked or the key is no option.
    bool choose(const std::string& option_key);
    /// Marks or unmarks the current question; false when locked.
    bool toggle_mark();
    /// Moves to a question (stored); false when locked, out of range or already there.
    bool go_to(std::int64_t index);
    bool next() { return go_to(m_current_index + 1); }
    bool previous() { return m_current_index > 0 && go_to(m_current_index - 1); }
    /// Saves the current question again (when the window closes).
    void save_position() const;
    /// Ends the section: the choice entry is used up and the attempt moves on to the operation questions.
    void finish_section() const;

private:
    double now() const;

    Value& m_config;
    const ExamRepository& m_repository;
    std::string m_subject;
    std::function<double()> m_now;
    Value m_items = Value::list();
    Value m_attempt;
    std::string m_attempt_id;
    Value m_answers = Value::map();
    std::set<std::string> m_marks;
    std::int64_t m_current_index = 0;
    std::int64_t m_choice_count = 40;
    std::int64_t m_total_question_count = 46;
    double m_deadline = 0;
};

} // namespace zedo::mock_exam
