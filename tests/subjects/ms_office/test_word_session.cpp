/*
 * Follows a Word session as it installs material and answer snapshots, remembers which one is in
 * place and scores the folder. Two results are kept apart: the score computed from the document,
 * and the captured result that replaces it while the installed snapshot is untouched. A marker,
 * set by an install and cleared by a restore, picks the captured data to use, so the order of
 * installs, edits and restores matters within a test. The last test calls the lookups of captured
 * data directly, without a session.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_fixture.h"
#include "subjects/ms_office/word_reference_scores.h"
#include "subjects/ms_office/word_session.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_word_scoring/value_numbers.h"

using namespace zedo::subjects;
using zedo::base::Value;
using zedo::testing::MsWordBankFixture;
using zedo::wps_spreadsheet_scoring::make_session;
namespace fs = std::filesystem;
namespace json = zedo::base::json;

namespace {

// The session works in the fixture's work folder and reads its resources from the content folder,
// so a test can damage either side alone. The question is passed separately from the bank so that
// an edited one can be used.
std::unique_ptr<MsWordSession> open_session(const MsWordBankFixture& bank, const Value& question)
{
    zedo::wps_word_scoring::WordSessionOptions options;
    options.asset_root = bank.content;
    return make_session<MsWordSession>(bank.work, question, options);
}

// Gives the refusal's message, or "done" when the call finishes. Where any refusal will do, the
// tests only check that the result is not "done".
std::string refusal(const std::function<void()>& call)
{
    return zedo::testing::value_error_message(call, "done");
}

// Compares values as canonical JSON, which keeps whole and decimal numbers apart: units read "300"
// and points read "3.0". The key must be present.
std::string text(const Value& result, const char* key)
{
    return json::dumps_canonical(*result.get(key));
}

// Each row as "ordinal:status:earned:candidate answer".
std::vector<std::string> row_summary(const Value& result)
{
    std::vector<std::string> rows;
    for (const Value& row : result.get("rows")->items()) {
        // The candidate answer is turned into plain text, not JSON, so it has no quotes. An empty
        // one leaves nothing after the last colon, as in "12:wrong:0:".
        rows.push_back(text(row, "ordinal") + ":" + row.get("status")->as_text() + ":" + text(row, "earned_units") +
                       ":" + zedo::wps_word_scoring::value_text(*row.get("candidate_answer")));
    }
    return rows;
}

} // namespace

TEST(MsWordSession, WholeSnapshotsReportTheCapturedResultWithItsRows)
{
    MsWordBankFixture bank;
    validate_ms_word_bank(bank.bank, bank.content, 1);
    auto session = open_session(bank, bank.question());

    session->extract_resources();
    EXPECT_EQ(session->reference_snapshot_marker(), std::make_pair(std::string(WHOLE_SNAPSHOT_ID), std::string("material")));
    Value result = session->score();
    // The captured 300 replaces the computed score of 0, which stays visible as the raw score. The
    // rows are brought into line with it: 0 + 0 + 300.
    EXPECT_EQ(text(result, "earned_units"), "300");
    EXPECT_EQ(text(result, "raw_earned_units"), "0");
    EXPECT_EQ(text(result, "max_units"), "2500");
    EXPECT_TRUE(result.get("reference_snapshot_calibrated")->as_bool());
    EXPECT_EQ(row_summary(result), (std::vector<std::string>{"11:wrong:0:原文", "12:wrong:0:", "13:correct:300:已设置"}));
    EXPECT_EQ(text(result, "incomplete_count"), "0");
    EXPECT_EQ(text(result, "correct_count"), "1");
    EXPECT_EQ(text(result, "wrong_count"), "2");
    EXPECT_EQ(text(result.get("rows")->items()[2], "points"), "3.0");

    // The captured answer total differs from the computed full score: rule 13 earned 150 of its 300 units and
    // still counts as correct.
    session->apply_full_score_answer();
    result = session->score();
    // The rows add up to the captured total, 1000 + 1200 + 150 = 2350, while the computed score
    // would be the full 2500.
    EXPECT_EQ(text(result, "earned_units"), "2350");
    EXPECT_EQ(text(result, "raw_earned_units"), "2500");
    EXPECT_EQ(row_summary(result), (std::vector<std::string>{"11:correct:1000:", "12:correct:1200:", "13:correct:150:部分"}));
    EXPECT_EQ(text(result.get("rows")->items()[2], "points"), "1.5");
}

TEST(MsWordSession, OnlyAnUntouchedSnapshotIsCalibrated)
{
    MsWordBankFixture bank;
    auto session = open_session(bank, bank.question());
    const fs::path folder = session->extract_resources();

    // A file that no snapshot declares does not matter.
    zedo::testing::write_file_bytes(folder / u8"备注.txt", "x");
    EXPECT_EQ(text(session->score(), "earned_units"), "300");

    // Removing a declared file, or saving the document, falls back to the computed score.
    fs::rename(folder / u8"素材.txt", folder / u8"素材.bak");
    // Without the text file the snapshot no longer matches, so the score is the computed 0 and the
    // calibration key is absent, not false.
    Value result = session->score();
    EXPECT_EQ(text(result, "earned_units"), "0");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
    EXPECT_EQ(text(result, "incomplete_count"), "1");
    fs::rename(folder / u8"素材.bak", folder / u8"素材.txt");
    // Nothing was reinstalled here; putting the file back is enough. The folder is checked anew at
    // each score, and a failed check does not drop the marker.
    EXPECT_EQ(text(session->score(), "earned_units"), "300");
    // The first paragraph now satisfies rule 11, worth 1000 units, and nothing else is earned. The
    // captured 300 must not appear, although the marker was set by the earlier install.
    zedo::testing::docx_with_body(zedo::testing::ms_word_paragraphs({"答案", "原文二"})).write(folder / "WORD.docx");
    EXPECT_EQ(text(session->score(), "earned_units"), "1000");
    EXPECT_EQ(session->score().get("raw_earned_units"), nullptr);

    // Restoring an original clears the marker, even though the folder then holds the material again.
    session->copy_original_entries(Value::list({"WORD.docx"}));
    EXPECT_EQ(session->reference_snapshot_marker(), std::nullopt);
    // The folder's content would earn the captured 300 if the marker were still set; without it
    // the computed 0 stands.
    EXPECT_EQ(text(session->score(), "earned_units"), "0");
}

TEST(MsWordSession, PracticeStepScoresCalibrateOnlyForTheirOwnSnapshot)
{
    MsWordBankFixture bank;
    auto session = open_session(bank, bank.question());
    session->extract_step_resources("Q001-P02");
    // A step install records the step's own id, where a whole install records the shared
    // whole-snapshot id.
    EXPECT_EQ(session->reference_snapshot_marker(), std::make_pair(std::string("Q001-P02"), std::string("material")));

    // Step 2 keeps only its own rules' share of the captured data: rule 13 of the correct rules 11 and 13.
    Value result = session->score("Q001-P02");
    EXPECT_EQ(text(result, "earned_units"), "300");
    EXPECT_EQ(text(result, "raw_earned_units"), "0");
    // Rule 11 belongs to step 1 and is left out. Rule 13 has no candidate answer here, though the
    // whole material snapshot captured one for it.
    EXPECT_EQ(row_summary(result), (std::vector<std::string>{"12:wrong:0:", "13:correct:300:"}));

    // Step 1's score after step 2's install is the computed one; the whole question reports step 2's total.
    result = session->score("Q001-P01");
    // Step 2's material already holds the finished first step, so the computed score for step 1 is
    // its full 1000.
    EXPECT_EQ(text(result, "earned_units"), "1000");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
    // Captured rules 11 and 13 together: 1000 + 300.
    EXPECT_EQ(text(session->score(), "earned_units"), "1300");

    session->apply_step_answer("Q001-P01");
    EXPECT_EQ(session->reference_snapshot_marker(), std::make_pair(std::string("Q001-P01"), std::string("answer")));
    EXPECT_EQ(row_summary(session->score("Q001-P01")), std::vector<std::string>{"11:correct:1000:"});

    // A failed install keeps the marker of the snapshot that is still in place.
    fs::remove_all(bank.content / "q1/answer");
    EXPECT_NE(refusal([&] { session->apply_full_score_answer(); }), "done");
    EXPECT_EQ(session->reference_snapshot_marker(), std::make_pair(std::string("Q001-P01"), std::string("answer")));

    // Restoring clears the marker before it starts, so a failed restore leaves none either.
    EXPECT_NE(refusal([&] { session->copy_original_entries(Value::list({"没有.txt"})); }), "done");
    EXPECT_EQ(session->reference_snapshot_marker(), std::nullopt);
}

TEST(MsWordSession, TheFirstPresentAcceptedDocumentIsScored)
{
    MsWordBankFixture bank;
    Value question = bank.question();
    question.as_map().set("candidate_documents", Value::list({"WORD.docx", "WORD.doc"}));
    auto session = open_session(bank, question);
    const fs::path folder = session->candidate_folder();
    // Nothing has been extracted yet, so neither document exists. The list then holds the primary
    // path instead of being empty.
    EXPECT_EQ(session->candidate_document_paths(), std::vector<fs::path>{folder / "WORD.docx"});

    // Only the .doc copy is there: it is the document that is opened and scored.
    fs::create_directories(folder);
    // Written by the same docx builder under a .doc name, and it still scores: 1000 for rule 11
    // and 1200 for rule 12 make 2200, with the 300 of rule 13 not earned.
    zedo::testing::docx_with_body(zedo::testing::ms_word_paragraphs({"答案", "第二段"})).write(folder / "WORD.doc");
    EXPECT_EQ(session->candidate_document_paths(), std::vector<fs::path>{folder / "WORD.doc"});
    EXPECT_EQ(session->candidate_file_path(), folder / "WORD.doc");
    EXPECT_EQ(text(session->score(), "earned_units"), "2200");

    zedo::testing::docx_with_body(zedo::testing::ms_word_paragraphs({"x"})).write(folder / "WORD.docx");
    EXPECT_EQ(session->candidate_document_paths(), (std::vector<fs::path>{folder / "WORD.docx", folder / "WORD.doc"}));
    // The .doc copy is still worth 2200, but the primary document comes first and earns 0; the
    // better of the two is not chosen.
    EXPECT_EQ(text(session->score(), "earned_units"), "0");

    question.as_map().set("candidate_documents", Value::list({"WORD.docx", "../WORD.doc"}));
    // A path that climbs out is refused when the session is opened, not later when it is scored.
    EXPECT_EQ(refusal([&] { open_session(bank, question); }), "relative resource path cannot escape the application root");

    // An accepted document reached through a link out of the candidate folder is refused, not scored.
    question.as_map().set("candidate_documents", Value::list({"WORD.docx", "sub/WORD.doc"}));
    // Opening succeeds, because sub/WORD.doc stays inside the folder as written and the link does
    // not exist yet. The escape shows only when the path is followed.
    auto linked = open_session(bank, question);
    fs::create_directories(bank.root / "outside");
    ZEDO_REQUIRE_SYMLINKS();
    // The outside folder is empty, so the refusals below depend on where the path leads and not on
    // a document found there. Scoring is refused even though WORD.docx, the first choice, is
    // present in the folder.
    zedo::testing::make_symlink(bank.root / "outside", folder / "sub");
    EXPECT_EQ(refusal([&] { linked->candidate_document_paths(); }), "candidate document escaped work root");
    EXPECT_EQ(refusal([&] { linked->score(); }), "candidate document escaped work root");
}

TEST(MsWordSession, CapturedDataThatDisagreesWithTheRowsIsRefused)
{
    MsWordBankFixture bank;
    Value question = bank.question();
    // Rule 13 is the one correct rule of the material and is worth 300 units, so a captured total
    // of 200 cannot agree with the rows. Scoring reports this instead of choosing one of the two,
    // and the marker stays as it was.
    question.as_map().set("reference_score_units", json::parse(R"({"material":200,"answer":2350})"));
    auto session = open_session(bank, question);
    session->extract_resources();
    EXPECT_EQ(refusal([&] { session->score(); }), "reference correct-rule calibration does not match captured total");
    EXPECT_EQ(session->reference_snapshot_marker(), std::make_pair(std::string(WHOLE_SNAPSHOT_ID), std::string("material")));

    // Without a captured total the whole question keeps its computed score.
    question.as_map().set("reference_score_units", json::parse(R"({"answer":2350})"));
    // A new session is opened for the changed question. A missing total is not an error, unlike
    // one that disagrees.
    session = open_session(bank, question);
    session->extract_resources();
    const Value result = session->score();
    EXPECT_EQ(text(result, "earned_units"), "0");
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
}

TEST(MsWordReferenceScores, LookupsAnswerOnlyForAVerifiedSnapshot)
{
    MsWordBankFixture bank;
    const Value& question = bank.question();
    const fs::path answer = bank.content / "q1/answer/WORD.docx";
    const fs::path material = bank.content / "q1/material/WORD.docx";
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer, WHOLE_SNAPSHOT_ID, "answer"), 2350);
    // The same file belongs to two snapshots, and the id decides which total is given: 2350 for
    // the whole question, 2500 for step 2.
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer, "Q001-P02", "answer"), 2500);
    EXPECT_EQ(reference_correct_rule_ordinals_for_snapshot(question, material, "Q001-P01", "material"),
              std::vector<std::int64_t>{});
    EXPECT_EQ(reference_rule_score_units_for_snapshot(question, answer, WHOLE_SNAPSHOT_ID, "answer"),
              (std::map<std::int64_t, std::int64_t>{{11, 1000}, {12, 1200}, {13, 150}}));
    // Scores per rule were captured for the whole answer only, so the material gives an empty map.
    EXPECT_EQ(reference_rule_score_units_for_snapshot(question, material, WHOLE_SNAPSHOT_ID, "material"),
              (std::map<std::int64_t, std::int64_t>{}));
    EXPECT_EQ(reference_candidate_answers_for_snapshot(question, material, WHOLE_SNAPSHOT_ID, "material"),
              (std::map<std::int64_t, std::string>{{11, "原文"}, {13, "已设置"}}));
    EXPECT_EQ(reference_candidate_answers_for_snapshot(question, answer, "Q001-P02", "answer"),
              (std::map<std::int64_t, std::string>{}));

    // The wrong kind, snapshot or folder, an unknown kind, a step id used twice and a missing document give nothing.
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer, WHOLE_SNAPSHOT_ID, "material"), std::nullopt);
    // This file was accepted above for step 2; it is not the document of step 1's answer, so that
    // id gives nothing.
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer, "Q001-P01", "answer"), std::nullopt);
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer, WHOLE_SNAPSHOT_ID, "full_answer"), std::nullopt);
    EXPECT_EQ(reference_total_units_for_snapshot(question, answer.parent_path() / "none.docx", "Q001-P02", "answer"),
              std::nullopt);
    Value twice = question;
    // Repeats the entry for Q001-P02. The lookup that gave 2500 before now gives nothing, instead
    // of taking the first match.
    twice.as_map().find("practice_steps")->append(twice.get("practice_steps")->items()[1]);
    EXPECT_EQ(reference_total_units_for_snapshot(twice, answer, "Q001-P02", "answer"), std::nullopt);

    // A document in a subfolder is verified with its snapshot's other files, which lie beside the subfolder.
    Value nested = question;
    bank.document("q2/answer/sub/WORD.docx", {"答案"});
    zedo::testing::write_file_bytes(bank.content / u8"q2/answer/说明.txt", "说明");
    nested.as_map().set("candidate_document", "sub/WORD.docx");
    nested.as_map().set("full_answer_files", bank.files("q2/answer", {"sub/WORD.docx", "说明.txt"}));
    // With the document declared as sub/WORD.docx, the snapshot's paths count from q2/answer and
    // not from the folder that holds the file. That is where 说明.txt is found.
    EXPECT_EQ(reference_total_units_for_snapshot(nested, bank.content / "q2/answer/sub/WORD.docx", WHOLE_SNAPSHOT_ID,
                                                 "answer"),
              2350);
    // The document itself is unchanged; losing one of the snapshot's other files is enough to lose
    // the captured total.
    fs::remove(bank.content / u8"q2/answer/说明.txt");
    EXPECT_EQ(reference_total_units_for_snapshot(nested, bank.content / "q2/answer/sub/WORD.docx", WHOLE_SNAPSHOT_ID,
                                                 "answer"),
              std::nullopt);

    // A declared path that climbs out of the document's folder never verifies.
    Value climbing = question;
    // The path leads back to the same existing file, so it is the climb itself that is refused,
    // not a missing or altered document.
    climbing.as_map().find("full_answer_files")->items()[0].as_map().set("path", "../answer/WORD.docx");
    EXPECT_EQ(reference_total_units_for_snapshot(climbing, answer, WHOLE_SNAPSHOT_ID, "answer"), std::nullopt);
}
