#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace zedo::dev_server {

/// One request as the server saw it; tests read these to check what a client sent (and to whom).
struct LoggedRequest {
    std::string method;
    std::string path;
    std::string host;          ///< the Host header: tells the two origins of a redirect apart
    bool authorization = false; ///< whether an Authorization header came with it (its value is never kept)
    std::string content_type;
    std::string accept;
    std::size_t body_bytes = 0;
};

/// The most recent requests, oldest first, at most kCapacity of them. Thread-safe.
class RequestLog {
public:
    static constexpr std::size_t kCapacity = 500;

    void add(LoggedRequest entry);
    void clear();
    nlohmann::json list() const;

private:
    mutable std::mutex m_mutex;
    std::deque<LoggedRequest> m_entries;
};

} // namespace zedo::dev_server
