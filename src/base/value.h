#pragma once

#include <concepts>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/numbers.h"
#include "base/prefetch.h"

namespace zedo::base {

/// The kinds a value can have. Bool is never a number; Int, Decimal and Float keep their kinds.
enum class Kind : std::uint8_t { Null, Bool, Int, Decimal, Float, Text, Bytes, List, Tuple, Set, FrozenSet, Map };

/// The type name of a kind as the original scripts spell it ("NoneType", "bool", "int", "Decimal", "float",
/// "str", "bytes", "list", "tuple", "set", "frozenset", "dict").
std::string_view kind_name(Kind kind);

class Value;
struct MapEntry;
class Map;

namespace detail {
/// An int that fits 64 bits, kept without a GMP number. The GMP form is made on the first request and kept,
/// so `Value::as_int` can hand out a reference that lives as long as the value; concurrent readers are safe.
class SmallInt {
public:
    explicit SmallInt(std::int64_t number) : m_number(number) {}
    SmallInt(const SmallInt& other) : m_number(other.m_number) {}
    SmallInt(SmallInt&& other) noexcept : m_number(other.m_number), m_big(other.m_big.exchange(nullptr)) {}
    SmallInt& operator=(const SmallInt& other);
    SmallInt& operator=(SmallInt&& other) noexcept;
    ~SmallInt() { delete m_big.load(std::memory_order_relaxed); }

    std::int64_t number() const { return m_number; }
    const Integer& big() const;

private:
    std::int64_t m_number;
    mutable std::atomic<Integer*> m_big{nullptr};
};

/// A decimal kept on the heap and copied deeply. Decimals are rare in values; boxing them keeps every value at
/// 40 bytes instead of 48.
class DecimalBox {
public:
    explicit DecimalBox(Decimal number) : m_number(std::make_unique<Decimal>(std::move(number))) {}
    DecimalBox(const DecimalBox& other) : m_number(std::make_unique<Decimal>(other.get())) {}
    DecimalBox(DecimalBox&& other) noexcept = default;
    DecimalBox& operator=(const DecimalBox& other)
    {
        if (this != &other) {
            m_number = std::make_unique<Decimal>(other.get());
        }
        return *this;
    }
    DecimalBox& operator=(DecimalBox&& other) noexcept = default;
    ~DecimalBox() = default;

    /// The decimal; zero once the box was moved from.
    const Decimal& get() const
    {
        static const Decimal zero;
        return m_number ? *m_number : zero;
    }

private:
    std::unique_ptr<Decimal> m_number;
};

/// A list or map payload shared between copies of a value and copied on the first change through one of them,
/// so copying a value is O(1) however large its tree is. A copy made after a mutable reference was handed out
/// (until the value is moved) copies this level at once, so that the reference can never change the copy.
/// Concurrent readers of a shared payload are safe; a writer detaches from every other owner before it writes.
template <class T> class Shared {
public:
    Shared() = default;
    // Empty payloads stay unallocated until their first change: empty lists and maps are common in trees.
    explicit Shared(T payload)
        : m_payload(payload.empty() ? nullptr : std::make_shared<T>(std::move(payload)))
    {
    }
    /// Takes a payload made elsewhere (never empty), which saves moving it into a block of its own.
    static Shared adopt(std::shared_ptr<T> payload)
    {
        Shared shared;
        shared.m_payload = std::move(payload);
        return shared;
    }
    Shared(const Shared& other) : m_payload(other.shared_payload()) {}
    Shared(Shared&& other) noexcept : m_payload(std::move(other.m_payload)) {}
    Shared& operator=(const Shared& other)
    {
        if (this != &other) {
            m_payload = other.shared_payload();
            m_exposed = false;
        }
        return *this;
    }
    Shared& operator=(Shared&& other) noexcept
    {
        if (this != &other) {
            m_payload = std::move(other.m_payload);
            m_exposed = false;
        }
        return *this;
    }
    ~Shared() = default;

    /// The payload; empty once moved from.
    const T& get() const
    {
        static const T empty;
        return m_payload ? *m_payload : empty;
    }
    /// The payload for writing, owned by this value alone.
    T& mutate()
    {
        if (!m_payload) {
            m_payload = std::make_shared<T>();
        } else if (m_payload.use_count() != 1) {
            m_payload = std::make_shared<T>(*m_payload);
        } else {
            // The last other owner let go with a release; see its reads before writing.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        m_exposed = true;
        return *m_payload;
    }

private:
    std::shared_ptr<T> shared_payload() const
    {
        return m_exposed && m_payload ? std::make_shared<T>(*m_payload) : m_payload;
    }

    std::shared_ptr<T> m_payload;
    bool m_exposed = false;
};

/// A text kept elsewhere for the whole run (a static string), which copies of a value share without
/// allocating or counting owners. Record keys that many values repeat are kept this way.
struct StaticText {
    const std::string* text;
};

class SharedMap;
class MapBuilder;

/// A map that takes `entries` as they are. Their keys must already be distinct under `strict_equal`; the JSON
/// reader, which has checked that while reading, uses it to skip a second check.
Map adopt_distinct_entries(std::vector<MapEntry> entries);
/// The same as a map value, built in place.
Value distinct_entries_map(std::vector<MapEntry> entries);
} // namespace detail

/// An insertion-ordered map whose keys are values (usually text). Keys are unique under `strict_equal`;
/// assigning an existing key keeps its position. Lookups use a hash index once the map grows.
/// A map that a value holds lives in a block of its own (see SharedMap); a map built there to its size keeps its
/// entries in that block too ("inline"), which saves an allocation. The first change that adds or removes an
/// entry moves them to a vector of their own.
class Map {
public:
    using Entries = std::span<const MapEntry>;

