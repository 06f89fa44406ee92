/*
 * Condenses a saved exam attempt and its answers into a ResumeSummary: labels, remaining time,
 * answered count and current place. The small readers at the top replace absent or wrongly typed
 * values with defaults, so the builder can fill each field without its own checks. The builder
 * works in order, because the location text reads the stage and indexes already stored in the
 * summary.
 */
#include "mock_exam/resume_summary.h"

#include <chrono>
#include <cmath>
#include <set>

#include "base/text.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

// These live at namespace scope because member() hands out references to them, which must outlive
// the call.
const Value kEmptyMap = Value::map();
const Value kEmptyList = Value::list();

// The fallback also sets the expected kind: a list stored where a map is wanted yields the
// fallback.
const Value& member(const Value& map, const char* key, const Value& fallback)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && value->kind() == fallback.kind() ? *value : fallback;
}

// A present but falsy value also gives the fallback, not just a missing key.
std::string text_or(const Value& map, const char* key, const std::string& fallback)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && base::truthy(*value) ? config_text(*value) : fallback;
}

double number_or(const Value* value, double fallback)
{
    if (value == nullptr || !value->is_number())
        return fallback;
    return value->is_int() ? value->as_int().get_d() : value->as_float();
}

// An integer for which small_int() has no value becomes 0, as does a non-integer.
std::int64_t integer_or(const Value& map, const char* key)
{
    const Value* value = map.get(key);
    return value != nullptr && value->is_int() ? value->small_int().value_or(0) : 0;
}

bool is_choice(const Value& question)
{
    const Value* section = question.get("section_code");
    return section != nullptr && section->is_text() && section->as_text() == "choice";
}

// A paper without a numeric schema_version counts as version 0, so a single pending question makes
// it legacy.
bool legacy_pending_paper(const Value& paper)
{
    if (number_or(paper.get("schema_version"), 0) >= 3)
        return false;
    for (const Value& question : member(paper, "questions", kEmptyList).items()) {
        const Value* status = question.get("status");
        if (status != nullptr && status->is_text() && status->as_text() == "pending")
            return true;
    }
    return false;
}

std::set<std::string> choice_ids(const Value& paper, const Value& attempt)
{
    std::set<std::string> ids;
    for (const Value& question : member(paper, "questions", kEmptyList).items()) {
        const Value* id = question.get("exam_id");
        if (is_choice(question) && id != nullptr)
            ids.insert(config_text(*id));
    }
    if (!ids.empty())
        return ids;
    // With no choice question listed in the paper, the first 20 ids of the attempt stand in for
    // the choice section.
    const auto& all = member(attempt, "question_ids", kEmptyList).items();
    for (std::size_t i = 0; i < all.size() && i < 20; ++i)
        ids.insert(config_text(all[i]));
    return ids;
}

std::string location(const Value& paper, const ResumeSummary& summary)
{
    if (summary.stage == "choice")
        return "选择题（第" + std::to_string(summary.current_index + 1) + "题）";
    std::vector<const Value*> operations;
    for (const Value& question : member(paper, "questions", kEmptyList).items()) {
        if (question.is_map() && !is_choice(question))
            operations.push_back(&question);
    }
    // The index counts operation questions only, from 0. Out of range, it still yields a position
    // text instead of reading the list.
    const std::int64_t index = summary.operation_index;
    if (index < 0 || index >= static_cast<std::int64_t>(operations.size()))
        return "操作题（第" + std::to_string(index + 1) + "题位）";
    const Value& question = *operations[static_cast<std::size_t>(index)];
    const std::string title = text_or(question, "section_title", "操作题");
    // Numbering continues after 20 choice questions, so index 0 without its own number shows as
    // 21.
    const std::string number = text_or(question, "number", std::to_string(index + 21));
    return title + "（第" + number + "题）";
}

} // namespace

ResumeSummary build_resume_summary(const Value& attempt, const Value& answers, std::optional<double> now)
{
    const Value& paper = member(attempt, "paper", kEmptyMap);
    ResumeSummary summary;
    summary.attempt_id = text_or(attempt, "id", "");
    summary.legacy_pending = legacy_pending_paper(paper);
    summary.strategy = text_or(paper, "strategy", "random");
    summary.strategy_label = summary.strategy == "custom" ? "指定选题" : "随机选题";
    // Dropping 6 bytes removes the last two characters, 3 bytes each in UTF-8, so "随机选题" becomes
    // "旧版随机试卷".
    if (summary.legacy_pending)
        summary.strategy_label = "旧版" + summary.strategy_label.substr(0, summary.strategy_label.size() - 6) + "试卷";
    summary.selections = member(paper, "selections", kEmptyMap);
    const double remaining = number_or(attempt.get("deadline_at"), 0) - now.value_or(wall_clock_seconds());
    // Rounding down means 0.4 seconds left gives 0 and counts as expired; so does a missing
    // deadline, which is read as 0.
    summary.remaining_seconds = remaining > 0 ? static_cast<std::int64_t>(std::floor(remaining)) : 0;
    summary.expired = summary.remaining_seconds == 0;
    const std::set<std::string> choices = choice_ids(paper, attempt);
    // Keys are compared as text, matching how choice_ids stores them. Blank answers and answers to
    // other questions are not counted.
    for (const base::MapEntry& entry : answers.is_map() ? answers.as_map() : kEmptyMap.as_map()) {
        if (choices.contains(config_text(entry.key)) && !base::strip(config_text(entry.value)).empty())
            ++summary.answered_count;
    }
    summary.stage = text_or(attempt, "stage", "choice");
    summary.current_index = integer_or(attempt, "current_index");
    summary.operation_index = integer_or(attempt, "operation_index");
    summary.current_location = location(paper, summary);
    const Value* created = paper.get("created_at");
    // Falls back to the attempt's start time, then to 0.
    summary.created_at = number_or(created, number_or(attempt.get("started_at"), 0));
    summary.choice_locked = text_or(attempt, "choice_status", "") == "submitted";
    return summary;
}

} // namespace zedo::mock_exam
