// The demo content's chapter banks load with every file verified, and their questions install and score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/json.h"
#include "subjects/ms_chapter_bank.h"
#include "subjects/ms_chapter_session.h"
#include "subjects/wps_chapter_bank.h"
#include "subjects/wps_chapter_picker.h"
#include "subjects/wps_chapter_session.h"
#include "support/temp_dir.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;

fs::path demo_root() {
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "content" / "demo";
}

const Value& record_of(const Value& records, const std::string& id) {
    for (const auto& record : records.items()) {
        if (record.get("id")->as_text() == id) {
            return record;
        }
    }
    throw std::runtime_error("no demo chapter " + id);
}

TEST(DemoChapterBanks, LoadWithEveryFileVerified) {
    const fs::path root = demo_root();
    EXPECT_EQ(load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true).items().size(), 231U);
    EXPECT_EQ(load_ms_chapter_bank(std::nullopt, root / MS_CHAPTER_BANK_NAME, root, true).items().size(), 270U);
}

// The content script copies the reference topics; every question's topic is the one its number falls in.
TEST(DemoChapterBanks, TopicsFollowTheReferenceTopicRanges) {
    const fs::path root = demo_root();
    for (const Value& records : {load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME),
                                 load_ms_chapter_bank(std::nullopt, root / MS_CHAPTER_BANK_NAME)}) {
        for (const auto& record : records.items()) {
            if (record.get("id")->as_text() == "WPSWORD-CH014") {
                continue;  // the paragraph-mark chapter names its own task
            }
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

TEST(DemoChapterBanks, WpsChapterAnswerPatchesInstallAndCompare) {
    const fs::path root = demo_root();
    const Value records = load_wps_chapter_bank(std::nullopt, root / WPS_CHAPTER_BANK_NAME, root, true);
    // The source questions come from the operation banks; these stand-ins name only what the sessions read.
    register_wps_chapter_source_bank_loader("wps_spreadsheet", [](const fs::path&) {
        return base::json::parse(R"([{"id": "WPSSHEET-Q001", "ordinal": 1, "candidate_workbook": "ET.xlsx"}])");
    });
    register_wps_chapter_source_bank_loader("wps_word", [](const fs::path&) {
        return base::json::parse(R"([{"id": "WPSWORD-Q001", "ordinal": 1, "candidate_document": "WPS.docx"}])");
    });
    for (const char* id : {"WPSSHEET-CH040", "WPSWORD-CH050"}) {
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
        EXPECT_GT(compared.get("chapter_patch_component_count")->as_int64(), 0) << id;
    }
}

} // namespace
} // namespace zedo::subjects
