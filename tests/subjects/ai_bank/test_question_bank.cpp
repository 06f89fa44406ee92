/*
 * Checks the AI question bank from loading through record rules and normalisation to the audit of
 * a full bank. Most tests start from a generated valid bank, change one thing in it and compare
 * the resulting report as canonical JSON text, so both the content and the order of errors are
 * fixed. Record rules look at one question alone, while the audit also judges the bank as a whole:
 * totals, duplicate ids, image files and schema version.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/json.h"
#include "subjects/ai_bank/question_bank.h"
#include "support/bank_generators.h"
#include "support/temp_dir.h"

using zedo::base::Map;
using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::subjects;

namespace {

// Returns a reference into the bank itself, so changes made through it are seen by a later audit
// of that bank. The index is zero-based.
Value& record(Value& bank, const char* collection, std::size_t index) {
    return bank.as_map()[collection].items()[index];
}

// Builds a fresh bank for every call, applies the mutation to the first record of the collection
// and returns the error names as a JSON list; "[]" means the record is still valid.
std::string errors_of(const char* collection, const std::function<void(Value&)>& mutate) {
    Value bank = zedo::testing::make_ai_question_bank();
    Value& r = record(bank, collection, 0);
    mutate(r);
    return dumps_canonical(ai_record_errors(collection, r));
}

} // namespace

TEST(AiQuestionBank, UnreadableOrNonObjectFilesLoadAsTheEmptyBank) {
    zedo::testing::TempDir root;
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the loader opens it.
    std::ofstream(root / "list.json") << "[]";
    std::ofstream(root / "bad.json") << "{x";
    for (const char* name : {"missing.json", "bad.json", "list.json"}) {
        const Value bank = load_ai_question_bank(root / name);
        // The empty bank is not bare: it still carries its six knowledge points, and only the
        // questions are absent.
        EXPECT_EQ(bank.get("knowledge_points")->items().size(), 6u) << name;
        EXPECT_TRUE(bank.get("choice_questions")->items().empty()) << name;
    }
    // Loading gives the same empty bank in both cases, but reading tells them apart: broken JSON
    // sets a failure text, whereas "[]" parses and leaves it empty.
    EXPECT_FALSE(read_ai_question_bank(root / "bad.json").failure.empty());
    EXPECT_TRUE(read_ai_question_bank(root / "list.json").failure.empty());
}

TEST(AiQuestionBank, RecordRules) {
    // The inner lambda captures key and value by copy because it outlives the call to set that
    // created it.
    const auto set = [](const char* key, Value value) {
        return [=](Value& r) { r.as_map().set(Value(key), value); };
    };
    const char* single = "single_choice_questions";
    const char* fill = "comprehensive_fill_questions";
    EXPECT_EQ(errors_of(single, set("correct_answers", Value::list({Value("A"), Value("B")}))), R"(["correct_answers"])");
    // One field can be named twice: the list is not reduced to distinct names, so "A" with "a"
    // gives two entries where "A" with "B" gives one.
    EXPECT_EQ(errors_of(single, set("correct_answers", Value::list({Value("A"), Value("a")}))),
              R"(["correct_answers","correct_answers"])");
    EXPECT_EQ(errors_of(single, [](Value& r) { r.as_map()["options"].as_map().set(Value("E"), Value("e")); }),
              R"(["options"])");
    EXPECT_EQ(errors_of(single, set("score", Value(2))), R"(["score"])");
    // Numbers written as text are accepted here, also with surrounding spaces as in " 1024 ", but
    // the value must still fit: a score of 2 and an id of "A1" are refused.
    EXPECT_EQ(errors_of(single, set("score", Value("1"))), "[]");
    EXPECT_EQ(errors_of(single, set("internal_id", Value(" 1024 "))), "[]");
    EXPECT_EQ(errors_of(single, set("internal_id", Value("A1"))), R"(["internal_id"])");
    EXPECT_EQ(errors_of(single, set("answer_text", Value(" "))), R"(["answer_text"])");
    // The permitted knowledge points depend on the collection: the same text passes for multiple
    // choice and fails for fill questions.
    EXPECT_EQ(errors_of("multiple_choice_questions", set("knowledge_point", Value("基本概念"))), "[]");
    EXPECT_EQ(errors_of(fill, set("knowledge_point", Value("基本概念"))), R"(["knowledge_point"])");
    // Swapping the third and fourth blank leaves the set of numbers intact, so this shows that
    // their order in the list matters too.
    EXPECT_EQ(errors_of(fill, [](Value& r) {
                  auto& blanks = r.as_map()["blanks"].items();
                  std::swap(blanks[2], blanks[3]);
              }),
              R"(["blank_numbers"])");
    EXPECT_EQ(errors_of(fill, [](Value& r) { r.as_map()["blanks"].items()[0].as_map().set(Value("score"), Value(0.5)); }),
              R"(["score"])");
    // Removing one of the five blanks breaks two rules at once, and the expected text also fixes
    // the order in which they are reported.
    EXPECT_EQ(errors_of(fill, [](Value& r) { r.as_map()["blanks"].items().pop_back(); }), R"(["blanks","score"])");
    EXPECT_EQ(errors_of(fill, [](Value& r) { r.as_map()["blanks"].items()[1].as_map().set(Value("answers"), Value::list({Value(" ")})); }),
              R"(["blank_answers"])");
    // A record that is not an object gets a single general error instead of one for each absent
    // field.
    EXPECT_EQ(dumps_canonical(ai_record_errors(single, Value(3))), R"(["record"])");
}

// The first single-choice record is valid but untidy, and the second has an unusable id and is
// dropped. Texts are trimmed, the id " 1024 " becomes the number 1024, the answer " b " becomes
// "B" and the score 1.0 becomes 1.
TEST(AiQuestionBank, NormalisationTrimsConvertsAndKeepsOtherKeys) {
    const Value raw = parse(R"({"single_choice_questions": [
        {"internal_id": " 1024 ", "knowledge_point": " 基本概念 ", "title": " t ", "analysis": "a", "source_text": "s",
         "answer_text": "B", "options": {"D": "d", "A": " a ", "B": "b", "C": "c"}, "correct_answers": [" b "],
         "score": 1.0, "extra": [1]},
        {"internal_id": "A1"}],
      "comprehensive_fill_questions": [
        {"internal_id": 7, "knowledge_point": "算力：人工智能的计算基础", "title": "t", "source_text": "s",
         "question_image": "assets\\ai\\f.png", "score": 5,
         "blanks": [{"number": 1, "answers": [" x "], "score": 1, "hint": "h"}, {"number": 2, "answers": ["x"], "score": 1},
                    {"number": 3, "answers": ["x"], "score": 1}, {"number": 4, "answers": ["x"], "score": 1},
                    {"number": 5, "answers": ["x"], "score": 1}]}]})");
    const Value bank = normalize_ai_question_bank(raw);
    const auto& singles = bank.get("single_choice_questions")->items();
    ASSERT_EQ(singles.size(), 1u);
    // The unknown key "extra" survives on the question, unlike "hint" inside a blank, which is
    // gone in the check of the first blank below.
    EXPECT_EQ(dumps_canonical(singles[0]),
              R"({"analysis":"a","answer_text":"B","correct_answers":["B"],"extra":[1],"internal_id":1024,)"
              R"("knowledge_point":"基本概念","options":{"A":"a","B":"b","C":"c","D":"d"},"score":1,"source_text":"s","title":"t"})");
    // After normalisation choice_questions holds the same content as the single-choice collection.
    EXPECT_EQ(dumps_canonical(*bank.get("choice_questions")), dumps_canonical(*bank.get("single_choice_questions")));
    const Value& fill = bank.get("comprehensive_fill_questions")->items()[0];
    // The doubled backslashes are JSON escapes for single ones; normalisation turns them into
    // forward slashes.
    EXPECT_EQ(fill.get("question_image")->as_text(), "assets/ai/f.png");
    EXPECT_EQ(dumps_canonical(fill.get("blanks")->items()[0]), R"({"answers":["x"],"number":1,"score":1})");
}

TEST(AiQuestionBank, GeneratedFullBankAuditsValid) {
    zedo::testing::TempDir root;
    // Generator and audit get the same root, because the audit looks for the question images below
    // it.
    const Value bank = zedo::testing::make_ai_question_bank(root.path());
    const Value report = audit_ai_question_bank(bank, root.path());
    EXPECT_TRUE(report.get("valid")->as_bool()) << dumps_canonical(report);
    // The totals add up as 200 + 40 + 16 = 256 questions, and 16 fill questions with five blanks
    // make 80.
    EXPECT_EQ(dumps_canonical(*report.get("totals")),
              R"({"all_questions":256,"comprehensive_fill_questions":16,"fill_blanks":80,"multiple_choice_questions":40,"single_choice_questions":200})");
    EXPECT_EQ(normalize_ai_question_bank(bank).get("choice_questions")->items().size(), 200u);
}

TEST(AiQuestionBank, EachSingleMutationMakesTheAuditInvalid) {
    zedo::testing::TempDir root;
    const Value full = zedo::testing::make_ai_question_bank(root.path());
    using Mutation = std::function<void(Value&)>;
    // Each case gives a name, a mutation, the report key to inspect and its expected JSON. An
    // expected "[]" shows that the named list stays empty although the audit fails: a moved
    // category leaves the record itself valid, and a removed question creates no duplicate id.
    const std::tuple<const char*, Mutation, const char*, const char*> cases[] = {
        {"category moved",
         [](Value& b) { record(b, "multiple_choice_questions", 0).as_map().set(Value("knowledge_point"), Value("安全：人工智能的赋能与影响")); },
         "invalid_records", "[]"},
        {"same id in single and fill",
         [](Value& b) { record(b, "comprehensive_fill_questions", 0).as_map().set(Value("internal_id"), Value(5)); },
         "duplicate_internal_ids", "[5]"},
        {"missing image twice",
         [](Value& b) {
             // Two questions name the same absent image, yet the report lists the path once.
             record(b, "comprehensive_fill_questions", 0).as_map().set(Value("question_image"), Value("assets/none.png"));
             record(b, "comprehensive_fill_questions", 1).as_map().set(Value("question_image"), Value("assets/none.png"));
         },
         "missing_images", R"(["assets/none.png"])"},
        {"bad score", [](Value& b) { record(b, "single_choice_questions", 3).as_map().set(Value("score"), Value(2)); },
         "invalid_records",
         R"([{"collection":"single_choice_questions","errors":["score"],"internal_id":4,"ordinal":4}])"},
        {"schema", [](Value& b) { b.as_map().set(Value("schema_version"), Value(1.0)); }, "schema_version", "1.0"},
        {"one fewer", [](Value& b) { b.as_map()["single_choice_questions"].items().pop_back(); }, "duplicate_internal_ids", "[]"},
    };
    for (const auto& [name, mutate, key, expected] : cases) {
        // Works on a copy so that mutations do not add up; otherwise the last case would still
        // show the duplicate id 5 from the second.
        Value bank = full;
        mutate(bank);
        const Value report = audit_ai_question_bank(bank, root.path());
        EXPECT_FALSE(report.get("valid")->as_bool()) << name;
        EXPECT_EQ(dumps_canonical(*report.get(key)), expected) << name;
    }
    // A bank that is not an object yields an invalid report rather than an exception.
    EXPECT_FALSE(audit_ai_question_bank(Value("x"), root.path()).get("valid")->as_bool());
}
