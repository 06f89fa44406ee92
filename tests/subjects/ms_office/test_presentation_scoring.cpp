#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "presentation_fixture.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsPresentationAssets;

std::int64_t units_of(const Value& value, const char* key)
{
    return value.get(key)->as_int64();
}

Value step_rules(const Value& question, int step)
{
    return Value::list({question.get("scoring_rules")->items()[step - 1]});
}

class MsPresentationScorerTest : public ::testing::Test {
protected:
    MsPresentationAssets assets;
    Value question = assets.question(3);

    Value score(const std::string& deck, const Value* rules = nullptr)
    {
        MsPresentationScorer scorer(question, assets.root());
        return scorer.score(MsPresentationAssets::deck(deck), rules);
    }
};

TEST_F(MsPresentationScorerTest, AByteExactFullAnswerEarnsEverythingWithoutReadingAModel)
{
    // The reference answers are broken: a model read of them would fail.
    for (const char* folder : {"steps/p1a", "steps/p2a"}) {
        std::ofstream(assets.root() / folder / "deck.pptx", std::ios::trunc) << "broken";
    }
    const Value result = score("step2");
    EXPECT_EQ(units_of(result, "earned_units"), 1500);
    EXPECT_EQ(units_of(result, "max_units"), 1500);
    const Value::Items& rows = result.get("rows")->items();
    ASSERT_EQ(rows.size(), 3U);
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(rows[index].get("knowledge_point")->as_text(), "演示文稿设置");
        EXPECT_EQ(rows[index].get("candidate_answer")->as_text(), "匹配 1/1 项演示文稿设置状态");
        EXPECT_EQ(rows[index].get("step_id")->as_text(), "Q003-S0" + std::to_string(index + 1));
    }
    EXPECT_EQ(rows[2].get("rule_id")->as_text(), "MSPRESENT-Q003-RESIDUAL");
    EXPECT_TRUE(rows[2].get("step_id")->is_null());
    EXPECT_EQ(rows[2].get("candidate_answer")->as_text(), "一致");
    EXPECT_EQ(units_of(rows[2], "earned_units"), 100);
}

TEST_F(MsPresentationScorerTest, StepOneOutcomesOnLibreOfficeDecks)
{
    const Value rules = step_rules(question, 1);
    const Value right = score("step1", &rules);
    EXPECT_EQ(units_of(right, "earned_units"), 700);
    EXPECT_EQ(units_of(right, "max_units"), 700);  // a step score shows no residual
    for (const Value& row : right.get("rows")->items()) {
        EXPECT_EQ(row.get("logic")->as_text(), "单一");
        EXPECT_NE(row.get("rule_id")->as_text(), "MSPRESENT-Q003-RESIDUAL");
    }
    // Reworded title without the rectangle: part of the step.
    const Value half = score("half", &rules);
    EXPECT_GT(units_of(half, "earned_units"), 0);
    EXPECT_LT(units_of(half, "earned_units"), 700);
    EXPECT_EQ(units_of(score("before", &rules), "earned_units"), 0);
    // The same edits on another slide leave the first slide's changed values unmatched.
    EXPECT_LT(units_of(score("other_slide", &rules), "earned_units"), units_of(half, "earned_units"));
}

TEST_F(MsPresentationScorerTest, ResidualRowsFollowTheWholeRuleList)
{
    const Value undone = score("before");
    const Value::Items& rows = undone.get("rows")->items();
    EXPECT_EQ(rows.back().get("candidate_answer")->as_text(), "不一致");
    EXPECT_EQ(units_of(rows.back(), "earned_units"), 0);
    EXPECT_EQ(units_of(undone, "max_units"), 1500);

    // A negative residual is taken off the last row; the maximum stays 1500.
    base::Map& map = question.as_map();
    map.set("unassigned_score_units", Value(-40));
    for (Value& rule : map.find("scoring_rules")->items()) {
        rule.as_map().set("score_units", Value(770));
    }
    const Value done = score("step2");
    EXPECT_EQ(units_of(done, "max_units"), 1500);
    EXPECT_EQ(units_of(done, "earned_units"), 1500);
    EXPECT_EQ(units_of(done.get("rows")->items().back(), "max_units"), 730);

    // A single-step question's step score is the whole rule list, residual included.
    const Value first = question.get("scoring_rules")->items()[0];
    map.set("scoring_rules", Value::list({first}));
    map.set("unassigned_score_units", Value(100));
    const Value single = score("step1", &*question.get("scoring_rules"));
    EXPECT_EQ(single.get("rows")->items().back().get("rule_id")->as_text(), "MSPRESENT-Q003-RESIDUAL");
}

