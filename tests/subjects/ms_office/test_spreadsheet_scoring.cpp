#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/json.h"
#include "base/text.h"
#include "large_workbook.h"
#include "spreadsheet_fixture.h"
#include "subjects/ms_office/diff_score.h"
#include "subjects/ms_office/spreadsheet_scoring.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsSpreadsheetAssets;

std::int64_t units_of(const Value& value, const char* key)
{
    return value.get(key)->as_int64();
}

const Value& row_of(const Value& result, const std::string& category)
{
    for (const Value& row : result.get("rows")->items()) {
        if (row.get("knowledge_point")->as_text() == category) {
            return row;
        }
    }
    static const Value none = base::json::parse(R"({"correct": null, "earned_units": -1})");
    ADD_FAILURE() << "no row " << category;
    return none;
}

// The rules of one step of the fixture question.
Value step_rules(const Value& question, int step)
{
    return Value::list({question.get("scoring_rules")->items()[step - 1]});
}

class MsSpreadsheetScorerTest : public ::testing::Test {
protected:
    MsSpreadsheetAssets assets;
    Value question = assets.question(1);
    MsSpreadsheetScorer scorer{question, assets.root()};

    Value score_file(const std::string& workbook, const Value* rules = nullptr)
    {
        return scorer.score(MsSpreadsheetAssets::workbook(workbook).string(), rules);
    }
};

TEST_F(MsSpreadsheetScorerTest, FullAnswerEarnsEveryShareWithAllPathsMatched)
{
    const Value result = score_file("step3");
    EXPECT_EQ(units_of(result, "earned_units"), 2000);
    EXPECT_EQ(units_of(result, "max_units"), 2000);
    EXPECT_EQ(result.get("status")->as_text(), "correct");
    EXPECT_EQ(units_of(result, "wrong_count"), 0);
    std::int64_t ordinal = 0;
    for (const Value& row : result.get("rows")->items()) {
        EXPECT_EQ(units_of(row, "ordinal"), ++ordinal);
        EXPECT_TRUE(row.get("correct")->as_bool());
        const std::string answer = row.get("candidate_answer")->as_text();
        const std::string counts = answer.substr(answer.find(' ') + 1, answer.rfind(' ') - answer.find(' ') - 1);
        EXPECT_EQ(counts.substr(0, counts.find('/')), counts.substr(counts.find('/') + 1)) << answer;
    }
}

TEST_F(MsSpreadsheetScorerTest, StepOneOutcomesOnLibreOfficeWorkbooks)
{
    const Value rules = step_rules(question, 1);
    const Value right = score_file("step1", &rules);
    EXPECT_EQ(units_of(right, "earned_units"), 700);
    // The step added cell values and a bold font: at least two categories, which split the 700 units.
    ASSERT_GE(right.get("rows")->items().size(), 2U);
    EXPECT_EQ(right.get("rows")->items().front().get("requirement")->as_text(),
              "第1小题：完成" + right.get("rows")->items().front().get("knowledge_point")->as_text() + "设置");

    // Without the bold font the values still match and the font does not.
    const Value half = score_file("half", &rules);
    EXPECT_GT(units_of(half, "earned_units"), 0);
    EXPECT_LT(units_of(half, "earned_units"), 700);
    EXPECT_TRUE(row_of(half, "单元格内容").get("correct")->as_bool());
    EXPECT_FALSE(row_of(half, "字体格式").get("correct")->as_bool());

    const Value undone = score_file("before", &rules);
    EXPECT_EQ(units_of(undone, "earned_units"), 0);
    EXPECT_EQ(units_of(undone, "correct_count"), 0);
    EXPECT_EQ(undone.get("status")->as_text(), "wrong");

    // The step types values and sets a font: no formula of it is a change, so no row asks for one.
    for (const Value& row : right.get("rows")->items()) {
        EXPECT_NE(row.get("knowledge_point")->as_text(), "公式与函数");
    }

    // The same edits on Sheet2 leave every Sheet1 value unmatched; only incidental style numbers coincide.
    const Value elsewhere = score_file("other_sheet", &rules);
    EXPECT_EQ(units_of(row_of(elsewhere, "单元格内容"), "earned_units"), 0);
    EXPECT_LT(units_of(elsewhere, "earned_units"), 700 / 4);
}

