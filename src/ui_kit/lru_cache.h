#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace zedo::ui_kit {

/// A small least-recently-used cache: reading or storing an entry makes it the most recent one, and storing
/// beyond the capacity evicts the least recent. Not thread-safe; the user-interface caches use it on one thread.
template <class Key, class Value> class LruCache {
public:
    explicit LruCache(std::size_t capacity) : m_capacity(capacity) {}

    /// The cached value of a key, if any, which becomes the most recent entry.
    std::optional<Value> get(const Key& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end()) {
            return std::nullopt;
        }
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->second;
    }

    /// Stores a value as the most recent entry, evicting the least recent beyond the capacity.
    void put(const Key& key, Value value)
    {
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            found->second->second = std::move(value);
            m_order.splice(m_order.begin(), m_order, found->second);
            return;
        }
        m_order.emplace_front(key, std::move(value));
        m_index.emplace(key, m_order.begin());
        while (m_order.size() > m_capacity) {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
    }

    std::size_t size() const { return m_order.size(); }
    bool contains(const Key& key) const { return m_index.count(key) != 0; }

private:
    std::size_t m_capacity;
    std::list<std::pair<Key, Value>> m_order;
    std::map<Key, typename std::list<std::pair<Key, Value>>::iterator> m_index;
};

} // namespace zedo::ui_kit
