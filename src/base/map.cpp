/*
 * Implements a map that keeps insertion order, together with the copy-on-write block that lets
 * several values share one map. Entries live either in a vector or inline, directly behind the
 * block; changes that add or remove an entry through Map first move inline entries to the vector.
 * Lookups scan small maps and build a hash index of positions on demand for larger ones. Readers
 * may race to publish that index, while writers must own the map alone, which SharedMap::mutate
 * arranges by copying a shared block.
 */
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::base {

namespace {

// Below this size a linear scan is cheaper than keeping a hash index.
constexpr std::size_t INDEX_THRESHOLD = 32;

// Gives KeyError its message: the key's own text, or just the type name when the key is not text.
std::string key_text(const Value& key)
{
    return key.is_text() ? key.as_text() : std::string(key.type_name());
}

} // namespace

Map::Map() = default;
Map::Map(std::initializer_list<MapEntry> entries)
{
    // Going through set means a repeated key keeps its first position but takes the last value:
    // a=1, b=2, a=3 gives a=3, b=2.
    for (const auto& entry : entries) {
        set(entry.key, entry.value);
    }
}
// The copy starts on its vector even if the source is inline, and without an index; a later lookup
// builds one if needed.
Map::Map(const Map& other) : m_entries(other.begin(), other.end()) {}
// A map being moved or destroyed has no other reader, so its index pointer needs no atomic exchange. Inline
// entries belong to the block of the map moved from, so they are moved one by one.
Map::Map(Map&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(other.m_index.load(std::memory_order_relaxed))
{
    // The index now belongs to this map; leaving the pointer behind would make both destructors
    // delete it.
    other.m_index.store(nullptr, std::memory_order_relaxed);
    if (other.m_inline != nullptr) {
        m_entries.assign(std::make_move_iterator(other.m_inline),
                         std::make_move_iterator(other.m_inline + other.m_inline_size));
        other.destroy_inline();
    }
}
Map& Map::operator=(const Map& other)
{
    if (this != &other) {
        // Copying comes first because it can throw; until it succeeds this map is unchanged.
        std::vector<MapEntry> copy(other.begin(), other.end());
        destroy_inline();
        m_entries = std::move(copy);
        drop_index();
    }
    return *this;
}
Map& Map::operator=(Map&& other) noexcept
{
    if (this != &other) {
        destroy_inline();
        m_entries = std::move(other.m_entries);
        if (other.m_inline != nullptr) {
            m_entries.assign(std::make_move_iterator(other.m_inline),
                             std::make_move_iterator(other.m_inline + other.m_inline_size));
            other.destroy_inline();
        }
        // The old index must go before the pointer is overwritten, or it would leak. The one taken
        // over stays valid because it stores positions, and the entries keep their order.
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
    destroy_inline();
    drop_index();
}

// Leaves the map on its (empty) vector; the room stays with the block, which frees it.
void Map::destroy_inline() noexcept
{
    if (m_inline != nullptr) {
        std::destroy_n(m_inline, m_inline_size);
        m_inline = nullptr;
        m_inline_size = 0;
        m_inline_room = 0;
    }
}

void Map::spill()
{
    if (m_inline == nullptr) {
        return;
    }
    std::vector<MapEntry> moved;
    // Room is obtained before any entry moves, so a failed allocation leaves the inline entries
    // intact. Three inline entries get room for six, so the append that usually follows need not
    // reallocate.
    moved.reserve(std::max<std::size_t>(m_inline_size * 2, 4));
    moved.assign(std::make_move_iterator(m_inline), std::make_move_iterator(m_inline + m_inline_size));
    destroy_inline();
    m_entries = std::move(moved);
}

static_assert(std::is_nothrow_move_constructible_v<MapEntry>, "inline entries move without failing");
// These conditions let the entry array start exactly at block + 1 with correct alignment.
static_assert(alignof(MapEntry) <= alignof(detail::SharedMap::Block) &&
                  sizeof(detail::SharedMap::Block) % alignof(MapEntry) == 0,
              "inline entries follow their block");

namespace detail {

namespace {

// A new block, owned once, whose map is made from `map` (copied or moved) in place.
template <class From> SharedMap::Block* block_of(From&& map)
{
    // Memory and construction are separate steps, so if making the map throws, the raw memory has
    // to be freed by hand.
    void* raw = ::operator new(sizeof(SharedMap::Block));
    try {
        return ::new (raw) SharedMap::Block{{1}, Map(std::forward<From>(map))};
    } catch (...) {
        ::operator delete(raw);
        throw;
    }
}

} // namespace

// An empty map is represented by a null block and costs no allocation; share and mutate both
// handle that case.
SharedMap::SharedMap(Map map) : m_block(map.empty() ? nullptr : block_of(std::move(map))) {}

SharedMap::Block* SharedMap::make(std::size_t room)
{
    // One allocation holds the block and raw space for `room` entries. No entry is constructed
    // yet; with a room of 0 the map uses its vector instead.
    void* raw = ::operator new(sizeof(Block) + room * sizeof(MapEntry));
    auto* block = ::new (raw) Block;
    if (room > 0) {
        block->map.m_inline = reinterpret_cast<MapEntry*>(block + 1);
        block->map.m_inline_room = room;
    }
    return block;
}

void SharedMap::destroy(Block* block) noexcept
{
    // The destructor must run before the memory is freed, since inline entries lie in that same
    // memory.
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}

// Returns a block the caller owns one count of, or null for an empty map.
SharedMap::Block* SharedMap::share() const
{
    if (m_block == nullptr) {
        return nullptr;
    }
    // A reference handed out by mutate may still be used for writing, so an exposed map is copied
    // rather than shared; otherwise such a write would show in the other owner.
    if (m_exposed) {
        return block_of(m_block->map);
    }
    // Relaxed order is enough: this object already owns a count, so the block cannot disappear
    // meanwhile.
    m_block->owners.fetch_add(1, std::memory_order_relaxed);
    return m_block;
}

Map& SharedMap::mutate()
{
    if (m_block == nullptr) {
        m_block = make(0);
    } else if (m_block->owners.load(std::memory_order_acquire) != 1) {
        // The acquiring read of the count sees the reads of every owner that let go before this write.
        Block* copy = block_of(m_block->map);
        // Our count is given up only after the copy exists, so a failed copy leaves this object on
        // its old block.
        release(m_block);
        m_block = copy;
    }
    m_exposed = true;
    return m_block->map;
}

void MapBuilder::fit_slowly()
{
    if (m_block == nullptr) {
        return;
    }
    Map& map = m_block->map;
    const std::size_t size = map.size();
    if (map.m_inline != nullptr) {
        // Some slack is tolerated to avoid pointless moves: with 4 entries the limit is 4 + 2 + 2
        // = 8, so room for 8 stays and room for 9 is refitted.
        if (map.m_inline_room <= size + size / 2 + 2) {
            return;
        }
        SharedMap::Block* fitted = SharedMap::make(size);
        for (MapEntry& entry : std::span<MapEntry>(map.m_inline, size)) {
            fitted->map.emplace_distinct(std::move(entry));
        }
        // `map` refers into the old block and must not be used after this release.
        SharedMap::release(m_block);
        m_block = fitted;
    } else if (map.m_entries.capacity() > size + size / 2 + 2) {
        map.m_entries.shrink_to_fit();
    }
}

} // namespace detail

// Only writers and the destructor drop the index; they own the map alone.
void Map::drop_index()
{
    if (Index* index = m_index.load(std::memory_order_relaxed)) {
        m_index.store(nullptr, std::memory_order_relaxed);
        delete index;
    }
}

// Returns the position of the key, or -1. Works on either storage, since data() and size() cover
// both.
std::ptrdiff_t Map::scan_for(const Value& key) const
{
    const MapEntry* entries = data();
    for (std::size_t i = 0, count = size(); i < count; ++i) {
        const Value& present = entries[i].key;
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
    // Acquire pairs with the release in build_index, so a reader that sees the pointer also sees
    // the finished index.
    const Index* index = m_index.load(std::memory_order_acquire);
    if (index == nullptr) {
        // A map of 32 entries is still scanned; at 33 the next lookup builds the index.
        if (size() <= INDEX_THRESHOLD) {
            return scan_for(key);
        }
        index = build_index();
    }
    // Different keys can share a hash, so every candidate is confirmed by comparing the keys
    // themselves.
    for (auto [it, end] = index->equal_range(hash_value(key)); it != end; ++it) {
        if (strict_equal(data()[it->second].key, key)) {
            return static_cast<std::ptrdiff_t>(it->second);
        }
    }
    return -1;
}

const Map::Index* Map::build_index() const
{
    auto made = std::make_unique<Index>();
    const MapEntry* entries = data();
    // Reserves for twice the present size, 66 for 33 entries, so that append can extend the index
    // without an early rehash.
    made->reserve(size() * 2);
    for (std::size_t i = 0, count = size(); i < count; ++i) {
        made->emplace(hash_value(entries[i].key), i);
    }
    // Another reader may have been first; then every reader uses its index.
    Index* present = nullptr;
    // On success the map takes ownership. On failure the exchange loads the winner's pointer into
    // `present`, and `made` frees the index built here.
    if (m_index.compare_exchange_strong(present, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return made.release();
    }
    return present;
}

// Does not look for duplicates: callers must have found the key absent. The entry always ends up
// last in the vector.
void Map::append(Value key, Value value)
{
    spill();
    m_entries.push_back(MapEntry{std::move(key), std::move(value)});
    // Writers own the map alone, so the index needs no synchronisation here.
    if (Index* index = m_index.load(std::memory_order_relaxed)) {
        index->emplace(hash_value(m_entries.back().key), m_entries.size() - 1);
    }
}

// The pointer refers into the entry storage, so adding or erasing entries can invalidate it.
const Value* Map::find(const Value& key) const
{
    const std::ptrdiff_t index = index_of(key);
    return index < 0 ? nullptr : &data()[static_cast<std::size_t>(index)].value;
}

const Value* Map::find(std::string_view text_key) const
{
    // Small maps are searched with the plain text, which avoids making a Value; the indexed path
    // needs one for hashing.
    if (size() <= INDEX_THRESHOLD && m_index.load(std::memory_order_acquire) == nullptr) {
        for (const auto& entry : entries()) {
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
        // Only the value is replaced; the stored key and its position stay, so the index remains
        // correct.
        data()[static_cast<std::size_t>(index)].value = std::move(value);
        return false;
    }
    append(std::move(key), std::move(value));
    return true;
}

bool Map::insert_new(Value key, Value value)
{
    // Unlike set, an existing entry keeps its value and the new one is discarded.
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
    // append has just moved any inline entries to the vector, so its last element is the new one.
    // The reference lasts until the entries next move.
    return m_entries.back().value;
}

bool Map::erase(const Value& key)
{
    const std::ptrdiff_t index = index_of(key);
    if (index < 0) {
        return false;
    }
    // Spilling keeps the order, so the position found above still applies.
    spill();
    m_entries.erase(m_entries.begin() + index);
    // Later entries have shifted down by one: after erasing position 2, the old 3 is 2. The stored
    // positions are therefore stale.
    drop_index();
    return true;
}

// Takes the entries over without comparing keys; the caller guarantees they are distinct, because
// a lookup finds just one of any duplicates.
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
        value.m_data.emplace<SharedMap>();
        return value;
    }
    // The entries move straight into a fresh block's vector, and adopt then takes over the count
    // that comes with the block.
    SharedMap::Block* block = SharedMap::make(0);
    block->map.m_entries = std::move(entries);
    value.m_data.emplace<SharedMap>(SharedMap::adopt(block));
    return value;
}

void Map::reserve(std::size_t count)
{
    // Even an inline map moves to its vector here; `count` is the total number of entries, not an
    // addition.
    spill();
    m_entries.reserve(count);
}

void Map::clear()
{
    destroy_inline();
    m_entries.clear();
    // The index would otherwise still name positions that no longer exist.
    drop_index();
}

} // namespace zedo::base
