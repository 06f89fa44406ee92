/*
 * Checks three scoring helpers of the Python page against fixed inputs: a total of 0 gives no
 * verdict instead of a wrong answer, 5.5 of 6 is false, and an empty map counts as no
 * configuration.
 */
#include <gtest/gtest.h>

#include "pages/python/page_scoring.h"

namespace zedo::pages {
namespace {

using base::Value;

TEST(PythonPageScoring, LearningRecordsCorrectOnlyForARealTotal)
{
    EXPECT_EQ(python_score_correct(0, 0), std::nullopt);
    EXPECT_EQ(python_score_correct(6, 6), true);
    EXPECT_EQ(python_score_correct(6, 5.5), false);
    EXPECT_FALSE(is_scoring_config_present(std::nullopt));
    EXPECT_FALSE(is_scoring_config_present(Value::map()));
    EXPECT_TRUE(is_scoring_config_present(base::Value(base::Map{{"points", Value::list()}})));
    EXPECT_EQ(idle_command({"py", "-3.5"}), (subjects::PythonCommand{"py", "-3.5", "-m", "idlelib"}));
}

} // namespace
} // namespace zedo::pages
