// The Python paper's configuration, random draws and set papers on generated banks. Draws are random: the
// tests check their properties and that one seed always gives one draw.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "base/json.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"

namespace zedo::mock_exam {
namespace {

using testing::bank_items;
using testing::counts_config;
using testing::python_catalog;

// Gives the message of a refused draw, or an empty string when the draw succeeds. Other exception
// types pass through and fail the test.
std::string draw_error(const Value& catalog, const Value& config = Value())
{
    try {
        draw_mock_exam(catalog, seeded_random(1), config);
    } catch (const PaperDrawError& error) {
        return error.what();
    }
    return "";
}

// Looks the id up in the catalogue itself, so the quota check does not rely on what the draw
// reports. An unknown id gives an empty string, which matches no quota.
std::string point_of(const Value& catalog, const std::string& id)
{
    for (const Value& record : catalog.get("python_question_bank")->get("choice_questions")->items()) {
        if (record.get("internal_id")->as_text() == id)
            return record.get("knowledge_point")->as_text();
    }
    return "";
}

TEST(PythonDraw, StandardPaperFollowsTheQuotasAndTheSeed)
{
    const Value catalog = python_catalog(2);
    const PythonPaperDraw draw = draw_mock_exam(catalog, seeded_random(42));
    // The standard paper has 40 choice, 3 basic, 2 simple and 1 comprehensive question, 46 in all.
    ASSERT_EQ(draw.question_ids.size(), 46u);
    EXPECT_EQ(std::set<std::string>(draw.question_ids.begin(), draw.question_ids.end()).size(), 46u);
    // Runs on across all quotas, because the choice ids must come in quota order: first every
    // question of one knowledge point, then the next.
    std::size_t at = 0;
    for (const auto& quota : detail::CHOICE_QUOTAS) {
        for (std::int64_t k = 0; k < quota.count; ++k)
            EXPECT_EQ(point_of(catalog, draw.choice_ids[at++]), quota.knowledge_point);
    }
    // One basic question from each position group (b0/b3, b1/b4, b2/b5), then 10 and 15 points.
    for (std::size_t g = 0; g < 3; ++g) {
        // Drops the leading "b" and takes the position modulo 3: b4 gives 4 % 3 = 1 and so belongs
        // in the second place.
        const int index = std::stoi(draw.basic_ids[g].substr(1));
        EXPECT_EQ(index % 3, static_cast<int>(g));
    }
    EXPECT_EQ(draw.simple_ids[0].substr(0, 4), "s10_");
    EXPECT_EQ(draw.simple_ids[1].substr(0, 4), "s15_");

    EXPECT_EQ(draw_mock_exam(catalog, seeded_random(42)).question_ids, draw.question_ids);
    std::set<std::vector<std::string>> seen;
    for (std::uint64_t seed = 0; seed < 8; ++seed)
        seen.insert(draw_mock_exam(catalog, seeded_random(seed)).question_ids);
    // Asks only for two different papers among eight seeds, since some seeds may happen to agree.
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(draw_mock_exam(catalog).question_ids.size(), 46u);
}

TEST(PythonDraw, ShortagesNameTheirLabel)
{
    // With 0 spare records each knowledge point holds exactly its quota, so a draw must still
    // succeed when it takes everything.
    Value exact = python_catalog(0);
    EXPECT_EQ(draw_mock_exam(exact, seeded_random(3)).choice_ids.size(), 40u);

    Value short_point = python_catalog(0);
    // bank_items gives a reference into the catalogue, so this erases the record there. The point
    // needs 2 and keeps 1.
    bank_items(short_point, "choice_questions").erase(bank_items(short_point, "choice_questions").begin());
    EXPECT_EQ(draw_error(short_point), "选择题/计算机系统题库数量不足：需要2题，实际1题");

    Value unusable = python_catalog(0);
    // The record stays in the bank, but with a single option it is not usable. The shortage must
    // therefore count usable records, giving the same message as a deleted one.
    bank_items(unusable, "choice_questions")[0].as_map().set("options", Value(base::Map{{"A", "x"}}));
    EXPECT_EQ(draw_error(unusable), "选择题/计算机系统题库数量不足：需要2题，实际1题");

    EXPECT_EQ(draw_error(python_catalog(1, 2)), "基本操作题题库数量不足");
    EXPECT_EQ(draw_error(python_catalog(1, 6, 2, 0)), "综合应用题/20分题库数量不足：需要1题，实际0题");
    Value no_fifteens = python_catalog();
    auto& simple = bank_items(no_fifteens, "simple_application_questions");
    // Removes all 15-point records and leaves the 10-point ones, which shows that each score level
    // is checked separately.
    simple.erase(std::remove_if(simple.begin(), simple.end(),
                                [](const Value& r) { return r.get("score")->as_int64() == 15; }),
                 simple.end());
    EXPECT_EQ(draw_error(no_fifteens), "简单应用题/15分题库数量不足：需要1题，实际0题");
}

TEST(PythonDraw, LargestRemainderQuotas)
{
    struct Case {
        std::vector<std::int64_t> sizes;
        std::int64_t count;
        std::vector<std::int64_t> quotas;
    };
    // Each share is count times size over the total, rounded down, and leftover places go to the
    // largest fractions, the earlier entry winning a tie. Sizes 5, 3, 2 with count 5 give 2.5, 1.5
    // and 1.0, so 2, 1, 1 and the last place to the first: 3, 1, 1.
    const std::vector<Case> cases = {
        {{10, 10, 10}, 4, {2, 1, 1}},
        {{5, 3, 2}, 5, {3, 1, 1}},
        {{1, 1, 8}, 10, {1, 1, 8}},
        {{0, 4}, 2, {0, 2}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(detail::largest_remainder_quotas(test.sizes, test.count, "x"), test.quotas);
    // Two records cannot fill three places, so this must throw and not return short quotas.
    EXPECT_THROW(detail::largest_remainder_quotas({1, 1}, 3, "选择题"), PaperDrawError);
}

TEST(PythonDraw, ConfiguredCountsInterleaveTheSimpleQuestions)
{
    const Value catalog = python_catalog(2, 9, 3, 3);
    const PythonPaperDraw draw = draw_mock_exam(catalog, seeded_random(7), counts_config(12, 4, 3, 2));
    EXPECT_EQ(draw.choice_ids.size(), 12u);
    EXPECT_EQ(draw.basic_ids.size(), 4u);
    ASSERT_EQ(draw.simple_ids.size(), 3u);
    // Scores alternate from 10, so three simple questions are worth 10, 15 and 10. The two tens
    // must differ.
    EXPECT_EQ(draw.simple_ids[0].substr(0, 4), "s10_");
    EXPECT_EQ(draw.simple_ids[1].substr(0, 4), "s15_");
    EXPECT_EQ(draw.simple_ids[2].substr(0, 4), "s10_");
    EXPECT_NE(draw.simple_ids[0], draw.simple_ids[2]);
    EXPECT_EQ(draw.question_ids.size(), 21u);
    EXPECT_EQ(draw_error(catalog, counts_config(12, 10, 1, 1)), "基本操作题题库数量不足：需要10题，实际9题");

    Value duplicated = python_catalog(2, 9, 3, 3);
    // The clash is forced whatever the seed: cutting the basic bank to one record makes b0
    // certain, and drawing all 3 comprehensive records takes the one renamed to b0.
    bank_items(duplicated, "comprehensive_application_questions")[0].as_map().set("internal_id", "b0");
    bank_items(duplicated, "basic_operation_questions").resize(1);
    EXPECT_EQ(draw_error(duplicated, counts_config(12, 1, 1, 3)), "抽题结果包含重复题目，题库题号须唯一");
}

TEST(PythonConfig, NormalisesSectionsAndRefusesBadCounts)
{
    const Value config = python_exam_config(counts_config(40, 3, 3, 1));
    const auto& sections = config.get("sections")->items();
    // Three simple questions alternate 10, 15 and 10, which makes 35. That is 10 above the
    // standard 25, so the total rises from 100 to 110.
    EXPECT_EQ(sections[2].get("section_score")->as_int64(), 35);
    EXPECT_EQ(sections[2].get("bank_key")->as_text(), "simple_application_questions");
    EXPECT_EQ(config.get("total_score")->as_int64(), 110);
    EXPECT_EQ(config.get("duration_minutes")->as_int64(), 60);
    EXPECT_EQ(python_exam_config().get("total_score")->as_int64(), 100);

    const std::vector<std::pair<Value, const char*>> cases = {
        {base::json::parse(R"({"sections": [{"code": "choice"}]})"), "二级Python模拟考试须包含四种完整题型"},
        {base::json::parse(R"({"duration_minutes": true})"), "模拟考试时长须为1至600分钟的整数"},
        {counts_config(0, 3, 2, 1), "选择题题量须为1至100的整数"},
        {counts_config(100, 100, 2, 1), "模拟考试总题量不能超过200题"},
    };
    // The last case keeps every section within 100 but sums to 100 + 100 + 2 + 1 = 203, so only
    // the limit on the whole paper can refuse it.
    for (const auto& [bad, message] : cases) {
        try {
            python_exam_config(bad);
            // Reached only when a bad configuration is accepted; without it such a case would pass
            // silently.
            ADD_FAILURE() << message;
        } catch (const PythonPaperError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    ::setenv("KARVO_ZEDO_PYTHON_EXAM_TEST_MINUTES", "2", 1);
    // The environment value wins over the usual 60 minutes. It is unset straight afterwards
    // because it would otherwise change the duration in later tests of the same process.
    EXPECT_EQ(python_exam_config(counts_config(40, 3, 2, 1)).get("duration_minutes")->as_int64(), 2);
    ::unsetenv("KARVO_ZEDO_PYTHON_EXAM_TEST_MINUTES");
}

TEST(PythonSets, CountsAndPapersOfNumberedSets)
{
    const Value catalog = python_catalog(2, 7, 3, 2);
    const Value counts = custom_set_counts(catalog);
    // Only full sets count: 7 basic questions in sets of 3 make 2, and the seventh is left over.
    EXPECT_EQ(counts.get("basic")->as_int64(), 2);
    EXPECT_EQ(counts.get("choice:计算机系统")->as_int64(), 2);     // 4 records, sets of 2
    EXPECT_EQ(counts.get("choice:数据结构与算法")->as_int64(), 1); // 5 records, sets of 3
    EXPECT_EQ(counts.get("simple")->as_int64(), 3);
    EXPECT_EQ(counts.get("comprehensive")->as_int64(), 2);

    // Set numbers start at 1, so basic set 2 begins at position (2 - 1) * 3 = 3 and takes b3 to
    // b5. Parts that are not selected use set 1, hence c0 as the first choice question.
    const PythonPaperDraw second = build_custom_paper(catalog, base::json::parse(R"({"basic": 2, "simple": 3})"));
    EXPECT_EQ(second.basic_ids, (std::vector<std::string>{"b3", "b4", "b5"}));
    EXPECT_EQ(second.simple_ids, (std::vector<std::string>{"s10_2", "s15_2"}));
    EXPECT_EQ(second.choice_ids[0], "c0");
    EXPECT_EQ(second.question_ids.size(), 46u);
    ASSERT_TRUE(second.config);
    EXPECT_EQ(second.config->get("total_score")->as_int64(), 100);

    const auto refusal = [&](const char* selections, const Value& config = Value()) {
        try {
            build_custom_paper(catalog, base::json::parse(selections), config);
        } catch (const PaperDrawError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // A third basic set would need b6 to b8, but the bank ends at b6.
    EXPECT_EQ(refusal(R"({"basic": 3})"), "基本操作题不存在第3套");
    EXPECT_EQ(refusal(R"({"choice:计算机系统": 0})"), "选择题/计算机系统不存在第0套");

    const Value config = counts_config(10, 2, 3, 1);
    const Value configured = custom_set_counts(catalog, config);
    EXPECT_EQ(configured.get("choice")->as_int64(), 6);   // 60 usable records in sets of 10
    EXPECT_EQ(configured.get("basic")->as_int64(), 3);    // 7 in sets of 2
    // The scarcer level decides: 3 tens give one full pair, while 3 fifteens would give three
    // sets, so the count is 1.
    EXPECT_EQ(configured.get("simple")->as_int64(), 1);   // 3 tens in pairs, 3 fifteens singly
    const PythonPaperDraw custom = build_custom_paper(catalog, base::json::parse(R"({"choice": 2})"), config);
    // With 10 questions a set, set 2 starts at (2 - 1) * 10, so its first id is c10.
    EXPECT_EQ(custom.choice_ids.front(), "c10");
    EXPECT_EQ(custom.simple_ids, (std::vector<std::string>{"s10_0", "s15_0", "s10_1"}));
    // A second set would need s10_2 and s10_3, but the tens end at s10_2. The message names the
    // score level that ran out.
    EXPECT_EQ(refusal(R"({"simple": 2})", config), "简单应用题/10分不存在第2套");
}

} // namespace
} // namespace zedo::mock_exam
