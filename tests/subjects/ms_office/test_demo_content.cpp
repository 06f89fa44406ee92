// The MS Office operation banks of the shipped demo content (content/demo, written by scripts/make_demo_content),
// subject 15's at the content root and subject 65's in its own nested content root: each loads with every digest
// verified, each question's full answer scores full marks through the real session
// and scorer, and every step snapshot pair scores as a step should. For the Word bank the captured reference
// results must be what the rules themselves compute on every snapshot, so the demo never shows a captured row
// that the scorer would contradict.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/value.h"
#include "subjects/ms_office/presentation_bank.h"
#include "subjects/ms_office/presentation_session.h"
#include "subjects/ms_office/spreadsheet_bank.h"
#include "subjects/ms_office/spreadsheet_session.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_session.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::make_session;

fs::path demo_root()
{
    return zedo::testing::demo_content_root();
}

/// The content roots that hold MS Office operation banks: subject 15's and subject 65's own.
std::vector<fs::path> bank_roots()
{
    return {demo_root(), demo_root() / "subjects" / "ms65" / "operation_content"};
}

std::int64_t units(const Value& result, const char* key = "earned_units")
{
    return result.get(key)->as_int64();
}

/// Each practice step's material scores nothing of the step (the first step's only when `first_material` is
/// set) and its answer the step's units.
template <typename Session>
void expect_steps_score_their_units(Session& session, const Value& question, bool first_material)
{
    for (const Value& step : question.get("practice_steps")->items()) {
        const std::string id = step.get("id")->as_text();
        SCOPED_TRACE(id);
        session.extract_step_resources(id);
        if (first_material || step.get("ordinal")->as_int64() > 1) {
            EXPECT_EQ(units(session.score(id)), 0);
        }
        session.apply_step_answer(id);
        EXPECT_EQ(units(session.score(id)), step.get("score_units")->as_int64());
    }
}

std::string id_of(const Value& question)
{
    return question.get("id")->as_text();
}

TEST(MsDemoContent, WordFullAnswersScoreFullMarksAndCapturedResultsAgreeWithTheRules)
{
    for (const fs::path& root : bank_roots()) {
        SCOPED_TRACE(root.string());
        const Value bank = load_ms_word_bank(root / "ms_word_bank.json", MS_WORD_EXPECTED_QUESTION_COUNT, true);
        ASSERT_EQ(bank.items().size(), 28u);
        for (const Value& question : bank.items()) {
            SCOPED_TRACE(id_of(question));
            testing::TempDir work;
            wps_word_scoring::WordSessionOptions options;
            options.asset_root = root;
            const auto session = make_session<MsWordSession>(work.path(), question, options);

            session->extract_resources();
            Value result = session->score();
            EXPECT_TRUE(result.get("reference_snapshot_calibrated")->as_bool());
            EXPECT_EQ(units(result), units(result, "raw_earned_units"));

            session->apply_full_score_answer();
            result = session->score();
            EXPECT_EQ(units(result), 2500);
            EXPECT_EQ(units(result, "raw_earned_units"), 2500);
            EXPECT_EQ(units(result, "correct_count"), static_cast<std::int64_t>(result.get("rows")->items().size()));

            for (const Value& step : question.get("practice_steps")->items()) {
                const std::string id = step.get("id")->as_text();
                SCOPED_TRACE(id);
                session->extract_step_resources(id);
                result = session->score(id);
                EXPECT_EQ(units(result), units(result, "raw_earned_units"));
                EXPECT_EQ(units(result), 0);
                session->apply_step_answer(id);
                result = session->score(id);
                EXPECT_EQ(units(result), units(result, "raw_earned_units"));
                EXPECT_EQ(units(result), step.get("score_units")->as_int64());
            }
        }
    }
}

TEST(MsDemoContent, SpreadsheetFullAnswersAndStepAnswersScoreFullMarks)
{
    for (const fs::path& root : bank_roots()) {
        SCOPED_TRACE(root.string());
        const Value bank = load_ms_spreadsheet_bank(root / "ms_spreadsheet_bank.json", true);
        ASSERT_EQ(bank.items().size(), 28u);
        for (const Value& question : bank.items()) {
            SCOPED_TRACE(id_of(question));
            testing::TempDir work;
            const auto session = make_ms_spreadsheet_session(work.path(), question, root);

            session->extract_resources();
            EXPECT_EQ(units(session->score()), 0);
            session->apply_full_score_answer();
            const Value result = session->score();
            EXPECT_EQ(units(result), 2000);
            EXPECT_EQ(units(result, "max_units"), 2000);

            expect_steps_score_their_units(*session, question, true);
        }
    }
}

TEST(MsDemoContent, PresentationFullAnswersAndStepAnswersScoreFullMarks)
{
    for (const fs::path& root : bank_roots()) {
        SCOPED_TRACE(root.string());
        const Value bank = load_ms_presentation_bank(root / "ms_presentation_bank.json", true);
        ASSERT_EQ(bank.items().size(), 32u);
        int from_scratch = 0;
        for (const Value& question : bank.items()) {
            SCOPED_TRACE(id_of(question));
            testing::TempDir work;
            const auto session = make_session<MsPresentationSession>(work.path(), question, root);

            session->extract_resources();
            const fs::path folder = session->candidate_folder();
            const bool scratch = !fs::exists(folder / question.get("candidate_presentation")->as_text());
            from_scratch += scratch ? 1 : 0;
            session->apply_full_score_answer();
            const Value result = session->score();
            EXPECT_EQ(units(result), 1500);
            EXPECT_EQ(units(result, "max_units"), 1500);

            // The first step of a question made from scratch has no presentation to score before it.
            expect_steps_score_their_units(*session, question, !scratch);
        }
        EXPECT_EQ(from_scratch, 2);
    }
}

} // namespace
} // namespace zedo::subjects
