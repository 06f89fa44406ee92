/*
 * Tests chapter banks from validation and loading through to session scoring and the rescaling of
 * results. The helpers make one valid record on the spreadsheet fixture's files and multiply it
 * into whole sections, which the bank tests then damage one field at a time. The session tests
 * install material or answer files in a work folder and check when a stored snapshot decides the
 * score and when the files are compared. The last test feeds hand-made raw results straight to the
 * projection, where the rounding can be checked by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "spreadsheet_fixture.h"
#include "subjects/chapter_bank_rules.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/chapter_session.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsSpreadsheetAssets;

// Any section other than the first two gets the presentation prefix, so this does not detect an
// unknown section.
const char* section_prefix(const std::string& section) {
    return section == "ms_word" ? "MSWORD-CH" : (section == "ms_spreadsheet" ? "MSEXCEL-CH" : "MSPRESENT-CH");
}

// A spreadsheet chapter on the fixture workbooks: materials "before", full answer "step3"; two score rows of 10
// and 5 tenths (or 105 and 45 hundredths when exact).
Value chapter_record(const MsSpreadsheetAssets& assets, int number, bool exact) {
    char id[32];
    std::snprintf(id, sizeof id, "MSEXCEL-CH%03d", number);
    // The second row has no `logic` on purpose: a session test checks what is reported for the
    // absent key. The row maxima 10 + 5 must equal `score_tenths`.
    Value record = base::json::parse(R"({"section_code": "ms_spreadsheet", "category": "开始", "category_index": 1,
      "internal_id": 501, "prompt": "设置单元格格式", "score_tenths": 15, "candidate_file": "sheet.xlsx",
      "materials_dir": "materials/q", "full_answer_dir": "answers/full",
      "score_rows": [{"ordinal": 1, "max_tenths": 10, "logic": "单一", "knowledge_point": "字体",
                      "requirement": "加粗", "standard_answer": "加粗", "candidate_answer": "已加粗", "result": "正确"},
                     {"ordinal": 2, "max_tenths": 5, "knowledge_point": "对齐", "requirement": "居中",
                      "standard_answer": "居中", "candidate_answer": "已居中", "result": "正确"}]})");
    // A reference into `record`, so the writes below change the value that is returned.
    base::Map& map = record.as_map();
    map["id"] = Value(id);
    map["material_files"] = base::json::parse(assets.files_json("materials/q"));
    // The digest is computed from the list just stored, so the file list has to be set first. A
    // test that changes the list later must renew the digest, or it will meet the digest check.
    map["material_sha256"] = Value(chapter_files_digest(map["material_files"]));
    map["answer_files"] = base::json::parse(assets.files_json("answers/full"));
    map["answer_sha256"] = Value(chapter_files_digest(map["answer_files"]));
    if (exact) {
        // 105 + 45 = 150 matches the header, while the rows are not ten times their tenths (100
        // and 50). The exact figures therefore cannot be derived from the tenths.
        map["score_hundredths"] = Value(150);
        map["score_rows"].items()[0].as_map()["max_hundredths"] = Value(105);
        map["score_rows"].items()[1].as_map()["max_hundredths"] = Value(45);
    }
    return record;
}

// Every record of the named sections, all sharing `model`'s files; categories and indices as the tables say.
Value generated_bank(const Value& model, const std::vector<std::string>& sections) {
    Value questions = Value::list();
    for (const auto& [section, categories] : MS_SECTION_CATEGORIES()) {
        // Output follows the order of the table, not of `sections`, and a name absent from the
        // table adds nothing.
        if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
            continue;
        }
        // The id number runs on through all categories of a section, while `category_index` starts
        // again at 1 in each. Restarting both would produce duplicate ids.
        int number = 0;
        for (const auto& [category, count] : categories) {
            for (std::size_t index = 1; index <= count; ++index) {
                // Relies on a copied `Value` being independent of its source; otherwise the
                // records would overwrite each other's ids.
                Value record = model;
                char id[32];
                std::snprintf(id, sizeof id, "%s%03d", section_prefix(section), ++number);
                record.as_map()["id"] = Value(id);
                record.as_map()["section_code"] = Value(section);
                record.as_map()["category"] = Value(category);
                record.as_map()["category_index"] = Value(index);
                questions.append(std::move(record));
            }
        }
    }
    return Value(base::Map{{Value("questions"), std::move(questions)}});
}

// Starts from a word bank that passes, then applies one change at a time and expects the exact
// message, which shows which check refused it.
TEST(MsChapterBank, SectionSubsetsMustBeCompleteAndConsistent) {
    const MsSpreadsheetAssets assets;
    const Value model = chapter_record(assets, 1, false);
    const Value word = generated_bank(model, {"ms_word"});
    EXPECT_EQ(validate_ms_chapter_bank(word, assets.root()).items().size(), 92U);
    // The sections hold 92, 98 and 80 records, 270 together. The same spreadsheet files serve in
    // all of them.
    EXPECT_EQ(validate_ms_chapter_bank(generated_bank(model, {"ms_word", "ms_spreadsheet", "ms_presentation"}))
                  .items().size(), 270U);

    // Each change is made to a fresh copy of the valid bank, so one case cannot affect the next.
    const auto refusal = [&](const std::function<void(Value&)>& change) {
        Value bank = word;
        change(bank);
        return testing::value_error_message([&] { validate_ms_chapter_bank(bank, assets.root()); }, "accepted");
    };
    // Returns a reference into the bank passed in, so the assignments in the cases reach the copy
    // being validated.
    auto first = [](Value& bank) -> base::Map& { return bank.as_map()["questions"].items()[0].as_map(); };
    // The changes leave the rest of the record valid, so an earlier check does not hide the one
    // meant. For example, 16 tenths is positive but differs from the rows' 10 + 5 = 15, and 150
    // hundredths is positive but the rows have no `max_hundredths` to match it.
    const std::vector<std::pair<std::function<void(Value&)>, std::string>> cases = {
        {[](Value& bank) { bank.as_map()["questions"].items().pop_back(); },
         "MS chapter bank question total does not match its sections"},
        {[&](Value& bank) { first(bank)["id"] = Value("MSWORD-CH002"); }, "MS chapter question ids must be unique"},
        {[&](Value& bank) { first(bank)["prompt"] = Value("  "); }, "MS chapter prompt is required"},
        {[&](Value& bank) { first(bank)["score_tenths"] = Value(0); }, "MS chapter score_tenths must be positive"},
        {[&](Value& bank) { first(bank)["score_hundredths"] = Value(-1); }, "MS chapter score_hundredths must be positive"},
        {[&](Value& bank) { first(bank)["score_tenths"] = Value(16); },
         "MS chapter score-row total does not match the header"},
        {[&](Value& bank) { first(bank)["score_hundredths"] = Value(150); },
         "MS chapter exact score-row total does not match"},
        {[&](Value& bank) { first(bank)["score_rows"] = Value::list(); }, "MS chapter score rows are required"},
        {[&](Value& bank) { first(bank)["materials_dir"] = Value("../outside"); },
         "relative resource path cannot escape the application root"},
        {[&](Value& bank) { first(bank)["full_answer_dir"] = Value("answers/none"); },
         "MS chapter asset directory is missing: answers/none"},
        {[&](Value& bank) { first(bank)["answer_sha256"] = Value(std::string(64, 'b')); },
         "MS chapter asset tree digest mismatch"},
        {[&](Value& bank) { first(bank)["material_files"].items()[0].as_map()["size"] = Value(1); },
         "MS chapter asset size mismatch"},
        {[&](Value& bank) { first(bank)["material_files"] = Value::list(); }, "MS chapter file manifest must not be empty"},
        {[&](Value& bank) { first(bank)["question_image"] = Value("images/none.png"); },
         "MS chapter prompt image is missing"},
        {[&](Value& bank) { first(bank)["category_index"] = Value(2); }, "MS chapter category indices must be consecutive"},
        {[&](Value& bank) {
             // Merges one category into another, so indices that were consecutive in each now
             // repeat within the joined one. Ids and the total of 92 stay intact, leaving the
             // index check to notice. The word section must contain both categories for this case
             // to work.
             for (auto& record : bank.as_map()["questions"].items()) {
                 if (record.as_map()["category"].as_text() == "文件") {
                     record.as_map()["category"] = Value("开始");
                 }
             }
         },
         "MS chapter category indices must be consecutive"},
    };
    for (const auto& [change, message] : cases) {
        EXPECT_EQ(refusal(change), message);
    }
}

// An empty material list, refused for word records in the test above, is accepted for presentation
// records as long as the digest agrees.
TEST(MsChapterBank, PresentationMaterialsMayBeEmptyWithTheEmptyDigest) {
    const MsSpreadsheetAssets assets;
    Value model = chapter_record(assets, 1, false);
    model.as_map()["material_files"] = Value::list();
    model.as_map()["material_sha256"] = Value(base::sha256_hex(""));
    EXPECT_EQ(validate_ms_chapter_bank(generated_bank(model, {"ms_presentation"}), assets.root()).items().size(), 80U);
    // Just the digest changes, and the message differs from the general mismatch, so the empty
    // list is shown to be checked separately and not skipped.
    model.as_map()["material_sha256"] = Value(std::string(64, 'c'));
    EXPECT_EQ(testing::value_error_message(
                  [&] { validate_ms_chapter_bank(generated_bank(model, {"ms_presentation"}), assets.root()); }, "accepted"),
              "MS chapter empty asset tree digest mismatch");
}

TEST(MsChapterBank, LoaderFiltersBySectionAndRefusesUnknownSections) {
    const MsSpreadsheetAssets assets;
    const Value bank = generated_bank(chapter_record(assets, 1, false), {"ms_word", "ms_spreadsheet"});
    const fs::path file = assets.root() / MS_CHAPTER_BANK_NAME;
    // The unnamed stream closes at the end of this statement, so the bank is fully on disk before
    // the loader opens it.
    std::ofstream(file) << base::json::dumps_canonical(bank);
    EXPECT_EQ(load_ms_chapter_bank("ms_spreadsheet", file, std::nullopt, true).items().size(), 98U);
    // Without a section the loader returns everything in the file: 92 + 98 = 190. Asking for one
    // section gives that section's 98.
    EXPECT_EQ(load_ms_chapter_bank(std::nullopt, file).items().size(), 190U);
    // An unknown section raises an error instead of giving an empty list, so a misspelt name
    // cannot pass for a section without questions.
    EXPECT_EQ(testing::value_error_message([&] { load_ms_chapter_bank("ms_access", file); }, "accepted"),
              "unknown MS chapter section: ms_access");
}

// The key must be present, because `get` gives a null pointer for an absent one and this
// dereferences it. Tests of absence compare `get` with `nullptr` directly.
std::int64_t member(const Value& map, const char* key) {
    return map.get(key)->as_int64();
}

// Walks one session through its states: material installed, answer installed, then document
// opened. The order matters, since each score depends on the call just before it.
TEST(MsChapterSession, TrustedSnapshotsHoldUntilTheDocumentIsOpened) {
    const MsSpreadsheetAssets assets;
    testing::TempDir work;
    MsChapterSession session(work.path(), chapter_record(assets, 7, false), assets.root());
    // The candidate folder sits below a folder named after the record id, so sessions for
    // different records can share a work folder.
    EXPECT_EQ(session.candidate_folder(), work.path() / "MSEXCEL-CH007" / u8"考生文件夹");

    session.extract_resources();
    const Value material = session.score();
    // Untouched material earns nothing, and both score rows count as wrong.
    EXPECT_EQ(member(material, "earned_units"), 0);
    EXPECT_EQ(member(material, "wrong_count"), 2);
    EXPECT_EQ(material.get("reference_snapshot_kind")->as_text(), "material");

    session.apply_full_score_answer();
    const Value answer = session.score();
    EXPECT_EQ(member(answer, "earned_units"), 15);
    EXPECT_EQ(member(answer, "max_hundredths"), 150);  // tenths are never reported as hundredths
    // The unit tells a reader how to take `earned_units`: 15 here means 15 tenths, the same score
    // as the 150 hundredths above.
    EXPECT_EQ(answer.get("score_unit")->as_text(), "tenths");
    const Value& row = answer.get("rows")->items()[1];
    // The rule id is the record id plus the row's two-digit ordinal, so row 2 becomes R02. The
    // ordinal itself is not repeated in the result row, as checked below.
    EXPECT_EQ(row.get("rule_id")->as_text(), "MSEXCEL-CH007-R02");
    EXPECT_EQ(row.get("candidate_answer")->as_text(), "已居中");
    EXPECT_EQ(member(row, "max_units"), 5);
    EXPECT_EQ(row.get("ordinal"), nullptr);
    // The record's second row has no `logic`, and the result gives an empty text instead of
    // dropping the key, so readers can use it without a null check.
    EXPECT_EQ(row.get("logic")->as_text(), "");

    // A copy of the answer scored by the difference scorer: full score on the chapter's maximum, raw kept.
    session.mark_candidate_opened();
    // The files still equal the answer, but opening the document ends the snapshot's say, so they
    // are compared. The raw 150 of 150 is scaled to the chapter's 15 tenths: 15 × 150 ÷ 150 = 15.
    const Value projected = session.score();
    EXPECT_EQ(projected.get("reference_snapshot_kind"), nullptr);
    EXPECT_EQ(member(projected, "earned_units"), 15);
    EXPECT_EQ(member(projected, "max_units"), 15);
    EXPECT_EQ(member(projected, "raw_max_units"), 150);  // the synthetic rule carries the maximum in hundredths

    // Even the record's own id is refused as a step argument, so callers must score a chapter
    // question as a whole.
    EXPECT_EQ(testing::value_error_message([&] { session.score("MSEXCEL-CH007"); }, "accepted"),
              "MS chapter questions do not have practice steps");
}

TEST(MsChapterSession, ChangedFolderFallsThroughAndExactRecordsReportHundredths) {
    const MsSpreadsheetAssets assets;
    testing::TempDir work;
    MsChapterSession session(work.path(), chapter_record(assets, 8, true), assets.root());
    session.apply_full_score_answer();
    // Replaces the installed answer without marking the document as opened, so the changed content
    // alone has to turn `score` away from the snapshot.
    testing::copy_over(MsSpreadsheetAssets::workbook("half"), session.candidate_document_path());
    const Value result = session.score();
    EXPECT_EQ(result.get("reference_snapshot_kind"), nullptr);
    EXPECT_EQ(member(result, "max_units"), 150);
    EXPECT_EQ(member(result, "max_hundredths"), 150);
    EXPECT_EQ(result.get("score_unit")->as_text(), "hundredths");
    const std::int64_t raw_earned = member(result, "raw_earned_units");
    EXPECT_EQ(member(result, "raw_max_units"), 150);
    // Strict bounds at both ends show that the half-done workbook got partial credit, without
    // tying the test to the exact number of points.
    EXPECT_GT(raw_earned, 0);
    EXPECT_LT(raw_earned, 150);
    // The raw maximum and the record's maximum are both 150, so projection must leave the earned
    // figure unchanged.
    EXPECT_EQ(member(result, "earned_units"), raw_earned);
    EXPECT_TRUE(session.trusted_snapshot().has_value());  // scoring keeps the snapshot

    // Restoring the material file forgets the snapshot even though the folder matches the materials again.
    session.extract_resources();
    // The install just before sets a snapshot again, so its absence below is due to this call. The
    // entry is named relative to the materials folder.
    session.copy_original_entries(Value::list({Value("sheet.xlsx")}));
    EXPECT_FALSE(session.trusted_snapshot().has_value());
    // Scoring still works without a snapshot; the missing kind shows that the result came from
    // comparing files.
    EXPECT_EQ(session.score().get("reference_snapshot_kind"), nullptr);
}

// Separates two moments of refusal: a wrong digest passes construction and fails at install, while
// an unsupported section fails in the constructor.
TEST(MsChapterSession, InstallsAreVerifiedAndSectionsChecked) {
    const MsSpreadsheetAssets assets;
    testing::TempDir work;
    Value record = chapter_record(assets, 9, false);
    record.as_map()["material_sha256"] = Value(std::string(64, 'd'));
    MsChapterSession session(work.path(), record, assets.root());
    EXPECT_EQ(testing::value_error_message([&] { session.extract_resources(); }, "accepted"),
              "installed MS chapter material digest mismatch");
    // A failed install must leave no snapshot, or a later score could rest on files that were not
    // verified.
    EXPECT_FALSE(session.trusted_snapshot().has_value());

    record.as_map()["section_code"] = Value("ms_access");
    EXPECT_EQ(testing::value_error_message([&] { MsChapterSession(work.path(), record, assets.root()); }, "accepted"),
              "unsupported MS chapter section: ms_access");
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// Covers scaling in hundredths, scaling in tenths and a raw maximum of zero. The earned figure is
// the record's maximum × raw earned ÷ raw maximum, in hundredths when the record has them and
// otherwise in tenths.
TEST(MsChapterProjection, RescalesTotalsAndRowsHalvesToEven) {
    struct Case {
        const char* record;
        std::int64_t raw_earned, raw_max, earned, max_hundredths;
    };
    // The first case gives 250 × 1 ÷ 3 = 83.33, so 83. In the second, rounding halves up would
    // give 3, which is how the test tells the two rules apart. The third has no raw maximum to
    // divide by and must earn 0, whatever the raw earned figure.
    const std::vector<Case> cases = {
        {R"({"score_tenths": 25, "score_hundredths": 250})", 1, 3, 83, 250},
        {R"({"score_tenths": 5})", 1, 2, 2, 50},  // 2.5 tenths → 2; hundredths are ten times the tenths
        {R"({"score_tenths": 5})", 3, 0, 0, 50},
    };
    for (const auto& c : cases) {
        // A row is present in the zero-maximum case too, so row scaling must cope with it as well.
        // The `engine` key stands for raw fields the projection does not use and has to pass on
        // unchanged.
        Value raw = base::json::parse(R"({"rows": [{"score_units": 2, "earned_units": 1}], "engine": "diff"})");
        raw.as_map()["earned_units"] = Value(c.raw_earned);
        raw.as_map()["max_units"] = Value(c.raw_max);
        const Value result = project_ms_chapter_result(base::json::parse(c.record), raw);
        EXPECT_EQ(member(result, "earned_units"), c.earned) << c.record;
        EXPECT_EQ(member(result, "max_hundredths"), c.max_hundredths) << c.record;
        // The raw maximum is kept beside the scaled figures, so the original ratio can still be
        // recovered.
        EXPECT_EQ(member(result, "raw_max_units"), c.raw_max);
        EXPECT_EQ(result.get("engine")->as_text(), "diff");
    }
    // Rows are rescaled on their own: 250 × 2 ÷ 3 = 166.67 → 167 and 250 × 1 ÷ 3 → 83.
    Value raw = base::json::parse(R"({"earned_units": 1, "max_units": 3, "rows": [{"score_units": 2, "earned_units": 1}]})");
    const Value result =
        project_ms_chapter_result(base::json::parse(R"({"score_tenths": 25, "score_hundredths": 250})"), raw);
    // The raw row names its maximum `score_units`, while the projected row reports it as
    // `max_units`. Both row figures are divided by the raw total of 3, not by the row's own 2.
    const Value& row = result.get("rows")->items()[0];
    EXPECT_EQ(member(row, "max_units"), 167);
    EXPECT_EQ(member(row, "earned_units"), 83);
}

} // namespace
} // namespace zedo::subjects
