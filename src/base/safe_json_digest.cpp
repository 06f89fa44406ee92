/*
 * Reduces values to SHA-256 digests that depend on their content, and collections to fingerprints
 * built from the digests of their items. Every digest carries a flag telling whether it covers the
 * whole content or only a shape, such as a type name or a length, because a depth, allowance or
 * size limit applied. Without a cache, computed_digest walks a value level by level. With one,
 * DigestCache first tries a single pass over the subtree that assumes no limit applies, and falls
 * back to computed_digest when that does not hold. Both routes end in collection_digest and
 * scalar_digest, so they must keep giving the same bytes.
 */
#include <algorithm>
#include <cstring>

#include "base/hash.h"
#include "base/json.h"
#include "base/safe_json.h"
#include "base/safe_json_detail.h"

namespace zedo::base {

namespace safe_json_detail {

Digest sha256(std::string_view data)
{
    Sha256 hasher;
    hasher.update(data);
    return hasher.digest();
}

std::string hex(const Digest& digest)
{
    return hex_lower(digest.data(), digest.size());
}

std::string u64_be(std::uint64_t number)
{
    std::string bytes(8, '\0');
    // Fills from the last byte backwards, taking the low eight bits each round: 258 gives six zero
    // bytes, then 1, then 2.
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(number & 0xFF);
        number >>= 8;
    }
    return bytes;
}

namespace {

// The view borrows the digest's storage, so the digest has to outlive it.
std::string_view as_bytes(const Digest& digest)
{
    return std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Adds one part: its length as eight big-endian bytes, then its bytes.
void add_part(Sha256& hasher, std::string_view part)
{
    unsigned char length[8];
    std::uint64_t number = part.size();
    for (int i = 7; i >= 0; --i) {
        length[i] = static_cast<unsigned char>(number & 0xFF);
        number >>= 8;
    }
    // The length goes in before the bytes so that neighbouring parts cannot run together: "ab",
    // "c" and "a", "bc" feed the hasher different input.
    hasher.update(length, sizeof length);
    hasher.update(part);
}

} // namespace

// The tag is fed bare, without a length, and keeps digests of different kinds apart. With no parts
// the result is simply the SHA-256 of the tag.
Digest part_digest(std::string_view tag, std::initializer_list<std::string_view> parts)
{
    Sha256 hasher;
    hasher.update(tag);
    for (const std::string_view part : parts) {
        add_part(hasher, part);
    }
    return hasher.digest();
}

// Must feed the hasher exactly as the overload above does, so that the same tag and parts give the
// same digest through either.
Digest part_digest(std::string_view tag, const std::vector<std::string_view>& parts)
{
    Sha256 hasher;
    hasher.update(tag);
    for (const std::string_view part : parts) {
        add_part(hasher, part);
    }
    return hasher.digest();
}

Digest multiset_digest(std::string_view tag, std::span<const Digest> digests, std::uint64_t count)
{
    // The XOR and the sum modulo 2^256 of the digests read as big-endian numbers, in 64-bit limbs (limb 0 the
    // most significant).
    std::uint64_t xor_limbs[4] = {};
    // The XOR alone would lose duplicates, since two equal digests cancel to zero; the sum still
    // shows them as twice the digest. Neither depends on the order of the input.
    std::uint64_t sum_limbs[4] = {};
    for (const Digest& digest : digests) {
        std::uint64_t carry = 0;
        // Goes from the least significant limb to the most significant so that the carry travels
        // upwards. The carry left after limb 0 is dropped, which is what makes the sum modulo
        // 2^256.
        for (int limb = 3; limb >= 0; --limb) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i) {
                word = (word << 8) | digest[static_cast<std::size_t>(limb * 8 + i)];
            }
            xor_limbs[limb] ^= word;
            const std::uint64_t partial = sum_limbs[limb] + word;
            const std::uint64_t total = partial + carry;
            // At most one of the two additions can wrap: if adding the word wrapped, the partial
            // sum is at most 2^64 - 2 and adding a carry of 1 cannot wrap again. The carry is
            // therefore 0 or 1.
            carry = (partial < word ? 1 : 0) + (total < partial ? 1 : 0);
            sum_limbs[limb] = total;
        }
    }
    const auto bytes_of = [](const std::uint64_t(&limbs)[4]) {
        Digest bytes{};
        for (int limb = 0; limb < 4; ++limb) {
            for (int i = 0; i < 8; ++i) {
                // The inverse of the reading loop: byte 0 of a limb is its top eight bits (shift
                // 56), byte 7 its lowest (shift 0).
                bytes[static_cast<std::size_t>(limb * 8 + i)] = static_cast<unsigned char>(limbs[limb] >> (56 - 8 * i));
            }
        }
        return bytes;
    };
    const Digest xor_bytes = bytes_of(xor_limbs);
    const Digest sum_bytes = bytes_of(sum_limbs);
    return part_digest(tag, {u64_be(count), as_bytes(xor_bytes), as_bytes(sum_bytes)});
}

} // namespace safe_json_detail

