/*
 * Binds a mock exam to a stored attempt. bind_exam_start checks the context and the deadline,
 * picks the exam kind and hands over to the binder registered for it; create_attempt,
 * publish_profile and the list helpers are pieces for such binders. The deadline must be in the
 * configuration before binding, for instance through ensure_exam_deadline. ExamStartLoad wraps one
 * run, inline or on a thread, and turns exceptions into an error text.
 */
#include "mock_exam/exam_start.h"

#include <cmath>
#include <exception>

#include "mock_exam/exam_kinds.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"

namespace zedo::mock_exam {

namespace {

double now_of(const ExamStartContext& context)
{
    return context.now ? context.now() : wall_clock_seconds();
}

double config_deadline(const Value& config)
{
    const double deadline = member_number(config.get("_mock_exam_deadline_at"));
    if (std::isnan(deadline))
        throw ExamStartError("考试截止时间缺失");
    return deadline;
}

} // namespace

std::vector<std::string> text_list(const Value* list)
{
    std::vector<std::string> texts;
    if (list && list->is_sequence())
        for (const Value& item : list->items())
            texts.push_back(config_text(item));
    return texts;
}

Value text_values(const std::vector<std::string>& texts)
{
    Value list = Value::list();
    for (const std::string& text : texts)
        list.append(text);
    return list;
}

bool non_empty_map(const Value* value)
{
    return value && value->is_map() && !value->as_map().empty();
}

void publish_profile(Value& config, const ExamProfile& profile)
{
    config.as_map().set("_mock_exam_choice_count", profile.choice_count);
    config.as_map().set("_mock_exam_total_questions", profile.question_count);
    config.as_map().set("_mock_exam_answer_sheet_sections", profile.sections);
}

// The store may hand back an attempt that already existed. With a null `concurrent_error` it is
// accepted and the configuration's deadline is saved for it; otherwise the throw comes before
// save_deadline, so this start does not touch the other one's deadline.
Value create_attempt(const ExamStartContext& context, const std::string& user_key, Value& config,
                     const std::vector<std::string>& ids, const Value& paper, const Value& metadata,
                     const char* concurrent_error)
{
    const double deadline = config_deadline(config);
    auto [attempt, resumed] = context.repository->get_or_create_active(
        user_key, context.subject_code, attempt_duration_seconds(deadline, now_of(context)), ids, paper, metadata);
    if (resumed && concurrent_error)
        throw ExamStartError(concurrent_error);
    context.repository->save_deadline(mock_exam::member_text(attempt, "id"), deadline);
    attempt.as_map().set("deadline_at", deadline);
    return attempt;
}

std::string candidate_name(const Value& user)
{
    const std::string name = records::first_text(records::map_or_empty(&user), {"nickname", "name"});
    return name.empty() ? "考生" : name;
}

double ensure_exam_deadline(Value& config, double now)
{
    const double stored = member_number(config.get("_mock_exam_deadline_at"));
    // Zero counts as unset; a deadline once set is returned unchanged by later calls. With `now`
    // at 1000 and 90 minutes it becomes 6400.
    if (!std::isnan(stored) && stored != 0)
        return stored;
    const double minutes = positive_integer(config.get("duration_minutes")).value_or(120);
    const double deadline = now + minutes * 60;
    config.as_map().set("_mock_exam_deadline_at", deadline);
    return deadline;
}

double attempt_duration_seconds(double deadline_at, double now)
{
    // A deadline already passed still yields one second, not zero or a negative duration.
    return static_cast<double>(std::max<std::int64_t>(1, remaining_seconds(deadline_at, now)));
}

ExamStartResult bind_exam_start(Value& config, const ExamStartContext& context)
{
    if (!context.repository)
        throw ExamStartError("考试存档不可用");
    if (!config.is_map())
        throw ExamStartError("模拟考试配置无效");
    // Called for its throw alone: a missing deadline is refused before a binder runs.
    config_deadline(config);
    if (context.subject_code == "66") {
        const auto binder = exam_kind_hooks(ExamKind::python).bind;
        if (!binder)
            throw ExamStartError("二级Python模拟考试暂未开放");
        return binder(config, context);
    }
    const ExamKind kind = is_office_suite_exam(context.subject_code, &config) ? ExamKind::office : ExamKind::catalogue;
    const auto binder = exam_kind_hooks(kind).bind;
    if (!binder)
        throw ExamStartError("模拟考试暂未开放");
    return binder(config, context);
}

ExamStartLoad::ExamStartLoad(Value& config, ExamStartContext context, bool on_worker)
    : m_config(config), m_context(std::move(context))
{
    if (on_worker)
        m_thread = std::thread([this] { run(); });
    else
        run();
}

ExamStartLoad::~ExamStartLoad()
{
    // Destruction blocks until the worker ends, because the run still uses the members and the
    // caller's configuration.
    if (m_thread.joinable())
        m_thread.join();
}

// Nothing may escape, since an exception leaving a thread function ends the process. An empty
// `what()` is replaced because an empty error means success. The release store comes last, so a
// caller that sees complete() true also sees the result and the error.
void ExamStartLoad::run()
{
    try {
        m_result = bind_exam_start(m_config, m_context);
    } catch (const std::exception& error) {
        m_error = error.what();
        if (m_error.empty())
            m_error = "未知错误";
    } catch (...) {
        m_error = "未知错误";
    }
    m_complete.store(true, std::memory_order_release);
}

} // namespace zedo::mock_exam
