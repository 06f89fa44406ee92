/*
 * Reduces a value tree to a bounded JSON value whose text does not depend on the order in which
 * maps and sets hold their entries. One Encoder walks the tree depth first, and all levels draw on
 * the same node budget and digest cache. Small maps and sets are sorted twice: by content digest
 * before encoding, which settles what the budget still reaches, and by canonical text afterwards,
 * which settles the output order. Longer ones are not walked by the Encoder and yield just a
 * length and a fingerprint. Where the digests cannot settle an order, a work_limit summary takes
 * the place of the contents.
 */
#include "base/safe_json.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/errors.h"
#include "base/json.h"
#include "base/safe_json_detail.h"

namespace zedo::base {

using namespace safe_json_detail;
namespace limits = safe_json_limits;

namespace {

std::string canonical(const Value& value)
{
    return json::dumps_canonical(value);
}

std::size_t collection_size(const Value& value)
{
    return value.is_map() ? value.as_map().size() : value.items().size();
}

// Carries the length but no fingerprint, for a collection whose digests could not be completed or,
// when ordering, were not distinct.
Value work_limit(std::string_view kind, std::size_t length)
{
    return summary(kind, {{"length", length}, {"truncated", "work_limit"}}, std::nullopt);
}

// A map or set above 64 entries: only its length and fingerprint.
Value large_collection(std::string_view kind, const Value& value, DigestCache* cache)
{
    const auto fingerprint = collection_fingerprint(value, limits::LARGE_COLLECTION_ALLOWANCE, cache);
    if (!fingerprint) {
        return work_limit(kind, collection_size(value));
    }
    return summary(kind, {{"length", collection_size(value)}, {"truncated", true}}, fingerprint);
}

// A map above 64 entries given by its entries: only its length and fingerprint, as for a map made whole.
Value large_map(std::size_t size, const MapEntrySource& entries, DigestCache* cache)
{
    // The entries are handed on as a source, so a map that exists only as a stream needs no copy
    // here. The length in the summary is the given size, not a count of what was read.
    const auto fingerprint = map_fingerprint(size, limits::LARGE_COLLECTION_ALLOWANCE, entries, cache);
    if (!fingerprint) {
        return work_limit("object", size);
    }
    return summary("object", {{"length", size}, {"truncated", true}}, fingerprint);
}

// Orders positions by the given digests; false when two digests are equal.
bool order_by_digest(const std::vector<Digest>& digests, std::vector<std::size_t>& order)
{
    // Positions are sorted and the digests stay put, so each digest still matches its entry. If
    // the third digest is the lowest and the first the highest, the order is 2, 1, 0.
    order.resize(digests.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return digests[a] < digests[b]; });
    // Equal digests are neighbours after sorting, so one pass finds them. Their order would
    // otherwise depend on how the input was arranged.
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (digests[order[i - 1]] == digests[order[i]]) {
            return false;
        }
    }
    return true;
}

// Makes each item's text once instead of in every comparison. Items with the same text are all
// kept, and their order among themselves does not show in the output.
void sort_canonically(Value::Items& items)
{
    std::vector<std::pair<std::string, Value>> keyed;
    for (Value& item : items) {
        // The move is safe beside the call to canonical: std::move is only a cast, and the item is
        // emptied when the pair is built, after its text exists.
        keyed.emplace_back(canonical(item), std::move(item));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [text, item] : keyed) {
        items.push_back(std::move(item));
    }
}

// Holds the state of one top-level call. An object used for a second value would start with what
// is left of the budget.
class Encoder {
public:
    Value encode(const Value& value, int depth);

private:
    Value encode_text(const Value& value);
    Value encode_map(const Value& value, int depth);
    Value encode_sequence(const Value& value, int depth);
    Value encode_set(const Value& value, int depth);

    // Shared by the whole tree and not split between branches, so a large early branch leaves less
    // for those after it.
    int m_budget = limits::NODE_BUDGET;
    DigestCache m_digests;
};