    Map();
    Map(std::initializer_list<MapEntry> entries);
    Map(const Map& other);
    Map(Map&& other) noexcept;
    Map& operator=(const Map& other);
    Map& operator=(Map&& other) noexcept;
    ~Map();

    std::size_t size() const;
    bool empty() const;
    /// The entries in insertion order.
    Entries entries() const;
    const MapEntry* begin() const;
    const MapEntry* end() const;

    /// The value under `key`, or null when absent.
    const Value* find(const Value& key) const;
    const Value* find(std::string_view text_key) const;
    Value* find(const Value& key);
    Value* find(std::string_view text_key);
    // Overloads for the usual text types, which would otherwise be ambiguous between Value and string_view.
    const Value* find(const std::string& text_key) const { return find(std::string_view(text_key)); }
    const Value* find(const char* text_key) const { return find(std::string_view(text_key)); }
    Value* find(const std::string& text_key) { return find(std::string_view(text_key)); }
    Value* find(const char* text_key) { return find(std::string_view(text_key)); }
    bool contains(const Value& key) const { return find(key) != nullptr; }
    bool contains(std::string_view text_key) const { return find(text_key) != nullptr; }
    bool contains(const std::string& text_key) const { return find(text_key) != nullptr; }
    bool contains(const char* text_key) const { return find(text_key) != nullptr; }
    /// The value under `key`; throws KeyError when absent.
    const Value& at(const Value& key) const;
    const Value& at(std::string_view text_key) const;
    const Value& at(const std::string& text_key) const { return at(std::string_view(text_key)); }
    const Value& at(const char* text_key) const { return at(std::string_view(text_key)); }

    /// Inserts or replaces; a replaced key keeps its position. Returns true when the key was new.
    bool set(Value key, Value value);
    /// Inserts only when absent; returns false (and changes nothing) when the key exists.
    bool insert_new(Value key, Value value);
    /// The value under `key`, inserting null first when absent.
    Value& operator[](std::string_view text_key);
    /// Removes the key; returns whether it was there.
    bool erase(const Value& key);
    void clear();
    void reserve(std::size_t count);

private:
    friend Map detail::adopt_distinct_entries(std::vector<MapEntry> entries);
    friend Value detail::distinct_entries_map(std::vector<MapEntry> entries);
    friend class detail::SharedMap;
    friend class detail::MapBuilder;

    using Index = std::unordered_multimap<std::size_t, std::size_t>;

    MapEntry* data() { return m_inline != nullptr ? m_inline : m_entries.data(); }
    const MapEntry* data() const { return m_inline != nullptr ? m_inline : m_entries.data(); }
    // Moves inline entries to the vector, before a change that adds or removes entries.
    void spill();
    // Appends an entry built from `args` whose key is known to be new, without updating the index.
    template <class... Args> MapEntry& emplace_distinct(Args&&... args);
    void destroy_inline() noexcept;