using namespace safe_json_detail;
namespace limits = safe_json_limits;

namespace {

// A digest of a shape rather than of the content, hence marked incomplete. Different values may
// share it.
StableDigest limited(std::string_view tag, std::initializer_list<std::string_view> parts)
{
    return StableDigest{part_digest(tag, parts), false};
}

// Digests the summary's JSON text instead of the number itself. The completeness comes from the
// field that summary() writes, so a number whose summary carries no sha256, being over the size
// budget, gets an incomplete digest.
StableDigest summary_digest(std::string_view tag, const Value& summary)
{
    return StableDigest{part_digest(tag, {json::dumps_atomic_json(summary)}),
                        summary.get("content_digest_complete")->as_bool()};
}

// The digest of a value that is not a collection, independent of depth and allowance. DigestCache
// relies on that independence when it keeps results by content alone.
StableDigest scalar_digest(const Value& value)
{
    switch (value.kind()) {
    case Kind::Null:
        return {sha256("none"), true};
    case Kind::Bool:
        return {sha256(value.as_bool() ? "bool:1" : "bool:0"), true};
    case Kind::Int: {
        // An integer short enough to stand for itself has no summary; its decimal text is hashed
        // instead. Both forms use the tag "integer".
        if (const auto summary = integer_summary(value.as_int())) {
            return summary_digest("integer", *summary);
        }
        return {part_digest("integer", {hex(sha256(value.as_int().get_str()))}), true};
    }
    case Kind::Decimal:
        return summary_digest("decimal", decimal_summary(value.as_decimal()));
    case Kind::Float:
        return {part_digest("float", {float_repr(value.as_float())}), true};
    case Kind::Text: {
        const std::string& text = value.as_text();
        const std::size_t length = value.size();
        if (length <= limits::HASH_INPUT) {
            return {part_digest("text", {text}), true};
        }
        // text_preview needs the flag, but it is not used here: the digest is incomplete whether
        // or not a surrogate was replaced. Two long texts of equal length with the same preview
        // get the same digest.
        bool lost = false;
        return limited("text-shape", {u64_be(length), text_preview(text, limits::PREVIEW, lost)});
    }
    case Kind::Bytes: {
        const std::string& bytes = value.as_bytes();
        if (bytes.size() <= limits::HASH_INPUT) {
            return {part_digest("bytes", {bytes}), true};
        }
        // Only the length goes in, so all byte strings of one length above the limit share this
        // digest.
        return limited("bytes-shape", {u64_be(bytes.size())});
    }
    default:
        return limited("type", {value.type_name()});
    }
}

// Splits what is left after one unit for the collection itself evenly among its items: an
// allowance of 100 over 4 items gives 99 / 4 = 24 each. The result is at least 1, so descending
// does not bring the allowance to zero; a nested collection left with 1 can still hold a single
// item. An empty collection counts as one item to avoid dividing by zero.
long child_allowance(long allowance, std::size_t count)
{
    const long share = (allowance - 1) / std::max<long>(1, static_cast<long>(count));
    return std::max<long>(1, share);
}

} // namespace

