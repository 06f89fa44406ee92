/*
 * Runs the scoring worker under a ScoringTaskController that a manual scheduler drives, and
 * compares what comes out of the three callbacks. A ScoringStart holds the question and a snapshot
 * of the blanks; the rules are resolved from it first, then worker and snapshot go to the
 * controller. Nothing has to arrive before poll_until_idle returns, so the tests read Seen after
 * that call. One table of synthetic rules serves both the scored question and the one without
 * rules.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "network/rule_fixtures.h"
#include "network/scoring_run.h"
#include "support/manual_scheduler.h"

namespace zedo::network {
namespace {

using zedo::testing::ManualScheduler;
using zedo::testing::poll_until_idle;

using namespace std::chrono_literals;

struct Seen {
    std::vector<int> percents;
    std::vector<std::string> texts;
    std::vector<NetworkScoringResult> results;
    std::vector<std::string> errors;
};

// The callbacks hold a reference to seen, so it must outlive the returned controller; the tests
// declare it first, which destroys it last. A result of another type than NetworkScoringResult
// would make any_cast throw std::bad_any_cast.
std::unique_ptr<ui_kit::ScoringTaskController> controller_for(ManualScheduler& scheduler, Seen& seen)
{
    return std::make_unique<ui_kit::ScoringTaskController>(
        scheduler,
        [&seen](int percent, const std::string& text) {
            seen.percents.push_back(percent);
            seen.texts.push_back(text);
        },
        [&seen](const std::any& result) { seen.results.push_back(std::any_cast<NetworkScoringResult>(result)); },
        [&seen](const std::exception_ptr& error) { seen.errors.push_back(ui_kit::scoring_error_text(error)); });
}

// The category and the number together select the rules: the table has some for number 3, and
// changing only the number to 4 leaves none.
ScoringStart dhcp_start(std::vector<std::string> snapshot)
{
    base::Map question;
    question.set("category", "DHCP协议");
    question.set("number", 3);
    return {{"综合题", "35", base::Value::map(std::move(question))}, std::move(snapshot)};
}

std::shared_ptr<const NetworkRuleContent> content()
{
    return std::make_shared<const NetworkRuleContent>(NetworkRuleContent::from_value(testing::synthetic_table(3)));
}

// The worker scores the snapshot against the rules resolved at the start and reports every rule.
TEST(ScoringWorker, ScoresTheSnapshotOnTheControllersThread)
{
    ManualScheduler scheduler;
    Seen seen;
    const auto controller = controller_for(scheduler, seen);
    // Five rules meet six texts. The second text differs from the others in case and still earns
    // its share, and the sixth has no rule, so the outcome is 10 points in 5 rows and the last
    // progress text counts 5/5.
    const ScoringStart start = dhcp_start({"dhcp-3-1", "DHCP-3-2", "dhcp-3-3", "dhcp-3-4", "dhcp-3-5", "extra"});
    ASSERT_TRUE(controller->start(scoring_worker(resolve_scoring_rules(*content(), start), start.snapshot)));
    poll_until_idle(scheduler, *controller);
    ASSERT_EQ(seen.results.size(), 1U);
    EXPECT_TRUE(seen.results[0].full_marks());
    EXPECT_EQ(seen.results[0].earned, Points::whole(10));
    EXPECT_EQ(seen.results[0].rows.size(), 5U);
    ASSERT_FALSE(seen.percents.empty());
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
    EXPECT_EQ(seen.texts.back(), "正在评分：5/5");
    // The record keeps the snapshot as it was typed, joined with " | ", including the text that no
    // rule looked at.
    const services::PracticeRecord record = score_learning_record(start, seen.results[0]);
    EXPECT_EQ(record.correct, true);
    EXPECT_EQ(record.score, record.max_score);
    EXPECT_EQ(record.answer, "dhcp-3-1 | DHCP-3-2 | dhcp-3-3 | dhcp-3-4 | dhcp-3-5 | extra");
}

TEST(ScoringWorker, AQuestionWithoutContentScoresNothingAndAFaultIsAnError)
{
    ManualScheduler scheduler;
    Seen seen;
    const auto controller = controller_for(scheduler, seen);
    ScoringStart missing = dhcp_start({"a"});
    // A question without rules still ends as a result, one with no rows, and not as an error.
    missing.context.question.as_map().set("number", 4);
    ASSERT_TRUE(controller->start(scoring_worker(resolve_scoring_rules(*content(), missing), missing.snapshot)));
    poll_until_idle(scheduler, *controller);
    ASSERT_EQ(seen.results.size(), 1U);
    EXPECT_TRUE(seen.results[0].rows.empty());

    // Text that is not UTF-8 cannot be normalised: the worker fails and the error text reaches the window.
    const ScoringStart broken = dhcp_start({"\xff"});
    // The first run has ended by now, so the same controller takes a second start; the ASSERT
    // stops the test if it is refused.
    ASSERT_TRUE(controller->start(scoring_worker(resolve_scoring_rules(*content(), broken), broken.snapshot)));
    poll_until_idle(scheduler, *controller);
    ASSERT_EQ(seen.errors.size(), 1U);
    EXPECT_FALSE(seen.errors[0].empty());
}

} // namespace
} // namespace zedo::network