    std::ptrdiff_t index_of(const Value& key) const;
    std::ptrdiff_t scan_for(const Value& key) const;
    // Builds the hash index and publishes it; a reader that lost the race gets the winner's index.
    const Index* build_index() const;
    void drop_index();
    void append(Value key, Value value);

    std::vector<MapEntry> m_entries;
    // Inline entries: m_inline_size of them built in room for m_inline_room at m_inline (the block's tail), which
    // the block frees; null when the entries are in m_entries.
    MapEntry* m_inline = nullptr;
    std::size_t m_inline_size = 0;
    std::size_t m_inline_room = 0;
    // Hash of key → position; built on the first lookup in a map above a few entries and dropped on copies
    // and removals, so small maps (most of them) stay a plain vector.
    // Built by const lookups, so it is published atomically: readers of one shared map may race to build it.
    mutable std::atomic<Index*> m_index{nullptr};
};

namespace detail {
/// A map payload shared between copies of a value and copied on the first change through one of them, as
/// `Shared` keeps a list's; the map and the count of its owners are one block, which may hold the entries too.
/// A copy made after a mutable reference was handed out (until the value is moved) copies the map at once, so that
/// the reference can never change the copy. Concurrent readers are safe; a writer detaches from every other owner
/// before it writes. The map never moves within its block, so a reference to it lasts as long as the block.
class SharedMap {
public:
    struct Block {
        std::atomic<std::size_t> owners{1};
        Map map;
    };

    SharedMap() = default;
    explicit SharedMap(Map map);
    SharedMap(const SharedMap& other) : m_block(other.share()) {}
    SharedMap(SharedMap&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    SharedMap& operator=(const SharedMap& other)
    {
        if (this != &other) {
            Block* block = other.share();
            release(m_block);
            m_block = block;
            m_exposed = false;
        }
        return *this;
    }
    SharedMap& operator=(SharedMap&& other) noexcept
    {
        if (this != &other) {
            release(m_block);
            m_block = other.m_block;
            m_exposed = false;
            other.m_block = nullptr;
        }
        return *this;
    }
    ~SharedMap() { release(m_block); }

    /// The map; empty once moved from.
    const Map& get() const
    {
        static const Map empty;
        return m_block != nullptr ? m_block->map : empty;
    }
    /// The map for writing, owned by this value alone.
    Map& mutate();

    /// A new block, owned once, whose map has room for `room` entries inline.
    static Block* make(std::size_t room);
    /// Takes over the one owner's share of `block`.
    static SharedMap adopt(Block* block) noexcept
    {
        SharedMap shared;
        shared.m_block = block;
        return shared;
    }
    /// Gives up one owner's share of `block` (which may be null), freeing it with the last.
    static void release(Block* block) noexcept
    {
        // A count of one means no other owner, which a read settles without an atomic exchange: nearly every tree
        // is owned by one value when it is freed.
        if (block != nullptr && (block->owners.load(std::memory_order_acquire) == 1 ||
                                 block->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
            destroy(block);
        }
    }

private:
    Block* share() const;
    static void destroy(Block* block) noexcept;

    Block* m_block = nullptr;
    bool m_exposed = false;
};
} // namespace detail

/// One dynamically typed value: null, bool, unbounded int, decimal, float, text (UTF-8), bytes, list, tuple,
/// set, frozenset or map. Copies behave as deep copies (value semantics) but share list and map payloads until one
/// side changes them. Accessors of the wrong kind throw ValueError.
class Value {
public:
    using Items = std::vector<Value>;
    // Text and Bytes share std::string; List, Tuple, Set and FrozenSet share Items; the kind tells them apart.
    // Ints that fit 64 bits are SmallInt, all others Integer; the constructors keep to that.
    // A Text is a std::string of its own or, for texts made by `static_text`, a StaticText.
    using Storage = std::variant<std::monostate, bool, Integer, detail::DecimalBox, double, std::string,
                                 detail::Shared<Items>, detail::SharedMap, detail::SmallInt, detail::StaticText>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool flag) : m_data(flag), m_kind(Kind::Bool) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T number)
        : m_data(int_storage(number)), m_kind(Kind::Int)
    {
    }
    Value(Integer number) : m_data(int_storage(std::move(number))), m_kind(Kind::Int) {}
    Value(Decimal number) : m_data(detail::DecimalBox(std::move(number))), m_kind(Kind::Decimal) {}
    Value(double number) : m_data(number), m_kind(Kind::Float) {}
    /// Text values; the bytes must be UTF-8 (a lone surrogate may appear in its three-byte form).
    Value(const char* text) : m_data(std::in_place_type<std::string>, text), m_kind(Kind::Text) {}
    Value(std::string text) : m_data(std::in_place_type<std::string>, std::move(text)), m_kind(Kind::Text) {}
    Value(std::string_view text) : m_data(std::in_place_type<std::string>, text), m_kind(Kind::Text) {}
    Value(Map map) : m_data(std::in_place_type<detail::SharedMap>, std::move(map)), m_kind(Kind::Map) {}