Value Encoder::encode(const Value& value, int depth)
{
    // The loops over entries stop before calling with an empty budget, but encode_map checks once
    // for a key and its value. When the key takes the last unit, the value ends up here.
    if (m_budget <= 0) {
        return summary(value.type_name(), {{"truncated", "budget"}}, std::nullopt);
    }
    // Charged before the depth check, so a value that is too deep costs a unit as well.
    --m_budget;
    // The top-level value has depth 0, so with a limit of 8 the levels 0 to 7 are encoded; even a
    // plain number at level 8 becomes a summary.
    if (depth >= limits::DEPTH) {
        return summary(value.type_name(), {{"truncated", "depth"}}, std::nullopt);
    }
    switch (value.kind()) {
    case Kind::Null:
    case Kind::Bool:
        return value;
    case Kind::Int:
        // An integer without a summary is kept as it is.
        return integer_summary(value.as_int()).value_or(value);
    case Kind::Decimal:
        return decimal_summary(value.as_decimal());
    case Kind::Float: {
        const double number = value.as_float();
        if (std::isfinite(number)) {
            return value;
        }
        // JSON has no number for infinity or NaN, so the text form is stored and hashed.
        const std::string text = float_repr(number);
        return summary("float", {{"value", text}}, hex(sha256(text)));
    }
    case Kind::Text:
        return encode_text(value);
    case Kind::Bytes: {
        const std::string& bytes = value.as_bytes();
        if (bytes.size() <= limits::HASH_INPUT) {
            return summary("bytes", {{"length", bytes.size()}}, hex(sha256(bytes)));
        }
        return summary("bytes", {{"length", bytes.size()}, {"truncated", true}}, std::nullopt);
    }
    case Kind::Map:
        return encode_map(value, depth);
    case Kind::List:
    case Kind::Tuple:
        return encode_sequence(value, depth);
    case Kind::Set:
    case Kind::FrozenSet:
        return encode_set(value, depth);
    }
    return summary(value.type_name(), {}, std::nullopt);
}

Value Encoder::encode_text(const Value& value)
{
    const std::string& text = value.as_text();
    const std::size_t length = value.size();
    // A short text with a surrogate is summarised too, since it cannot be written as valid UTF-8.
    if (length <= limits::PREVIEW && !has_surrogate(text)) {
        return value;
    }
    bool lost = false;
    std::vector<MapEntry> fields = {
        {"length", length}, {"preview", text_preview(text, limits::PREVIEW, lost)}, {"truncated", true}};
    // Beyond the hashing limit the summary has a length and a preview but no digest.
    if (length > limits::HASH_INPUT) {
        return summary("text", std::move(fields), std::nullopt);
    }
    if (lost) {
        fields.push_back({"invalid_unicode", true});
    }
    return summary("text", std::move(fields), hex(sha256(text)));
}

Value Encoder::encode_map(const Value& value, int depth)
{
    const Map& map = value.as_map();
    if (map.size() > limits::COLLECTION_ITEMS) {
        return large_map(map.size(), map_entries(map), &m_digests);
    }
    // The entries' digests give both their order and the map's fingerprint.
    const auto digests = ordering_digests(value, &m_digests);
    std::vector<std::size_t> order;
    // Without distinct, complete digests, no order is independent of the input, so no entry is
    // shown.
    if (!digests || !order_by_digest(*digests, order)) {
        return work_limit("object", map.size());
    }
    // The entries are sorted by the canonical text of the key, then of the value. Encoded keys rarely tie
    // (distinct short texts stay distinct), so a value's text, which may be a long summary, is only made for
    // the entries whose keys do tie.
    struct Encoded {
        std::string key_text;
        Value key;
        Value value;
        mutable std::optional<std::string> value_text; ///< made when first compared
        // The comparison sees constant entries, hence the mutable cache. The value must not change
        // once its text is made.
        const std::string& value_canonical() const
        {
            if (!value_text) {
                value_text = canonical(value);
            }
            return *value_text;
        }
    };
    std::vector<Encoded> encoded;
    encoded.reserve(order.size());
    bool stopped = false;
    // Going in digest order makes equal maps drop the same entries when the budget ends. With 64
    // entries of a short text key and a list of three numbers, an entry costs 5 units; the map
    // itself takes 1 of 256, so 51 entries use up the other 255 and 13 are left out.
    for (const std::size_t index : order) {
        if (m_budget <= 0) {
            stopped = true;
            break;
        }
        const MapEntry& entry = map.entries()[index];
        Value key = encode(entry.key, depth + 1);
        Value item = encode(entry.value, depth + 1);
        std::string key_text = canonical(key);
        encoded.push_back({std::move(key_text), std::move(key), std::move(item), std::nullopt});
    }
    std::sort(encoded.begin(), encoded.end(), [](const Encoded& a, const Encoded& b) {
        if (const int order = a.key_text.compare(b.key_text); order != 0) {
            return order < 0;
        }
        return a.value_canonical() < b.value_canonical();
    });
    Value::Items items;
    items.reserve(encoded.size());
    // The values are moved out only after sorting, as the comparisons may still need them to make
    // their text.
    for (Encoded& entry : encoded) {
        // Keys may be of any kind, while a JSON object takes only text, so an entry becomes a
        // small map with a key and a value field.
        detail::MapBuilder pair(2);
        pair.emplace_back("key", std::move(entry.key));
        pair.emplace_back("value", std::move(entry.value));
        items.push_back(pair.finish());
    }
    // Uses the digests of all entries, including those the budget left out.
    const std::optional<std::string> fingerprint = ordered_fingerprint(value, *digests);
    if (stopped) {
        return summary("object",
                       {{"items", Value::list(std::move(items))}, {"length", map.size()}, {"truncated", "budget"}},
                       fingerprint);
    }
    return summary("object", {{"items", Value::list(std::move(items))}}, fingerprint);
}

