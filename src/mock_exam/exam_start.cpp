#include "mock_exam/exam_start.h"

#include "mock_exam/registered_hook.h"

#include <cmath>
#include <exception>

#include "base/paths.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office_paper.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t CATALOGUE_QUESTION_COUNT = 46;
constexpr std::size_t CATALOGUE_CHOICE_COUNT = 40;

RegisteredHook<PythonExamBinder>& python_binder()
{
    static RegisteredHook<PythonExamBinder> binder;
    return binder;
}

double now_of(const ExamStartContext& context)
{
    return context.now ? context.now() : wall_clock_seconds();
}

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

std::optional<fs::path> optional_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(text));
}

// Copies every member of `from` into the shared configuration map, which must stay the same object.
void merge_into(Value& config, const Value& from)
{
    for (const auto& [key, value] : from.as_map())
        config.as_map().set(key, value);
}

double config_deadline(const Value& config)
{
    const double deadline = member_number(config.get("_mock_exam_deadline_at"));
    if (std::isnan(deadline))
        throw ExamStartError("考试截止时间缺失");
    return deadline;
}

void publish_profile(Value& config, const ExamProfile& profile)
{
    config.as_map().set("_mock_exam_choice_count", profile.choice_count);
    config.as_map().set("_mock_exam_total_questions", profile.question_count);
    config.as_map().set("_mock_exam_answer_sheet_sections", profile.sections);
}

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

ExamStartResult bind_office(Value& config, const ExamStartContext& context, const std::string& user_key,
                            const std::optional<Value>& active)
{
    const std::string& subject = context.subject_code;
    const std::string resume_id = mock_exam::member_text(config, "_mock_exam_resume_attempt_id");
    const bool resuming = !resume_id.empty();
    if (resuming && active &&
        (mock_exam::member_text(*active, "user_key") != user_key || mock_exam::member_text(*active, "subject_code") != subject))
        throw ExamStartError("考试存档不属于当前考生或科目。");

    const Value* prebuilt = config.get("_mock_exam_prebuilt_paper");
    const bool has_prebuilt = prebuilt && prebuilt->is_map();
    const Value prebuilt_paper = has_prebuilt ? *prebuilt : Value();
    std::optional<Value> frozen;
    if (resuming && active && non_empty_map(active->get("paper")))
        frozen = *active->get("paper");
    else if (!active && non_empty_map(prebuilt))
        frozen = prebuilt_paper;
    if (frozen)
        merge_into(config, config_from_frozen_paper(config, *frozen, subject));
    ExamProfile profile = build_exam_profile(config);
    const std::int64_t expected = profile.question_count;

    Value attempt;
    Value paper;
    bool created = false;
    if (resuming) {
        if (!active || !valid_wps_attempt_snapshot(*active, expected, subject) ||
            mock_exam::member_text(*active, "id") != resume_id)
            throw ExamStartError("指定的一级WPS考试存档不可恢复");
        attempt = *active;
        config.as_map().set("_mock_exam_deadline_at", member_number(attempt.get("deadline_at")));
    } else {
        const Value metadata(base::Map{{"admission_no", mock_exam::member_text(config, "_mock_exam_admission_no").empty()
                                                            ? std::string(DEFAULT_ADMISSION_NO)
                                                            : mock_exam::member_text(config, "_mock_exam_admission_no")}});
        if (has_prebuilt) {
            if (active)
                throw ExamStartError("已有未完成的一级WPS考试，请先继续或结束该考试");
            const Value* ids = prebuilt_paper.get("question_ids");
            const Value* questions = prebuilt_paper.get("questions");
            const auto count = static_cast<std::size_t>(std::max<std::int64_t>(expected, 0));
            if (!ids || !ids->is_sequence() || ids->items().size() != count || !questions ||
                !questions->is_sequence() || questions->items().size() != count ||
                !valid_office_paper_snapshot(prebuilt_paper, subject, expected))
                throw ExamStartError("指定的一级WPS试卷结构不完整");
            paper = prebuilt_paper;
        } else {
            if (active)
                throw ExamStartError("已有未完成的一级WPS考试，请从继续考试进入；存档异常时请先修复存档");
            paper = draw_wps_mock_exam(config, context.random,
                                       context.office_loaders ? *context.office_loaders
                                                              : loaders_from_runtime_config(config));
        }
        attempt = create_attempt(context, user_key, config, text_list(paper.get("question_ids")), paper, metadata,
                                 "检测到并发创建的一级WPS考试，请从继续考试进入");
        created = true;
    }

    config.as_map().set("_mock_exam_question_ids", text_values(text_list(attempt.get("question_ids"))));
    const Value* stored_paper = attempt.get("paper");
    const Value bound_paper = non_empty_map(stored_paper) ? *stored_paper : paper;
    config.as_map().set("_mock_exam_paper", bound_paper);
    config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(bound_paper));
    const std::string attempt_id = mock_exam::member_text(attempt, "id");
    config.as_map().set("_mock_exam_attempt_id", attempt_id);
    const std::string stored_admission =
        mock_exam::member_text(records::map_or_empty(attempt.get("metadata")), "admission_no");
    if (!stored_admission.empty())
        config.as_map().set("_mock_exam_admission_no", stored_admission);
    publish_profile(config, profile);
    ExamStartResult result{profile, controller_tab_targets(profile), attempt_id, created};
    return result;
}