namespace {

// The digest of a collection from its items' digests (a map's: its pair digests), in the collection's order.
Digest collection_digest(const Value& value, std::span<const Digest> digests)
{
    // Maps and sets go through the order-independent digest, lists and tuples through one that
    // keeps the order. The tags keep a list and a tuple of the same items apart, and likewise a
    // set and a frozenset.
    const std::size_t count = digests.size();
    if (value.is_map()) {
        return multiset_digest("object", digests, count);
    }
    if (value.is_any_set()) {
        return multiset_digest(value.is_set() ? "set" : "frozenset", digests, count);
    }
    // part_digest over the item digests, fed as they are.
    Sha256 hasher;
    hasher.update(value.is_list() ? std::string_view("list") : std::string_view("tuple"));
    for (const Digest& digest : digests) {
        add_part(hasher, as_bytes(digest));
    }
    return hasher.digest();
}

Digest uncached_pair_digest(const StableDigest& key, const StableDigest& item)
{
    return part_digest("pair", {as_bytes(key.digest), as_bytes(item.digest)});
}

} // namespace

// The cache only saves work here; the digest is the same with or without it.
Digest safe_json_detail::pair_digest(const StableDigest& key, const StableDigest& item, DigestCache* cache)
{
    return cache != nullptr ? cache->pair(key, item) : uncached_pair_digest(key, item);
}

namespace {

// The digest computed level by level with the limits applied; children go through `cache` when there is one.
StableDigest computed_digest(const Value& value, int depth, long allowance, DigestCache* cache)
{
    // Checked before the kind, so even a scalar at the depth limit is reduced to its type name.
    // This check also ends the recursion, since each level adds one to the depth.
    if (depth >= limits::DEPTH || allowance <= 0) {
        return limited("limit", {value.type_name()});
    }
    if (!value.is_collection()) {
        return scalar_digest(value);
    }
    const std::size_t count = value.is_map() ? value.as_map().size() : value.items().size();
    // Too many items for the allowance: the type and the count stand in for the content and no
    // item is visited.
    if (static_cast<long>(count) > allowance) {
        return limited("collection-shape", {value.type_name(), u64_be(count)});
    }
    const long child = child_allowance(allowance, count);
    bool complete = true;
    std::vector<Digest> digests;
    digests.reserve(count);
    if (value.is_map()) {
        // Key and value share one entry's allowance: a child allowance of 24 gives 12 to each, and
        // it stays at least 1.
        const long half = std::max<long>(1, child / 2);
        for (const MapEntry& entry : value.as_map()) {
            const StableDigest key = stable_digest(entry.key, depth + 1, half, cache);
            const StableDigest item = stable_digest(entry.value, depth + 1, half, cache);
            // An incomplete child does not stop the loop. The digest still takes in every child,
            // and only the flag records that some content was left out.
            complete = complete && key.complete && item.complete;
            digests.push_back(pair_digest(key, item, cache));
        }
    } else {
        for (const Value& item : value.items()) {
            const StableDigest digest = stable_digest(item, depth + 1, child, cache);
            complete = complete && digest.complete;
            digests.push_back(digest.digest);
        }
    }
    return {collection_digest(value, digests), complete};
}

// The largest allowance any digest of a safe JSON encoding is computed with.
constexpr long MAX_ALLOWANCE = std::max(limits::ORDERING_ALLOWANCE, limits::LARGE_COLLECTION_ALLOWANCE);

// The least allowance of a collection of `count` items under which none of them, the most demanding needing
// `child_need`, meets a limit (the inverse of `child_allowance`, halved for a map's keys and values).
long needed_allowance(std::size_t count, long child_need, bool map)
{
    const long items = static_cast<long>(count);
    // To give each item a share of n, (allowance - 1) / items must reach n, so the allowance must
    // be n * items + 1. Three list items needing 5 each require 16, as 15 / 3 = 5 while 14 / 3 =
    // 4. For a map the share is halved again, so the same need takes 2 * 5 * 3 + 1 = 31. A need of
    // 1 adds nothing, because child_allowance grants at least 1 anyway; only the item count then
    // matters.
    const long share = child_need <= 1 ? 0 : (map ? 2 : 1) * child_need * std::max<long>(1, items) + 1;
    return std::max({1L, items, share});
}

} // namespace

