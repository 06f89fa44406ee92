/*
 * Holds one JSON object in memory and mirrors it to an optional file. The constructor loads it,
 * and afterwards each access runs under one mutex, with update and reset saving before they
 * release it. Callbacks must not call the store again, because the mutex is not recursive.
 */
#include "state_store.h"

#include "base/atomic_file.h"
#include "base/paths.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zedo::dev_server {

StateStore::StateStore(std::optional<std::filesystem::path> file) : m_file(std::move(file))
{
    if (!m_file || !std::filesystem::exists(*m_file)) {
        return;
    }
    std::ifstream in(*m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, bad syntax gives a discarded value, which is not an object
    // either, so one check covers both cases.
    nlohmann::json loaded = nlohmann::json::parse(text.str(), nullptr, false);
    if (!loaded.is_object()) {
        throw std::runtime_error("state file is not a JSON object: " + base::path_utf8(*m_file));
    }
    m_state = std::move(loaded);
}

void StateStore::read(const std::function<void(const nlohmann::json&)>& reader) const
{
    std::lock_guard lock(m_mutex);
    reader(m_state);
}

void StateStore::update(const std::function<void(nlohmann::json&)>& writer)
{
    std::lock_guard lock(m_mutex);
    writer(m_state);
    save_locked();
}

void StateStore::reset()
{
    std::lock_guard lock(m_mutex);
    m_state = nlohmann::json::object();
    save_locked();
}

void StateStore::save_locked() const
{
    if (!m_file) {
        return;
    }
    // Replaced whole, so a server killed mid-write keeps the old state.
    base::atomic_write_text(*m_file, m_state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

} // namespace zedo::dev_server
