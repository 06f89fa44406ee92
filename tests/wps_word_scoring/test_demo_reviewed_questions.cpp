// The demo Writer questions whose reviewed rules the chapter bank copies (14, 18 and 20), through the real
// document session on the demo content: the materials earn nothing and the full answer all 25 points, and
// every practice step earns nothing on its material snapshot and exactly its own points on its answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/value.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_word_scoring/wps_word_bank.h"
#include "wps_word_scoring/wps_word_session.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::wps_word_scoring;

fs::path demo_root()
{
    return zedo::testing::demo_content_root();
}

double units(const Value& result)
{
    const Value& earned = *result.get("earned_units");
    return earned.is_int() ? static_cast<double>(earned.as_int64()) : earned.as_float();
}

TEST(DemoReviewedWriterQuestions, MaterialsEarnNothingAndEveryAnswerItsPoints)
{
    const Value bank = load_wps_word_bank(demo_root() / "wps_word_bank.json");
    for (const std::size_t ordinal : {14u, 18u, 20u}) {
        const Value& question = bank.items().at(ordinal - 1);
        SCOPED_TRACE(question.get("id")->as_text());
        zedo::testing::TempDir work;
        WordSessionOptions options;
        options.asset_root = demo_root();
        auto session = zedo::wps_spreadsheet_scoring::make_session<WpsWordSession>(work.path(), question, options);
        session->extract_resources();
        EXPECT_EQ(units(session->score()), 0);
        session->apply_full_score_answer();
        const Value full = session->score();
        EXPECT_EQ(units(full), 250);
        EXPECT_EQ(full.get("incomplete_count")->as_int64(), 0);
        for (const Value& step : question.get("practice_steps")->items()) {
            const std::string id = step.get("id")->as_text();
            session->extract_step_resources(id);
            EXPECT_EQ(units(session->score(id)), 0) << id;
            session->apply_step_answer(id);
            EXPECT_EQ(units(session->score(id)), static_cast<double>(step.get("score_units")->as_int64())) << id;
        }
    }
}

} // namespace
