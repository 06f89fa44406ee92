/*
 * Runs the multiple-choice section of one stored exam attempt. The constructor settles the
 * subject, the question list, the attempt and the deadline in that order, and throws when the list
 * is empty or the attempt does not belong to the candidate and subject. After that, answers and
 * marks are kept twice, in the repository and in memory, both keyed by item id rather than by
 * position. The methods that change them, and go_to(), first ask locked(), which reads flags in
 * the shared configuration, so the configuration and the repository must outlive the session.
 */
#include "mock_exam/choice_session.h"

#include <algorithm>
#include <cmath>

#include "base/record_text.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_kinds.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

// The key order is a priority: the second paper is looked at only when the first is absent, not a
// map or empty. Null sends the constructor to the catalog instead.
const Value* frozen_paper(const Value& config)
{
    for (const char* key : {"_mock_exam_paper", "_mock_exam_prebuilt_paper"}) {
        const Value* paper = config.get(key);
        if (paper && paper->is_map() && !paper->as_map().empty())
            return paper;
    }
    return nullptr;
}

// The configuration's own count wins, then a profile count above 0, then the fallback. With no own
// count and a profile count of 0, the choice count becomes 40.
std::int64_t count_or(const Value& config, const char* key, std::int64_t profile_count, std::int64_t fallback)
{
    if (auto own = positive_integer(config.get(key)))
        return *own;
    return profile_count > 0 ? profile_count : fallback;
}

} // namespace

ChoiceSession::ChoiceSession(Value& config, const ExamRepository& repository, std::string subject_code,
                             const Value& user, std::function<double()> now, std::function<Value()> catalog_loader)
    : m_config(config), m_repository(repository), m_subject(std::move(subject_code)), m_now(std::move(now))
{
    if (m_subject.empty())
        m_subject = "66";
    ExamProfile profile;
    try {
        profile = build_exam_profile(config);
    } catch (const base::ValueError&) {
        // A configuration without a usable profile keeps the standard counts.
    }
    m_choice_count = count_or(config, "_mock_exam_choice_count", profile.choice_count, 40);
    m_total_question_count = count_or(config, "_mock_exam_total_questions", profile.question_count, 46);

    const Value* paper = frozen_paper(config);
    if (m_subject == "66" && paper) {
        const auto choice_items = exam_kind_hooks(ExamKind::python).choice_items;
        if (!choice_items)
            throw base::ValueError("二级Python模拟考试暂未开放");
        m_items = choice_items(*paper);
        // A fixed paper decides its own size, so both counts taken from the configuration or
        // profile above are replaced.
        m_choice_count = item_count();
        m_total_question_count = static_cast<std::int64_t>(paper->get("questions")->items().size());
    } else if (is_office_suite_exam(m_subject, &config) && paper) {
        m_items = build_snapshot_choice_questions(*paper);
    } else {
        const Value* runtime = config.get("_subject_runtime_catalog");
        // A catalog map carried by the configuration comes first, then the injected loader, and
        // the shell's store only when neither is given.
        const Value catalog = runtime && runtime->is_map()
                                  ? *runtime
                                  : (catalog_loader ? catalog_loader() : shell::load_catalog());
        std::vector<std::string> ids;
        if (const Value* list = config.get("_mock_exam_question_ids"); list && list->is_sequence())
            for (const Value& id : list->items())
                if (static_cast<std::int64_t>(ids.size()) < m_choice_count)
                    ids.push_back(config_text(id));
        m_items = ids.empty() ? build_choice_questions(catalog, m_choice_count)
                              : build_choice_questions(catalog, m_choice_count, ids);
    }
    if (m_items.items().empty())
        throw base::ValueError("选择题题库为空。");

    // The section belongs to the attempt the exam start bound, never to whatever attempt is the newest.
    m_attempt_id = mock_exam::member_text(config, "_mock_exam_attempt_id");
    if (m_attempt_id.empty())
        throw base::ValueError("选择题考试缺少考试存档。");
    auto attempt = m_repository.load_attempt(m_attempt_id);
    // The subject is compared after the default was filled in, so an empty subject code only
    // matches an attempt stored under "66".
    if (!attempt || mock_exam::member_text(*attempt, "user_key") != user_key_from_user(user) ||
        mock_exam::member_text(*attempt, "subject_code") != m_subject)
        throw base::ValueError("考试存档不属于当前考生或科目。");
    m_attempt = std::move(*attempt);

    m_deadline = member_number(m_attempt.get("deadline_at"));
    const double shared = member_number(config.get("_mock_exam_deadline_at"));
    // The earlier deadline wins, and NaN stands for a missing one. Stored 1000 and shared 900 give
    // 900, written to the store and to the loaded attempt; shared 1100 changes nothing. The NaN
    // test on m_deadline is needed because comparing with NaN is false.
    if (!std::isnan(shared) && (std::isnan(m_deadline) || shared < m_deadline)) {
        m_deadline = shared;
        m_repository.save_deadline(m_attempt_id, m_deadline);
        m_attempt.as_map().set("deadline_at", m_deadline);
    }
    if (std::isnan(m_deadline))
        m_deadline = this->now();

    const double stored_index = member_number(m_attempt.get("current_index"));
    const std::int64_t last = item_count() - 1;
    // A stored index may exceed the present list: 45 with 40 items becomes 39. The clamp needs
    // last >= 0, which the check for an empty list above guarantees.
    m_current_index = std::isnan(stored_index) ? 0 : std::clamp(static_cast<std::int64_t>(stored_index),
                                                                std::int64_t{0}, last);
    m_answers = m_repository.load_answers(m_attempt_id);
    m_marks = m_repository.load_marks(m_attempt_id);
}

