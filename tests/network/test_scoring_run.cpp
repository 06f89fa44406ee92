#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "network/rule_fixtures.h"
#include "network/scoring_run.h"

namespace zedo::network {
namespace {

using namespace std::chrono_literals;

// Timers run by hand on the test thread, standing in for the window's timers.
class ManualScheduler : public shell::PollScheduler {
public:
    int schedule(int, std::function<void()> call) override
    {
        m_pending[++m_next] = std::move(call);
        return m_next;
    }
    void cancel(int handle) override { m_pending.erase(handle); }
    void run_due()
    {
        auto due = std::move(m_pending);
        m_pending.clear();
        for (auto& [handle, call] : due) {
            call();
        }
    }

private:
    std::map<int, std::function<void()>> m_pending;
    int m_next = 0;
};

struct Seen {
    std::vector<int> percents;
    std::vector<std::string> texts;
    std::vector<services::PracticeRecord> records;
    std::vector<NetworkScoringResult> results;
    std::vector<std::string> errors;
};

NetworkScoringRun::Callbacks callbacks(Seen& seen)
{
    return {[&seen](int percent, const std::string& text) {
                seen.percents.push_back(percent);
                seen.texts.push_back(text);
            },
            [&seen](const services::PracticeRecord& record) { seen.records.push_back(record); },
            [&seen](const NetworkScoringResult& result) { seen.results.push_back(result); },
            [&seen](const std::string& message) { seen.errors.push_back(message); }};
}

void poll_until_idle(ManualScheduler& scheduler, const NetworkScoringRun& run)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (run.running() && std::chrono::steady_clock::now() < deadline) {
        scheduler.run_due();
        std::this_thread::sleep_for(1ms);
    }
}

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

TEST(ScoringRun, ScoresOnTheWorkerThenRecordsAndReports)
{
    ManualScheduler scheduler;
    Seen seen;
    NetworkScoringRun run(scheduler, content(), dhcp_start({"dhcp-3-1", "DHCP-3-2", "dhcp-3-3", "dhcp-3-4", "dhcp-3-5"}),
                          callbacks(seen));
    ASSERT_TRUE(run.start());
    EXPECT_FALSE(run.start()) << "one scoring at a time";
    poll_until_idle(scheduler, run);
    ASSERT_EQ(seen.results.size(), 1U);
    EXPECT_TRUE(seen.results[0].full_marks());
    EXPECT_EQ(seen.results[0].earned, Points::whole(10));
    ASSERT_EQ(seen.records.size(), 1U);
    EXPECT_EQ(seen.records[0].correct, true);
    EXPECT_EQ(seen.records[0].score, seen.records[0].max_score);
    EXPECT_EQ(seen.records[0].answer, "dhcp-3-1 | DHCP-3-2 | dhcp-3-3 | dhcp-3-4 | dhcp-3-5");
    ASSERT_FALSE(seen.percents.empty());
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
    EXPECT_EQ(seen.texts.back(), "正在评分：5/5");
    EXPECT_TRUE(seen.errors.empty());
}

TEST(ScoringRun, ClosingBeforeTheResultRecordsNothing)
{
    ManualScheduler scheduler;
    Seen seen;
    NetworkScoringRun run(scheduler, content(), dhcp_start({"dhcp-3-1"}), callbacks(seen));
    ASSERT_TRUE(run.start());
    run.cancel();
    EXPECT_FALSE(run.running());
    std::this_thread::sleep_for(50ms);
    scheduler.run_due();
    EXPECT_TRUE(seen.records.empty());
    EXPECT_TRUE(seen.results.empty());
}

TEST(ScoringRun, AFailedEvaluationShowsItsErrorAndRetriesTheSameSnapshot)
{
    ManualScheduler scheduler;
    Seen seen;
    // Text that is not UTF-8 cannot be normalised; the worker's error reaches the error view.
    NetworkScoringRun run(scheduler, content(), dhcp_start({"\xff"}), callbacks(seen));
    ASSERT_TRUE(run.start());
    poll_until_idle(scheduler, run);
    ASSERT_EQ(seen.errors.size(), 1U);
    EXPECT_FALSE(seen.errors[0].empty());
    EXPECT_TRUE(seen.records.empty());
    ASSERT_TRUE(run.retry());
    poll_until_idle(scheduler, run);
    EXPECT_EQ(seen.errors.size(), 2U);
    EXPECT_EQ(run.scoring_start().snapshot, std::vector<std::string>{"\xff"});
    EXPECT_TRUE(seen.records.empty());
}

} // namespace
} // namespace zedo::network