Value catalogue_of(const Value& config, const ExamStartContext& context)
{
    const Value* runtime = config.get("_subject_runtime_catalog");
    if (runtime && runtime->is_map())
        return *runtime;
    if (non_empty_map(config.get("_mock_exam_prebuilt_paper")))
        return Value::map();
    return context.catalog_loader ? context.catalog_loader() : shell::load_catalog();
}

ExamStartResult bind_catalogue(Value& config, const ExamStartContext& context, const std::string& user_key,
                               const std::optional<Value>& active)
{
    const ExamRepository& store = *context.repository;
    const Value catalog = catalogue_of(config, context);
    const std::vector<std::string> custom = text_list(config.get("_mock_exam_custom_question_ids"));
    const std::vector<std::string> active_ids = active ? text_list(active->get("question_ids"))
                                                       : std::vector<std::string>();
    Value attempt;
    bool created = false;
    if (custom.size() != CATALOGUE_QUESTION_COUNT && active && active_ids.size() == CATALOGUE_QUESTION_COUNT) {
        attempt = *active;
        config.as_map().set("_mock_exam_deadline_at", member_number(attempt.get("deadline_at")));
    } else {
        std::vector<std::string> ids = custom;
        if (ids.size() != CATALOGUE_QUESTION_COUNT)
            ids = draw_mock_exam(catalog, context.random, config).question_ids;
        if (active)
            store.mark_status(mock_exam::member_text(*active, "id"), "superseded");
        attempt = create_attempt(context, user_key, config, ids, Value(), Value(), nullptr);
        created = true;
    }

    const std::vector<std::string> ids = text_list(attempt.get("question_ids"));
    config.as_map().set("_mock_exam_question_ids", text_values(ids));
    const std::string attempt_id = mock_exam::member_text(attempt, "id");
    config.as_map().set("_mock_exam_attempt_id", attempt_id);
    const std::vector<std::string> choice_ids(ids.begin(), ids.begin() + std::min(ids.size(), CATALOGUE_CHOICE_COUNT));
    const std::vector<std::string> operation_ids(ids.begin() + std::min(ids.size(), CATALOGUE_CHOICE_COUNT),
                                                 ids.end());
    const auto content_root = optional_path(config, "_subject_content_root");
    const Value choices = build_choice_questions(catalog, 40, choice_ids);
    const Value operations = build_operation_items(catalog, operation_ids, content_root);
    if (choices.items().size() != CATALOGUE_CHOICE_COUNT ||
        operations.items().size() != CATALOGUE_QUESTION_COUNT - CATALOGUE_CHOICE_COUNT)
        throw ExamStartError("模拟考试题库数量不足");

    std::string admission = mock_exam::member_text(config, "_mock_exam_admission_no");
    if (admission.empty())
        admission = DEFAULT_ADMISSION_NO;
    CandidateFileOptions options;
    options.base_root = optional_path(config, "_mock_exam_candidate_root");
    options.project_root = content_root;
    CandidateFileService(options).prepare_exam(admission, attempt_id, operations);

    ExamProfile profile = build_exam_profile(config);
    publish_profile(config, profile);
    return {profile, controller_tab_targets(profile), attempt_id, created};
}

} // namespace

void set_python_exam_binder(PythonExamBinder binder)
{
    python_binder().set(std::move(binder));
}

std::string candidate_name(const Value& user)
{
    const std::string name = records::first_text(records::map_or_empty(&user), {"nickname", "name"});
    return name.empty() ? "考生" : name;
}

double ensure_exam_deadline(Value& config, double now)
{
    const double stored = member_number(config.get("_mock_exam_deadline_at"));
    if (!std::isnan(stored) && stored != 0)
        return stored;
    const double minutes = positive_integer(config.get("duration_minutes")).value_or(120);
    const double deadline = now + minutes * 60;
    config.as_map().set("_mock_exam_deadline_at", deadline);
    return deadline;
}

double attempt_duration_seconds(double deadline_at, double now)
{
    return static_cast<double>(std::max<std::int64_t>(1, remaining_seconds(deadline_at, now)));
}

ExamStartResult bind_exam_start(Value& config, const ExamStartContext& context)
{
    if (!context.repository)
        throw ExamStartError("考试存档不可用");
    if (!config.is_map())
        throw ExamStartError("模拟考试配置无效");
    config_deadline(config);
    const std::string user_key = user_key_from_user(context.user);
    if (context.subject_code == "66") {
        const PythonExamBinder binder = python_binder().get();
        if (!binder)
            throw ExamStartError("二级Python模拟考试暂未开放");
        return binder(config, context);
    }
    const std::optional<Value> active = context.repository->load_active(user_key, context.subject_code);
    if (is_office_suite_exam(context.subject_code, &config))
        return bind_office(config, context, user_key, active);
    return bind_catalogue(config, context, user_key, active);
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
    if (m_thread.joinable())
        m_thread.join();
}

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
