/*
 * Builds complete question banks in memory as raw Value trees, for tests to load, audit or alter.
 * Each public bank function walks its categories or components, makes one record per step and
 * appends it to a list, with running counters or ordinals supplying the ids. Fixed tables and loop
 * bounds set how many records there are, so the same call gives the same bank. The two banks that
 * take an image root also write small PNG files below it.
 */
#include "support/bank_generators.h"

#include <fstream>
#include <string>

namespace zedo::testing {

using base::Map;
using base::Value;

namespace {

// An empty root means that the caller wants no files, so the bank then names an image that is not
// written.
void write_png(const std::filesystem::path& root, const std::string& relative) {
    if (root.empty()) {
        return;
    }
    const auto path = root / relative;
    // An output stream does not create missing folders, so the parents must exist before the file
    // is opened. Binary mode keeps newline bytes in the picture from being translated on Windows.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << tiny_png_bytes();
}

Value texts(std::initializer_list<const char*> items) {
    Value list = Value::list();
    for (const char* item : items) {
        list.append(Value(item));
    }
    return list;
}

// Pads with zeros on the left: 7 gives 007 and 15 gives 015. The number must not be longer than
// three digits, because the unsigned subtraction would wrap around; the caller here passes 1 to
// 15.
std::string three_digits(int n) {
    std::string digits = std::to_string(n);
    return std::string(3 - digits.size(), '0') + digits;
}

} // namespace

std::string tiny_png_bytes() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

Value make_wps_choice_bank(const std::filesystem::path& image_root) {
    const std::pair<const char*, int> categories[] = {
        {"计算机基础", 120}, {"计算机硬件", 120}, {"计算机软件", 80}, {"计算机网络及应用", 80}};
    Value records = Value::list();
    int id = 1;
    for (const auto& [category, count] : categories) {
        // The id is not reset between categories, so they take 1 to 120, 121 to 240, 241 to 320
        // and 321 to 400. Tests pick records by position and rely on this order.
        for (int i = 0; i < count; ++i, ++id) {
            // Every tenth id is a multiple-choice record, 40 in total. The type and the answers
            // test the same condition and must change together, or a single-choice record would
            // get the two answers A,C.
            Map record{{Value("internal_id"), Value(id)},
                       {Value("knowledge_point"), Value(category)},
                       {Value("question_type"), Value(id % 10 == 0 ? "多选" : "单选")},
                       {Value("title"), Value("第" + std::to_string(id) + "题")},
                       {Value("options"), Value(Map{{Value("A"), Value("甲")},
                                                    {Value("B"), Value("乙")},
                                                    {Value("C"), Value("丙")},
                                                    {Value("D"), Value("丁")}})},
                       {Value("correct_answers"), Value(id % 10 == 0 ? "A,C" : "B")},
                       {Value("score"), Value(1)},
                       {Value("exam_sessions"), Value::list({Value(77)})},
                       {Value("analysis"), Value("解析")},
                       {Value("source_text"), Value("生成题库")}};
            if (id == 1) {
                record.set(Value("question_image"), Value("assets/wps_choice/q1.png"));
            }
            records.append(Value(std::move(record)));
        }
    }
    // The path must match the one set on record 1 above, or an audit against this root would find
    // that image missing.
    write_png(image_root, "assets/wps_choice/q1.png");
    return Value(Map{{Value("schema_version"), Value(1)},
                     {Value("subject_code"), Value("14")},
                     {Value("choice_questions"), std::move(records)}});
}

namespace {

// The three count tables below are indexed by position in this list, so an entry added or moved
// here needs the same change in each of them, and in the loop bound of the AI bank.
const char* const AI_CATEGORY_NAMES[] = {"基本概念", "算力：人工智能的计算基础", "数据：人工智能的数据基础",
                                         "算法：人工智能的算法基础", "求解：大模型的基本应用方法",
                                         "安全：人工智能的赋能与影响"};
// The rows add up to 200 single, 40 multiple and 16 fill questions. The second category, for
// example, gets 28, 4 and 4.
constexpr int SINGLE_COUNTS[] = {60, 28, 36, 24, 28, 24};
constexpr int MULTIPLE_COUNTS[] = {0, 4, 8, 12, 12, 4};
constexpr int FILL_COUNTS[] = {0, 4, 4, 4, 4, 0};

// The record carries no question type; the list it is appended to tells single from multiple. A
// multiple question gets a fifth option, two answers and score 3, and answer_text repeats the
// answers as joined letters.
Value ai_choice(int id, const char* category, bool multiple) {
    Map options{{Value("A"), Value("选项一")}, {Value("B"), Value("选项二")}, {Value("C"), Value("选项三")},
                {Value("D"), Value("选项四")}};
    if (multiple) {
        options.set(Value("E"), Value("选项五"));
    }
    return Value(Map{{Value("internal_id"), Value(id)},
                     {Value("knowledge_point"), Value(category)},
                     {Value("title"), Value("题目" + std::to_string(id))},
                     {Value("options"), Value(std::move(options))},
                     {Value("correct_answers"), multiple ? texts({"A", "C"}) : texts({"B"})},
                     {Value("score"), Value(multiple ? 3 : 1)},
                     {Value("analysis"), Value("解析")},
                     {Value("source_text"), Value("生成题库")},
                     {Value("answer_text"), Value(multiple ? "AC" : "B")}});
}

Value ai_fill(int id, const char* category, const std::string& image) {
    Value blanks = Value::list();
    // Five blanks of score 1 each make up the record's score of 5 below, so the loop bound and
    // that score must change together.
    for (int n = 1; n <= 5; ++n) {
        blanks.append(Value(Map{{Value("number"), Value(n)},
                                {Value("answers"), Value::list({Value("答案" + std::to_string(n))})},
                                {Value("score"), Value(1)}}));
    }
    return Value(Map{{Value("internal_id"), Value(id)},
                     {Value("knowledge_point"), Value(category)},
                     {Value("title"), Value("填空题" + std::to_string(id))},
                     {Value("source_text"), Value("生成题库")},
                     {Value("question_image"), Value(image)},
                     {Value("blanks"), std::move(blanks)},
                     {Value("score"), Value(5)}});
}

} // namespace

Value make_ai_question_bank(const std::filesystem::path& image_root) {
    Value single = Value::list();
    Value multiple = Value::list();
    Value fill = Value::list();
    // The starting values keep the id ranges apart: 1 to 200, 1001 to 1040 and 2001 to 2016.
    int single_id = 1;
    int multiple_id = 1001;
    int fill_id = 2001;
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < SINGLE_COUNTS[c]; ++i) {
            single.append(ai_choice(single_id++, AI_CATEGORY_NAMES[c], false));
        }
        for (int i = 0; i < MULTIPLE_COUNTS[c]; ++i) {
            multiple.append(ai_choice(multiple_id++, AI_CATEGORY_NAMES[c], true));
        }
        for (int i = 0; i < FILL_COUNTS[c]; ++i) {
            // The file name uses the id before it is incremented in the append below, so record
            // 2001 names fill_2001.png and no two records share a picture.
            const std::string image = "assets/ai/fill_" + std::to_string(fill_id) + ".png";
            write_png(image_root, image);
            fill.append(ai_fill(fill_id++, AI_CATEGORY_NAMES[c], image));
        }
    }
    return Value(Map{{Value("schema_version"), Value(1)},
                     {Value("subject_code"), Value("18")},
                     {Value("subject_name"), Value("一级人工智能与大模型基础")},
                     {Value("single_choice_questions"), std::move(single)},
                     {Value("multiple_choice_questions"), std::move(multiple)},
                     {Value("comprehensive_fill_questions"), std::move(fill)}});
}

