// The demo content's chapter banks load with every file verified, and their questions install and score: the
// WPS bank is schema 2, whose picker topics come from the records and whose nine reviewed chapters are scored
// by their explicit rules against the demo's source banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/chapter_session.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/picker.h"
#include "subjects/office_chapters/scoring.h"
#include "subjects/office_chapters/session.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;

fs::path demo_root() {
    return zedo::testing::demo_content_root();
}

const Value& record_of(const Value& records, const std::string& id) {
    for (const auto& record : records.items()) {
        if (record.get("id")->as_text() == id) {
            return record;
        }
    }
    throw std::runtime_error("no demo chapter " + id);
}

// A result's units (tenths of a point), whole or not; a missing key counts as -1.
double units(const Value& result, const char* key) {
    const Value* value = result.get(key);
    if (value == nullptr) {
        return -1;
    }
    return value->is_int() ? static_cast<double>(value->as_int64()) : value->as_float();
}

TEST(DemoChapterBanks, LoadWithEveryFileVerified) {
    const fs::path root = demo_root();
    EXPECT_EQ(load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true).items().size(), 240U);
    EXPECT_EQ(load_ms_chapter_bank(std::nullopt, root / MS_CHAPTER_BANK_NAME, root, true).items().size(), 270U);
}

// The content script copies the MS reference topics; every MS question's topic is the one its number falls in.
TEST(DemoChapterBanks, MsTopicsFollowTheReferenceTopicRanges) {
    const fs::path root = demo_root();
    const Value records = load_ms_chapter_bank(std::nullopt, root / MS_CHAPTER_BANK_NAME);
    for (const auto& record : records.items()) {
        const auto* ranges =
            reference_topic_ranges(record.get("section_code")->as_text(), record.get("category")->as_text());
        ASSERT_NE(ranges, nullptr) << record.get("id")->as_text();
        const auto number = static_cast<std::size_t>(record.get("category_index")->as_int64());
        const auto range = std::find_if(ranges->begin(), ranges->end(),
                                        [&](const auto& r) { return r.first <= number && number <= r.last; });
        ASSERT_NE(range, ranges->end());
        EXPECT_EQ(record.get("topic")->as_text(), range->topic) << record.get("id")->as_text();
    }
}

// The WPS picker groups every category by the topics its records name; the reviewed chapters join the
// reference topic they belong to, so the longer schema-2 categories still show one group per topic.
TEST(DemoChapterBanks, WpsPickerTopicsComeFromTheRecords) {
    const Value records = load_wps_chapter_bank(std::nullopt, demo_root() / WPS_CHAPTER_BANK_NAME);
    const auto groups_of = [&](const std::string& section, const std::string& category) {
        Value chosen = Value::list();
        Value states = Value::list();
        for (const auto& record : records.items()) {
            if (record.get("section_code")->as_text() == section && record.get("category")->as_text() == category) {
                chosen.append(record);
                states.append(Value("unanswered"));
            }
        }
        std::string shown;
        const Value model = build_chapter_picker_model(section, category, chosen, states);
        for (const auto& group : model.get("groups")->items()) {
            const auto& items = group.get("items")->items();
            shown += group.get("topic")->as_text() + " " + std::to_string(items.front().get("number")->as_int64()) +
                     "-" + std::to_string(items.back().get("number")->as_int64()) + "; ";
        }
        return shown;
    };
    EXPECT_EQ(groups_of("wps_word", "开始"), "字体设置 1-10; 文本效果 11-13; 段落设置 14-25; 查找替换 26-30; 替换格式 31-32; "
                                           "文字工具 33-34; 项目符号和编号 35-38; ");
    EXPECT_EQ(groups_of("wps_word", "插入"), "图片 1-4; 首字下沉 5-6; 页眉页脚 7-9; 表格 10-20; 水印 21-22; 表格公式 23-23; "
                                           "形状 24-24; 艺术字 25-25; 文本框 26-28; ");
    EXPECT_EQ(groups_of("wps_spreadsheet", "插入"), "图表 1-6; 数据透视表 7-11; ");
    EXPECT_EQ(groups_of("wps_spreadsheet", "页面布局"), "页面设置 1-6; ");
    EXPECT_EQ(groups_of("wps_presentation", "设计"), "模板 1-2; 背景 3-5; 页面设置 6-6; 配色方案 7-7; ");
}

TEST(DemoChapterBanks, MsChaptersScoreTheirOwnAnswersFully) {
    const fs::path root = demo_root();
    const Value records = load_ms_chapter_bank(std::nullopt, root / MS_CHAPTER_BANK_NAME, root, true);
    for (const char* id : {"MSEXCEL-CH020", "MSPRESENT-CH003", "MSWORD-CH005"}) {
        testing::TempDir work;
        MsChapterSession session(work.path(), record_of(records, id), root);
        session.extract_resources();
        EXPECT_EQ(session.score().get("earned_units")->as_int64(), 0) << id;
        session.apply_full_score_answer();
        const Value trusted = session.score();
        EXPECT_EQ(trusted.get("earned_units")->as_int64(), trusted.get("max_units")->as_int64()) << id;
        EXPECT_EQ(trusted.get("max_hundredths")->as_int64(), 250) << id;
    }
    // Scored by the difference scorer once the workbook was opened: the answer still earns the whole chapter.
    testing::TempDir work;
    MsChapterSession session(work.path(), record_of(records, "MSEXCEL-CH020"), root);
    session.apply_full_score_answer();
    session.mark_candidate_opened();
    const Value scored = session.score();
    EXPECT_EQ(scored.get("earned_units")->as_int64(), 25);
    EXPECT_EQ(scored.get("score_unit")->as_text(), "tenths");

    testing::TempDir word_work;
    MsChapterSession word(word_work.path(), record_of(records, "MSWORD-CH005"), root);
    word.apply_full_score_answer();
    word.mark_candidate_opened();
    const Value word_scored = word.score();
    EXPECT_EQ(word_scored.get("earned_hundredths")->as_int64(), 250);
    EXPECT_EQ(word_scored.get("raw_max_units")->as_int64(), 250);
}

