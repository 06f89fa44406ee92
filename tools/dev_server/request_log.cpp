/*
 * Keeps a bounded history of requests in a deque, with one mutex held through every operation, so
 * that server threads can add entries while a test lists or clears them.
 */
#include "request_log.h"

namespace zedo::dev_server {

void RequestLog::add(LoggedRequest entry)
{
    std::lock_guard lock(m_mutex);
    // Making room first keeps the size within the limit: entry 501 pushes out entry 1.
    if (m_entries.size() >= kCapacity) {
        m_entries.pop_front();
    }
    m_entries.push_back(std::move(entry));
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

nlohmann::json RequestLog::list() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const LoggedRequest& entry : m_entries) {
        out.push_back({{"method", entry.method},
                       {"path", entry.path},
                       {"host", entry.host},
                       {"authorization", entry.authorization},
                       {"content_type", entry.content_type},
                       {"accept", entry.accept},
                       {"body_bytes", entry.body_bytes}});
    }
    return out;
}

} // namespace zedo::dev_server
