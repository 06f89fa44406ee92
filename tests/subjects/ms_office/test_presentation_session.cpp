/*
 * Drives a presentation session through its life in a temporary work folder: creation with an id
 * check, installing materials or answers, and scoring the deck that lies in the candidate folder.
 * Scores are read from that live deck, so each expected value depends on what was installed just
 * before. The last test covers a question whose materials hold no deck, where one has to be put in
 * place before scoring can succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "presentation_fixture.h"
#include "subjects/ms_office/presentation_session.h"
#include "support/value_error.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using testing::MsPresentationAssets;
using wps_spreadsheet_scoring::make_session;

// Units are hundredths of a point, so 1500 is the full 15 points of a question.
std::int64_t earned(const Value& result)
{
    return result.get("earned_units")->as_int64();
}

// The ids sit on both sides of the limits: Q032 and CH080 are accepted, Q033 and CH081 are not.
// CH000 is refused with a different message, the one that spells out the ranges, so the two
// messages are not interchangeable.
TEST(MsPresentationSession, QuestionIdsAreChecked)
{
    const MsPresentationAssets assets;
    const std::string canonical = "question id must be canonical MSPRESENT-QNNN or MSPRESENT-CHNNN";
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value("MSPRESENT-Q001"), "accepted"},
        {Value("MSPRESENT-Q032"), "accepted"},
        {Value("MSPRESENT-CH080"), "accepted"},
        {Value("MSPRESENT-Q033"), canonical},
        {Value("MSPRESENT-CH081"), canonical},
        {Value("WPSPRESENT-Q001"), canonical},
        {Value(7), canonical},
        {Value("MSPRESENT-CH000"),
         "question id must be canonical MSPRESENT-Q001 through MSPRESENT-Q032 or MSPRESENT-CH001 through "
         "MSPRESENT-CH080"},
    };
    for (const auto& [id, message] : cases) {
        testing::TempDir work;
        // Only the id is replaced and the rest stays question 1, so an accepted id shows that the
        // constructor does not compare it with the step ids.
        Value question = assets.question(1);
        question.as_map().set("id", id);
        EXPECT_EQ(testing::value_error_message(
                      [&] { make_session<MsPresentationSession>(work.path(), question, assets.root()); }, "accepted"),
                  message);
    }
}

// Goes from step material to step answer to full answer on one session, each install replacing
// what the previous one left to be scored.
TEST(MsPresentationSession, InstallsAndScoresTheLiveDeck)
{
    const MsPresentationAssets assets;
    testing::TempDir work;
    const auto session = make_session<MsPresentationSession>(work.path(), assets.question(4), assets.root());
    EXPECT_EQ(session->candidate_folder().parent_path().filename(), "MSPRESENT-Q004");
    // The material of step 2 must earn nothing, which proves that the 700 units further down come
    // from the answer.
    session->extract_step_resources("Q004-S02");
    EXPECT_EQ(earned(session->score("Q004-S02")), 0);
    session->apply_step_answer("Q004-S02");
    const Value step = session->score("Q004-S02");
    EXPECT_EQ(earned(step), 700);
    EXPECT_EQ(step.get("max_units")->as_int64(), 700);
    session->apply_full_score_answer();
    // Taken before scoring and compared afterwards: scoring must leave the candidate's deck byte
    // for byte as it was.
    const std::string digest = base::sha256_file_hex(session->candidate_presentation_path());
    EXPECT_EQ(earned(session->score()), 1500);
    EXPECT_EQ(base::sha256_file_hex(session->candidate_presentation_path()), digest);
    // A well-formed step id of another question is refused, not scored as zero.
    EXPECT_EQ(testing::value_error_message([&] { session->score("Q005-S01"); }, "scored"),
              "practice step id must be canonical for MSPRESENT-Q004");
}

TEST(MsPresentationSession, MaterialsWithoutThePresentationInstallForCreationFromScratch)
{
    const MsPresentationAssets assets;
    testing::TempDir work;
    Value question = assets.question(2);
    // The folder and its entry list are changed together, because the entries describe the files
    // of that folder.
    question.as_map().set("materials_dir", Value("scratch"));
    question.as_map().set("material_files", base::json::parse("[" + assets.entry_json("scratch", "readme.txt") + "]"));
    const auto session = make_session<MsPresentationSession>(work.path(), question, assets.root());
    session->extract_resources();
    EXPECT_TRUE(fs::is_regular_file(session->candidate_folder() / "readme.txt"));
    // The path is known even though no deck exists there yet, and the error for a missing deck
    // quotes it.
    EXPECT_FALSE(fs::exists(session->candidate_presentation_path()));
    EXPECT_EQ(testing::value_error_message([&] { session->score(); }, "scored"),
              "candidate presentation is missing: " + session->candidate_presentation_path().string());
    // Only the creation install lifts the requirement: restoring originals still needs the presentation.
    EXPECT_THROW(session->copy_original_entries(base::json::parse(R"(["readme.txt"])")), base::ValueError);
    // Stands for the deck a candidate would have created. Once it lies at the expected path, the
    // same session scores it in full without another install.
    fs::copy_file(MsPresentationAssets::deck("step2"), session->candidate_presentation_path());
    EXPECT_EQ(earned(session->score()), 1500);
}

} // namespace
} // namespace zedo::subjects
