#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "base/safe_json.h"
#include "base/value.h"

// Pieces shared by the safe JSON encoder and its digests; not part of the public interface.
namespace zedo::base::safe_json_detail {

using Digest = std::array<unsigned char, 32>;

Digest sha256(std::string_view data);
std::string hex(const Digest& digest);
/// Eight bytes, big-endian.
std::string u64_be(std::uint64_t number);
/// D(tag, parts): SHA-256 over the tag followed by each part's length (u64 big-endian) and bytes.
Digest part_digest(std::string_view tag, std::initializer_list<std::string_view> parts);
Digest part_digest(std::string_view tag, const std::vector<std::string_view>& parts);
/// M(tag, digests, count): order-independent digest of a multiset of digests.
Digest multiset_digest(std::string_view tag, std::span<const Digest> digests, std::uint64_t count);

/// A summary map: `type`, the fields in order, `content_digest_complete`, and `sha256` when given.
Value summary(std::string_view type, std::vector<MapEntry> fields, const std::optional<std::string>& sha256_hex);

/// The safe form of an integer: nothing when the integer stays itself, else its summary.
std::optional<Value> integer_summary(const Integer& number);
/// The summary of a decimal (decimals are always summarised).
Value decimal_summary(const Decimal& number);
/// Whether a text holds a surrogate code point in its three-byte form.
bool has_surrogate(std::string_view text);
/// The first `count` characters with surrogates replaced by U+FFFD; `lost` tells whether any was replaced.
std::string text_preview(std::string_view text, std::size_t count, bool& lost);

/// What one digest pass knows of a value's subtree: its digest when no depth or allowance limit applies, the
/// height of the subtree and the least allowance under which no limit applies. `usable` is false when the
/// subtree is too deep or too wide; its digest is then computed level by level.
struct SubtreeDigest {
    StableDigest unlimited;
    int height = 0;
    long needed_allowance = 1;
    bool usable = false;
};

/// Subtree digests of the values met within one top-level call, keyed by the value's address. A subtree's
/// digest does not depend on the depth and allowance it is met at as long as no limit applies, so nested
/// collections are digested once rather than once per enclosing level. Valid only while the values live
/// unchanged.
class DigestCache {
public:
    /// The digest of `value` at `depth` with `allowance`, equal to `stable_digest(value, depth, allowance)`.
    StableDigest digest(const Value& value, int depth, long allowance);

    /// The digest of a key and a value (`pair_digest`), kept by the two digests: the entries of the many
    /// small maps of one collection share their keys and often their values.
    Digest pair(const StableDigest& key, const StableDigest& item);

private:
    SubtreeDigest subtree(const Value& value, int remaining, long cap, bool& cut);
    /// The digest of a scalar, kept by its content when that is short: keys repeat in every entry.
    StableDigest scalar(const Value& value);

    struct PairKey {
        std::array<unsigned char, 64> bytes;
        bool operator==(const PairKey& other) const = default;
    };
    struct PairKeyHash {
        std::size_t operator()(const PairKey& key) const;
    };
    /// A quick hash of a short text, looked up without being copied.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    std::unordered_map<const Value*, SubtreeDigest> m_subtrees;
    std::unordered_map<std::string, StableDigest, TextHash, std::equal_to<>> m_texts;
    std::unordered_map<std::int64_t, StableDigest> m_integers;
    std::unordered_map<PairKey, Digest, PairKeyHash> m_pairs;
};

/// D("pair", key digest, value digest), through `cache` when there is one.
Digest pair_digest(const StableDigest& key, const StableDigest& item, DigestCache* cache);

/// The digests of `stable_digest`, `canonical_order` and `collection_fingerprint`, sharing `cache` (may be null).
StableDigest stable_digest(const Value& value, int depth, long allowance, DigestCache* cache);
std::optional<std::vector<std::size_t>> canonical_order(const Value& collection, DigestCache* cache);
/// The digests `canonical_order` orders a collection's entries by (pair digests for a map's); nothing when one is
/// incomplete.
std::optional<std::vector<Digest>> ordering_digests(const Value& collection, DigestCache* cache);
/// The fingerprint of a map or set of at most `HASHED_ITEMS` entries from the complete digests of its entries (a
/// map's pair digests): with its `ordering_digests`, what `collection_fingerprint` gives with the ordering allowance.
std::string ordered_fingerprint(const Value& collection, const std::vector<Digest>& digests);
std::optional<std::string> collection_fingerprint(const Value& collection, long item_allowance, DigestCache* cache);
/// The fingerprint of a map of `count` entries handed out by `entries` (see `collection_fingerprint`); with a
/// null cache each entry is digested with a cache of its own.
std::optional<std::string> map_fingerprint(std::size_t count, long item_allowance, const MapEntrySource& entries,
                                           DigestCache* cache);
/// The entries of a map that lives while they are read.
inline MapEntrySource map_entries(const Map& map)
{
    return [&map](const MapEntryVisitor& visit) {
        for (const MapEntry& entry : map) {
            if (!visit(entry.key, entry.value)) {
                return;
            }
        }
    };
}

} // namespace zedo::base::safe_json_detail
