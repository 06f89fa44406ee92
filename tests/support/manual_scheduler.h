#pragma once

// Timers run by hand, standing in for a window's timers in tests of the scoring task controller: run_due runs
// every pending call in scheduling order (calls scheduled meanwhile wait for the next round), and
// poll_until_idle runs rounds until the controller has nothing left to do, at most 20 seconds.

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "ui_kit/scoring_progress.h"

namespace zedo::testing {

class ManualScheduler : public ui_kit::PollScheduler {
public:
    int schedule(int delay_ms, std::function<void()> call) override
    {
        delays.push_back(delay_ms);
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
    std::size_t pending() const { return m_pending.size(); }
    /// The delay of every call scheduled so far, in order.
    std::vector<int> delays;

private:
    std::map<int, std::function<void()>> m_pending;
    int m_next = 0;
};

inline void poll_until_idle(ManualScheduler& scheduler, const ui_kit::ScoringTaskController& controller)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (controller.active() && std::chrono::steady_clock::now() < deadline) {
        scheduler.run_due();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace zedo::testing
