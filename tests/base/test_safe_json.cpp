/*
 * Checks the conversion of arbitrary values to plain JSON and the digests used to compare and
 * order them. Reference vectors are read from a JSON file whose tagged maps stand for kinds that
 * JSON lacks; decode turns them into Values, which then go through safe_json_value and
 * stable_digest. The other tests need no file: they build equal collections in different orders,
 * or compute the same digest with and without a DigestCache, and require equal results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/safe_json.h"
#include "base/safe_json_detail.h"
#include "base/text.h"
#include "support/source_tree.h"

using namespace zedo::base;

namespace {

Value load(const std::string& name)
{
    std::ifstream in(zedo::testing::source_path("tests/base/data") / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// A count of zero or less gives empty text.
std::string repeat(const std::string& piece, std::int64_t count)
{
    std::string text;
    for (std::int64_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Reads two digits per byte, so "01ff" gives the bytes 0x01 and 0xff. Testing i + 1 against the
// size also covers empty input without unsigned wraparound.
std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Declared ahead because decode and the two helpers below call each other for nested values.
Value decode(const Value& tagged);

Value::Items decode_items(const Value& list)
{
    Value::Items items;
    for (const Value& item : list.items()) {
        items.push_back(decode(item));
    }
    return items;
}

// The tagged JSON form of tests/base/make_safe_json_golden.py.
Value decode_tag(const std::string& tag, const Value& arg)
{
    if (tag == "$set")
        return Value::set(decode_items(arg));
    if (tag == "$frozenset")
        return Value::frozenset(decode_items(arg));
    if (tag == "$tuple")
        return Value::tuple(decode_items(arg));
    if (tag == "$decimal")
        return Value(Decimal::parse(arg.as_text()));
    // The argument is a pair of hex text and a repeat count, which lets a short vector describe a
    // very long byte string.
    if (tag == "$bytes")
        return Value::bytes(repeat(from_hex(arg.items()[0].as_text()), arg.items()[1].as_int64()));
    // The number travels as decimal text, so it is not limited by how the JSON parser reads
    // numbers.
    if (tag == "$int")
        return Value(Integer(arg.as_text(), 10));
    if (tag == "$float")
        return Value(parse_float(arg.as_text()));
    if (tag == "$text")
        return Value(repeat(arg.items()[0].as_text(), arg.items()[1].as_int64()));
    // The element is decoded once and then repeated, giving a list of count equal items.
    if (tag == "$repeat")
        return Value::list(Value::Items(static_cast<std::size_t>(arg.items()[1].as_int64()), decode(arg.items()[0])));
    // Entries come as a list of key and value pairs, since a JSON object could hold only text
    // keys. Both halves are decoded, so a key may itself be tagged.
    if (tag == "$map") {
        Map map;
        for (const Value& pair : arg.items()) {
            map.set(decode(pair.items()[0]), decode(pair.items()[1]));
        }
        return map;
    }
    // Wraps the inner value in one more list per round: [x, 2] becomes [[x]].
    if (tag == "$nest") {
        Value value = decode(arg.items()[0]);
        for (std::int64_t i = 0; i < arg.items()[1].as_int64(); ++i) {
            value = Value::list({value});
        }
        return value;
    }
    if (tag == "$lone") {
        // A lone surrogate in its three-byte form, as texts taken from outside may carry it.
        const auto code = static_cast<unsigned>(arg.items()[1].as_int64());
        // Code 0xD800 gives the bytes ED A0 80: the top four bits go into the first byte and six
        // bits into each of the next two. They are assembled by hand because a surrogate has no
        // valid UTF-8 form.
        std::string text = arg.items()[0].as_text();
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
        return Value(text);
    }
    // An unrecognised tag gives a default Value and no error, so a tag added to the generator
    // needs its own branch here.
    return Value();
}

Value decode(const Value& tagged)
{
    if (tagged.is_list()) {
        return Value::list(decode_items(tagged));
    }
    if (!tagged.is_map()) {
        return tagged;
    }
    const Map& map = tagged.as_map();
    // A map counts as tagged only with exactly one entry whose key begins with "$". A plain map of
    // that shape has to be written through $map, while a larger map may hold such keys as they
    // are.
    if (map.size() == 1 && map.entries()[0].key.as_text().rfind('$', 0) == 0) {
        return decode_tag(map.entries()[0].key.as_text(), map.entries()[0].value);
    }
    Map plain;
    for (const MapEntry& entry : map) {
        plain.set(entry.key, decode(entry.value));
    }
    return plain;
}

// Writes the high half of a byte first, so 0x2F becomes "2f". The unsigned type keeps both indexes
// within 0 to 15.
std::string hex(const StableDigest& digest)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest.digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

} // namespace

// The vectors come from an independent python3 implementation (tests/base/make_safe_json_golden.py).
TEST(SafeJson, MatchesTheReferenceVectors)
{
    const Value vectors = load("safe_json_golden.json");
    // Without this lower bound, an empty vector list would let the loop pass without checking
    // anything.
    ASSERT_GE(vectors.items().size(), 40U);
    for (const Value& vector : vectors.items()) {
        const Map& entry = vector.as_map();
        const std::string input = json::dumps(entry.at("input"), json::WriteStyle{});
        // Names the failing vector by its still tagged input, cut to 200 bytes to keep messages
        // short.
        SCOPED_TRACE(input.substr(0, 200));
        const Value value = decode(entry.at("input"));
        const Value safe = safe_json_value(value);
        // Both sides go through the same writer, so the layout of the reference file has no
        // effect.
        EXPECT_EQ(json::dumps(safe, json::WriteStyle{}), json::dumps(entry.at("safe"), json::WriteStyle{}));
        const StableDigest digest = stable_digest(value, 0, safe_json_limits::ORDERING_ALLOWANCE);
        // The digest is compared even where the vector expects complete to be false, so partial
        // digests are fixed by the reference too.
        EXPECT_EQ(hex(digest), entry.at("stable_digest").as_text());
        EXPECT_EQ(digest.complete, entry.at("stable_complete").as_bool());
    }
}

TEST(SafeJson, OutputIsAlwaysWritableAndIndependentOfOrder)
{
    // The two maps hold the same entries, but both the keys and the set members are given in
    // opposite order.
    const Value a = Map{{"x", Value::set({1, 2, 3})}, {"y", 2.5}};
    const Value b = Map{{"y", 2.5}, {"x", Value::set({3, 2, 1})}};
    EXPECT_EQ(json::dumps_canonical(safe_json_value(a)), json::dumps_canonical(safe_json_value(b)));
    // Bytes, NaN and decimals have no JSON form of their own, so writing succeeds only if the
    // conversion replaces them.
    const Value odd = Value::list({Value::bytes("\x01"), Value(std::nan("")), Value(Decimal::parse("1.50"))});
    EXPECT_NO_THROW(json::dumps_canonical(safe_json_value(odd)));
}

TEST(SafeJson, CanonicalOrderOfSets)
{
    const Value a = Value::set({3, "x", 1.5, Value()});
    const Value b = Value::set({Value(), 1.5, "x", 3});
    const auto order_a = canonical_order(a);
    const auto order_b = canonical_order(b);
    // Stops here if either order is missing, because the loop dereferences both.
    ASSERT_TRUE(order_a && order_b);
    for (std::size_t i = 0; i < order_a->size(); ++i) {
        // An order holds indexes into its own value's items, so the index lists may differ while
        // the members they pick must agree.
        EXPECT_TRUE(strict_equal(a.items()[(*order_a)[i]], b.items()[(*order_b)[i]]));
    }
    // A text too long to hash has no complete digest, so it cannot be placed.
    EXPECT_FALSE(canonical_order(Value::set({Value(std::string(70000, 'z')), 1})).has_value());
}

// The digests kept by content (short scalars) and by pair (a key and a value) must be the digests computed
// afresh: collections of many small maps that repeat keys, values and whole entries, with scalars of every
// kept kind, and a scalar of each kind that is not kept, agree with and without a cache.
TEST(SafeJson, CachedDigestsEqualFreshOnes)
{
    Value::Items rows;
    for (int i = 0; i < 120; ++i) {
        // The fields cycle with periods 2, 3 and 7, so whole rows repeat every 42 rows: row 42
        // equals row 0. Shorter cycles repeat single entries within different rows.
        rows.push_back(Map{{"operation", i % 2 == 0 ? "sum" : "average"},
                           {"range", concat("C", std::to_string(i % 7), ":I", std::to_string(i % 7))},
                           {"n", i % 3},
                           {"flag", i % 2 == 0},
                           {"none", Value()},
                           {"big", Value(Integer("123456789012345678901234567890"))},
                           {"float", 1.5},
                           {"long", std::string(300, static_cast<char>('a' + i % 3))}});
    }
    const Value list = Value::list(rows);
    // Puts the same list at a greater depth and reuses the key "range" with another value.
    const Value nested = Map{{"fields", Value::list({Map{{"values", list}}})}, {"range", "J2:J121"}};
    for (const Value* value : {&list, &nested}) {
        const StableDigest fresh = stable_digest(*value, 0, 4096);
        safe_json_detail::DigestCache cache;
        const StableDigest cached = cache.digest(*value, 0, 4096);
        EXPECT_EQ(fresh.digest, cached.digest);
        EXPECT_EQ(fresh.complete, cached.complete);
        // Asked again, every digest now comes from the cache.
        EXPECT_EQ(cache.digest(*value, 0, 4096).digest, fresh.digest);
    }
    for (const Value& row : rows) {
        for (const MapEntry& entry : row.as_map()) {
            // A new cache for each entry means that no digest can come from an earlier row.
            safe_json_detail::DigestCache cache;
            EXPECT_EQ(cache.digest(entry.value, 0, 1).digest, stable_digest(entry.value, 0, 1).digest);
            // Here the cache receives digests that are already computed, key first, and must
            // combine them as pair_digest does with no cache.
            EXPECT_EQ(cache.pair(stable_digest(entry.key, 0, 1), stable_digest(entry.value, 0, 1)),
                      safe_json_detail::pair_digest(stable_digest(entry.key, 0, 1), stable_digest(entry.value, 0, 1),
                                                    nullptr));
        }
    }
}