    /// A text value that refers to `text` instead of copying it, so that making and copying it never
    /// allocates. `text` must live until the program ends (a static string) and never change; the value is
    /// equal to, hashes as and reads as the text copied.
    static Value static_text(const std::string& text) { return Value(detail::StaticText{&text}); }
    static Value static_text(std::string&&) = delete;
    /// The same, made in place (as a map entry's key) from `detail::StaticText{&text}`.
    Value(detail::StaticText text) : m_data(std::in_place_type<detail::StaticText>, text), m_kind(Kind::Text) {}
    static Value bytes(std::string data);
    static Value list(Items items = {});
    static Value tuple(Items items = {});
    /// Sets drop repeated items (by `strict_equal`) and keep the first occurrence's position.
    static Value set(Items items = {});
    static Value frozenset(Items items = {});
    static Value map(Map map = {}) { return Value(std::move(map)); }

    Kind kind() const { return m_kind; }
    std::string_view type_name() const { return kind_name(m_kind); }
    bool is_null() const { return m_kind == Kind::Null; }
    bool is_bool() const { return m_kind == Kind::Bool; }
    bool is_int() const { return m_kind == Kind::Int; }
    bool is_decimal() const { return m_kind == Kind::Decimal; }
    bool is_float() const { return m_kind == Kind::Float; }
    bool is_text() const { return m_kind == Kind::Text; }
    bool is_bytes() const { return m_kind == Kind::Bytes; }
    bool is_list() const { return m_kind == Kind::List; }
    bool is_tuple() const { return m_kind == Kind::Tuple; }
    bool is_set() const { return m_kind == Kind::Set; }
    bool is_frozenset() const { return m_kind == Kind::FrozenSet; }
    bool is_map() const { return m_kind == Kind::Map; }
    /// Int, Decimal or Float; never Bool.
    bool is_number() const { return m_kind == Kind::Int || m_kind == Kind::Decimal || m_kind == Kind::Float; }
    /// List or tuple.
    bool is_sequence() const { return m_kind == Kind::List || m_kind == Kind::Tuple; }
    /// Set or frozenset.
    bool is_any_set() const { return m_kind == Kind::Set || m_kind == Kind::FrozenSet; }
    /// List, tuple, set, frozenset or map.
    bool is_collection() const { return is_sequence() || is_any_set() || is_map(); }