// The answer patch installs the full answer; once the candidate was opened, the chapter's own rules score it
// through the source session (the patch's bytes are not compared), spread over the chapter's score rows.
TEST(DemoChapterBanks, WpsChapterAnswerPatchesInstallAndScoreByTheirRules) {
    const fs::path root = demo_root();
    const Value records = load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true);
    for (const char* id : {"WPSSHEET-CH040", "WPSWORD-CH050", "WPSPRESENT-CH060"}) {
        testing::TempDir work;
        WpsChapterSession session(work.path(), record_of(records, id), root);
        session.extract_resources();
        session.mark_candidate_opened();
        EXPECT_EQ(session.score().get("earned_units")->as_int64(), 0) << id;
        session.apply_full_score_answer();
        EXPECT_EQ(session.score().get("reference_snapshot_kind")->as_text(), "answer") << id;
        session.mark_candidate_opened();
        const Value compared = session.score();
        EXPECT_EQ(compared.get("earned_units")->as_int64(), 10) << id;
        EXPECT_EQ(compared.get("chapter_patch_component_count"), nullptr) << id;
        ASSERT_NE(compared.get("raw_max_units"), nullptr) << id;
        EXPECT_EQ(compared.get("raw_earned_units")->as_int64(), compared.get("raw_max_units")->as_int64()) << id;
        EXPECT_EQ(compared.get("rows")->items().size(), record_of(records, id).get("score_rows")->items().size())
            << id;
    }
}

// The nine reviewed chapters through their real sessions and the demo's source banks: the materials earn
// nothing, the answer patch earns every rule, and both are the explicit rules' own results, never a trusted
// snapshot.
TEST(DemoChapterBanks, ReviewedChaptersScoreMaterialsZeroAndAnswersFull) {
    const fs::path root = demo_root();
    const Value records = load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true);
    for (const char* id : {"WPSWORD-CH232", "WPSWORD-CH233", "WPSWORD-CH234", "WPSWORD-CH235", "WPSWORD-CH236",
                           "WPSSHEET-CH237", "WPSSHEET-CH238", "WPSSHEET-CH239", "WPSSHEET-CH240"}) {
        const Value& record = record_of(records, id);
        const std::int64_t maximum = record.get("score_hundredths")->as_int64();
        testing::TempDir work;
        WpsChapterSession session(work.path(), record, root);
        session.extract_resources();
        const Value material = session.score();
        EXPECT_EQ(material.get("earned_hundredths")->as_int64(), 0) << id;
        EXPECT_EQ(material.get("max_hundredths")->as_int64(), maximum) << id;
        EXPECT_EQ(material.get("correct_count")->as_int64(), 0) << id;
        EXPECT_EQ(material.get("reference_snapshot_kind"), nullptr) << id;

        session.apply_full_score_answer();
        const Value answer = session.score();
        EXPECT_EQ(answer.get("earned_hundredths")->as_int64(), maximum) << id;
        EXPECT_EQ(answer.get("incomplete_count")->as_int64(), 0) << id;
        EXPECT_TRUE(answer.get("chapter_exact_rules")->as_bool()) << id;
        const auto& rows = answer.get("rows")->items();
        ASSERT_EQ(rows.size(), record.get("scoring_rules")->items().size()) << id;
        for (const Value& row : rows) {
            EXPECT_EQ(row.get("status")->as_text(), "correct") << id << " " << row.get("source_rule_id")->as_text();
        }
    }
}

// Every WPS chapter, judged after the candidate was opened (so never from a trusted snapshot): its material
// earns nothing and its installed answer the whole chapter. The paragraph-mark chapter reads the running word
// processor instead of its file and is left out.
TEST(DemoChapterBanks, EveryWpsChapterScoresMaterialsZeroAndAnswersFull) {
    const fs::path root = demo_root();
    const Value records = load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true);
    std::size_t scored = 0;
    for (const Value& record : records.items()) {
        const std::string id = record.get("id")->as_text();
        if (id == "WPSWORD-CH014") {
            continue;
        }
        testing::TempDir work;
        WpsChapterSession session(work.path(), record, root);
        session.extract_resources();
        session.mark_candidate_opened();
        EXPECT_EQ(units(session.score(), "earned_units"), 0.0) << id;
        session.apply_full_score_answer();
        session.mark_candidate_opened();
        const Value answer = session.score();
        EXPECT_EQ(units(answer, "earned_units"), units(answer, "max_units")) << id;
        EXPECT_EQ(units(answer, "max_units") * 10, static_cast<double>(chapter_maximum_hundredths(record))) << id;
        ++scored;
    }
    EXPECT_EQ(scored, 239u);
}

} // namespace
} // namespace zedo::subjects
