/*
 * Keeps the default home window and question bank of subject 66 as JSON text in the program and
 * hands it out as a parsed Value. The bank's four question lists start empty. Its flat
 * knowledge_points list repeats the points of both chapters in chapter order, so an edit to a
 * chapter needs the same edit there.
 */
#include "base/json.h"
#include "subjects/python/catalog66.h"

namespace zedo::subjects {

namespace {

// The defaults as data: the home window's four feature groups and the bank's chapters, read once.
constexpr const char* DEFAULT_SECTIONS = R"json({
  "python_home": {
    "qr_image": "",
    "carousel_images": [],
    "feature_groups": [
      {"title": "全真题库", "icon": "question_bank", "icon_image": "",
       "buttons": ["选择题", "基本操作题", "简单应用题", "综合应用题"]},
      {"title": "章节练习", "icon": "chapter", "icon_image": "", "buttons": ["公共基础", "Python语言"]},
      {"title": "模拟考试", "icon": "mock_exam", "icon_image": "", "buttons": ["模拟考试", "指定选题"]},
      {"title": "其它功能", "icon": "settings", "icon_image": "", "buttons": ["设置题库版本", "查找题目", "默认窗口大小"]}
    ]
  },
  "python_question_bank": {
    "chapters": [
      {"name": "公共基础", "knowledge_points": ["计算机系统", "数据结构与算法", "程序设计与软件工程", "数据库设计基础"]},
      {"name": "Python语言", "knowledge_points": ["基础", "控制", "函数", "组合", "文件", "生态"]}
    ],
    "knowledge_points": ["计算机系统", "数据结构与算法", "程序设计与软件工程", "数据库设计基础",
                         "基础", "控制", "函数", "组合", "文件", "生态"],
    "choice_questions": [],
    "basic_operation_questions": [],
    "simple_application_questions": [],
    "comprehensive_application_questions": []
  }
})json";

} // namespace

Value python66_default_catalog() {
    // The language makes concurrent first callers wait for this single parse. If the parse threw,
    // the static would stay uninitialised and the next call would try again.
    static const Value parsed = base::json::parse(DEFAULT_SECTIONS);
    return parsed;
}

} // namespace zedo::subjects
