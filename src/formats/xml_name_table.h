#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "formats/xml_arena.h"

namespace zedo::formats {

/// Turns expat's namespace-mode names ("uri", separator, "local") into interned "{uri}local" strings held by
/// one document's arena, with the caller's namespace aliases applied. A document repeats a handful of names
/// millions of times, so each distinct name is built and stored once.
class XmlNameTable {
public:
    /// The byte expat is told to put between URI and local name; no URI contains it.
    static constexpr char SEPARATOR = '\x01';

    XmlNameTable(const std::map<std::string, std::string, std::less<>>& aliases, XmlArena& arena)
        : m_aliases(aliases), m_arena(arena)
    {
    }

    /// The interned form of one of expat's names, as a view held by the arena (so that an element can point
    /// at it with one pointer); both live as long as the arena.
    const std::string_view* intern(const char* raw)
    {
        const std::string_view key(raw);
        // A small direct-mapped cache in front of the table: most names are found there with one compare.
        CacheEntry& entry = m_cache[slot_of(key)];
        if (entry.key == key) {
            return entry.name;
        }
        const auto& [stored_key, name] = *lookup(key);
        entry = {stored_key, name};
        return name;
    }

private:
    struct CacheEntry {
        std::string_view key;
        const std::string_view* name = nullptr;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Table = std::unordered_map<std::string, const std::string_view*, KeyHash, std::equal_to<>>;

    static constexpr std::size_t CACHE_SLOTS = 64; // slot_of() picks one by six bits

    // Names of one namespace share their start, so the slot comes from the length and the last bytes.
    static std::size_t slot_of(std::string_view key)
    {
        std::uint64_t tail = 0;
        if (key.size() >= sizeof tail) {
            std::memcpy(&tail, key.data() + key.size() - sizeof tail, sizeof tail);
        } else {
            for (const char c : key) {
                tail = (tail << 8) | static_cast<unsigned char>(c);
            }
        }
        const std::uint64_t mixed = (tail ^ key.size()) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> 58); // the top six bits: one of the 64 slots
    }
    Table::const_iterator lookup(std::string_view key);

    const std::map<std::string, std::string, std::less<>>& m_aliases;
    XmlArena& m_arena;
    Table m_table;
    std::array<CacheEntry, CACHE_SLOTS> m_cache{};
};

} // namespace zedo::formats