TEST_F(MsSpreadsheetScorerTest, LaterStepsScoreOnTheirOwnChanges)
{
    // step2 holds steps 1 and 2 done: the third rule (number formats) earns nothing, the first two everything.
    const Value result = score_file("step2");
    std::map<std::string, std::int64_t> earned;
    for (const Value& row : result.get("rows")->items()) {
        earned[row.get("rule_id")->as_text()] += units_of(row, "earned_units");
    }
    EXPECT_EQ(earned["Q001-S01-R01"], 700);
    EXPECT_EQ(earned["Q001-S02-R01"], 600);
    EXPECT_EQ(earned["Q001-S03-R01"], 0);
}

TEST_F(MsSpreadsheetScorerTest, UnchangedStepComparesTheWholeModel)
{
    Value rule = question.get("scoring_rules")->items()[0];
    rule.as_map().set("reference_material_dir", Value("steps/p1a"));
    const Value rules = Value::list({rule});
    const Value done = score_file("step1", &rules);
    ASSERT_EQ(done.get("rows")->items().size(), 1U);
    const Value& row = done.get("rows")->items().front();
    EXPECT_EQ(row.get("knowledge_point")->as_text(), "工作簿设置");
    EXPECT_EQ(row.get("candidate_answer")->as_text(), "匹配 1/1 个工作簿设置状态");
    EXPECT_EQ(units_of(done, "earned_units"), 700);
    EXPECT_EQ(units_of(score_file("half", &rules), "earned_units"), 0);
}

TEST_F(MsSpreadsheetScorerTest, UnreadableWorkbooksAndEscapingFoldersFail)
{
    testing::TempDir folder;
    const fs::path refused = folder / "sheet.xlsx";
    std::ofstream(refused) << "not a workbook";
    EXPECT_THROW(scorer.score(refused.string()), base::ValueError);
    const fs::path missing = folder / "missing.xlsx";
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(missing.string()); }, "scored"),
              "candidate workbook is missing: " + missing.string());
    const fs::path link = folder / "link.xlsx";
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(MsSpreadsheetAssets::workbook("step1"), link);
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(link.string()); }, "scored"),
              "candidate workbook is a link: " + link.string());

    Value rule = question.get("scoring_rules")->items()[0];
    rule.as_map().set("reference_answer_dir", Value("../outside"));
    const Value rules = Value::list({rule});
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1", &rules); }, "scored"),
              "reference workbook escaped the application root");
    // A reference answer that the reader refuses fails the score as well.
    std::ofstream(assets.root() / "steps/p2a" / "sheet.xlsx", std::ios::trunc) << "broken";
    const Value second = step_rules(question, 2);
    EXPECT_THROW(score_file("step2", &second), base::ValueError);
}

// A reference of a million cells is refused before its cells are compared, and a later score still works;
// a candidate of that size is bounded by the references' changes and scores as any wrong answer.
TEST_F(MsSpreadsheetScorerTest, StepsPastTheScoringBoundsEndWithAClearError)
{
    testing::TempDir folder;
    const fs::path huge = folder / "sheet.xlsx";
    testing::write_large_workbook(huge, 1000000);
    const Value wrong = scorer.score(huge.string());
    EXPECT_EQ(wrong.get("status")->as_text(), "wrong");
    EXPECT_LT(units_of(wrong, "earned_units"), 2000);

    fs::remove(assets.root() / "steps/p2a" / "sheet.xlsx");
    fs::copy_file(huge, assets.root() / "steps/p2a" / "sheet.xlsx");
    MsSpreadsheetScorer fresh(question, assets.root());
    const std::string refusal = testing::value_error_message([&] { fresh.score(huge.string()); }, "scored");
    EXPECT_TRUE(refusal.starts_with("MS spreadsheet rule Q001-S02-R01 超出评分处理上限：")) << refusal;
    EXPECT_NE(refusal.find("最多比较 200000 个"), std::string::npos) << refusal;
    // The first step alone never meets the refused reference; the second fails again, as before.
    const Value first = step_rules(question, 1);
    EXPECT_EQ(units_of(fresh.score(MsSpreadsheetAssets::workbook("step1").string(), &first), "earned_units"), 700);
    const Value second = step_rules(question, 2);
    EXPECT_EQ(testing::value_error_message(
                  [&] { fresh.score(MsSpreadsheetAssets::workbook("step2").string(), &second); }, "scored"),
              refusal);
}