double ChoiceSession::now() const
{
    return m_now ? m_now() : wall_clock_seconds();
}

const Value& ChoiceSession::current_item() const
{
    return m_items.items().at(static_cast<std::size_t>(m_current_index));
}

std::string ChoiceSession::item_id(std::int64_t index) const
{
    // An index out of range gives an empty id, which answer_of() and marked() take as unanswered
    // and unmarked.
    if (index < 0 || index >= item_count())
        return {};
    return mock_exam::member_text(m_items.items()[static_cast<std::size_t>(index)], "id");
}

std::string ChoiceSession::answer_of(std::int64_t index) const
{
    const std::string id = item_id(index);
    return id.empty() ? std::string() : mock_exam::member_text(m_answers, id);
}

bool ChoiceSession::marked(std::int64_t index) const
{
    const std::string id = item_id(index);
    return !id.empty() && m_marks.count(id) > 0;
}

bool ChoiceSession::locked() const
{
    // The flags are read anew on each call, so a hand-in started elsewhere on the same
    // configuration takes effect at once.
    for (const char* key : {"_mock_exam_submission_in_progress", "_mock_exam_submission_finished"}) {
        const Value* flag = m_config.get(key);
        if (flag && base::truthy(*flag))
            return true;
    }
    return false;
}

std::int64_t ChoiceSession::remaining_seconds() const
{
    return mock_exam::remaining_seconds(m_deadline, now());
}

bool ChoiceSession::deadline_passed() const
{
    // This compares the exact times, while remaining_seconds() works in whole seconds: with 0.0005
    // s left that one already gives 0 and this is still false.
    return m_deadline <= now();
}

bool ChoiceSession::choose(const std::string& option_key)
{
    if (locked())
        return false;
    bool known = false;
    // The first element of an option is its key. An unknown key is refused before anything is
    // stored.
    for (const Value& option : current_item().get("options")->items())
        known = known || option.items().at(0).as_text() == option_key;
    if (!known)
        return false;
    const std::string id = item_id(m_current_index);
    // The store is written first, so if that throws, the answers in memory stay as they were.
    m_repository.save_answer(m_attempt_id, id, option_key);
    m_answers.as_map().set(id, option_key);
    return true;
}

bool ChoiceSession::toggle_mark()
{
    if (locked())
        return false;
    const std::string id = item_id(m_current_index);
    const bool mark = m_marks.count(id) == 0;
    m_repository.save_mark(m_attempt_id, id, mark);
    if (mark)
        m_marks.insert(id);
    else
        m_marks.erase(id);
    return true;
}

bool ChoiceSession::go_to(std::int64_t index)
{
    // next() relies on this range test to stop at the last question. Choosing the current question
    // again costs no write.
    if (locked() || index < 0 || index >= item_count() || index == m_current_index)
        return false;
    m_current_index = index;
    m_repository.save_current_index(m_attempt_id, index);
    return true;
}

void ChoiceSession::save_position() const
{
    // There is no locked() test here, so the position can still be saved during or after a
    // hand-in.
    m_repository.save_current_index(m_attempt_id, m_current_index);
}

void ChoiceSession::finish_section() const
{
    // "submitted" is the status that choice_entry_blocked() reports as a used entry. Only the
    // store changes; m_attempt keeps the values it was loaded with.
    m_repository.save_choice_status(m_attempt_id, "submitted");
    m_repository.save_stage(m_attempt_id, "operation", 0);
}

} // namespace zedo::mock_exam