namespace safe_json_detail {

// Returns the subtree's unlimited digest when the deepest level stays above the depth limit and
// the allowance covers the need. Otherwise the value is computed with the limits applied, and its
// children come back here through stable_digest, so parts of it can still be reused.
StableDigest DigestCache::digest(const Value& value, int depth, long allowance)
{
    if (depth < limits::DEPTH && allowance > 0) {
        bool cut = false;
        // The pass gets the full number of levels whatever the current depth, so that its result
        // also serves the same value met elsewhere; the actual depth is checked against the height
        // just below.
        const SubtreeDigest known = subtree(value, limits::DEPTH, std::min(allowance, MAX_ALLOWANCE), cut);
        if (known.usable && depth + known.height < limits::DEPTH && allowance >= known.needed_allowance) {
            return known.unlimited;
        }
    }
    return computed_digest(value, depth, allowance, this);
}

// `remaining` is the number of levels this pass may still descend and `cap` the allowance it may spend, shared
// out among the children as the digest itself shares it, so that a pass costs no more than the digest would.
// A subtree found unusable only because of them is `cut` and not kept: it may be usable when met higher up.
SubtreeDigest DigestCache::subtree(const Value& value, int remaining, long cap, bool& cut)
{
    // Reset on entry, so a result found in the map reports no cut. That is right because only
    // results that were not cut are stored.
    cut = false;
    if (!value.is_collection()) {
        SubtreeDigest known;
        // Scalars are leaves: height 0 and a need of 1, the defaults. They are not stored by
        // address, as scalar() keeps the ones that repeat by content.
        known.unlimited = scalar(value);
        known.usable = true;
        return known;
    }
    if (const auto found = m_subtrees.find(&value); found != m_subtrees.end()) {
        return found->second;
    }
    const auto keep = [&](SubtreeDigest known) {
        if (!cut) {
            m_subtrees.emplace(&value, known);
        }
        return known;
    };
    SubtreeDigest known;
    const bool map = value.is_map();
    const std::size_t count = map ? value.as_map().size() : value.items().size();
    if (static_cast<long>(count) > cap) {
        // With the cap already at the maximum, no other call could allow more, so the refusal is
        // final and may be kept. With a smaller cap the collection may still fit elsewhere.
        cut = cap < MAX_ALLOWANCE;
        return keep(known);
    }
    // The children would lie beyond the levels left. An empty collection has none and passes.
    if (count > 0 && remaining <= 1) {
        cut = true;
        return keep(known);
    }
    // Must follow child_allowance and the halving in computed_digest. If the two drifted apart,
    // the pass would no longer spend what the digest itself spends.
    const long share = std::max<long>(1, (cap - 1) / std::max<long>(1, static_cast<long>(count)));
    const long child_cap = map ? std::max<long>(1, share / 2) : share;
    // Most collections met here are small: their digests stay on the stack.
    constexpr std::size_t INLINE_DIGESTS = 8;
    // Left uninitialised; only the first `made` entries are written and later read.
    std::array<Digest, INLINE_DIGESTS> inline_digests;
    std::vector<Digest> heap_digests(count > INLINE_DIGESTS ? count : 0);
    Digest* const digests = count > INLINE_DIGESTS ? heap_digests.data() : inline_digests.data();
    std::size_t made = 0;
    bool complete = true;
    long child_need = 1;
    int height = 0;
    // Takes one child's subtree; false once the collection can no longer be used.
    const auto take = [&](const Value& child, StableDigest& out) {
        bool child_cut = false;
        const SubtreeDigest part = subtree(child, remaining - 1, child_cap, child_cut);
        // A child refused only for this pass's limits makes its parent's refusal temporary too, so
        // the parent must not be stored either.
        cut = cut || child_cut;
        if (!part.usable) {
            return false;
        }
        child_need = std::max(child_need, part.needed_allowance);
        // A child's height plus one for this level: a list of scalars has height 1, a list holding
        // that list has height 2, and an empty collection stays at 0.
        height = std::max(height, part.height + 1);
        out = part.unlimited;
        complete = complete && part.unlimited.complete;
        // A child found in the map may have been digested under a larger cap than this pass would
        // give it, so its need can exceed what is available here. Checking after each child stops
        // the pass early.
        if (needed_allowance(count, child_need, map) > cap) {
            cut = cut || cap < MAX_ALLOWANCE;
            return false;
        }
        // A subtree this high meets the depth limit even at depth 0. It is not marked as cut, so
        // the refusal is kept.
        return height < limits::DEPTH;
    };
    if (map) {
        for (const MapEntry& entry : value.as_map()) {
            StableDigest key;
            StableDigest item;
            if (!take(entry.key, key) || !take(entry.value, item)) {
                return keep(known);
            }
            digests[made++] = pair(key, item);
        }
    } else {
        for (const Value& item : value.items()) {
            StableDigest digest;
            if (!take(item, digest)) {
                // The unusable result goes through keep as well: stored when final, so the subtree
                // is not walked again, and dropped when cut.
                return keep(known);
            }
            digests[made++] = digest.digest;
        }
    }
    // Built by the same function as the level by level digest, which is what makes the two
    // interchangeable.
    known.unlimited = {collection_digest(value, std::span<const Digest>(digests, made)), complete};
    known.height = height;
    known.needed_allowance = needed_allowance(count, child_need, map);
    known.usable = true;
    return keep(known);
}

// Texts up to this many bytes are kept by content; longer ones rarely repeat.
constexpr std::size_t SCALAR_KEY_BYTES = 256;

// Entries kept by content stay right after the value is gone, unlike those in m_subtrees, which
// are tied to an address.
StableDigest DigestCache::scalar(const Value& value)
{
    // Kept by content, which is what a scalar's digest depends on: texts and small integers, each kind apart.
    switch (value.kind()) {
    case Kind::Text: {
        const std::string& text = value.as_text();
        if (text.size() > SCALAR_KEY_BYTES) {
            return scalar_digest(value);
        }
        if (const auto found = m_texts.find(std::string_view(text)); found != m_texts.end()) {
            return found->second;
        }
        return m_texts.emplace(text, scalar_digest(value)).first->second;
    }
    case Kind::Int: {
        // Integers that small_int does not return are digested anew each time.
        const auto number = value.small_int();
        if (!number) {
            return scalar_digest(value);
        }
        if (const auto found = m_integers.find(*number); found != m_integers.end()) {
            return found->second;
        }
        return m_integers.emplace(*number, scalar_digest(value)).first->second;
    }
    default:
        // Null and the two booleans digest a fixed tag; the other kinds rarely repeat.
        return scalar_digest(value);
    }
}

std::size_t DigestCache::TextHash::operator()(std::string_view text) const
{
    // Eight bytes at a time, each word folded in with a multiply and a shift.
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
    const char* data = text.data();
    std::size_t left = text.size();
    const auto fold = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 31;
    };
    // A text of 19 bytes gives two full words here and leaves 3 bytes for the step below. The copy
    // through memcpy avoids unaligned reads.
    for (; left >= 8; left -= 8, data += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data, 8);
        fold(word);
    }
    // The last one to seven bytes are padded with zeros. The length mixed into the starting value
    // tells a text apart from the same text with zero bytes appended.
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, data, left);
        fold(word);
    }
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// Takes eight bytes from the key's digest and eight from the value's, which starts at offset 32.
// The multiplication treats the halves differently, so a pair with equal digests does not simply
// cancel to zero. Equality still compares all 64 bytes.
std::size_t DigestCache::PairKeyHash::operator()(const PairKey& key) const
{
    // The bytes are digests already: a few of them spread as well as any hash would.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, key.bytes.data(), sizeof first);
    std::memcpy(&second, key.bytes.data() + 32, sizeof second);
    return static_cast<std::size_t>(first ^ (second * 0x9E3779B97F4A7C15ULL));
}