namespace {

// What differs between the level-2 components. The candidate_field text becomes a key of the
// question record and candidate_name its value, so a word question has candidate_document set to
// WPS.docx.
struct Level2Component {
    const char* name;
    const char* candidate_field;
    const char* candidate_name;
    const char* id_prefix;
    int score_units;
};

constexpr Level2Component LEVEL2_COMPONENTS[] = {
    {"word", "candidate_document", "WPS.docx", "WPSWORD-Q", 300},
    {"spreadsheet", "candidate_workbook", "ET.xlsx", "WPSSHEET-Q", 300},
    {"presentation", "candidate_presentation", "WPP.pptx", "WPSPRESENT-Q", 200},
};

Value level2_question(const Level2Component& component, int ordinal) {
    // For the word component and ordinal 7 this gives assets/wps_office_level2/word/Q007/, the
    // common parent of the image, materials and answer paths below. These are just names; nothing
    // is written to disk.
    const std::string folder = std::string("assets/wps_office_level2/") + component.name + "/Q" + three_digits(ordinal) + "/";
    const std::string prompt = "请按要求完成第" + std::to_string(ordinal) + "题。";
    Value segments = Value::list();
    // The text segment repeats the prompt field exactly, as both come from the same string.
    segments.append(Value(Map{{Value("type"), Value("text")}, {Value("text"), Value(prompt)}}));
    segments.append(Value(Map{{Value("type"), Value("image")},
                              {Value("path"), Value(folder + "prompt_images/1.png")},
                              {Value("sha256"), Value(std::string(64, 'a'))}}));
    // The prefix keeps ids distinct across components, as in WPSWORD-Q007 and WPSSHEET-Q007. The
    // source_internal_id has no such prefix, so ordinal 7 gives 1007 in each component.
    return Value(Map{{Value("id"), Value(component.id_prefix + three_digits(ordinal))},
                     {Value("ordinal"), Value(ordinal)},
                     {Value("source_internal_id"), Value(1000 + ordinal)},
                     {Value("prompt"), Value(prompt)},
                     {Value("prompt_segments"), std::move(segments)},
                     {Value("score_units"), Value(component.score_units)},
                     {Value(component.candidate_field), Value(component.candidate_name)},
                     {Value("materials_dir"), Value(folder + "materials")},
                     {Value("full_answer_dir"), Value(folder + "answer")},
                     {Value("practice_steps"), Value::list()},
                     {Value("knowledge_points"), Value::list()},
                     {Value("exam_sessions"), Value::list({Value(77)})}});
}

} // namespace

Value make_wps_office_level2_bank() {
    Map components;
    for (const auto& component : LEVEL2_COMPONENTS) {
        Value questions = Value::list();
        // Ordinals start again at 1 for each component, giving 45 questions in total.
        for (int ordinal = 1; ordinal <= 15; ++ordinal) {
            questions.append(level2_question(component, ordinal));
        }
        components.set(Value(component.name), std::move(questions));
    }
    return Value(Map{{Value("schema_version"), Value(1)},
                     {Value("subject_code"), Value("67")},
                     {Value("components"), Value(std::move(components))}});
}

} // namespace zedo::testing