TEST_F(MsPresentationScorerTest, CreatedFromScratchEveryValueOfTheAnswerCountsButWhatAFreshRecordHolds)
{
    Value rule = question.get("scoring_rules")->items()[0];
    rule.as_map().set("reference_material_dir", Value("scratch"));
    rule.as_map().set("reference_answer_dir", Value("materials/q"));
    const Value rules = Value::list({rule});
    const Value built = score("before", &rules);
    EXPECT_EQ(units_of(built, "earned_units"), 700);
    std::int64_t expected = 0;
    for (const Value& row : built.get("rows")->items()) {
        const std::string answer = row.get("candidate_answer")->as_text();
        expected += std::stoll(answer.substr(answer.find('/') + 1));
    }
    // Null leaves equal missing ones, and what a fresh slide, shape or run holds anyway (a flag that is off, an
    // advance on a click, its place) is no change: every other leaf of the answer is one.
    const std::size_t leaves = ms_diff::non_null_leaves(flattened_presentation(MsPresentationAssets::deck("before")));
    EXPECT_GT(expected, 0);
    EXPECT_LT(static_cast<std::size_t>(expected), leaves);
    // A reworded title misses a few of the text values; shares round, so only the counts show it.
    const Value other = score("half", &rules);
    bool short_of_expected = false;
    for (const Value& row : other.get("rows")->items()) {
        const std::string answer = row.get("candidate_answer")->as_text();
        const std::string counts = answer.substr(answer.find(' ') + 1, answer.rfind(' ') - answer.find(' ') - 1);
        short_of_expected |= counts.substr(0, counts.find('/')) != counts.substr(counts.find('/') + 1);
    }
    EXPECT_TRUE(short_of_expected);
}

TEST_F(MsPresentationScorerTest, MissingRefusedAndEscapingFilesFail)
{
    MsPresentationScorer scorer(question, assets.root());
    testing::TempDir folder;
    const fs::path missing = folder / "deck.pptx";
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(missing); }, "scored"),
              "candidate presentation is missing: " + (fs::canonical(folder.path()) / "deck.pptx").string());
    std::ofstream(missing) << "not a presentation";
    EXPECT_THROW(scorer.score(missing), base::ValueError);

    fs::remove(assets.root() / "steps/p2a/deck.pptx");
    const Value second = step_rules(question, 2);
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(MsPresentationAssets::deck("step1"), &second); }, "scored"),
              "candidate presentation is missing: " +
                  (fs::canonical(assets.root()) / "steps/p2a/deck.pptx").make_preferred().string());
    Value rule = question.get("scoring_rules")->items()[0];
    rule.as_map().set("reference_answer_dir", Value("../elsewhere"));
    const Value rules = Value::list({rule});
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(MsPresentationAssets::deck("step1"), &rules); }, "scored"),
              "reference presentation escaped the application root");
}

