/*
 * Builds the plain values that describe the basic-operation question kind: one map of settings for
 * the kind and one map for each bank record. The question map takes its title from the prompt
 * formatter and carries the source record along with it. Two further helpers read a scoring
 * result, one for the heading shown and one for the full-mark test. Nothing is shared between
 * calls, so the functions may run in any order.
 */
#include "pages/operation_basic_questions.h"

#include "subjects/record_text.h"

namespace zedo::pages {

using base::Value;

Value basic_operation_kind_config()
{
    // Counts down from 77 to 60, both ends included, so the tuple holds 18 sessions in descending
    // order.
    Value sessions = Value::tuple();
    for (long long session = 77; session >= 60; --session) sessions.append(Value(session));
    Value config = Value::map();
    auto& map = config.as_map();
    map["page_title"] = "基本操作";
    map["bank_key"] = "wps_basic_operation_questions";
    map["total"] = 10;
    map["score"] = 10;
    map["internal_base"] = 3876;
    map["candidate_file"] = "考生文件夹";
    map["asset_dir"] = "wps_basic_operation";
    map["sessions"] = sessions;
    map["placeholder_title"] = "Windows 基本操作题，不限制操作的方式";
    map["placeholder_analysis"] = "每题包含 5 项 Windows 文件和文件夹操作。";
    map["prompt_max_lines"] = 120;
    return config;
}

std::string format_basic_prompt(const Value& record)
{
    std::string text = "Windows 基本操作题，不限制操作的方式\n******** 本题型共有5小题 ********\n";
    // A record without a `tasks` list yields the two heading lines alone; otherwise numbering
    // starts at 1 in list order.
    if (const Value* tasks = subjects::list_member(record, "tasks")) {
        int number = 0;
        for (const Value& task : tasks->items()) {
            text += "\n" + std::to_string(++number) + ". " + subjects::text_of(&task);
        }
    }
    return text;
}

Value basic_question_from_record(std::size_t index, const Value& record, const std::string& candidate_folder)
{
    const Value* sessions = subjects::list_member(record, "exam_sessions");
    Value question = Value::map();
    auto& map = question.as_map();
    // The index counts from zero, so index 0 becomes question 1.
    map["number"] = static_cast<long long>(index + 1);
    map["internal_id"] = record.is_map() && record.get("internal_id") ? *record.get("internal_id") : Value("");
    map["material_internal_id"] = map["internal_id"];
    map["category"] = "基本操作";
    map["type"] = "基本操作";
    map["title"] = format_basic_prompt(record);
    map["options"] = Value::list();
    map["correct"] = "满分答案";
    map["score"] = 10;
    map["exam_sessions"] = sessions ? Value::tuple(sessions->items()) : Value::tuple();
    map["analysis"] = "每小题 2 分，按文件系统最终状态逐项评分。";
    map["candidate_folder"] = candidate_folder;
    map["raw_materials_folder"] = "";
    map["reference_answer_path"] = "";
    map["question_image"] = "";
    map["source_text"] = subjects::member_text(record, "source_text");
    map["tags"] = Value::map();
    // Keeps the whole record, so fields that are not mapped above stay reachable from the
    // question.
    map["wps_record"] = record;
    return question;
}

std::string simple_score_heading(const Value& result)
{
    return "评分结束。本题满分" + subjects::member_text(result, "max_score") + "分，考生得分" +
           subjects::member_text(result, "score") + "分";
}

bool simple_score_full(const Value& result)
{
    // A missing or unreadable number on either side means not full. With both present, 10 of 10 is
    // full, 8 of 10 is not, and 0 of 0 is.
    const auto score = subjects::number_of(result.is_map() && result.get("score") ? *result.get("score") : Value());
    const auto max = subjects::number_of(result.is_map() && result.get("max_score") ? *result.get("max_score") : Value());
    return score && max && *score >= *max;
}

} // namespace zedo::pages
