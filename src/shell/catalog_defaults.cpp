/*
 * Builds the raw default catalogue and the page-template table from JSON literals.
 * build_default_catalog joins the literal rows with the two sections from the subject-66 module,
 * and the public functions parse on first call, keep the result in a function-local static and
 * hand out copies. The catalogue stays raw: it carries no page templates, and home_configs and
 * save_catalog pass it through normalize_catalog. Nothing here may call normalize_catalog, because
 * network_points calls default_catalog for its fallback and would re-enter the static while it is
 * being initialised.
 */
#include "base/json.h"
#include "shell/catalog_store.h"
#include "subjects/python/catalog66.h"

namespace zedo::shell {

namespace {

// The catalogue's own rows and the network defaults; the subject-66 sections come from their module.
constexpr const char* DEFAULT_ROWS = R"json({
  "levels": ["一级", "二级", "三级", "四级"],
  "subjects": [
    {"code": "14", "name": "一级计算机基础及WPS Office应用", "level": "一级", "featured": true, "template": "standard_choice_bank"},
    {"code": "15", "name": "一级计算机基础及MS Office应用", "level": "一级", "featured": true, "template": "standard_choice_bank"},
    {"code": "16", "name": "一级计算机基础及Photoshop应用", "level": "一级", "featured": false, "template": ""},
    {"code": "17", "name": "一级网络安全素质教育", "level": "一级", "featured": false, "template": ""},
    {"code": "18", "name": "一级人工智能与大模型基础", "level": "一级", "featured": false, "template": "ai_full_bank"},
    {"code": "24", "name": "二级C语言程序设计", "level": "二级", "featured": true, "template": ""},
    {"code": "28", "name": "二级Java语言程序设计", "level": "二级", "featured": false, "template": ""},
    {"code": "29", "name": "二级Access数据库程序设计", "level": "二级", "featured": false, "template": ""},
    {"code": "61", "name": "二级C++语言程序设计", "level": "二级", "featured": false, "template": ""},
    {"code": "63", "name": "二级MySQL数据库程序设计", "level": "二级", "featured": false, "template": ""},
    {"code": "64", "name": "二级Web程序设计", "level": "二级", "featured": false, "template": ""},
    {"code": "65", "name": "二级MS Office高级应用与设计", "level": "二级", "featured": true, "template": ""},
    {"code": "66", "name": "二级Python语言程序设计", "level": "二级", "featured": true, "template": ""},
    {"code": "67", "name": "二级WPS Office高级应用与设计", "level": "二级", "featured": true, "template": ""},
    {"code": "35", "name": "三级网络技术", "level": "三级", "featured": false, "template": ""},
    {"code": "36", "name": "三级数据库技术", "level": "三级", "featured": false, "template": ""},
    {"code": "38", "name": "三级信息安全技术", "level": "三级", "featured": false, "template": ""},
    {"code": "39", "name": "三级嵌入式系统开发技术", "level": "三级", "featured": false, "template": ""},
    {"code": "41", "name": "四级网络工程师", "level": "四级", "featured": false, "template": ""},
    {"code": "42", "name": "四级数据库工程师", "level": "四级", "featured": false, "template": ""}
  ],
  "network_question_bank": {
    "knowledge_points": ["网络系统结构与设计", "局域网技术", "Internet基础", "路由与交换", "网络安全", "网络管理", "其他"],
    "choice_questions": []
  }
})json";

// The keys are the identifiers that subject rows carry in `template`. default_template in the
// normaliser returns the same two names, so renaming a key means changing it there and in
// DEFAULT_ROWS as well.
constexpr const char* PAGE_TEMPLATES = R"json({
  "standard_choice_bank": {
    "name": "标准选择题题库模板",
    "description": "仅复用选择题模块，包括选择题界面、上一题/下一题、题号选择、检索和题库版本筛选。",
    "entry": "choice_question",
    "features": ["choice_question"]
  },
  "ai_full_bank": {
    "name": "一级人工智能全真题库模板",
    "description": "复用参考软件的单项选择题、多项选择题和综合填空题模块。",
    "entry": "ai_full_bank",
    "features": ["single_choice_question", "multiple_choice_question", "comprehensive_fill_question"]
  }
})json";

// Each section must exist in its source, because the pointers from get are dereferenced directly.
// A section added to DEFAULT_ROWS reaches callers only if it is also set here.
Value build_default_catalog() {
    Value catalog = base::json::parse(DEFAULT_ROWS);
    const Value python = subjects::python66_default_catalog();
    base::Map ordered;
    ordered.set(Value("levels"), *catalog.get("levels"));
    ordered.set(Value("subjects"), *catalog.get("subjects"));
    ordered.set(Value("python_home"), *python.get("python_home"));
    ordered.set(Value("python_question_bank"), *python.get("python_question_bank"));
    ordered.set(Value("network_question_bank"), *catalog.get("network_question_bank"));
    return Value(std::move(ordered));
}

} // namespace

Value default_catalog() {
    // Initialisation of a local static is thread-safe, and if parsing throws, the next call tries
    // again. The static is const, so the return copies it and callers can change what they
    // receive.
    static const Value catalog = build_default_catalog();
    return catalog;
}

Value page_templates() {
    static const Value templates = base::json::parse(PAGE_TEMPLATES);
    return templates;
}

} // namespace zedo::shell
