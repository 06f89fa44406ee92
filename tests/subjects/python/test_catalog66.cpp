/*
 * Pins down how a loosely written catalogue is turned into a complete one with fixed defaults.
 * Each test parses a small raw catalogue, runs it through the normalizer and compares parts of the
 * result, often as canonical JSON text so that a whole subtree is checked at once. The helpers
 * narrow the result to the question bank or its choice questions, which lets a test spell out just
 * the input it is about. Expected ids, scores and sessions are literal values, so a changed
 * default shows up here.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "subjects/python/catalog66.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using zedo::subjects::normalize_python66_catalog;

namespace {

Value bank_of(const std::string& raw_catalog) {
    // The pointer from `get` leads into a temporary catalogue, so the bank is returned by value
    // before that temporary goes away.
    return *normalize_python66_catalog(parse(raw_catalog)).get("python_question_bank");
}

Value choices_of(const std::string& raw_choices) {
    // The argument must be the text of a complete JSON array, as it is pasted in as the value of
    // `choice_questions`.
    return *bank_of(R"({"python_question_bank": {"choice_questions": )" + raw_choices + "}}").get("choice_questions");
}

std::string canonical(const Value* value) {
    // A missing member becomes the bare word absent, which no JSON value prints as, so a
    // comparison fails with a readable message instead of following a null pointer.
    return value == nullptr ? "absent" : dumps_canonical(*value);
}

} // namespace

TEST(Python66Catalog, EmptyCatalogueGetsTheDefaultsPlusOther) {
    const Value catalog = normalize_python66_catalog(parse(R"({"levels": ["二级"]})"));
    EXPECT_EQ(canonical(catalog.get("levels")), R"(["二级"])");
    const Value& home = *catalog.get("python_home");
    EXPECT_EQ(home.get("feature_groups")->items().size(), 4u);
    EXPECT_EQ(home.get("feature_groups")->items()[2].get("icon")->as_text(), "mock_exam");
    const Value& bank = *catalog.get("python_question_bank");
    EXPECT_EQ(canonical(bank.get("chapters")),
              R"([{"knowledge_points":["计算机系统","数据结构与算法","程序设计与软件工程","数据库设计基础"],"name":"公共基础"},)"
              R"({"knowledge_points":["基础","控制","函数","组合","文件","生态"],"name":"Python语言"}])");
    // The two default chapters supply 4 + 6 = 10 points, and the catch-all entry at the end makes
    // 11.
    EXPECT_EQ(bank.get("knowledge_points")->items().size(), 11u);
    EXPECT_EQ(bank.get("knowledge_points")->items().back().as_text(), "其他");
    for (const char* key : {"choice_questions", "basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        // The lists must be present and empty; a missing one would print as absent and fail.
        EXPECT_EQ(canonical(bank.get(key)), "[]") << key;
    }
}

TEST(Python66Catalog, HomeGroupsDropUntitledAndDefaultIconsByRawPosition) {
    // Carousel entries are trimmed, blanks are dropped and the number 7 turns into text. The
    // untitled first group matters: it is removed, yet the groups after it still take the icons of
    // their raw positions.
    const Value home = *normalize_python66_catalog(parse(R"({"python_home": {"qr_image": " q.png ",
        "carousel_images": [" a.png ", "", 7],
        "feature_groups": [{"title": ""}, {"title": " T ", "buttons": [" x ", ""]}, {"title": "U", "icon": " "},
                           {"title": "V"}, {"title": "W", "icon": "mine"}]}})"))
                           .get("python_home");
    // T sits at raw index 1 and gets "chapter", U at 2 gets "mock_exam" because its icon is blank,
    // and V at 3 gets "settings". W keeps its own icon. Counting after the removal would shift
    // these defaults by one.
    EXPECT_EQ(canonical(&home),
              R"({"carousel_images":["a.png","7"],"feature_groups":[)"
              R"({"buttons":["x"],"icon":"chapter","icon_image":"","title":"T"},)"
              R"({"buttons":[],"icon":"mock_exam","icon_image":"","title":"U"},)"
              R"({"buttons":[],"icon":"settings","icon_image":"","title":"V"},)"
              R"({"buttons":[],"icon":"mine","icon_image":"","title":"W"}],"qr_image":"q.png"})");
}

TEST(Python66Catalog, ChapterButtonsLimitTheChapters) {
    // The two base chapters stay although no button names them, the third is dropped because no
    // button does, and button titles without a chapter are added as new ones.
    const Value bank = bank_of(R"({"python_home": {"feature_groups": [{"title": "章节练习", "buttons": ["单选题", "综合题"]}]},
        "python_question_bank": {"chapters": [{"name": "公共基础"}, {"name": "Python语言"}, {"name": "其它章"}]}})");
    std::vector<std::string> names;
    for (const auto& chapter : bank.get("chapters")->items()) {
        names.push_back(chapter.get("name")->as_text());
    }
    // Order is part of the check: existing chapters come first, then the added ones in button
    // order.
    EXPECT_EQ(names, (std::vector<std::string>{"公共基础", "Python语言", "单选题", "综合题"}));
}

TEST(Python66Catalog, ChoiceRecordRules) {
    // One row is a raw choice question, the member to look at and the canonical JSON expected
    // there, so expected strings carry their own quotes.
    struct Case {
        const char* raw;
        const char* key;
        const char* expected;
    };
    // Labels and answers are upper-cased, and an option known just by its image still gets an
    // empty text. Sessions split on full-width commas and semicolons: "77，78；abc" keeps 77 and 78,
    // while "abc" alone leaves nothing and falls back to 77. An unreadable score becomes 1, and
    // "2.0" becomes the integer 2. `correct` wins over `answer`. A reference answer is put before
    // the analysis unless the analysis already has that heading. An unknown knowledge point lands
    // in the first chapter.
    const Case cases[] = {
        {R"({"title": "t", "options": [{"label": " a ", "text": "x"}]})", "options", R"({"A":"x"})"},
        {R"({"title": "t", "option_c_image": "c.png"})", "options", R"({"C":""})"},
        {R"({"title": "t", "option_c_image": "c.png"})", "option_images", R"({"C":"c.png"})"},
        {R"({"title": "t"})", "options", R"({"A":"","B":"","C":"","D":""})"},
        {R"({"title": "t", "exam_sessions": "77，78；abc"})", "exam_sessions", "[77,78]"},
        {R"({"title": "t", "exam_sessions": "abc"})", "exam_sessions", "[77]"},
        {R"({"title": "t", "source": {"exam_sessions": [76]}})", "exam_sessions", "[76]"},
        {R"({"title": "t", "score": "2.0"})", "score", "2"},
        {R"({"title": "t", "score": "many"})", "score", "1"},
        {R"({"title": "t", "score": 1.5})", "score", "1.5"},
        {R"({"title": "t", "answer": "a；b"})", "correct_answers", R"(["A","B"])"},
        {R"({"title": "t", "correct": ["c", " "], "answer": "a"})", "correct_answers", R"(["C"])"},
        {R"({"title": "t", "type": "多选题"})", "question_type", R"("多选")"},
        {R"({"title": "t", "question_type": "判断题"})", "question_type", R"("单选")"},
        {R"({"stem": " s "})", "title", R"("s")"},
        {R"({"title": "t", "analysis": "a", "reference_answer": "B"})", "analysis", R"("【参考答案】B\n【解析】a")"},
        {R"({"title": "t", "analysis": "【参考答案】C", "reference_answer": "B"})", "analysis", R"("【参考答案】C")"},
        {R"({"title": "t", "source": "来源"})", "source_text", R"("来源")"},
        {R"({"title": "t", "knowledge_point": "函数"})", "chapter", R"("Python语言")"},
        {R"({"title": "t", "knowledge_point": "新点"})", "chapter", R"("公共基础")"},
    };
    for (const auto& c : cases) {
        const Value choices = choices_of(std::string("[") + c.raw + "]");
        // A dropped record must stop the test here, since the next line reads element 0.
        ASSERT_EQ(choices.items().size(), 1u) << c.raw;
        EXPECT_EQ(canonical(choices.items()[0].get(c.key)), c.expected) << c.raw;
    }
}

TEST(Python66Catalog, RecordKeysAndTagsAreExact) {
    // Title and stem are both given, and `source` is an object without sessions, so the record has
    // to settle on one title and use the default session.
    const Value record = choices_of(R"([{"title": "t", "stem": "x", "source": {"a": 1}}])").items()[0];
    std::vector<std::string> keys;
    for (const auto& entry : record.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    // The comparison covers order as well as names, and it shows that the raw `stem` and `source`
    // members do not survive into the record.
    EXPECT_EQ(keys, (std::vector<std::string>{"internal_id", "title", "question_image", "question_type", "options",
                                              "option_images", "score", "correct_answers", "analysis",
                                              "analysis_image", "chapter", "knowledge_point", "exam_sessions",
                                              "source_text", "tags"}));
    // Tags repeat the values after defaulting, such as session 77 and the catch-all knowledge
    // point, not the raw input.
    EXPECT_EQ(canonical(record.get("tags")),
              R"({"category":"choice_question","chapter":"公共基础","exam_sessions":[77],"knowledge_point":"其他",)"
              R"("question_type":"单选","subject":"二级Python语言程序设计"})");
}

TEST(Python66Catalog, DefaultIdsCountDroppedEntries) {
    // An image alone is enough to keep a question, but an analysis alone is not, and the bare
    // number 5 is dropped too.
    const Value choices = choices_of(R"([{"title": "a"}, {"analysis": "no title"}, {"question_image": "q.png"}, 5])");
    ASSERT_EQ(choices.items().size(), 2u);
    EXPECT_EQ(choices.items()[0].get("internal_id")->as_text(), "7704");
    // Ids follow the raw position: index 0 gives 7704 and index 2 gives 7706, with 7705 used up by
    // the dropped entry. Numbering the kept records instead would give 7705 here.
    EXPECT_EQ(choices.items()[1].get("internal_id")->as_text(), "7706");
}

TEST(Python66Catalog, NewKnowledgePointJoinsItsChapterAndTheList) {
    // The chapter is named in the question, so the new point goes to that chapter and not to the
    // first one, where an unknown point without a chapter would end up.
    const Value bank = bank_of(R"({"python_question_bank": {"choice_questions": [
        {"title": "a", "chapter": "Python语言", "knowledge_point": "新点"}]}})");
    EXPECT_EQ(canonical(bank.get("chapters")->items()[1].get("knowledge_points")),
              R"(["基础","控制","函数","组合","文件","生态","新点"])");
    EXPECT_EQ(bank.get("knowledge_points")->items().back().as_text(), "新点");
}

TEST(Python66Catalog, ProgrammingListsUseTheirOwnDefaults) {
    // Each list gets one record that exercises its fallbacks: an unreadable score, sessions given
    // under `exam_versions`, and a blank material id.
    const Value bank = bank_of(R"({"python_question_bank": {
        "basic_operation_questions": [{"title": ""}, {"title": "b", "score": "x"}],
        "simple_application_questions": [{"title": "s", "exam_versions": "60"}],
        "comprehensive_application_questions": [{"title": "c", "internal_id": " 9 ", "material_internal_id": ""}]}})");
    const Value& basic = bank.get("basic_operation_questions")->items()[0];
    EXPECT_EQ(canonical(basic.get("score")), "5");
    // The untitled entry before this one is gone from the result but still counts, so the second
    // raw entry has id 20055.
    EXPECT_EQ(basic.get("internal_id")->as_text(), "20055");
    EXPECT_EQ(basic.get("candidate_folder")->as_text(), "C:\\ZEDO_KSWJJ\\1163386350592016");
    EXPECT_EQ(canonical(basic.get("exam_sessions")), "[77]");
    EXPECT_EQ(basic.get("tags")->get("category")->as_text(), "basic_operation");
    const Value& simple = bank.get("simple_application_questions")->items()[0];
    EXPECT_EQ(canonical(simple.get("exam_sessions")), "[60]");
    EXPECT_EQ(simple.get("knowledge_point")->as_text(), "简单应用题");
    const Value& comprehensive = bank.get("comprehensive_application_questions")->items()[0];
    EXPECT_EQ(comprehensive.get("internal_id")->as_text(), "9");
    // The id " 9 " is trimmed first, and the blank material id then takes over the trimmed value.
    EXPECT_EQ(comprehensive.get("material_internal_id")->as_text(), "9");
    EXPECT_EQ(canonical(comprehensive.get("score")), "20");
}

TEST(Python66Catalog, InputIsNotChangedAndOtherMembersAreKept) {
    const Value raw = parse(R"({"x": {"y": 1}, "python_question_bank": {"extra": 1, "choice_questions": [{"title": "t"}]}})");
    // The text is taken before the call so that a change made to the input in place would show in
    // the comparison.
    const std::string before = dumps_canonical(raw);
    const Value result = normalize_python66_catalog(raw);
    EXPECT_EQ(dumps_canonical(raw), before);
    EXPECT_EQ(canonical(result.get("x")), R"({"y":1})");
    // Unknown members are kept at the top level of the catalogue, but inside the question bank
    // they are dropped.
    EXPECT_EQ(result.get("python_question_bank")->get("extra"), nullptr);
}
