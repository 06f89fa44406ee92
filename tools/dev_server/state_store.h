#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace zedo::dev_server {

/// The server's durable state: one JSON object whose top-level members belong to the endpoint families
/// ("accounts", ...). Kept in memory and, when a file is given, written back whole after every change so that
/// a restarted server (the demo's) remembers its users.
class StateStore {
public:
    /// Starts empty, or from `file` when it exists. Throws std::runtime_error when the file is not a JSON object.
    explicit StateStore(std::optional<std::filesystem::path> file = std::nullopt);

    /// Runs `reader` on the state under the lock.
    void read(const std::function<void(const nlohmann::json&)>& reader) const;

    /// Runs `writer` on the state under the lock and saves the state afterwards.
    void update(const std::function<void(nlohmann::json&)>& writer);

    /// Forgets everything (and saves the empty state).
    void reset();

private:
    void save_locked() const;

    std::optional<std::filesystem::path> m_file;
    mutable std::mutex m_mutex;
    nlohmann::json m_state = nlohmann::json::object();
};

} // namespace zedo::dev_server