// Completeness is not part of the key, because the pair digest depends on the two digests only;
// callers track the flags themselves.
Digest DigestCache::pair(const StableDigest& key, const StableDigest& item)
{
    PairKey pair_key;
    std::memcpy(pair_key.bytes.data(), key.digest.data(), 32);
    std::memcpy(pair_key.bytes.data() + 32, item.digest.data(), 32);
    if (const auto found = m_pairs.find(pair_key); found != m_pairs.end()) {
        return found->second;
    }
    return m_pairs.emplace(pair_key, uncached_pair_digest(key, item)).first->second;
}

// Chooses the route and closes the recursion: computed_digest calls this for each child, so a
// cache given at the top is used at every level.
StableDigest stable_digest(const Value& value, int depth, long allowance, DigestCache* cache)
{
    return cache != nullptr ? cache->digest(value, depth, allowance) : computed_digest(value, depth, allowance, nullptr);
}

// Each key and value is digested at depth 0 with the full item allowance rather than a share of
// it. Gives nothing when the map is too large, an entry is incomplete or the number of entries
// differs from `count`.
std::optional<std::string> map_fingerprint(std::size_t count, long item_allowance, const MapEntrySource& entries,
                                           DigestCache* cache)
{
    if (count > limits::HASHED_ITEMS) {
        return std::nullopt;
    }
    std::vector<Digest> digests;
    digests.reserve(count);
    bool complete = true;
    entries([&](const Value& key_value, const Value& item_value) {
        // Entries handed out one at a time may reuse one another's addresses, so without a cache of the
        // caller's each entry gets a cache of its own.
        DigestCache own;
        DigestCache* used = cache != nullptr ? cache : &own;
        const StableDigest key = stable_digest(key_value, 0, item_allowance, used);
        const StableDigest item = stable_digest(item_value, 0, item_allowance, used);
        complete = key.complete && item.complete;
        if (complete) {
            digests.push_back(pair_digest(key, item, cache));
        }
        // Returning false asks the source to stop: one incomplete entry already rules out a
        // fingerprint.
        return complete;
    });
    // Also catches a source that handed out another number of entries than announced, for example
    // 2 where `count` is 3.
    if (!complete || digests.size() != count) {
        return std::nullopt;
    }
    return hex(multiset_digest("large-object", digests, count));
}

