#pragma once

// A level-1 Office paper on real file-operation and internet bank records (a fixed copy in fixtures/, so that
// regenerating the demo content does not move what the tests expect): five operation items
// (file operations, internet, and the document, workbook and presentation sections pending), an attempt of it
// in a quiet store, and the attempt's workspace.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam::testing {

inline std::filesystem::path demo_content_root()
{
    return zedo::testing::demo_content_root();
}

/// The folder of the fixed bank copies the office-session tests draw their questions from.
inline std::filesystem::path bank_fixture_root()
{
    return zedo::testing::source_root() / "tests" / "mock_exam" / "fixtures";
}

/// Record `index` of a fixture bank's list `key`.
inline Value demo_record(const char* file, const char* key, std::size_t index = 0)
{
    const Value bank = base::json::parse(zedo::testing::file_bytes(bank_fixture_root() / file));
    return bank.get(key)->items().at(index);
}

inline Value office_item(const std::string& exam_id, const std::string& code, std::int64_t number, double score,
                         const Value& payload, const std::string& title, const std::string& status = "ready")
{
    return Value(base::Map{{"exam_id", exam_id}, {"section_code", code}, {"number", number}, {"score", score},
                           {"payload", payload}, {"section_title", title}, {"status", status}});
}

/// One choice question and five operation items numbered 21 to 25.
inline Value demo_office_paper()
{
    Value questions = Value::list();
    questions.append(Value(base::Map{
        {"exam_id", "c1"}, {"section_code", "choice"}, {"number", 1}, {"score", 1.0},
        {"payload", Value(base::Map{{"correct_answers", Value::list({Value("A")})}})}}));
    questions.append(office_item("basic-1", "basic_operation", 21, 10.0,
                                 demo_record("wps_basic_operation_bank.json", "basic_operation_questions"), "基本操作"));
    questions.append(office_item("web-1", "web", 22, 10.0, demo_record("wps_web_question_bank.json", "web_questions"),
                                 "上网"));
    questions.append(office_item("word-1", "wps_word", 23, 25.0, Value::map(), "WPS文字", "pending"));
    questions.append(office_item("sheet-1", "wps_sheet", 24, 20.0, Value::map(), "WPS表格", "pending"));
    questions.append(office_item("show-1", "wps_presentation", 25, 15.0, Value::map(), "WPS演示", "pending"));
    return Value(base::Map{{"subject_code", "14"}, {"questions", questions}});
}

struct OfficeAttemptFixture {
    zedo::testing::TempDir dir;
    double clock = 1000.0;
    ExamRepository repository = quiet_repository(dir.path(), clock);
    Value attempt;
    std::filesystem::path workspace_root = dir / "workspaces";

    explicit OfficeAttemptFixture(const Value& paper = demo_office_paper())
    {
        attempt = repository.get_or_create_active("13812345678", "14", 5400, {}, paper).first;
    }
    std::string id() const { return attempt.get("id")->as_text(); }
    std::filesystem::path workspace() const { return workspace_root / id(); }
    Value reloaded() const { return *repository.load_attempt(id()); }
};

} // namespace zedo::mock_exam::testing
