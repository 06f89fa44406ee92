#pragma once

// A small generated content root for the registry and runtime tests: the catalogue of the seven subjects with
// content, a release map that covers them, and helpers to write banks and images into it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "base/value.h"
#include "support/temp_dir.h"

namespace zedo::testing::content {

namespace fs = std::filesystem;
using base::Value;

inline void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline void write_json(const fs::path& path, const Value& value) {
    write_text(path, base::json::dumps_indented(value, false));
}

inline Value json(const std::string& text) {
    return base::json::parse(text);
}

/// The message of the error that `action` raises, or "ok".
inline std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const base::Error& error) {
        return error.what();
    }
    return "ok";
}

/// A raw catalogue listing the seven subjects, with the subject-66, subject-65 and network sections.
inline Value raw_catalog() {
    return json(R"({
      "levels": ["一级", "二级", "三级"],
      "subjects": [
        {"code": "14", "name": "一级WPS", "level": "一级"}, {"code": "15", "name": "一级MS", "level": "一级"},
        {"code": "18", "name": "一级AI", "level": "一级"}, {"code": "35", "name": "三级网络", "level": "三级"},
        {"code": "65", "name": "二级MS", "level": "二级"}, {"code": "66", "name": "二级Python", "level": "二级"},
        {"code": "67", "name": "二级WPS", "level": "二级"}],
      "python_home": {"qr_image": "assets/home/qr.png", "carousel_images": ["assets/home/c1.png"],
                      "feature_groups": [{"title": "全真题库", "buttons": ["选择题"]}]},
      "python_question_bank": {
        "choice_questions": [{"internal_id": "7704", "title": "Python题", "options": {"A": "甲", "B": "乙"},
                              "correct_answers": ["A"], "chapter": "Python语言", "knowledge_point": "基础",
                              "question_image": "assets/basic_operation/q1.png"}],
        "basic_operation_questions": [{"internal_id": "20054", "title": "基本操作"}],
        "simple_application_questions": [], "comprehensive_application_questions": []},
      "network_question_bank": {"choice_questions": [{"internal_id": "35000", "title": "网络题 assets/x.png",
                                "options": {"A": "甲", "B": "乙"}, "correct_answers": "A", "knowledge_point": "其他"}]},
      "public_foundation_question_bank": {"choice_questions": [{"internal_id": "9100", "title": "公共题",
                                          "options": {"A": "甲", "B": "乙"}, "correct_answers": ["A"],
                                          "chapter": "公共基础", "knowledge_point": "计算机系统"}]}
    })");
}

inline const char* route_of(const std::string& code) {
    static const std::pair<const char*, const char*> routes[] = {
        {"14", "wps_level1"}, {"15", "ms_level1"},      {"18", "ai_level1"},  {"35", "network_level3"},
        {"65", "ms_level2"},  {"66", "python_level2"}, {"67", "wps_level2"}};
    for (const auto& [route_code, route] : routes) {
        if (code == route_code) {
            return route;
        }
    }
    return "";
}

/// A valid release map in which every subject requires only its catalogue.
inline Value release_map() {
    base::Map subjects;
    for (const char* code : {"14", "15", "18", "35", "65", "66", "67"}) {
        subjects.set(Value(code), json(std::string(R"({"adapter": ")") + route_of(code) + R"(",
            "catalog_sections": ["subjects"], "required_files": ["subject_catalog.json"],
            "allowed_sources": ["subject_catalog.json", "assets/shared/**"],
            "entrypoints": {"catalog": "subject_catalog.json"}})"));
    }
    return Value(base::Map{{Value("schema_version"), Value(1)}, {Value("subjects"), Value(std::move(subjects))}});
}

/// A content root in a fresh temporary folder holding `raw_catalog()` and `release_map()`.
class ContentRoot {
public:
    ContentRoot() {
        write_json(path() / "subject_catalog.json", raw_catalog());
        write_json(path() / "subject_release_map.json", release_map());
    }
    const fs::path& path() const { return m_dir.path(); }
    fs::path operator/(const fs::path& child) const { return m_dir.path() / child; }

private:
    TempDir m_dir;
};

} // namespace zedo::testing::content