// The package reader reads a score's files together; the error is still the one that reading them one after
// the other meets first: the candidate, then the full answer, then each step's material and answer.
TEST_F(MsSpreadsheetScorerTest, FilesReadTogetherFailInScoreOrder)
{
    testing::TempDir folder;
    const fs::path missing = folder / "missing.xlsx";
    const fs::path full = (assets.root() / "answers/full" / "sheet.xlsx").make_preferred();
    const fs::path second_answer = (assets.root() / "steps/p2a" / "sheet.xlsx").make_preferred();
    fs::remove(full);
    fs::remove(second_answer);
    EXPECT_EQ(testing::value_error_message([&] { scorer.score(missing.string()); }, "scored"),
              "candidate workbook is missing: " + missing.string());
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1"); }, "scored"),
              "full answer workbook is missing: " + full.string());
    fs::copy_file(MsSpreadsheetAssets::workbook("step3"), full);
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1"); }, "scored"),
              "reference workbook is missing: " + second_answer.string());
    // A rule without its units fails before the files of its step are taken, even when they are broken.
    Value rules = *question.get("scoring_rules");
    rules.items()[1].as_map().erase(Value("score_units"));
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1", &rules); }, "scored"),
              "MS spreadsheet rule " + rules.items()[1].get("id")->as_text() + " needs an integer score_units");
    // Steps are checked at the same time, yet a step's broken file still fails before a later rule.
    Value third_unread = *question.get("scoring_rules");
    third_unread.items()[2].as_map().erase(Value("score_units"));
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1", &third_unread); }, "scored"),
              "reference workbook is missing: " + second_answer.string());
    fs::copy_file(MsSpreadsheetAssets::workbook("step2"), second_answer);
    EXPECT_EQ(testing::value_error_message([&] { score_file("step1", &third_unread); }, "scored"),
              "MS spreadsheet rule " + third_unread.items()[2].get("id")->as_text() + " needs an integer score_units");
    EXPECT_EQ(units_of(score_file("step3"), "earned_units"), 2000);
}

TEST_F(MsSpreadsheetScorerTest, ReferencesAreReadOnceAndCandidatesEveryTime)
{
    std::map<fs::path, int> reads;
    MsSpreadsheetScorer counting(question, assets.root(), [&](const fs::path& path) {
        ++reads[path];
        return wps_spreadsheet_scoring::XlsxPackage(path).workbook_model();
    });
    testing::TempDir folder;
    const fs::path candidate = folder / "sheet.xlsx";
    fs::copy_file(MsSpreadsheetAssets::workbook("before"), candidate);
    EXPECT_EQ(units_of(counting.score(candidate.string()), "earned_units"), 0);
    testing::copy_over(MsSpreadsheetAssets::workbook("step3"), candidate);
    EXPECT_EQ(units_of(counting.score(candidate.string()), "earned_units"), 2000);
    EXPECT_EQ(reads[candidate], 2);
    EXPECT_EQ(reads[assets.root() / "steps/p2m" / "sheet.xlsx"], 1);
    EXPECT_EQ(reads[assets.root() / "answers/full" / "sheet.xlsx"], 1);
}

TEST(MsSpreadsheetCategory, PathsFallIntoTheirDetailCategory)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"sheets", "Chart1", "cells", "A1", "value"}, "图表"},
        {{"sheets", "S", "pivot_tables", "0", "name"}, "数据透视表"},
        {{"sheets", "S", "conditional_formats", "0"}, "条件格式"},
        {{"sheets", "S", "auto_filter", "ref"}, "排序和筛选"},
        {{"sheets", "S", "merged_cells", "0"}, "合并单元格"},
        {{"sheets", "S", "page_setup", "orientation"}, "页面设置"},
        {{"sheets", "S", "tables", "0", "style"}, "表格样式"},
        {{"sheets", "S", "rows", "3", "height"}, "行列设置"},
        {{"sheets", "S", "column_widths", "B"}, "行列设置"},
        {{"sheets", "S", "cells", "B2", "formula"}, "公式与函数"},
        {{"sheets", "S", "cells", "B2", "Number_Format"}, "数字格式"},
        {{"sheets", "S", "cells", "B2", "style", "font", "bold"}, "字体格式"},
        {{"sheets", "S", "cells", "B2", "style", "alignment", "horizontal"}, "对齐方式"},
        {{"sheets", "S", "cells", "B2", "style", "border", "left"}, "边框格式"},
        {{"sheets", "S", "cells", "B2", "style", "fill", "color"}, "填充格式"},
        {{"sheets", "S", "cells", "B2", "style", "protection"}, "单元格格式"},
        {{"sheets", "S", "cells", "B2", "value"}, "单元格内容"},
        {{"sheets", "S", "tab_color"}, "工作表结构"},
        {{"defined_names", "Total"}, "工作簿设置"},
    };
    for (const auto& [components, category] : cases) {
        const ms_diff::Path path(components.begin(), components.end());
        EXPECT_EQ(ms_spreadsheet_category(path), category) << components.back();
    }
}