    bool as_bool() const { return *std::get_if<bool>(&require(Kind::Bool)); }
    const Integer& as_int() const
    {
        const Storage& data = require(Kind::Int);
        if (const auto* small = std::get_if<detail::SmallInt>(&data)) {
            return small->big();
        }
        return *std::get_if<Integer>(&data);
    }
    /// The int as a 64-bit number when it fits, without making its GMP form; nothing when it does not fit.
    /// Throws ValueError when it is not an int.
    std::optional<std::int64_t> small_int() const
    {
        const auto* small = std::get_if<detail::SmallInt>(&require(Kind::Int));
        return small != nullptr ? std::optional<std::int64_t>(small->number()) : std::nullopt;
    }
    /// The int as a 64-bit number; throws ValueError when it is not an int or does not fit.
    std::int64_t as_int64() const;
    const Decimal& as_decimal() const { return std::get_if<detail::DecimalBox>(&require(Kind::Decimal))->get(); }
    double as_float() const { return *std::get_if<double>(&require(Kind::Float)); }
    const std::string& as_text() const
    {
        const Storage& data = require(Kind::Text);
        if (const auto* fixed = std::get_if<detail::StaticText>(&data)) {
            return *fixed->text;
        }
        return *std::get_if<std::string>(&data);
    }
    const std::string& as_bytes() const { return *std::get_if<std::string>(&require(Kind::Bytes)); }
    /// The items of a list, tuple, set or frozenset.
    const Items& items() const
    {
        if (!is_sequence() && !is_any_set()) {
            wrong_kind("a list, tuple or set");
        }
        return std::get_if<detail::Shared<Items>>(&m_data)->get();
    }
    /// The items for changing; a payload shared with copies is copied first.
    Items& items()
    {
        static_cast<void>(static_cast<const Value*>(this)->items());
        return std::get_if<detail::Shared<Items>>(&m_data)->mutate();
    }
    const Map& as_map() const { return std::get_if<detail::SharedMap>(&require(Kind::Map))->get(); }
    /// The map for changing; a payload shared with copies is copied first.
    Map& as_map()
    {
        static_cast<void>(require(Kind::Map));
        return std::get_if<detail::SharedMap>(&m_data)->mutate();
    }

    /// Appends to a list or tuple; adds to a set (no effect when an equal item is present).
    void append(Value item);
    /// Map lookup by text key; null pointer when absent or when this is not a map.
    const Value* get(std::string_view key) const;
    /// Number of items or entries, or code points of a text, or bytes.
    std::size_t size() const;

private:
    template <std::integral T> static Storage int_storage(T number)
    {
        if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)) {
            return detail::SmallInt(static_cast<std::int64_t>(number));
        } else {
            if (number <= static_cast<T>(INT64_MAX)) {
                return detail::SmallInt(static_cast<std::int64_t>(number));
            }
            return make_integer(number);
        }
    }
    static Storage int_storage(Integer number);
    template <std::integral T> static Integer make_integer(T number)
    {
        if constexpr (sizeof(T) <= sizeof(long)) {
            if constexpr (std::is_signed_v<T>) {
                return Integer(static_cast<long>(number));
            } else {
                return Integer(static_cast<unsigned long>(number));
            }
        } else {
            // long has 32 bits on Windows: assemble 64-bit numbers from their two halves.
            const bool negative = number < 0;
            const auto magnitude =
                negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
            Integer result(static_cast<unsigned long>(magnitude >> 32));
            result <<= 32;
            result += static_cast<unsigned long>(magnitude & 0xFFFFFFFFULL);
            return negative ? Integer(-result) : result;
        }
    }
    // The storage after checking the kind; accessors of the wrong kind throw ValueError.
    const Storage& require(Kind expected) const
    {
        if (m_kind != expected) {
            wrong_kind(kind_name(expected));
        }
        return m_data;
    }
    [[noreturn]] void wrong_kind(std::string_view expected) const;

    friend Value detail::distinct_entries_map(std::vector<MapEntry> entries);
    friend class detail::MapBuilder;

    // The kind sits in the variant's tail padding, which saves 8 bytes a value: trees of
    // values are walked far more than they are built, and their size decides how much memory a walk touches.
#if defined(_MSC_VER)
    [[msvc::no_unique_address]] Storage m_data;
#else
    [[no_unique_address]] Storage m_data;
#endif
    Kind m_kind = Kind::Null;
};

struct MapEntry {
    Value key;
    /// Null when the entry is made from its key alone (the JSON reader fills it in place afterwards).
    Value value{};
};

// Defined here rather than in the class because they need MapEntry complete.
inline std::size_t Map::size() const
{
    return m_inline != nullptr ? m_inline_size : m_entries.size();
}

inline bool Map::empty() const
{
    return size() == 0;
}

inline Map::Entries Map::entries() const
{
    return Entries(data(), size());
}

inline const MapEntry* Map::begin() const
{
    return data();
}

inline const MapEntry* Map::end() const
{
    return data() + size();
}