// The references are read together with the candidate, yet an error comes out where reading them one after
// the other raises it: a refused answer of the second step fails the score with the reader's own message, and
// when the first step's answer is missing that comes first, the second's refusal unseen.
TEST_F(MsPresentationScorerTest, ReferencesReadTogetherFailInScoreOrder)
{
    const fs::path second = assets.root() / "steps/p2a/deck.pptx";
    std::ofstream(second, std::ios::trunc) << "broken";
    const std::string refused = testing::value_error_message([&] { flattened_presentation(second); }, "read");
    ASSERT_NE(refused, "read");
    {
        MsPresentationScorer scorer(question, assets.root());
        EXPECT_EQ(testing::value_error_message([&] { scorer.score(MsPresentationAssets::deck("step1")); }, "scored"),
                  refused);
    }
    fs::remove(assets.root() / "steps/p1a/deck.pptx");
    MsPresentationScorer scorer(question, assets.root());
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(MsPresentationAssets::deck("step1")); }, "scored"),
              "candidate presentation is missing: " +
                  (fs::canonical(assets.root()) / "steps/p1a/deck.pptx").make_preferred().string());
}

// The placeholders of one slide as PowerPoint, LibreOffice and a placeholder of another role write them: the
// title and body of each read the same, the picture placeholder keeps its role, loose shapes are left as they are.
TEST(MsPresentationModel, PlaceholdersReadTheSameFromEveryProgram)
{
    const auto normalised = [](const char* shapes) {
        Value tree = base::json::parse(std::string(R"({"slides": [{"shapes": )") + shapes + "}]}");
        normalise_placeholders(tree);
        return base::json::dumps_canonical(*tree.get("slides")->items()[0].get("shapes"));
    };
    const char* office = R"([{"name": "标题 1", "placeholder_type": "title", "placeholder_index": null, "shape_type": "sp"},
        {"name": "内容占位符 2", "placeholder_type": null, "placeholder_index": 1, "shape_type": "sp"}])";
    const char* libreoffice = R"([{"name": "PlaceHolder 1", "placeholder_type": "title", "placeholder_index": null,
        "shape_type": "rect"}, {"name": "PlaceHolder 2", "placeholder_type": null, "placeholder_index": 0,
        "shape_type": "rect"}])";
    EXPECT_EQ(normalised(office), normalised(libreoffice));
    EXPECT_EQ(normalised(office), R"([{"placeholder_index":null,"placeholder_type":"title","shape_type":null},)"
                                  R"({"placeholder_index":null,"placeholder_type":"body","shape_type":null}])");
    EXPECT_EQ(normalised(R"([{"name": "a", "placeholder_type": "ctrTitle", "shape_type": "ellipse"},
                             {"name": "b", "placeholder_type": "pic", "placeholder_index": 2}])"),
              R"([{"placeholder_index":null,"placeholder_type":"title","shape_type":"ellipse"},)"
              R"({"placeholder_index":null,"placeholder_type":"pic"}])");
    const char* loose = R"([{"name":"文本 1","placeholder_index":null,"placeholder_type":null,"shape_type":"rect"}])";
    EXPECT_EQ(normalised(loose), loose);
}

TEST(MsPresentationCategory, PathsFallIntoTheirDetailCategory)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"slides", "0", "shapes", "1", "text", "animation", "effect"}, "动画"},
        {{"slides", "0", "timing", "x"}, "动画"},
        {{"slides", "0", "transition", "type"}, "切换"},
        {{"media", "0", "content_type"}, "音视频"},
        {{"slides", "0", "shapes", "2", "smartart", "nodes"}, "SmartArt"},
        {{"slides", "0", "shapes", "2", "table", "rows"}, "表格与图表"},
        {{"slides", "0", "shapes", "2", "paragraphs", "0"}, "文本与段落"},
        {{"slides", "0", "background", "color"}, "背景"},
        {{"slides", "0", "shapes", "2", "x"}, "图片与形状"},
        {{"masters", "0", "name"}, "版式与母版"},
        {{"themes", "0", "name"}, "主题"},
        {{"slide_size", "cx"}, "放映与页面设置"},
        {{"slides", "0", "hidden"}, "幻灯片结构"},
    };
    for (const auto& [components, category] : cases) {
        const ms_diff::Path path(components.begin(), components.end());
        EXPECT_EQ(ms_presentation_category(path), category) << components.back();
    }
}

} // namespace
} // namespace zedo::subjects
