/*
 * Exercises a spreadsheet session from unpacking a question into a temporary folder, through
 * installing sample answers, to scoring the workbook found there. Every test builds its own assets
 * and folder, so no state passes from one to the next. Inside a test the order matters: resources
 * are extracted before anything is scored or overwritten, and later steps replace the workbook
 * that earlier ones left. Scores are compared as whole units taken from the returned value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "spreadsheet_fixture.h"
#include "subjects/ms_office/spreadsheet_scoring.h"
#include "subjects/ms_office/spreadsheet_session.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsSpreadsheetAssets;

std::int64_t earned(const Value& result)
{
    return result.get("earned_units")->as_int64();
}

TEST(MsSpreadsheetSession, QuestionIdsAreChecked)
{
    const MsSpreadsheetAssets assets;
    // Both ends of the numbered range are tried together with their outside neighbours: Q001 and
    // Q028 pass, Q000 and Q029 do not. CH ids start at 001 as well. An id that is not text gets a
    // message of its own.
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value("MSEXCEL-Q001"), "accepted"},
        {Value("MSEXCEL-Q028"), "accepted"},
        {Value("MSEXCEL-CH001"), "accepted"},
        {Value("MSEXCEL-CH099"), "accepted"},
        {Value("MSEXCEL-Q029"), "question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028"},
        {Value("MSEXCEL-Q000"), "question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028"},
        {Value("MSEXCEL-CH000"), "question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028"},
        {Value("WPSSHEET-Q001"), "question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028"},
        {Value("msexcel-q001"), "question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028"},
        {Value(1), "question id must be canonical MSEXCEL-QNNN"},
    };
    for (const auto& [id, message] : cases) {
        testing::TempDir work;
        Value question = assets.question(1);
        // Only the id of question 1 is replaced, so the id is all that differs from case to case.
        question.as_map().set("id", id);
        EXPECT_EQ(testing::value_error_message(
                      [&] { make_ms_spreadsheet_session(work.path(), question, assets.root()); }, "accepted"),
                  message);
    }
}

TEST(MsSpreadsheetSession, ScoresTheLiveFolderWithoutRegisteredTotalsOrChanges)
{
    const MsSpreadsheetAssets assets;
    testing::TempDir work;
    const Value question = assets.question(1);
    const auto session = make_ms_spreadsheet_session(work.path(), question, assets.root());

    session->extract_step_resources("Q001-P01");
    EXPECT_EQ(earned(session->score("Q001-P01")), 0);
    session->apply_step_answer("Q001-P01");
    const Value step = session->score("Q001-P01");
    EXPECT_EQ(earned(step), 700);
    EXPECT_EQ(step.get("max_units")->as_int64(), 700);

    session->apply_full_score_answer();
    const fs::path workbook = session->candidate_workbook_path();
    // The digest is taken before scoring and compared afterwards, which shows that scoring does
    // not rewrite the workbook. The entry count of 1 shows that no extra file is left beside it.
    const std::string digest = base::sha256_file_hex(workbook);
    const Value whole = session->score();
    EXPECT_EQ(earned(whole), 2000);
    EXPECT_EQ(whole.get("reference_snapshot_calibrated"), nullptr);
    EXPECT_EQ(base::sha256_file_hex(workbook), digest);
    EXPECT_EQ(std::distance(fs::directory_iterator(session->candidate_folder()), fs::directory_iterator()), 1);

    // The student's own save is scored as it is: the half-done first step.
    testing::copy_over(MsSpreadsheetAssets::workbook("half"), workbook);
    // The copy went to the same path under the same session, so the score has to come from the
    // file now on disk. Both bounds are strict: partial credit is neither 0 nor the full 700.
    const Value half = session->score("Q001-P01");
    EXPECT_GT(earned(half), 0);
    EXPECT_LT(earned(half), 700);
}

// A file that is no workbook is refused in the student's words before the scorer reads it, and left as it is.
TEST(MsSpreadsheetSession, AWorkbookTheReaderRefusesFailsTheScore)
{
    const MsSpreadsheetAssets assets;
    testing::TempDir work;
    const auto session = make_ms_spreadsheet_session(work.path(), assets.question(2), assets.root());
    session->extract_resources();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the score is asked for.
    std::ofstream(session->candidate_workbook_path(), std::ios::trunc) << "saved by something else";
    try {
        session->score();
        // Reached only when scoring returns normally; without it the test would pass although
        // nothing was refused.
        ADD_FAILURE() << "scored";
    } catch (const wps_spreadsheet_scoring::CandidateFileRefused& refusal) {
        EXPECT_EQ(refusal.code(), "candidate_unreadable");
        EXPECT_NE(std::string(refusal.what()).find("已损坏或不完整"), std::string::npos) << refusal.what();
    }
    EXPECT_EQ(testing::file_bytes(session->candidate_workbook_path()), "saved by something else");
}

} // namespace
} // namespace zedo::subjects