template <class... Args> MapEntry& Map::emplace_distinct(Args&&... args)
{
    if (m_inline != nullptr) {
        if (m_inline_size < m_inline_room) {
            MapEntry* made = ::new (static_cast<void*>(m_inline + m_inline_size)) MapEntry{std::forward<Args>(args)...};
            ++m_inline_size;
            return *made;
        }
        spill();
    }
    // Made in place, as in the inline block: a temporary entry moved in would visit both values' kinds twice.
    return m_entries.emplace_back(std::forward<Args>(args)...);
}

namespace detail {
/// Entries gathered for a map whose keys are distinct by construction (the JSON reader checks them as it reads),
/// built in the block that the map value then takes over, so that making the map allocates once and moves no
/// entry when the room given was enough.
class MapBuilder {
public:
    MapBuilder() = default;
    explicit MapBuilder(std::size_t room) : m_block(room > 0 ? SharedMap::make(room) : nullptr) {}
    MapBuilder(MapBuilder&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    MapBuilder& operator=(MapBuilder&& other) noexcept
    {
        if (this != &other) {
            SharedMap::release(m_block);
            m_block = other.m_block;
            other.m_block = nullptr;
        }
        return *this;
    }
    MapBuilder(const MapBuilder&) = delete;
    MapBuilder& operator=(const MapBuilder&) = delete;
    ~MapBuilder() { SharedMap::release(m_block); }

    std::size_t size() const { return m_block != nullptr ? m_block->map.size() : 0; }
    /// The entry at `index` (below size()).
    MapEntry& operator[](std::size_t index) { return m_block->map.data()[index]; }
    const MapEntry& operator[](std::size_t index) const { return m_block->map.data()[index]; }
    /// Builds an entry at the end from `args`: a key and optionally its value (null when left out).
    template <class... Args> MapEntry& emplace_back(Args&&... args)
    {
        if (m_block == nullptr) {
            m_block = SharedMap::make(MINIMUM_ROOM);
        }
        return m_block->map.emplace_distinct(std::forward<Args>(args)...);
    }
    /// Gives back room far beyond what the entries need (more than half again and two), moving them once.
    void fit()
    {
        if (m_block != nullptr && m_block->map.m_inline != nullptr) {
            const std::size_t size = m_block->map.m_inline_size;
            if (m_block->map.m_inline_room <= size + size / 2 + 2) {
                return;
            }
        }
        fit_slowly();
    }
    /// The map value of the entries; the builder is empty afterwards.
    Value finish();

private:
    static constexpr std::size_t MINIMUM_ROOM = 4;

    void fit_slowly();

    SharedMap::Block* m_block = nullptr;
};

inline Value MapBuilder::finish()
{
    Value value;
    value.m_kind = Kind::Map;
    if (m_block != nullptr && m_block->map.empty()) {
        SharedMap::release(m_block);
        m_block = nullptr;
    }
    value.m_data.emplace<SharedMap>(SharedMap::adopt(m_block));
    m_block = nullptr;
    return value;
}
} // namespace detail

namespace detail {
/// Prefetches what a walk reads first of a value: a text's characters or a container's payload.
inline void prefetch_payload(const Value& value)
{
    switch (value.kind()) {
    case Kind::Text:
        prefetch(value.as_text().data());
        return;
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set:
    case Kind::FrozenSet:
        prefetch(&value.items());
        return;
    case Kind::Map:
        prefetch(&value.as_map());
        return;
    default:
        return;
    }
}
} // namespace detail

/// Equality by kind: bool never equals a number, an int never equals a float or decimal, a list never equals a
/// tuple. Decimals compare by value (1.5 == 1.50), floats by value (0.0 == -0.0, NaN equals nothing), a set
/// equals a frozenset with the same items, maps compare entries regardless of order.
bool strict_equal(const Value& a, const Value& b);

/// The looser equality of the original scripts' "==": True == 1 == 1.0 == Decimal("1"), numbers compared by
/// exact value, containers compared item by item with the same rule; list and tuple still differ.
bool loose_equal(const Value& a, const Value& b);

/// The truth value of the original scripts' `if value:`: null, false, zero of every number kind (a NaN is
/// true) and empty texts, bytes and containers are false; everything else is true.
bool truthy(const Value& value);

/// A hash consistent with `strict_equal`.
std::size_t hash_value(const Value& value);

} // namespace zedo::base
