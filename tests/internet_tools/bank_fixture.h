#pragma once

// Small synthetic banks for the internet-tools tests: every record is made up here.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "base/value.h"

namespace zedo::internet_tools::testing {

using base::Map;
using base::Value;

inline Value parse(const std::string& json)
{
    return base::json::parse(json);
}

/// A file-operation record with five one-condition rules of two points on "f.txt" (exists).
inline Value basic_record(std::int64_t ordinal, std::int64_t internal_id)
{
    Value rules = Value::list();
    for (int i = 0; i < 5; ++i) {
        rules.append(parse(R"({"points": 2, "path": "f.txt", "kind": "exists"})"));
    }
    Value tasks = parse(R"(["t1", "t2", "t3", "t4", "t5"])");
    return Value(Map{{"ordinal", Value(ordinal)}, {"internal_id", Value(internal_id)}, {"tasks", tasks},
                     {"scoring_rules", rules}});
}

/// Ten valid file-operation records (ordinals 1..10, ids 101..110).
inline Value basic_bank()
{
    Value list = Value::list();
    for (int i = 1; i <= 10; ++i) {
        list.append(basic_record(i, 100 + i));
    }
    return Value(Map{{"basic_operation_questions", list}});
}

/// An internet record on a two-page synthetic site with one message carrying a text attachment. The rules
/// are given by the caller (default: one visited-page rule of 10 points).
inline Value web_record(std::int64_t ordinal, std::int64_t internal_id,
                        const std::string& rules_json = R"([{"kind": "visited_page", "url": "localhost/news", "points": 10}])")
{
    Value record = parse(R"({
        "tasks": ["浏览新闻页并保存", "回复邮件"],
        "website": {"home_url": "localhost/", "pages": {
            "http://localhost/": {"key": "home", "title": "首页", "body": "欢迎访问示例站点",
                                  "links": [{"text": "新闻", "url": "localhost/news"}]},
            "localhost/news": {"key": "news", "title": "新闻 & 公告", "body": "第一条 <b>新闻</b>\n第二条",
                               "links": [], "image": {"label": "新闻图片"}}}},
        "initial_files": [{"path": "资料/说明.txt", "content": "行一\n行二"},
                          {"path": "报告.docx", "content": "报告正文"},
                          {"path": "pic.JPG", "content": "ignored"}],
        "initial_messages": [{"id": "m1", "from": " Teacher@Example.com ", "to": ["me@example.com"], "cc": [],
                              "subject": "作业", "body": "请查收", "time": "2024-01-02 08:00",
                              "attachments": [{"name": "Plan.TXT", "content": "计划\n内容"}]}],
        "source_text": "合成题目"
    })");
    record.as_map().set("ordinal", Value(ordinal));
    record.as_map().set("internal_id", Value(internal_id));
    record.as_map().set("scoring_rules", parse(rules_json));
    return record;
}

/// Ten valid internet records (ordinals 1..10, ids 201..210).
inline Value web_bank()
{
    Value list = Value::list();
    for (int i = 1; i <= 10; ++i) {
        list.append(web_record(i, 200 + i));
    }
    return Value(Map{{"web_questions", list}});
}

inline void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Record `index` of the question list `list_key` of a bank, to be changed in place.
inline Value& bank_record(Value& bank, const char* list_key, std::size_t index)
{
    return bank.as_map().find(list_key)->items()[index];
}

/// The message of the error `action` raises; empty when it raises none.
inline std::string message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const base::Error& error) {
        return error.what();
    }
    return "";
}

} // namespace zedo::internet_tools::testing
