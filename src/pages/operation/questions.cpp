/*
 * Turns bank records into the practice questions of the Python operation page. A question kind
 * selects a row of a constant table, python_kind_config unfolds that row into a map, and the
 * question builders read their defaults from the map. operation_questions builds one question per
 * usable record and falls back to numbered placeholders when there is none. Both builders fill the
 * same set of keys, so a page can treat real and placeholder questions alike. The remaining
 * functions derive display texts from a finished question and keep no state.
 */
#include "pages/operation/questions.h"

#include "base/record_text.h"
#include "base/text.h"
#include "pages/operation_candidate_folder.h"

namespace zedo::pages {

using base::Value;

namespace {

// The two hints differ only in the blanks around "Python" and "IDLE". Both begin with the marker
// "提示：" at which split_prompt_hint cuts, so a placeholder title splits into prompt and hint as a
// bank title does.
constexpr const char* IDLE_HINT_SPACED = "提示：建议使用本机提供的 Python 集成开发环境 IDLE 编写、调试及验证程序。";
constexpr const char* IDLE_HINT_JOINED = "提示：建议使用本机提供的Python集成开发环境IDLE编写、调试及验证程序。";

// Each placeholder text ends with an empty line, because python_kind_config appends the hint
// directly and the hint has to start its own paragraph.
constexpr const char* BASIC_PLACEHOLDER =
    "考生文件夹下存在一个文件PY102.py，请写代码替换横线，不修改其他代码，实现以下功能：\n\n"
    "键盘输入一段中文文本，不含标点符号和空格，命名为变量s，采用 jieba 库对其进行分词，输出该文本中词语的平均长度，"
    "保留 1 位小数。\n\n"
    "例如：键盘输入：吃葡萄不吐葡萄皮    屏幕输出：1.6\n\n";

constexpr const char* SIMPLE_PLACEHOLDER =
    "考生文件夹下存在一个文件PY202.py，该文件是本题目的代码提示框架，其中代码可以任意修改，请在该文件中编写代码，"
    "以实现如下功能：\n\n"
    "键盘输入小明学习小组的成员信息，每行一个成员，包括姓名、性别和年龄，以空格分隔，以空行结束输入，"
    "计算并输出小组成员的平均年龄（保留两位小数）和男性人数。\n\n"
    "例如：输出：平均年龄是20.67 男性人数是2\n\n";

constexpr const char* COMPREHENSIVE_PLACEHOLDER =
    "考生文件夹下存在2个Python源文件，分别对应以下2个问题，请修改代码，实现以下功能：\n\n"
    "文件 sensor.txt 是某楼宇传感器的记录数据，每行一条记录，包括日期、时间、传感器编号、楼层、区域和温度。\n\n"
    "问题1（10分）：读取 sensor.txt 文件，将传感器 earpa001 的全部记录写入文件 earpa001.txt。\n\n"
    "问题2（10分）：读取 earpa001.txt 文件，统计每个“楼层-区域”组合出现的次数，按次数从大到小写入文件 "
    "earpa001_count.txt。\n\n";

// One row per question kind. `kind` is both the lookup key and the asset directory, `total` is the
// number of placeholders to generate, and `internal_base` is the id of the first of them, not an
// offset added to a 1-based number.
struct KindRow {
    const char* kind;
    const char* title;
    const char* bank_key;
    long long total;
    long long score;
    long long internal_base;
    const char* candidate_file;
    std::vector<long long> sessions;
    const char* placeholder;
    const char* hint;
};

const std::vector<KindRow>& kind_rows()
{
    // Built once on first use and alive until the program ends, so python_kind_config may keep a
    // pointer into it.
    static const std::vector<KindRow> rows = {
        {BASIC_OPERATION,
         "基本操作题",
         "basic_operation_questions",
         57,
         5,
         20054,
         "PY102.py",
         {61, 60, 59, 58, 57, 56, 55, 54, 53, 52},
         BASIC_PLACEHOLDER,
         IDLE_HINT_SPACED},
        {SIMPLE_APPLICATION,
         "简单应用题",
         "simple_application_questions",
         38,
         15,
         20034,
         "PY202.py",
         {57, 56, 55, 54, 53, 52},
         SIMPLE_PLACEHOLDER,
         IDLE_HINT_JOINED},
        {COMPREHENSIVE_APPLICATION,
         "综合应用题",
         "comprehensive_application_questions",
         19,
         20,
         20064,
         "PY301.py",
         {57, 56, 55, 54, 53, 52},
         COMPREHENSIVE_PLACEHOLDER,
         IDLE_HINT_JOINED},
    };
    return rows;
}

Value int_tuple(const std::vector<long long>& numbers)
{
    Value::Items items;
    for (long long number : numbers)
        items.emplace_back(number);
    return Value::tuple(std::move(items));
}

/// The record's member, or `fallback` when the record lacks it (null counts as absent).
Value member_or(const Value& record, std::string_view key, Value fallback)
{
    // A record that isn't a map is treated as having no members, so the fallback applies without
    // `get` being called.
    const Value* member = record.is_map() ? record.get(key) : nullptr;
    return member != nullptr && !member->is_null() ? *member : fallback;
}

std::string text_or(const Value& record, std::string_view key, const std::string& fallback)
{
    // Stricter than member_or: a member that is present but reads as empty text also gives way to
    // the fallback.
    const std::string text = base::member_text(record, key);
    return text.empty() ? fallback : text;
}

/// `assets/<asset_dir>/<id>/<leaf>` with "/" separators.
std::string asset_path(const Value& config, const Value& internal_id, const char* leaf)
{
    // Id 20054 of the basic kind with leaf "materials" gives
    // "assets/basic_operation/20054/materials". A configuration without an asset directory gives
    // an empty path instead of one with a gap in it.
    const std::string dir = base::member_text(config, "asset_dir");
    if (dir.empty())
        return "";
    return "assets/" + dir + "/" + base::text_of(&internal_id) + "/" + leaf;
}

} // namespace

Value python_kind_config(std::string_view question_kind)
{
    // The first row is the default for an unknown kind, so the basic-operation row has to stay at
    // the front of the table.
    const KindRow* row = &kind_rows().front();
    for (const KindRow& candidate : kind_rows()) {
        // `question_kind` is a string_view, so this compares the characters and not the pointers.
        if (candidate.kind == question_kind)
            row = &candidate;
    }
    Value config = Value::map();
    auto& map = config.as_map();
    map["page_title"] = row->title;
    map["bank_key"] = row->bank_key;
    map["total"] = row->total;
    map["score"] = row->score;
    map["internal_base"] = row->internal_base;
    map["candidate_file"] = row->candidate_file;
    map["asset_dir"] = row->kind;
    map["sessions"] = int_tuple(row->sessions);
    // The hint travels inside the title; whoever shows the question separates it again with
    // split_prompt_hint.
    map["placeholder_title"] = std::string(row->placeholder) + row->hint;
    map["placeholder_analysis"] =
        std::string("本题为") + row->title + "，后续可接入考生文件夹、资源抽取、原始素材、参考答案和评分逻辑。";
    map["prompt_max_lines"] = 120;
    return config;
}

std::string operation_bank_name(std::string_view question_kind)
{
    if (question_kind == BASIC_OPERATION)
        return "basic";
    if (question_kind == SIMPLE_APPLICATION)
        return "simple";
    if (question_kind == COMPREHENSIVE_APPLICATION)
        return "comprehensive";
    // An unknown kind has no bank, whereas python_kind_config gives it the basic configuration.
    return "";
}

Value operation_question_from_record(std::size_t index, const Value& record, const Value& kind_config)
{
    const std::string title = base::member_text(kind_config, "page_title");
    // The configuration must hold `internal_base` and `score`, which are fetched with at(); a base
    // that isn't a whole number counts as 0.
    const long long base = base::whole_number_of(kind_config.as_map().at("internal_base")).value_or(0);
    Value question = Value::map();
    auto& map = question.as_map();
    map["number"] = static_cast<long long>(index + 1);
    // A record without an id is numbered from the base: index 2 with base 20054 gives 20056.
    map["internal_id"] = member_or(record, "internal_id", Value(base + static_cast<long long>(index)));
    map["category"] = text_or(record, "knowledge_point", title);
    map["type"] = text_or(record, "question_type", title);
    map["title"] = base::member_text(record, "title");
    map["options"] = Value::list();
    map["correct"] = member_or(record, "correct", Value(""));
    map["score"] = member_or(record, "score", kind_config.as_map().at("score"));
    map["exam_sessions"] = member_or(record, "exam_sessions", int_tuple({77}));
    map["analysis"] = member_or(record, "analysis", Value(""));
    map["candidate_folder"] = text_or(record, "candidate_folder", DEFAULT_CANDIDATE_FOLDER);
    map["raw_materials_folder"] = base::member_text(record, "raw_materials_folder");
    // Materials may be filed under another id than the question's. Without one the record's own id
    // is used, and without that an empty text, not the number computed for `internal_id` above.
    map["material_internal_id"] =
        member_or(record, "material_internal_id", member_or(record, "internal_id", Value("")));
    map["reference_answer_path"] = base::member_text(record, "reference_answer_path");
    map["question_image"] = member_or(record, "question_image", Value(""));
    map["source_text"] = base::member_text(record, "source_text");
    map["tags"] = member_or(record, "tags", Value::map());
    return question;
}

Value::Items placeholder_questions(const Value& kind_config)
{
    const auto& config = kind_config.as_map();
    const std::string title = base::member_text(kind_config, "page_title");
    const long long total = base::whole_number_of(config.at("total")).value_or(0);
    const long long base = base::whole_number_of(config.at("internal_base")).value_or(0);
    Value::Items questions;
    for (long long i = 1; i <= total; ++i) {
        // `i` starts at 1, so 1 is taken off to give the first placeholder the base itself: the 57
        // basic questions run from 20054 to 20110.
        const Value id(base + i - 1);
        Value question = Value::map();
        auto& map = question.as_map();
        map["number"] = i;
        map["internal_id"] = id;
        map["category"] = title;
        map["type"] = title;
        map["title"] = config.at("placeholder_title");
        map["options"] = Value::list();
        map["correct"] = "满分答案待接入";
        map["score"] = config.at("score");
        map["exam_sessions"] = config.at("sessions");
        map["analysis"] = config.at("placeholder_analysis");
        map["candidate_folder"] = DEFAULT_CANDIDATE_FOLDER;
        map["raw_materials_folder"] = asset_path(kind_config, id, "materials");
        map["material_internal_id"] = id;
        map["reference_answer_path"] = asset_path(kind_config, id, "answers");
        map["question_image"] = "";
        map["source_text"] = "";
        map["tags"] = Value::map();
        questions.push_back(std::move(question));
    }
    return questions;
}

Value::Items operation_questions(const Value& records, const Value& kind_config)
{
    Value::Items questions;
    if (records.is_sequence()) {
        for (const Value& record : records.items()) {
            if (record.is_map()) {
                // The index is the count of questions built so far and not the position in the
                // bank, so skipped entries leave no gap: a map, a text and a map become questions
                // 1 and 2.
                questions.push_back(operation_question_from_record(questions.size(), record, kind_config));
            }
        }
    }
    // This covers an empty bank, a value that isn't a sequence and a sequence without a single
    // map.
    return questions.empty() ? placeholder_questions(kind_config) : questions;
}

std::pair<std::string, std::string> split_prompt_hint(std::string_view text)
{
    const std::string_view marker = "提示：";
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return {base::strip(text), DEFAULT_PROMPT_HINT};
    }
    // Offsets are in bytes, and both cuts fall at the marker's ends, so no multi-byte character is
    // split. A later "提示：" stays in the hint.
    return {base::strip(text.substr(0, at)), base::strip(text.substr(at + marker.size()))};
}

ToolbarStrip toolbar_strip(const Value& question, std::size_t index, std::size_t count, const std::string& page_title)
{
    const std::string type = base::member_text(question, "type");
    const std::string id = base::member_text(question, "internal_id");
    const std::string score = base::member_text(question, "score");
    // Index 0 of 57 gives " 共57题" and " 第1题". A missing id shows as "-" and a missing score as 0,
    // so no part of the strip is left blank.
    return {type.empty() ? page_title : type, " 共" + std::to_string(count) + "题",
            " 第" + std::to_string(index + 1) + "题", " 内部编号: " + (id.empty() ? std::string("-") : id),
            " 满分: " + (score.empty() ? std::string("0") : score) + "分"};
}

std::optional<std::string> badge_result(const std::string& state)
{
    // An empty state means the same as "unanswered": no badge.
    if (state.empty() || state == "unanswered")
        return std::nullopt;
    return state;
}

} // namespace zedo::pages
