#include "shell/shipped_content_cache.h"

namespace zedo::shell {

std::shared_ptr<ShippedContentCache::Entry> ShippedContentCache::entry_for(std::string_view subject_code) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(subject_code);
    if (found == m_entries.end()) {
        found = m_entries.emplace(std::string(subject_code), std::make_shared<Entry>()).first;
    }
    return found->second;
}

base::Value ShippedContentCache::get(std::string_view subject_code, const Loader& loader) {
    // The entry's own lock serialises loads of one subject without holding up the other subjects.
    const std::shared_ptr<Entry> entry = entry_for(subject_code);
    std::lock_guard lock(entry->mutex);
    if (!entry->resources) {
        entry->resources = loader();
    }
    return *entry->resources;
}

bool ShippedContentCache::contains(std::string_view subject_code) const {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(subject_code);
        if (found == m_entries.end()) {
            return false;
        }
        entry = found->second;
    }
    std::lock_guard lock(entry->mutex);
    return entry->resources.has_value();
}

void ShippedContentCache::clear() {
    // Entries still in use by a running load stay alive through their shared pointers and are simply dropped.
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

ShippedContentCache& shipped_content_cache() {
    static ShippedContentCache cache;
    return cache;
}

} // namespace zedo::shell
