#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// Pieces shared by the safe JSON encoder and its digests; not part of the public interface.
namespace zedo::base::safe_json_detail {

using Digest = std::array<unsigned char, 32>;

Digest sha256(std::string_view data);
std::string hex(const Digest& digest);
/// Eight bytes, big-endian.
std::string u64_be(std::uint64_t number);
/// D(tag, parts): SHA-256 over the tag followed by each part's length (u64 big-endian) and bytes.
Digest part_digest(std::string_view tag, const std::vector<std::string>& parts);
/// M(tag, digests, count): order-independent digest of a multiset of digests.
Digest multiset_digest(std::string_view tag, const std::vector<Digest>& digests, std::uint64_t count);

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

} // namespace zedo::base::safe_json_detail