// Whatever is neither a map nor a set is tagged as a frozenset, so callers must not pass lists or
// tuples. The map tag has to match the one in map_fingerprint.
std::string ordered_fingerprint(const Value& collection, const std::vector<Digest>& digests)
{
    const char* const tag = collection.is_map()   ? "large-object"
                            : collection.is_set() ? "large-set"
                                                  : "large-frozenset";
    return hex(multiset_digest(tag, digests, digests.size()));
}

std::optional<std::string> collection_fingerprint(const Value& collection, long item_allowance, DigestCache* cache)
{
    const std::size_t count = collection.is_map() ? collection.as_map().size() : collection.items().size();
    if (collection.is_map()) {
        return map_fingerprint(count, item_allowance, map_entries(collection.as_map()), cache);
    }
    if (count > limits::HASHED_ITEMS) {
        return std::nullopt;
    }
    std::vector<Digest> digests;
    digests.reserve(count);
    for (const Value& item : collection.items()) {
        const StableDigest digest = stable_digest(item, 0, item_allowance, cache);
        if (!digest.complete) {
            // A fingerprint must cover the whole content, so the first incomplete item ends the
            // work.
            return std::nullopt;
        }
        digests.push_back(digest.digest);
    }
    if (collection.is_any_set()) {
        return ordered_fingerprint(collection, digests);
    }
    // The parts are views into `digests`, which must not change until they are hashed. An empty
    // list reaches this point too and gives the SHA-256 of "large-list" alone.
    std::vector<std::string_view> parts;
    parts.reserve(digests.size());
    for (const Digest& digest : digests) {
        parts.push_back(as_bytes(digest));
    }
    return hex(part_digest(collection.is_list() ? "large-list" : "large-tuple", parts));
}

} // namespace safe_json_detail

StableDigest stable_digest(const Value& value, int depth, long allowance)
{
    return safe_json_detail::stable_digest(value, depth, allowance, nullptr);
}

std::optional<std::string> collection_fingerprint(const Value& collection, long item_allowance)
{
    return safe_json_detail::collection_fingerprint(collection, item_allowance, nullptr);
}

} // namespace zedo::base