// Categories are kept per path shape; a component with a word in it keeps its own shape even where a cell
// reference or a position stands in the others.
TEST(MsSpreadsheetCategory, KeptCategoriesNeverStandForAComponentWithAWord)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"sheets", "S", "cells", "B2", "value"}, "单元格内容"},
        {{"sheets", "S", "cells", "XFD1048576", "value"}, "单元格内容"},
        {{"sheets", "S", "cells", "FONT2", "value"}, "字体格式"},
        {{"sheets", "S", "cells", "ab12fill", "value"}, "填充格式"},
        {{"sheets", "S", "cells", "B2", "rows"}, "行列设置"},
        {{"sheets", "S", "cells", "B2", "ROWS"}, "行列设置"},
        {{"sheets", "S", "cells", "B2", "Row"}, "单元格内容"},
        {{"sheets", "Chart", "cells", "B2", "value"}, "图表"},
        {{"sheets", "表", "cells", "B2", "value"}, "单元格内容"},
        {{"sheets", "0", "1"}, "工作表结构"},
        {{"sheets", "1", "0"}, "工作表结构"},
        {{"sheet", "1", "0"}, "工作簿设置"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [components, category] : cases) {
            const ms_diff::Path path(components.begin(), components.end());
            EXPECT_EQ(ms_spreadsheet_category(path), category) << components[3 % components.size()];
        }
    }
}

TEST(MsDiffScore, SharesSplitEvenlyAndRoundHalfToEven)
{
    EXPECT_EQ(ms_diff::split_units(7, 3), (std::vector<std::int64_t>{3, 2, 2}));
    EXPECT_EQ(ms_diff::split_units(2, 3), (std::vector<std::int64_t>{1, 1, 0}));
    EXPECT_EQ(ms_diff::split_units(700, 2), (std::vector<std::int64_t>{350, 350}));
    const std::vector<std::array<std::int64_t, 4>> cases = {
        {5, 1, 2, 2}, {7, 1, 2, 4}, {1, 1, 2, 0}, {3, 1, 2, 2}, {350, 4, 4, 350}, {350, 0, 4, 0}, {10, 1, 3, 3}};
    for (const auto& [share, matched, expected, earned] : cases) {
        EXPECT_EQ(ms_diff::earned_share(share, matched, expected), earned)
            << share << " " << matched << "/" << expected;
    }
}

TEST(MsDiffScore, FlatteningLeavesOutIgnoredKeysEmptyContainersAndDecimals)
{
    const Value model = base::json::parse(
        R"({"sheets": {"S": {"relationship_id": "rId1", "raw": {"x": 1}, "cells": {"A1": {"value": 1.5,
            "producer": "x", "list": [true, null, "t"]}}, "empty": {}, "none": []}}})");
    std::vector<std::string> paths;
    const auto collect = [&](const ms_diff::Path& path, const Value*) {
        std::string joined;
        for (const std::string_view component : path) {
            joined.append(joined.empty() ? "" : "/").append(component);
        }
        paths.push_back(joined);
        return true;
    };
    // Against an empty model every leaf differs, a null one included when null and missing are told apart.
    ms_diff::for_each_difference(ms_diff::FlatModel{}, ms_diff::flat_view(model, ms_spreadsheet_ignored_keys()), false,
                                 collect);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"sheets/S/cells/A1/list/0", "sheets/S/cells/A1/list/1",
                                               "sheets/S/cells/A1/list/2", "sheets/S/cells/A1/value"}));
    base::Map with_decimal;
    with_decimal.set("d", Value(base::Decimal::parse("1.50")));
    EXPECT_EQ(ms_diff::non_null_leaves(ms_diff::flat_view(Value(with_decimal), {})), 0U);
    EXPECT_FALSE(ms_diff::same_model(ms_diff::flat_view(base::json::parse(R"({"a": null})"), {}),
                                     ms_diff::flat_view(Value::map(), {})));
    EXPECT_TRUE(ms_diff::same_model(
        ms_diff::flat_view(base::json::parse(R"({"a": [1, {}], "b": {"id": 3}})"), ms_spreadsheet_ignored_keys()),
        ms_diff::flat_view(base::json::parse(R"({"a": [1.0], "b": {"id": 4}})"), ms_spreadsheet_ignored_keys())));
}

