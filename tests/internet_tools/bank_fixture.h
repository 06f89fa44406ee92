#pragma once

// Small synthetic banks for the internet-tools tests: every record is made up here.

#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace zedo::internet_tools::testing
