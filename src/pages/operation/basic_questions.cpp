/*
 * Turns bank records of the basic-operation and web questions into the question maps and kind
 * configurations their pages use, and words the score result. Both kinds share
 * session_kind_config() and session_question() for the common fields, after which each adds its
 * own category, prompt, analysis and record. The functions keep no state and read their records
 * without changing them.
 */
#include "pages/operation/basic_questions.h"

#include "base/record_text.h"

namespace zedo::pages {

using base::Value;

namespace {

/// The kind configuration the two session pages share apart from their texts.
Value session_kind_config(const char* title, const char* bank_key, long long internal_base, const char* asset_dir,
                          const char* placeholder_title, const char* placeholder_analysis)
{
    // Counts down with both ends included, which gives 18 entries from 77 to 60, highest first.
    Value sessions = Value::tuple();
    for (long long session = 77; session >= 60; --session)
        sessions.append(Value(session));
    Value config = Value::map();
    auto& map = config.as_map();
    map["page_title"] = title;
    map["bank_key"] = bank_key;
    map["total"] = 10;
    map["score"] = 10;
    map["internal_base"] = internal_base;
    map["candidate_file"] = "考生文件夹";
    map["asset_dir"] = asset_dir;
    map["sessions"] = sessions;
    map["placeholder_title"] = placeholder_title;
    map["placeholder_analysis"] = placeholder_analysis;
    map["prompt_max_lines"] = 120;
    return config;
}

/// The record's tasks as "n. task" lines, each after a line break (and after an empty line when `spaced`).
std::string task_lines(const Value& record, bool spaced)
{
    // Each line begins with its break, so the result can be appended straight to a heading. Tasks
    // A and B give "\n1. A\n2. B", or "\n\n1. A\n\n2. B" when spaced. A record without a task list
    // gives an empty string, leaving the heading alone.
    std::string text;
    if (const Value* tasks = base::list_member(record, "tasks")) {
        int number = 0;
        for (const Value& task : tasks->items()) {
            text += std::string(spaced ? "\n\n" : "\n") + std::to_string(++number) + ". " + base::text_of(&task);
        }
    }
    return text;
}

/// A session question: the fields both session pages fill the same way.
Value session_question(std::size_t index, const Value& record, const std::string& candidate_folder)
{
    Value question = Value::map();
    auto& map = question.as_map();
    // The index counts from zero and the displayed number from one, so index 0 becomes question 1.
    map["number"] = static_cast<long long>(index + 1);
    // A record that is not a map, or has no internal_id, falls back to an empty text, so both id
    // members are present in the question either way.
    const Value internal_id = record.is_map() && record.get("internal_id") ? *record.get("internal_id") : Value("");
    // Both members get their own copy: a reference into the map would dangle once the second member is added.
    map["internal_id"] = internal_id;
    map["material_internal_id"] = internal_id;
    map["options"] = Value::list();
    map["correct"] = "满分答案";
    map["score"] = 10;
    map["candidate_folder"] = candidate_folder;
    map["raw_materials_folder"] = "";
    map["reference_answer_path"] = "";
    map["question_image"] = "";
    map["source_text"] = base::member_text(record, "source_text");
    map["tags"] = Value::map();
    return question;
}

} // namespace

Value basic_operation_kind_config()
{
    return session_kind_config("基本操作", "wps_basic_operation_questions", 3876, "wps_basic_operation",
                               "Windows 基本操作题，不限制操作的方式", "每题包含 5 项 Windows 文件和文件夹操作。");
}

Value web_question_kind_config()
{
    return session_kind_config("上网", "wps_web_questions", 3910, "wps_web", "请根据题目要求，完成下列操作：",
                               "每题包含网页操作和电子邮件操作。");
}

std::string format_basic_prompt(const Value& record)
{
    // The heading ends in a line break and the first task begins with another, which leaves one
    // empty line between them even though the tasks themselves are not spaced.
    return "Windows 基本操作题，不限制操作的方式\n******** 本题型共有5小题 ********\n" + task_lines(record, false);
}

std::string format_web_prompt(const Value& record)
{
    return "请根据题目要求，完成下列操作：" + task_lines(record, true);
}

Value basic_question_from_record(std::size_t index, const Value& record, const std::string& candidate_folder)
{
    const Value* sessions = base::list_member(record, "exam_sessions");
    Value question = session_question(index, record, candidate_folder);
    auto& map = question.as_map();
    map["category"] = "基本操作";
    map["type"] = "基本操作";
    map["title"] = format_basic_prompt(record);
    // Stored as a tuple whether or not the record lists sessions, so readers find the same type in
    // both cases; web questions store an empty one.
    map["exam_sessions"] = sessions ? Value::tuple(sessions->items()) : Value::tuple();
    map["analysis"] = "每小题 2 分，按文件系统最终状态逐项评分。";
    map["wps_record"] = record;
    return question;
}

Value web_question_from_record(std::size_t index, const Value& record, const std::string& candidate_folder)
{
    Value question = session_question(index, record, candidate_folder);
    auto& map = question.as_map();
    map["category"] = "上网";
    map["type"] = "上网";
    map["title"] = format_web_prompt(record);
    map["exam_sessions"] = Value::tuple();
    map["analysis"] = "按网页、文件、邮件和通讯簿的最终状态逐项评分。";
    // The whole record travels with the question under web_record, while basic questions use
    // wps_record. Code that reads it back has to pick the key by question kind.
    map["web_record"] = record;
    return question;
}

std::string simple_score_heading(const Value& result)
{
    // The maximum comes first and the score second: texts "10" and "8" read as 满分10分 and 得分8分.
    return "评分结束。本题满分" + base::member_text(result, "max_score") + "分，考生得分" +
           base::member_text(result, "score") + "分";
}

bool simple_score_full(const Value& result)
{
    // A result that is not a map, or lacks the member, passes an empty value on instead of
    // dereferencing a null pointer.
    const auto score = base::number_of(result.is_map() && result.get("score") ? *result.get("score") : Value());
    const auto max =
        base::number_of(result.is_map() && result.get("max_score") ? *result.get("max_score") : Value());
    // Both numbers must be readable before they are compared, so an incomplete result never counts
    // as full. 10 of 10 is full, 8 of 10 is not, and a score above the maximum still is.
    return score && max && *score >= *max;
}

} // namespace zedo::pages