// Returns a plain list, for tuples as well, when every item was reached and there are at most 64.
// Otherwise the items encoded so far become the preview of a summary.
Value Encoder::encode_sequence(const Value& value, int depth)
{
    const Value::Items& items = value.items();
    Value::Items preview;
    bool stopped = false;
    for (std::size_t i = 0; i < items.size() && i < limits::COLLECTION_ITEMS; ++i) {
        // Checked here so that the preview ends, instead of filling up with a budget summary for
        // each remaining item.
        if (m_budget <= 0) {
            stopped = true;
            break;
        }
        preview.push_back(encode(items[i], depth + 1));
    }
    if (items.size() <= limits::COLLECTION_ITEMS && !stopped) {
        return Value::list(std::move(preview));
    }
    // The length counts all items, not those in the preview. A list that is both too long and out
    // of budget reports the budget.
    return summary("sequence",
                   {{"length", items.size()},
                    {"preview", Value::list(std::move(preview))},
                    {"truncated", stopped ? Value("budget") : Value(true)}},
                   collection_fingerprint(value, limits::ORDERING_ALLOWANCE, &m_digests));
}

Value Encoder::encode_set(const Value& value, int depth)
{
    const Value::Items& items = value.items();
    if (items.size() > limits::COLLECTION_ITEMS) {
        return large_collection("set", value, &m_digests);
    }
    const auto digests = ordering_digests(value, &m_digests);
    std::vector<std::size_t> order;
    if (!digests || !order_by_digest(*digests, order)) {
        return work_limit("set", items.size());
    }
    Value::Items encoded;
    bool stopped = false;
    // As with maps, the digest order decides which items are dropped when the budget ends.
    for (const std::size_t index : order) {
        if (m_budget <= 0) {
            stopped = true;
            break;
        }
        encoded.push_back(encode(items[index], depth + 1));
    }
    // Different items may encode to the same text, such as two lists at the depth limit; both stay
    // in the output.
    sort_canonically(encoded);
    const std::optional<std::string> fingerprint = ordered_fingerprint(value, *digests);
    if (stopped) {
        return summary("set",
                       {{"length", items.size()}, {"items", Value::list(std::move(encoded))}, {"truncated", "budget"}},
                       fingerprint);
    }
    return summary("set", {{"items", Value::list(std::move(encoded))}}, fingerprint);
}

} // namespace

namespace safe_json_detail {

// Returns the digests in iteration order, because callers use a digest's position to find its
// entry again. The first incomplete digest ends the work, and the ones already made are discarded.
std::optional<std::vector<Digest>> ordering_digests(const Value& collection, DigestCache* cache)
{
    std::vector<Digest> digests;
    const auto add = [&](const StableDigest& digest) {
        digests.push_back(digest.digest);
        return digest.complete;
    };
    if (collection.is_map()) {
        // Map entries are ordered by their pair digests: key and value digested from depth 0.
        digests.reserve(collection.as_map().size());
        for (const MapEntry& entry : collection.as_map()) {
            // Starting at depth 0, whatever the encoder's own depth, gives a nested map the same
            // order wherever it lies.
            const StableDigest key = stable_digest(entry.key, 0, limits::ORDERING_ALLOWANCE, cache);
            const StableDigest item = stable_digest(entry.value, 0, limits::ORDERING_ALLOWANCE, cache);
            const Digest pair = pair_digest(key, item, cache);
            // A pair counts as complete only if its key and its value both are.
            if (!add(StableDigest{pair, key.complete && item.complete})) {
                return std::nullopt;
            }
        }
    } else {
        digests.reserve(collection.items().size());
        for (const Value& item : collection.items()) {
            if (!add(stable_digest(item, 0, limits::ORDERING_ALLOWANCE, cache))) {
                return std::nullopt;
            }
        }
    }
    return digests;
}

// The result lists positions in the collection, lowest digest first; an empty collection gives an
// empty order and not a failure.
std::optional<std::vector<std::size_t>> canonical_order(const Value& collection, DigestCache* cache)
{
    const auto digests = ordering_digests(collection, cache);
    std::vector<std::size_t> order;
    if (!digests || !order_by_digest(*digests, order)) {
        return std::nullopt;
    }
    return order;
}

} // namespace safe_json_detail

std::optional<std::vector<std::size_t>> canonical_order(const Value& collection)
{
    return safe_json_detail::canonical_order(collection, nullptr);
}

Value safe_json_value(const Value& value)
{
    // A fresh Encoder for each call gives it the full budget and an empty cache.
    return Encoder().encode(value, 0);
}

Value safe_json_large_map(std::size_t size, const MapEntrySource& entries)
{
    // A map of 64 entries or fewer has its items encoded by safe_json_value, so a bare fingerprint
    // for it would differ from that result.
    if (size <= limits::COLLECTION_ITEMS) {
        throw ValueError("safe_json_large_map needs a map of more than 64 entries");
    }
    return large_map(size, entries, nullptr);
}

} // namespace zedo::base
