/*
 * Converts store progress to launcher events and passes events between threads; put and drain lock
 * the same mutex, so a drain empties the queue in one step.
 */
#include "launcher/launcher_events.h"

namespace zedo::launcher {

LauncherEvent event_of(const services::ProgramUpdateProgress& progress)
{
    return LauncherEvent{progress.phase, progress.downloaded, progress.total, {}, {}};
}

void LauncherEventQueue::put(LauncherEvent event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

std::vector<LauncherEvent> LauncherEventQueue::drain()
{
    std::lock_guard lock(m_mutex);
    std::vector<LauncherEvent> out(m_events.begin(), m_events.end());
    m_events.clear();
    return out;
}

} // namespace zedo::launcher
