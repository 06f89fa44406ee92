/*
 * Checks the rules that turn raw WPS choice records into normalized ones, and the reading and
 * auditing of whole banks. The record tests pass JSON text through the parser and the normalizer,
 * then compare one field as canonical JSON. The audit tests start from a generated full bank whose
 * image lies in a temporary folder, first unchanged and then with one mutation at a time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/json.h"
#include "subjects/wps_banks/question_bank.h"
#include "support/bank_generators.h"
#include "support/temp_dir.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::subjects;

namespace {

Value normalized(const std::string& raw_record) {
    return normalize_wps_choice_record(parse(raw_record));
}

// A null record means the normalizer rejected it. The bare word dropped cannot be mistaken for a
// field value, because canonical JSON puts quotes around text. The key must exist in an accepted
// record, since the result of get is dereferenced unchecked.
std::string field(const std::string& raw_record, const char* key) {
    const Value record = normalized(raw_record);
    if (record.is_null()) {
        return "dropped";
    }
    return dumps_canonical(*record.get(key));
}

const std::string BASE = R"("knowledge_point": "计算机基础", "title": "t", "internal_id": 1, "options": {"A": "a", "B": "b"})";

// BASE has neither braces nor answers, so this closes the object around it. An extra that names a
// key of BASE, as the options case does, gives a JSON object with that key twice, the extra's
// coming second.
std::string with(const std::string& extra) {
    return "{" + BASE + (extra.empty() ? "" : ", " + extra) + ", \"correct_answers\": \"A\"}";
}

} // namespace

TEST(WpsChoiceRecord, LoaderRules) {
    // Each case holds the raw record, the key to look at and its expected canonical JSON. For
    // example, sessions [77, "77", "x", 78.9] must become [77,78]: the repeat and the non-number
    // go, and the fraction is cut off. Answer C drops the record because its options are just A
    // and B.
    const std::tuple<std::string, const char*, const char*> cases[] = {
        {R"({"knowledge_point": "计算机基础", "title": "t", "internal_id": 1, "options": {"A": "a", "B": "b"}, "correct_answers": "a，b"})",
         "correct_answers", R"(["A","B"])"},
        {R"({"knowledge_point": "计算机基础", "title": "t", "internal_id": 1, "options": {"A": "a", "B": "b"}, "correct_answers": "C"})",
         "correct_answers", "dropped"},
        {R"({"knowledge_point": "计算机基础", "title": "t", "internal_id": 1, "options": {"A": "a", "B": "b"}, "correct": "A;B"})",
         "correct_answers", "dropped"},
        {R"({"knowledge_point": "计算机基础", "stem": "s", "internal_id": " 12 ", "options": [{"label": "a", "text": "x"}, {"label": "b", "text": "y"}], "correct": ["a", "A"]})",
         "internal_id", "12"},
        {R"({"knowledge_point": "计算机基础", "title": "t", "internal_id": "12a", "options": {"A": "a", "B": "b"}, "correct_answers": "A"})",
         "internal_id", "dropped"},
        {R"({"knowledge_point": "其他", "title": "t", "internal_id": 1, "options": {"A": "a", "B": "b"}, "correct_answers": "A"})",
         "knowledge_point", "dropped"},
        {R"({"knowledge_point": "计算机基础", "title": "t", "internal_id": 1, "options": {"A": "a", "B": " "}, "correct_answers": "A"})",
         "options", "dropped"},
        {with(R"("question_type": "多选题")"), "question_type", R"("多选")"},
        {with(R"("question_type": "判断题")"), "question_type", R"("单选")"},
        {with(R"("exam_sessions": 77)"), "exam_sessions", "[77]"},
        {with(R"("exam_sessions": [77, "77", "x", 78.9])"), "exam_sessions", "[77,78]"},
        {with(R"("exam_sessions": "77,78")"), "exam_sessions", "[]"},
        {with(R"("option_images": {"A": " a.png ", "E": "e.png"})"), "option_images", R"({"A":"a.png"})"},
        {with(R"("options": {"A": "a", "B": "b", "E": ""}, "option_images": {"E": "e.png"})"), "options", R"({"A":"a","B":"b"})"},
        {with(R"("score": "2.0")"), "score", "2"},
    };
    for (const auto& [raw, key, expected] : cases) {
        EXPECT_EQ(field(raw, key), expected) << raw;
    }
}

TEST(WpsChoiceRecord, KeysAreExactlyTheRecordShape) {
    // The input leaves out fields such as analysis and score, so this also proves that they are
    // filled in. Comparing vectors checks the order of the keys too.
    const Value record = normalized(with(""));
    std::vector<std::string> keys;
    for (const auto& entry : record.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"internal_id", "knowledge_point", "question_type", "title",
                                              "question_image", "options", "option_images", "correct_answers",
                                              "score", "exam_sessions", "analysis", "source_text"}));
}

TEST(WpsChoiceBank, UnreadableFilesGiveTheEmptyBankWithAReason) {
    zedo::testing::TempDir root;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(root / "list.json") << "[1, 2]";
    std::ofstream(root / "broken.json") << "{";
    for (const char* name : {"missing.json", "broken.json"}) {
        const auto read = read_wps_question_bank(root / name);
        EXPECT_EQ(dumps_canonical(read.bank), dumps_canonical(empty_wps_question_bank())) << name;
        EXPECT_FALSE(read.failure.empty()) << name;
    }
    // This file is valid JSON but a list, not an object; it must still give a bank with an empty
    // question list.
    const auto list = read_wps_question_bank(root / "list.json");
    EXPECT_TRUE(list.bank.get("choice_questions")->items().empty());
    EXPECT_EQ(dumps_canonical(*empty_wps_question_bank().get("chapters")),
              R"([{"knowledge_points":["计算机基础","计算机硬件","计算机软件","计算机网络及应用"],"name":"选择题"}])");
}

TEST(WpsChoiceAudit, GeneratedFullBankIsValidAndLoadsWhole) {
    zedo::testing::TempDir root;
    const Value bank = zedo::testing::make_wps_choice_bank(root.path());
    const Value report = audit_wps_question_bank(bank, root.path());
    EXPECT_TRUE(report.get("valid")->as_bool()) << dumps_canonical(report);
    EXPECT_EQ(normalize_wps_question_bank(bank).get("choice_questions")->items().size(), 400u);
}

TEST(WpsChoiceAudit, EachSingleMutationMakesTheBankInvalid) {
    zedo::testing::TempDir root;
    const Value full = zedo::testing::make_wps_choice_bank(root.path());
    using Mutation = std::function<void(Value::Items&)>;
    // Indexes are zero-based and ids start at 1. Record 300 has id 301 and lies in the third
    // category, so moving it changes 120 and 80 to 121 and 79.
    const std::tuple<const char*, Mutation, const char*, const char*> mutations[] = {
        {"category moved", [](Value::Items& r) { r[300].as_map().set(Value("knowledge_point"), Value("计算机硬件")); },
         "category_counts", R"({"计算机基础":120,"计算机硬件":121,"计算机网络及应用":80,"计算机软件":79})"},
        {"duplicate id", [](Value::Items& r) { r[5].as_map().set(Value("internal_id"), Value(3)); },
         "duplicate_internal_ids", "[3]"},
        {"empty analysis", [](Value::Items& r) { r[0].as_map().set(Value("analysis"), Value(" ")); },
         "invalid_records", R"([{"errors":["analysis"],"internal_id":1,"ordinal":1}])"},
        {"bad id", [](Value::Items& r) { r[1].as_map().set(Value("internal_id"), Value("12a")); },
         "invalid_records", R"([{"errors":["internal_id"],"internal_id":null,"ordinal":2}])"},
        {"missing image", [](Value::Items& r) {
             // Two records name the same absent file, which must be reported once.
             r[2].as_map().set(Value("option_images"), Value(zedo::base::Map{{Value("A"), Value("x.png")}}));
             r[3].as_map().set(Value("question_image"), Value("x.png")); },
         "missing_images", R"(["x.png"])"},
        {"one record short", [](Value::Items& r) { r.pop_back(); }, "total", "399"},
    };
    for (const auto& [name, mutate, key, expected] : mutations) {
        // Mutations must not add up: the bad id case expects an error at ordinal 2 alone, which
        // fails if the blank analysis of the case before is still there.
        Value bank = full;
        mutate(bank.as_map()["choice_questions"].items());
        const Value report = audit_wps_question_bank(bank, root.path());
        EXPECT_FALSE(report.get("valid")->as_bool()) << name;
        EXPECT_EQ(dumps_canonical(*report.get(key)), expected) << name;
    }
}
