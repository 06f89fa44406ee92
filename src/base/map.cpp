#include <algorithm>
#include <functional>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::base {

namespace {

// Below this size a linear scan is cheaper than keeping a hash index.
constexpr std::size_t INDEX_THRESHOLD = 32;

std::string key_text(const Value& key)
{
    return key.is_text() ? key.as_text() : std::string(key.type_name());
}

} // namespace

Map::Map() = default;
Map::Map(std::initializer_list<MapEntry> entries)
{
    for (const auto& entry : entries) {
        set(entry.key, entry.value);
    }
}
Map::Map(const Map& other) : m_entries(other.m_entries) {}
// A map being moved or destroyed has no other reader, so its index pointer needs no atomic exchange.
Map::Map(Map&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(other.m_index.load(std::memory_order_relaxed))
{
    other.m_index.store(nullptr, std::memory_order_relaxed);
}
Map& Map::operator=(const Map& other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        drop_index();
    }
    return *this;
}
Map& Map::operator=(Map&& other) noexcept
{
    if (this != &other) {
        m_entries = std::move(other.m_entries);
        drop_index();
        m_index.store(other.m_index.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.m_index.store(nullptr, std::memory_order_relaxed);
    }
    return *this;
}
Map::~Map()
{
    // The entries are not prefetched: with a fast allocator, asking for their payloads ahead costs more than the
    // fetches it would overlap.
    drop_index();
}

// Only writers and the destructor drop the index; they own the map alone.
void Map::drop_index()
{
    if (Index* index = m_index.load(std::memory_order_relaxed)) {
        m_index.store(nullptr, std::memory_order_relaxed);
        delete index;
    }
}

std::vector<MapEntry>::const_iterator Map::begin() const
{
    return m_entries.begin();
}

std::vector<MapEntry>::const_iterator Map::end() const
{
    return m_entries.end();
}

std::ptrdiff_t Map::scan_for(const Value& key) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Value& present = m_entries[i].key;
        // Text keys are by far the most common; compare them directly.
        const bool equal =
            key.is_text() ? present.is_text() && present.as_text() == key.as_text() : strict_equal(present, key);
        if (equal) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::ptrdiff_t Map::index_of(const Value& key) const
{
    const Index* index = m_index.load(std::memory_order_acquire);
    if (index == nullptr) {
        if (m_entries.size() <= INDEX_THRESHOLD) {
            return scan_for(key);
        }
        index = build_index();
    }
    for (auto [it, end] = index->equal_range(hash_value(key)); it != end; ++it) {
        if (strict_equal(m_entries[it->second].key, key)) {
            return static_cast<std::ptrdiff_t>(it->second);
        }
    }
    return -1;
}

const Map::Index* Map::build_index() const
{
    auto made = std::make_unique<Index>();
    made->reserve(m_entries.size() * 2);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        made->emplace(hash_value(m_entries[i].key), i);
    }
    // Another reader may have been first; then every reader uses its index.
    Index* present = nullptr;
    if (m_index.compare_exchange_strong(present, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return made.release();
    }
    return present;
}

void Map::append(Value key, Value value)
{
    m_entries.push_back(MapEntry{std::move(key), std::move(value)});
    // Writers own the map alone, so the index needs no synchronisation here.
    if (Index* index = m_index.load(std::memory_order_relaxed)) {
        index->emplace(hash_value(m_entries.back().key), m_entries.size() - 1);
    }
}

const Value* Map::find(const Value& key) const
{
    const std::ptrdiff_t index = index_of(key);
    return index < 0 ? nullptr : &m_entries[static_cast<std::size_t>(index)].value;
}

const Value* Map::find(std::string_view text_key) const
{
    if (m_entries.size() <= INDEX_THRESHOLD && m_index.load(std::memory_order_acquire) == nullptr) {
        for (const auto& entry : m_entries) {
            if (entry.key.is_text() && entry.key.as_text() == text_key) {
                return &entry.value;
            }
        }
        return nullptr;
    }
    return find(Value(text_key));
}

Value* Map::find(const Value& key)
{
    return const_cast<Value*>(static_cast<const Map*>(this)->find(key));
}

Value* Map::find(std::string_view text_key)
{
    return const_cast<Value*>(static_cast<const Map*>(this)->find(text_key));
}

const Value& Map::at(const Value& key) const
{
    const Value* found = find(key);
    if (found == nullptr) {
        throw KeyError(key_text(key));
    }
    return *found;
}

const Value& Map::at(std::string_view text_key) const
{
    const Value* found = find(text_key);
    if (found == nullptr) {
        throw KeyError(std::string(text_key));
    }
    return *found;
}

bool Map::set(Value key, Value value)
{
    const std::ptrdiff_t index = index_of(key);
    if (index >= 0) {
        m_entries[static_cast<std::size_t>(index)].value = std::move(value);
        return false;
    }
    append(std::move(key), std::move(value));
    return true;
}

bool Map::insert_new(Value key, Value value)
{
    if (index_of(key) >= 0) {
        return false;
    }
    append(std::move(key), std::move(value));
    return true;
}

Value& Map::operator[](std::string_view text_key)
{
    if (Value* found = find(text_key)) {
        return *found;
    }
    append(Value(text_key), Value());
    return m_entries.back().value;
}

bool Map::erase(const Value& key)
{
    const std::ptrdiff_t index = index_of(key);
    if (index < 0) {
        return false;
    }
    m_entries.erase(m_entries.begin() + index);
    drop_index();
    return true;
}

Map detail::adopt_distinct_entries(std::vector<MapEntry> entries)
{
    Map map;
    map.m_entries = std::move(entries);
    return map;
}

Value detail::distinct_entries_map(std::vector<MapEntry> entries)
{
    Value value;
    value.m_kind = Kind::Map;
    if (entries.empty()) {
        value.m_data.emplace<Shared<Map>>();
        return value;
    }
    auto payload = std::make_shared<Map>();
    payload->m_entries = std::move(entries);
    value.m_data.emplace<Shared<Map>>(Shared<Map>::adopt(std::move(payload)));
    return value;
}

void Map::clear()
{
    m_entries.clear();
    drop_index();
}

} // namespace zedo::base