// Models held as whole trees (the presentations') are bounded by the leaves a step changes.
TEST(MsDiffScore, StepsChangingTooManyLeavesAreRefused)
{
    const ms_diff::GroupRules rules{[](const ms_diff::Path&) { return std::string("x"); }, {"x"}, "x", {}, {}, {}};
    const auto changes_of = [&](std::size_t leaves) {
        base::Map answer;
        for (std::size_t index = 0; index < leaves; ++index) {
            answer.set(Value(base::concat("k", std::to_string(index))), Value(static_cast<std::int64_t>(index)));
        }
        return testing::value_error_message(
            [&] {
                const ms_diff::StepChanges changes = ms_diff::step_changes(
                    ms_diff::FlatModel{},
                    std::make_shared<const ms_diff::FlatModel>(ms_diff::flat_view(Value(answer), {})), rules,
                    "MS presentation rule R1");
                EXPECT_EQ(changes.size(), leaves);
            },
            "kept");
    };
    EXPECT_EQ(changes_of(ms_diff::MAX_STEP_CHANGES), "kept");
    EXPECT_EQ(changes_of(ms_diff::MAX_STEP_CHANGES + 1),
              "MS presentation rule R1 超出评分处理上限：参考素材和参考答案之间超过 500000 个值不同");
}

