/*
 * Takes the questions of two JSON banks through a real session: load the bank, extract the
 * question's files, write the full-score answer, then score the folder. Both kinds of question
 * must end at 10 points. Within a test the sessions share one temporary directory, and the
 * question's ordinal is printed on failure to tell which record broke.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_basic_operation_session.h"
#include "internet_tools/wps_web_question_bank.h"
#include "internet_tools/wps_web_session.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;

fs::path demo_file(const char* name)
{
    return zedo::testing::demo_content_root() / name;
}

// The shipped demo banks load, and the full-score answer of every question earns its full points, so the
// records and the scoring agree.
TEST(DemoBanks, BasicOperationQuestionsScoreFullAfterTheFullScoreAnswer)
{
    const Value bank = load_wps_basic_operation_bank(demo_file("wps_basic_operation_bank.json"));
    zedo::testing::TempDir dir;
    for (const Value& question : bank.items()) {
        WpsBasicOperationSession session(dir.path(), question);
        session.extract_resources();
        // Scoring the untouched extraction first shows that no points are given for the starting
        // files, so the later 10 is earned by the answer alone.
        EXPECT_EQ(session.score().get("score")->as_int64(), 0) << question.get("ordinal")->as_int64();
        session.apply_full_score_answer();
        EXPECT_EQ(session.score().get("score")->as_int64(), 10) << question.get("ordinal")->as_int64();
    }
}

TEST(DemoBanks, WebQuestionsScoreFullAfterTheFullScoreAnswer)
{
    const Value bank = load_wps_web_question_bank(demo_file("wps_web_question_bank.json"));
    zedo::testing::TempDir dir;
    for (const Value& question : bank.items()) {
        WpsWebSession session(dir.path(), question);
        session.extract_resources();
        session.apply_full_score_answer();
        // Web scores are decimals rather than integers; comparing the text checks the printed form
        // along with the value.
        EXPECT_EQ(session.score().get("score")->as_decimal().to_sci_string(), "10")
            << question.get("ordinal")->as_int64();
    }
}

} // namespace
} // namespace zedo::internet_tools
