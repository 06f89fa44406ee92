// The built-in table of what each exam subject's full question bank consists of. Server templates are checked
// against it: the sections, their order and titles, and the known bank capacities.

#include "mock_exam/exam_templates.h"

#include "base/errors.h"
#include "base/json.h"

namespace zedo::mock_exam {
namespace {

// Subjects without sections all share this shape.
constexpr const char* kTable = R"({"schema_version": 1, "subjects": [
{"code": "14", "name": "一级计算机基础及WPS Office应用", "home_available": true, "runtime_enabled": true,
 "default_duration_minutes": 90, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 20, "available_count": 400, "status": "ready"},
  {"code": "basic_operation", "title": "基本操作题", "default_question_count": 1, "available_count": 10, "status": "ready"},
  {"code": "web", "title": "上网", "default_question_count": 1, "available_count": 10, "status": "ready"},
  {"code": "wps_word", "title": "WPS文字", "default_question_count": 1, "available_count": 19, "status": "ready"},
  {"code": "wps_sheet", "title": "WPS表格", "default_question_count": 1, "available_count": 19, "status": "ready"},
  {"code": "wps_presentation", "title": "WPS演示", "default_question_count": 1, "available_count": 19, "status": "ready"}]},
{"code": "15", "name": "一级计算机基础及MS Office应用", "home_available": true, "runtime_enabled": true,
 "default_duration_minutes": 90, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 20, "available_count": 400, "status": "ready"},
  {"code": "basic_operation", "title": "基本操作题", "default_question_count": 1, "available_count": 10, "status": "ready"},
  {"code": "web", "title": "上网", "default_question_count": 1, "available_count": 10, "status": "ready"},
  {"code": "ms_word", "title": "字处理", "default_question_count": 1, "available_count": 28, "status": "ready"},
  {"code": "ms_excel", "title": "电子表格", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "ms_powerpoint", "title": "演示文稿", "default_question_count": 1, "available_count": null, "status": "pending"}]},
{"code": "16", "name": "一级计算机基础及Photoshop应用", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "17", "name": "一级网络安全素质教育", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "18", "name": "一级人工智能与大模型基础", "home_available": true, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": [
  {"code": "choice", "title": "单项选择题", "default_question_count": 1, "available_count": 200, "status": "ready"},
  {"code": "multiple_choice", "title": "多项选择题", "default_question_count": 1, "available_count": 40, "status": "ready"},
  {"code": "comprehensive_fill", "title": "综合填空题", "default_question_count": 1, "available_count": 16, "status": "ready"}]},
{"code": "24", "name": "二级C语言程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "28", "name": "二级Java语言程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "29", "name": "二级Access数据库程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "61", "name": "二级C++语言程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "63", "name": "二级MySQL数据库程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "64", "name": "二级Web程序设计", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "65", "name": "二级MS Office高级应用与设计", "home_available": true, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "ms_word", "title": "字处理", "default_question_count": 1, "available_count": 28, "status": "ready"},
  {"code": "ms_excel", "title": "电子表格", "default_question_count": 1, "available_count": 28, "status": "ready"},
  {"code": "ms_powerpoint", "title": "演示文稿", "default_question_count": 1, "available_count": 32, "status": "ready"}]},
{"code": "66", "name": "二级Python语言程序设计", "home_available": true, "runtime_enabled": true,
 "default_duration_minutes": 120, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 40, "available_count": 2090, "status": "ready"},
  {"code": "basic_operation", "title": "基本操作题", "default_question_count": 3, "available_count": 57, "status": "ready"},
  {"code": "simple_application", "title": "简单应用题", "default_question_count": 2, "available_count": 38, "status": "ready"},
  {"code": "comprehensive_application", "title": "综合应用题", "default_question_count": 1, "available_count": 19, "status": "ready"}]},
{"code": "67", "name": "二级WPS Office高级应用与设计", "home_available": true, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "wps_word", "title": "WPS文字", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "wps_sheet", "title": "WPS表格", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "wps_presentation", "title": "WPS演示", "default_question_count": 1, "available_count": null, "status": "pending"}]},
{"code": "35", "name": "三级网络技术", "home_available": true, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": [
  {"code": "choice", "title": "选择题", "default_question_count": 1, "available_count": 769, "status": "ready"},
  {"code": "comprehensive", "title": "综合题", "default_question_count": 1, "available_count": null, "status": "pending"},
  {"code": "application", "title": "应用题", "default_question_count": 1, "available_count": null, "status": "pending"}]},
{"code": "36", "name": "三级数据库技术", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "38", "name": "三级信息安全技术", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "39", "name": "三级嵌入式系统开发技术", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "41", "name": "四级网络工程师", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []},
{"code": "42", "name": "四级数据库工程师", "home_available": false, "runtime_enabled": false,
 "default_duration_minutes": 120, "sections": []}]})";

// Parses the table text on the first call and returns the same parsed value afterwards. The
// lookups below all go through here, so they share one parse.
const Value& table()
{
    // C++ runs this initialisation once even if several threads arrive together, and tries again
    // on the next call if the parse throws. A JSON mistake in kTable therefore compiles and shows
    // only when the table is first used. The text must not contain a closing parenthesis directly
    // followed by a double quote, since that would end the raw string early.
    static const Value parsed = base::json::parse(kTable);
    // The static lives until the program ends, so callers may hold this reference while they walk
    // the rows.
    return parsed;
}

} // namespace

// Gives the whole document, with "schema_version" beside "subjects", and not the bare list of
// subjects. Nothing is filtered: subjects with runtime_enabled false are included, and so are
// those whose section list is empty.
Value template_catalog()
{
    // In this table a section with status "pending" has a null available_count and a "ready" one
    // has a number, so code that reads the capacities has to expect null.
    return table();
}

// Finds a subject's row by its code, compared as text. Being found does not mean the subject can
// be run: "16" returns a row with no sections and runtime_enabled false. For "66" the row lists
// four sections with default counts 40, 3, 2 and 1, which makes 46 questions.
Value subject_template(std::string_view subject_code)
{
    // The rows are searched from the top, which suits a table that is not sorted by code: "35"
    // comes after "67".
    for (const Value& row : table().get("subjects")->items()) {
        // The first match ends the search, so a second row with the same code would never be
        // returned. Each row needs a text "code", because the field is read without a check for
        // its absence.
        if (row.get("code")->as_text() == subject_code)
            return row;
    }
    // An unknown code raises, so callers need not test for an empty row. An empty code ends here
    // as well; it is not taken as "14", as configured_office_counts does with a paper that has no
    // subject code.
    throw base::ValueError("未找到当前科目的模拟考试模板");
}

// Works on the row that subject_template finds, so an unknown code raises the same
// base::ValueError here and is not reported as an empty list. The names come from "title" and not
// from "code", and the two are not interchangeable: "choice" is titled 选择题 for subject "14" but
// 单项选择题 for "18".
std::vector<std::string> full_bank_titles(std::string_view subject_code)
{
    std::vector<std::string> titles;
    for (const Value& section : subject_template(subject_code).get("sections")->items())
        titles.push_back(section.get("title")->as_text());
    return titles;
}

} // namespace zedo::mock_exam