TEST(MsDiffScore, NullAndMissingLeavesAreTheSame)
{
    const ms_diff::IgnoredKeys none;
    const ms_diff::FlatModel material = ms_diff::flat_view(base::json::parse(R"({"a": null, "b": 1})"), none);
    const ms_diff::FlatModel answer = ms_diff::flat_view(base::json::parse(R"({"b": 2, "c": null})"), none);
    const ms_diff::FlatModel candidate = ms_diff::flat_view(base::json::parse(R"({"b": 2.0})"), none);
    const ms_diff::GroupRules rules{[](const ms_diff::Path&) { return std::string("x"); }, {"x"}, "none", {}, {}, {}};
    const std::vector<ms_diff::DiffGroup> groups = ms_diff::step_groups(material, answer, candidate, rules);
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].expected, 1); // only "b" changed
    EXPECT_EQ(groups[0].matched, 1);  // 2.0 equals 2 as the scripts compare numbers
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// Releasing a scorer's caches empties both; a model that someone else still holds lives on unchanged, and
// the models only the caches held are freed (their last owners were the caches).
TEST(MsDiffScore, ReleasedCachesLeaveModelsHeldElsewhere)
{
    static const ms_diff::IgnoredKeys none;
    const auto model = [](const char* json) {
        return std::make_shared<const ms_diff::FlatModel>(ms_diff::flat_view(base::json::parse(json), none));
    };
    const ms_diff::FlatModelPtr kept = model(R"({"a": [1, 2, {"b": "x"}]})");
    ms_diff::FlatModelPtr answer = model(R"({"a": [1, 3]})");
    const std::weak_ptr<const ms_diff::FlatModel> freed = answer;
    const ms_diff::GroupRules rules{[](const ms_diff::Path&) { return std::string("x"); }, {"x"}, "x", {}, {}, {}};
    ms_diff::ModelCache models{{"kept.xlsx", kept}, {"answer.xlsx", answer}};
    ms_diff::ChangesCache changes;
    changes[{"kept.xlsx", "answer.xlsx"}] =
        std::make_shared<const ms_diff::StepChanges>(ms_diff::step_changes(*kept, answer, rules));
    answer.reset();
    ms_diff::release_caches(models, changes);
    EXPECT_TRUE(models.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(freed.expired());
    EXPECT_EQ(base::json::dumps_canonical(kept->tree), R"({"a":[1,2,{"b":"x"}]})");
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// Every (path, leaf) difference of two models, sorted.
std::vector<std::string> differences(const ms_diff::FlatModel& before, const ms_diff::FlatModel& after,
                                     bool null_is_absent)
{
    std::vector<std::string> found;
    ms_diff::for_each_difference(before, after, null_is_absent, [&](const ms_diff::Path& path, const Value* leaf) {
        std::string line;
        for (const std::string_view component : path) {
            line += std::string(component) + "/";
        }
        found.push_back(line + "=" + (leaf != nullptr ? base::json::dumps_canonical(*leaf) : "-"));
        return true;
    });
    std::sort(found.begin(), found.end());
    return found;
}

// A workbook's cell tables are compared in its package, making records only where bytes or their reading
// differ: every pair of LibreOffice workbooks gives the differences, step changes and matches of the whole
// trees.
TEST(MsSpreadsheetModel, WorkbooksComparedInTheirPackagesAsWholeTrees)
{
    const std::vector<std::string> names = {"before", "step1", "step2", "step3", "half", "other_sheet"};
    std::map<std::string, ms_diff::FlatModelPtr> lazy;
    std::map<std::string, ms_diff::FlatModelPtr> whole;
    for (const std::string& name : names) {
        const fs::path path = MsSpreadsheetAssets::workbook(name);
        lazy[name] = std::make_shared<const ms_diff::FlatModel>(flattened_workbook(path));
        Value tree = wps_spreadsheet_scoring::XlsxPackage(path).workbook_model();
        normalise_column_widths(tree);
        normalise_cell_styles(tree);
        whole[name] = std::make_shared<const ms_diff::FlatModel>(
            ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys()));
        // The tree leaves the cell tables to the package.
        EXPECT_EQ(lazy[name]->tree.get("sheets")->get("Sheet1")->get("cells"), nullptr) << name;
    }
    const ms_diff::GroupRules rules{ms_spreadsheet_category, ms_spreadsheet_detail_order(), "工作簿设置", {}, {}, {}};
    const auto groups_text = [](const std::vector<ms_diff::DiffGroup>& groups) {
        std::string text;
        for (const ms_diff::DiffGroup& group : groups) {
            text += group.category + " " + std::to_string(group.matched) + "/" + std::to_string(group.expected) + "; ";
        }
        return text;
    };
    for (const std::string& first : names) {
        for (const std::string& second : names) {
            const std::string label = first + " -> " + second;
            for (const bool null_is_absent : {false, true}) {
                EXPECT_EQ(differences(*lazy[first], *lazy[second], null_is_absent),
                          differences(*whole[first], *whole[second], null_is_absent))
                    << label << " " << null_is_absent;
            }
            EXPECT_EQ(ms_diff::same_model(*lazy[first], *lazy[second]), first == second) << label;
            // A model kept in its package against a whole tree compares as two trees.
            EXPECT_EQ(ms_diff::same_model(*lazy[first], *whole[second]), first == second) << label;
            const ms_diff::StepChanges lazy_changes = ms_diff::step_changes(*lazy[first], lazy[second], rules);
            const ms_diff::StepChanges whole_changes = ms_diff::step_changes(*whole[first], whole[second], rules);
            EXPECT_EQ(lazy_changes.size(), whole_changes.size()) << label;
            for (const std::string& candidate : names) {
                EXPECT_EQ(groups_text(ms_diff::step_groups(lazy_changes, *lazy[candidate], rules)),
                          groups_text(ms_diff::step_groups(whole_changes, *whole[candidate], rules)))
                    << label << " on " << candidate;
            }
        }
    }
    // A leaf is found in the cell tables as in the tree.
    const ms_diff::Path value_path = {"sheets", "Sheet1", "cells", "A1", "value"};
    const std::optional<Value> leaf = ms_diff::leaf_at(*lazy["step1"], value_path);
    const std::optional<Value> tree_leaf = ms_diff::leaf_at(*whole["step1"], value_path);
    ASSERT_TRUE(leaf.has_value());
    ASSERT_TRUE(tree_leaf.has_value());
    EXPECT_EQ(base::json::dumps_canonical(*leaf), base::json::dumps_canonical(*tree_leaf));
    EXPECT_FALSE(ms_diff::leaf_at(*lazy["step1"], {"sheets", "Sheet1", "cells", "Z99", "value"}).has_value());
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// A width reads back as the characters set in whichever program set it; other values pass unchanged.
TEST(MsSpreadsheetModel, ColumnWidthsAreTheCharactersSet)
{
    const std::pair<Value, Value> cases[] = {
        {Value(16.7109375), Value(16)},                                 // Excel: 16 characters and its padding
        {Value(18.7109375), Value(18)}, {Value(15.81), Value(16)},      // LibreOffice's conversion of 16
        {Value(16.0), Value(16)},                                       // openpyxl, the number set
        {Value(8.43), Value(8)},        {Value(17.7109375), Value(17)}, // a column one character wider stays apart
        {Value(16), Value(16)},         {Value("16"), Value("16")},     {Value(), Value()}, {Value(-1.5), Value(-1.5)},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_TRUE(base::strict_equal(shown_column_width(stored), shown)) << base::json::dumps_canonical(stored);
    }
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// The styles of a workbook as our generator writes them: the normal style alone, with the usual default font.
const char* const OUR_STYLES =
    "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\"/></xf></cellXfs>";

// The same formats as another program writes them: a custom General format, an alignment and protection on
// every format, the fonts in another order with a second copy of the default one, the apply flags its own way.
// Formats: 0 the normal style, 1 a copy of it, 2 bold, 3 centred, 4 a date, 5 two decimals.
const char* const OTHER_STYLES =
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"General\"/></numFmts>"
    "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b val=\"true\"/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders><border diagonalUp=\"false\"><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"false\" "
    "applyAlignment=\"false\"><alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"false\"/>"
    "<protection locked=\"true\" hidden=\"false\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"true\" "
    "applyAlignment=\"true\"><alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"false\"/>"
    "<protection locked=\"true\" hidden=\"false\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"true\">"
    "<alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"false\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"true\">"
    "<alignment horizontal=\"center\" vertical=\"bottom\" wrapText=\"false\"/></xf>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\">"
    "<alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"false\"/></xf>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\">"
    "<alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"false\"/></xf>"
    "</cellXfs>";

std::filesystem::path write_book(const testing::TempDir& dir, const std::string& name,
                                 const std::optional<std::string>& styles, const std::string& rows)
{
    testing::XlsxFixture fixture;
    fixture.styles = styles;
    fixture.sheet("Sheet1", "<sheetData>" + rows + "</sheetData>");
    return fixture.write(dir.path(), name);
}

// A cell's style compares as what it shows beyond its workbook's normal style, whatever table positions, flags
// and copies of the default format its program writes.
TEST(MsSpreadsheetModel, CellStylesCompareAsTheyDifferFromTheNormalStyle)
{
    testing::TempDir dir;
    std::string cells;
    for (int s = 0; s <= 5; ++s) {
        cells += "<c r=\"A" + std::to_string(s + 1) + "\" s=\"" + std::to_string(s) + "\"><v>1</v></c>";
    }
    const Value other =
        wps_spreadsheet_scoring::XlsxPackage(
            write_book(dir, "other.xlsx", OTHER_STYLES,
                       "<row r=\"1\">" + cells + "<c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"))
            .workbook_model();
    const Value ours = wps_spreadsheet_scoring::XlsxPackage(
                           write_book(dir, "ours.xlsx", OUR_STYLES,
                                      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A2\" s=\"1\"><v>1</v></c>"
                                      "<c r=\"A3\" s=\"2\"><v>1</v></c></row>"))
                           .workbook_model();
    const Value bare = wps_spreadsheet_scoring::XlsxPackage(
                           write_book(dir, "bare.xlsx", std::nullopt, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"))
                           .workbook_model();
    const auto relative = [](const Value& model, const char* reference) {
        const Value& cell = *model.get("sheets")->get("Sheet1")->get("cells")->get(reference);
        return relative_cell_style(*cell.get("style"), normal_cell_style(model.get("styles")));
    };
    const std::pair<Value, const char*> same_as_plain[] = {
        {other, "A1"}, {other, "A2"}, {other, "B1"}, {ours, "A1"}, {bare, "A1"}};
    for (const auto& [model, reference] : same_as_plain) {
        EXPECT_TRUE(relative(model, reference).is_null())
            << reference << ": " << base::json::dumps_canonical(relative(model, reference));
    }
    // Bold and centred read the same in both programs' files.
    EXPECT_EQ(base::json::dumps_canonical(relative(other, "A3")), R"({"font":{"bold":true}})");
    EXPECT_EQ(base::json::dumps_canonical(relative(ours, "A2")), R"({"font":{"bold":true}})");
    EXPECT_EQ(base::json::dumps_canonical(relative(other, "A4")), R"({"alignment":{"horizontal":"center"}})");
    EXPECT_EQ(base::json::dumps_canonical(relative(ours, "A3")), R"({"alignment":{"horizontal":"center"}})");
    // Another number format is kept whole, as its cell evaluates it.
    for (const char* reference : {"A5", "A6"}) {
        const Value style = relative(other, reference);
        ASSERT_TRUE(style.is_map()) << reference;
        EXPECT_EQ(style.size(), 1U) << base::json::dumps_canonical(style);
        ASSERT_NE(style.get("number_format"), nullptr) << reference;
    }
    EXPECT_TRUE(relative(other, "A5").get("number_format")->get("is_date")->as_bool());
    EXPECT_EQ(relative(other, "A6").get("number_format")->get("code")->as_text(), "0.00");
    EXPECT_EQ(normal_cell_style(bare.get("styles")), nullptr);
}

// A step done in another program's file, which writes the cells it adds with its own copy of the default format
// and the bold one elsewhere in its tables, earns the whole step; the step's changes are its values and its
// bold font, not the default format of every cell it added.
TEST(MsSpreadsheetModel, DefaultFormatsOfAddedCellsAreNoChange)
{
    testing::TempDir dir;
    const std::string first_row = "<c r=\"A1\" t=\"inlineStr\"><is><t>项目</t></is></c>";
    const fs::path before =
        write_book(dir, "before.xlsx", std::string(OUR_STYLES), "<row r=\"1\">" + first_row + "</row>");
    const fs::path after = write_book(dir, "after.xlsx", std::string(OUR_STYLES),
                                      "<row r=\"1\">" + first_row +
                                          "<c r=\"B1\" t=\"inlineStr\"><is><t>合计</t></is></c>"
                                          "<c r=\"C1\" s=\"1\" t=\"inlineStr\"><is><t>备注</t></is></c></row>");
    const auto other = [&](const char* name, const char* bold) {
        return write_book(dir, name, std::string(OTHER_STYLES),
                          std::string("<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>项目</t></is></c>"
                                      "<c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t>合计</t></is></c><c r=\"C1\" s=\"") +
                              bold + "\" t=\"inlineStr\"><is><t>备注</t></is></c></row>");
    };
    const Value full = score_workbook_step(before, after, other("full.xlsx", "2"), 700);
    EXPECT_EQ(units_of(full, "earned_units"), 700);
    std::vector<std::string> categories;
    for (const Value& row : full.get("rows")->items()) {
        categories.push_back(row.get("knowledge_point")->as_text());
    }
    // The new cells' values and the bold font: what every new cell holds (its address, the flags that are off,
    // no formula), its default number format, alignment, border, fill or cell format is no change.
    EXPECT_EQ(categories, (std::vector<std::string>{"单元格内容", "字体格式"}));
    EXPECT_EQ(row_of(full, "字体格式").get("candidate_answer")->as_text(), "匹配 1/1 个字体格式状态");

    // Without the bold face the values still earn their share and the font does not.
    const Value plain = score_workbook_step(before, after, other("plain.xlsx", "1"), 700);
    EXPECT_TRUE(row_of(plain, "单元格内容").get("correct")->as_bool());
    EXPECT_FALSE(row_of(plain, "字体格式").get("correct")->as_bool());
    EXPECT_EQ(units_of(plain, "earned_units"), 700 - units_of(row_of(full, "字体格式"), "max_units"));
    // Its own material, saved untouched, earns nothing.
    EXPECT_EQ(units_of(score_workbook_step(before, after, before, 700), "earned_units"), 0);
}

// A step that adds a column of sums is earned by the sums, not by a number at each place: a workbook of numbers
// only earns nothing of it, an empty one nothing, the right values typed without formulas the values' share,
// the formulas everything.
TEST(MsSpreadsheetModel, CellsAStepAddsAreEarnedByWhatTheyHoldNotByBeingThere)
{
    testing::TempDir dir;
    using Cell = std::function<std::string(const std::string& row, int number)>;
    const auto book = [&](const char* name, const Cell& third) {
        std::string rows;
        for (int number = 1; number <= 4; ++number) {
            const std::string row = std::to_string(number);
            rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + row + "</v></c><c r=\"B" + row + "\"><v>" +
                    std::to_string(number * 10) + "</v></c>" + third(row, number) + "</row>";
        }
        return write_book(dir, name, std::string(OUR_STYLES), rows);
    };
    const auto value = [](const std::string& row, const std::string& text) {
        return "<c r=\"C" + row + "\"><v>" + text + "</v></c>";
    };
    const Cell none = [](const std::string&, int) { return std::string(); };
    const Cell sums = [](const std::string& row, int number) {
        return "<c r=\"C" + row + "\"><f>SUM(A" + row + ":B" + row + ")</f><v>" + std::to_string(number * 11) +
               "</v></c>";
    };
    const fs::path before = book("before.xlsx", none);
    const fs::path after = book("after.xlsx", sums);
    const std::tuple<const char*, Cell, std::int64_t> cases[] = {
        {"numbers.xlsx", [&](const std::string& row, int number) { return value(row, std::to_string(number)); }, 0},
        {"zeros.xlsx", [&](const std::string& row, int) { return value(row, "0"); }, 0},
        {"empty.xlsx", none, 0},
        {"values.xlsx", [&](const std::string& row, int number) { return value(row, std::to_string(number * 11)); },
         350},
        {"formulas.xlsx", sums, 700},
    };
    for (const auto& [name, third, earned] : cases) {
        const Value result = score_workbook_step(before, after, book(name, third), 700);
        EXPECT_EQ(units_of(result, "earned_units"), earned) << name << ": " << base::json::dumps_canonical(result);
    }
}

} // namespace
} // namespace zedo::subjects
