#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::base {

/// Bounds of `safe_json_value`. Everything beyond them is summarised, never expanded.
namespace safe_json_limits {
constexpr std::size_t PREVIEW = 512;             ///< characters of a text, digits of a number kept
constexpr std::size_t COLLECTION_ITEMS = 64;     ///< entries encoded item by item
constexpr int DEPTH = 8;                         ///< nesting levels encoded
constexpr int NODE_BUDGET = 256;                 ///< values encoded in one top-level call
constexpr std::size_t HASH_INPUT = 65536;        ///< characters or bytes still hashed
constexpr std::size_t HASHED_ITEMS = 4096;       ///< entries of a collection still fingerprinted
constexpr long ORDERING_ALLOWANCE = 4096;        ///< node allowance of the ordering digests
constexpr long LARGE_COLLECTION_ALLOWANCE = 256; ///< item allowance of an over-long collection's fingerprint
constexpr std::size_t MAX_INTEGER_BITS = 40000;
constexpr std::size_t MAX_DECIMAL_DIGITS = 10000;
} // namespace safe_json_limits

/// Turns any value into a bounded, deterministic JSON value: scalars within the limits stay themselves; long
/// texts and numbers, bytes, non-finite floats, maps and sets become summaries (a map with `type`, the kind's
/// own fields, `content_digest_complete` and, when there is a digest, `sha256`); lists stay lists unless they
/// are long or the budget runs out. Maps and sets are ordered by content digests, so equal inputs always give
/// the same text. Each call has its own node budget; nothing is kept between calls.
Value safe_json_value(const Value& value);

/// Hands out the entries of a map in order: calls `visit` with each until it returns false or none is left.
using MapEntryVisitor = std::function<bool(const Value& key, const Value& value)>;
using MapEntrySource = std::function<void(const MapEntryVisitor& visit)>;

/// `safe_json_value` of a map of `size` entries, above `COLLECTION_ITEMS`, that is never made whole: its
/// entries come from `entries`, and only as many are read as its summary needs (a map whose first entry cannot
/// be fingerprinted is summarised after that entry).
Value safe_json_large_map(std::size_t size, const MapEntrySource& entries);

/// A 32-byte SHA-256 digest and whether it covers the whole content.
struct StableDigest {
    std::array<unsigned char, 32> digest{};
    bool complete = true;
};

/// The stable content digest of a value at `depth` with a node `allowance` (see `safe_json_value`).
StableDigest stable_digest(const Value& value, int depth, long allowance);

/// The items of a set (or the entries' positions of any collection) in the canonical order: ascending stable
/// digests with the ordering allowance. Nothing when a digest is incomplete or two items share one; callers
/// then fall back to a summary, as `safe_json_value` does.
std::optional<std::vector<std::size_t>> canonical_order(const Value& collection);

/// The fingerprint of a collection with the given per-item allowance as 64 lower-case hexadecimal digits;
/// nothing when the collection has more than 4096 entries or any item digest is incomplete.
std::optional<std::string> collection_fingerprint(const Value& collection, long item_allowance);

} // namespace zedo::base
