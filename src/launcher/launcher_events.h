#pragma once

// The progress events that the launcher's worker hands to its window: the update store's phases plus
// "starting", "rollback", "done" and "error".

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/program_update/program_update_store.h"

namespace zedo::launcher {

struct LauncherEvent {
    std::string phase;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    /// The version text of a "starting" event; empty otherwise.
    std::string version;
    /// The message text of an "error" event.
    std::string error;
};

/// Called from the worker thread with each event.
using LauncherCallback = std::function<void(const LauncherEvent&)>;

/// The update store's progress record as a launcher event.
LauncherEvent event_of(const services::ProgramUpdateProgress& progress);

/// A first-in first-out queue shared by the worker (put) and the window (drain).
class LauncherEventQueue {
public:
    void put(LauncherEvent event);
    /// Every waiting event in order, without blocking.
    std::vector<LauncherEvent> drain();

private:
    std::mutex m_mutex;
    std::deque<LauncherEvent> m_events;
};

} // namespace zedo::launcher
