/*
 * Exercises the dynamically typed Value and its Map: kinds and checked accessors, two equalities
 * with their hash, truthiness, ordered maps, sets, and how payloads are shared, copied, moved and
 * lent out. Values are mostly built by implicit conversion from C++ literals, so 1, 1.0, true and
 * "1" each give a different kind. Strict equality keeps those kinds apart, except set and
 * frozenset, and map keys and set items follow it; loose equality compares numbers across kinds.
 * The later tests build on this when they feed several forms of one int or text into the same
 * container.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "base/value.h"

using namespace zedo::base;

namespace {

// Decimals are parsed from text rather than from a double, so the written digits survive: "1.50"
// keeps its trailing zero, and "0.1" is exactly one tenth.
Value dec(const char* text)
{
    return Value(Decimal::parse(text));
}

// One row of the equality table. A row with strict set must have loose set too, since strict
// equality is the narrower of the two.
struct EqualityCase {
    const char* name;
    Value a;
    Value b;
    bool strict;
    bool loose;
};

} // namespace

TEST(Value, KindsStayApart)
{
    EXPECT_TRUE(Value(true).is_bool());
    EXPECT_FALSE(Value(true).is_number());
    EXPECT_TRUE(Value(1).is_int());
    EXPECT_TRUE(Value(1.0).is_float());
    EXPECT_TRUE(Value("x").is_text());
    EXPECT_TRUE(Value::bytes("x").is_bytes());
    EXPECT_TRUE(Value::tuple({1}).is_tuple());
    EXPECT_TRUE(dec("1.50").is_decimal());
    EXPECT_EQ(Value(1.0).type_name(), "float");
    EXPECT_EQ(Value().type_name(), "NoneType");
    // The accessors check the kind and never convert: an int is not read as a float, a bool is not
    // read as an int, and a text of digits is not parsed.
    EXPECT_THROW(Value(1).as_float(), ValueError);
    EXPECT_THROW(Value(true).as_int(), ValueError);
    EXPECT_THROW(Value("1").as_int(), ValueError);
    // Text size counts characters, not bytes; these two characters take six bytes in UTF-8.
    EXPECT_EQ(Value("中文").size(), 2U);
    EXPECT_EQ(Value(INT64_MIN).as_int64(), INT64_MIN);
    EXPECT_EQ(Value(INT64_MAX).as_int(), Integer("9223372036854775807", 10));
    EXPECT_EQ(Value(UINT64_MAX).as_int(), Integer("18446744073709551615", 10));
    // Ints have no upper or lower bound, but as_int64 must throw rather than wrap. The two failing
    // inputs are the largest unsigned 64-bit value and the number one below INT64_MIN.
    EXPECT_THROW(Value(UINT64_MAX).as_int64(), ValueError);
    EXPECT_THROW(Value(Integer("-9223372036854775809", 10)).as_int64(), ValueError);
}

TEST(Value, StrictAndLooseEquality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Mixed numbers are compared by exact value. The double 0.5 is exactly one half, so it loosely
    // equals the decimal 0.50, but the double 0.1 is only near one tenth and does not equal the
    // decimal 0.1. Likewise 9007199254740993 is 2^53 + 1, which a conversion to double would round
    // to 2^53 and wrongly match. NaN equals nothing, itself included, under either equality.
    const EqualityCase cases[] = {
        {"bool is not int", true, 1, false, true},
        {"false is not zero", false, 0.0, false, true},
        {"int is not float", 1, 1.0, false, true},
        {"int is not decimal", 25, dec("25.0"), false, true},
        {"float is not decimal", 0.5, dec("0.50"), false, true},
        {"0.1 float is not decimal 0.1", 0.1, dec("0.1"), false, false},
        {"decimal trailing zeros", dec("1.50"), dec("1.5"), true, true},
        {"negative zero", 0.0, -0.0, true, true},
        {"nan", nan, nan, false, false},
        {"text is not number", "1", 1, false, false},
        {"text is not bytes", "a", Value::bytes("a"), false, false},
        {"list is not tuple", Value::list({1}), Value::tuple({1}), false, false},
        {"nested loose", Value::list({true, 2.0}), Value::list({1, 2}), false, true},
        {"set equals frozenset", Value::set({1, 2}), Value::frozenset({2, 1}), true, true},
        {"set order ignored", Value::set({"a", "b"}), Value::set({"b", "a"}), true, true},
        {"map order ignored", Map{{"a", 1}, {"b", 2}}, Map{{"b", 2}, {"a", 1}}, true, true},
        {"map values kinds", Map{{"a", 1}}, Map{{"a", 1.0}}, false, true},
        {"map sizes", Map{{"a", 1}}, Map{{"a", 1}, {"b", 1}}, false, false},
        {"big int", Value(Integer("123456789012345678901234567890")), Value(Integer("123456789012345678901234567890")),
         true, true},
        {"big int vs float", Value(Integer("9007199254740993")), 9007199254740992.0, false, false},
        {"null", Value(), Value(), true, true},
    };
    // Both argument orders are checked because the two operands usually have different kinds, and
    // a comparison that dispatches on the left one could answer differently when they are swapped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strict_equal(c.a, c.b), c.strict);
        EXPECT_EQ(strict_equal(c.b, c.a), c.strict);
        EXPECT_EQ(loose_equal(c.a, c.b), c.loose);
        EXPECT_EQ(loose_equal(c.b, c.a), c.loose);
        // Equal hashes are required only of strictly equal values. That still binds the hash
        // tightly: 1.50 and 1.5 must agree, 0.0 and -0.0 must agree, and sets and maps must hash
        // the same whatever the order of their items. Pairs that are only loosely equal, such as 1
        // and 1.0, are left free to differ.
        if (c.strict) {
            EXPECT_EQ(hash_value(c.a), hash_value(c.b));
        }
    }
}

TEST(Value, TruthyFollowsTheScriptsIfTest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A number is false only when it is zero, whatever its sign or written digits, so NaN and
    // Infinity are true. A text or container goes by its length and not by what it holds: a single
    // space, a tuple holding 0 and a map whose value is 0 are all true.
    const std::vector<std::pair<Value, bool>> cases = {
        {Value(), false},           {false, false},
        {true, true},               {0, false},
        {-3, true},                 {Value(Integer("123456789012345678901234567890")), true},
        {0.0, false},               {-0.0, false},
        {nan, true},                {dec("0.00"), false},
        {dec("-0"), false},         {dec("0.01"), true},
        {dec("NaN"), true},         {dec("Infinity"), true},
        {"", false},                {" ", true},
        {Value::bytes(""), false},  {Value::bytes("x"), true},
        {Value::list(), false},     {Value::tuple({0}), true},
        {Value::set(), false},      {Map{}, false},
        {Map{{"a", 0}}, true},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(truthy(value), expected) << value.type_name();
    }
}

TEST(Value, MapKeepsInsertionOrderAndReplacesInPlace)
{
    Map map;
    map.set("z", 1);
    map.set("a", 2);
    // The keys 1 and true are loosely equal but must stay two entries, which is why the map holds
    // four entries below.
    map.set(Value(1), "int key");
    map.set(Value(true), "bool key");
    // The result of set tells whether the key was new. Here "z" exists, so the call returns false,
    // the value becomes 3 and the entry stays in first place.
    EXPECT_FALSE(map.set("z", 3));
    ASSERT_EQ(map.size(), 4U);
    EXPECT_EQ(map.entries()[0].key.as_text(), "z");
    EXPECT_EQ(map.entries()[0].value.as_int(), 3);
    EXPECT_EQ(map.at(Value(1)).as_text(), "int key");
    EXPECT_EQ(map.at(Value(true)).as_text(), "bool key");
    // Unlike set, insert_new leaves an existing entry alone, so "a" keeps 2 instead of taking 9.
    EXPECT_FALSE(map.insert_new("a", 9));
    EXPECT_EQ(map.at("a").as_int(), 2);
    EXPECT_THROW(map.at("missing"), KeyError);
    // Erasing closes the gap and keeps the order of the rest, so "a" moves up to position 0.
    EXPECT_TRUE(map.erase(Value("z")));
    EXPECT_EQ(map.entries()[0].key.as_text(), "a");
}

TEST(Value, LargeMapLookupsUseTheIndexConsistently)
{
    Map map;
    for (int i = 0; i < 200; ++i) {
        map.set(concat("k", std::to_string(i)), i);
    }
    map.set("k7", -7);
    EXPECT_EQ(map.size(), 200U);
    EXPECT_EQ(map.at("k7").as_int(), -7);
    EXPECT_EQ(map.at("k199").as_int(), 199);
    // Removing the first entry shifts every later one down by one position. An index that kept the
    // old positions would now return a neighbour, so k150 must still give 150.
    map.erase(Value("k0"));
    EXPECT_EQ(map.find("k0"), nullptr);
    EXPECT_EQ(map.at("k150").as_int(), 150);
    map["k150"] = "changed";
    // k150 was inserted at position 150 and sits at 149 since k0 was erased. Reading it by
    // position shows that the write through operator[] reached the ordered entries.
    EXPECT_EQ(map.entries()[149].value.as_text(), "changed");
}

TEST(Value, CopiesAreDeep)
{
    Value original = Map{{"list", Value::list({1, 2})}};
    Value copy = original;
    // The write goes to a list inside the copied map, so separating only the outer map would let
    // the third item show up in the original.
    copy.as_map().find("list")->append(3);
    EXPECT_EQ(original.get("list")->items().size(), 2U);
    EXPECT_EQ(copy.get("list")->items().size(), 3U);
}

// Copies share their payloads until one side changes; a reference handed out for writing must never reach a
// copy made while it was held, and a moved-from value still reads as empty.
TEST(Value, SharedPayloadsDetachBeforeEveryWrite)
{
    Value original = Value::list({Map{{"a", 1}}});
    // The writable reference is taken before the copy is made. Sharing the payload at the copy
    // would let the two writes below reach it, through a reference that can no longer trigger a
    // detach.
    Value::Items& items = original.items();
    Value copy = original;
    items.push_back(2);
    items[0].as_map().set("a", 5);
    EXPECT_EQ(copy.items().size(), 1U);
    EXPECT_EQ(copy.items()[0].get("a")->as_int64(), 1);
    EXPECT_EQ(original.items().size(), 2U);

    Value nested = Map{{"inner", Map{{"x", 1}}}};
    Value shared = nested;
    // Both levels must detach: the outer map when it is opened for writing, then the inner map
    // that the two outer maps would otherwise still share.
    shared.as_map()["inner"].as_map().set("x", 2);
    EXPECT_EQ(nested.get("inner")->get("x")->as_int64(), 1);
    EXPECT_EQ(shared.get("inner")->get("x")->as_int64(), 2);

    Value moved = std::move(nested);
    // A moved-from map keeps its kind, reads as empty and can be filled again without touching the
    // value that took its content.
    EXPECT_TRUE(nested.is_map());
    EXPECT_TRUE(nested.as_map().empty());
    nested.as_map().set("y", 3);
    EXPECT_EQ(nested.size(), 1U);
    EXPECT_EQ(moved.get("inner")->get("x")->as_int64(), 1);
}

// Threads that read one shared payload (building a large map's index) and threads that change their own copies
// must not disturb each other.
TEST(Value, SharedPayloadsAreSafeAcrossThreads)
{
    Map big;
    for (int i = 0; i < 200; ++i) {
        big.set(Value(std::to_string(i)), Value(i));
    }
    const Value source = Value(std::move(big));
    std::vector<std::thread> threads;
    // The vector gets its full size before any thread starts, and each thread writes only its own
    // slot, so the counters need no lock.
    std::vector<int> failures(8, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&source, &failures, t] {
            Value mine = source;
            for (int i = 0; i < 200; ++i) {
                failures[t] += source.get(std::to_string(i))->as_int64() == i ? 0 : 1;
                // Even threads overwrite their copy with negated numbers while odd ones only read
                // theirs. Key 7 must therefore end as -7 in an even thread's copy and 7 in an odd
                // one's, while source gives i to all of them throughout.
                if (t % 2 == 0) {
                    mine.as_map().set(Value(std::to_string(i)), Value(-i));
                }
            }
            failures[t] += mine.get("7")->as_int64() == (t % 2 == 0 ? -7 : 7) ? 0 : 1;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    EXPECT_EQ(source.get("7")->as_int64(), 7);
}

TEST(Value, SetsDropRepeatedItemsByKind)
{
    // Repeats are judged by strict equality: the second 1 is dropped, while 1.0, true and "1" stay
    // beside 1, giving four items. The appends follow the same rule, so 1 adds nothing and 2 makes
    // five.
    Value set = Value::set({1, 1, 1.0, true, "1"});
    EXPECT_EQ(set.items().size(), 4U);
    set.append(1);
    EXPECT_EQ(set.items().size(), 4U);
    set.append(2);
    EXPECT_EQ(set.items().size(), 5U);
}

TEST(Value, IntsOfEverySizeAgreeAcrossTheirForms)
{
    // Ints that fit 64 bits are held without a GMP number; made from an Integer or from a built-in type, at the
    // edges of 64 bits and beyond, they must be the same int in every respect.
    const Integer beyond = Integer(1) << 63;
    const std::int64_t edges[] = {0, -1, 42, std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t number : edges) {
        SCOPED_TRACE(number);
        const Value built(number);
        const Value from_gmp(Integer(std::to_string(number), 10));
        EXPECT_TRUE(strict_equal(built, from_gmp));
        EXPECT_TRUE(loose_equal(built, from_gmp));
        EXPECT_EQ(hash_value(built), hash_value(from_gmp));
        EXPECT_EQ(built.as_int(), from_gmp.as_int());
        EXPECT_EQ(built.as_int().get_str(), std::to_string(number));
        EXPECT_EQ(built.as_int64(), number);
        // The set collapses to one item only if hash and strict equality agree for both forms, as
        // a container needs.
        EXPECT_EQ(Value::set({built, from_gmp}).items().size(), 1U);
    }
    EXPECT_EQ(Value(std::numeric_limits<std::uint64_t>::max()).as_int(), Integer("18446744073709551615", 10));
    // 2^63 is one more than the largest signed 64-bit value. For such an int small_int is empty,
    // while for a value that is not an int it throws.
    EXPECT_FALSE(Value(beyond).small_int().has_value());
    EXPECT_FALSE(strict_equal(Value(beyond), Value(std::numeric_limits<std::int64_t>::max())));
    EXPECT_THROW(Value(beyond).as_int64(), ValueError);
    EXPECT_THROW(Value(1.0).small_int(), ValueError);
}

TEST(Value, SmallIntReferencesLiveWithTheValue)
{
    // The GMP form of a small int is made on demand; every reader, from any thread, sees one lasting number.
    const Value shared(1234567);
    // Each reader stores the address it was given in its own slot. The addresses are compared
    // after the joins, so a number made twice or replaced later would show up as a different
    // pointer.
    std::vector<const Integer*> seen(8, nullptr);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&shared, &seen, i] { seen[i] = &shared.as_int(); });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    for (const Integer* number : seen) {
        EXPECT_EQ(number, seen[0]);
    }
    EXPECT_EQ(*seen[0], 1234567);
    Value copy = shared;
    Value moved = std::move(copy);
    EXPECT_EQ(moved.as_int(), 1234567);
    // A copy carries its own GMP number. Since shared is still alive, equal addresses would mean
    // that two values lean on one object.
    EXPECT_NE(&moved.as_int(), seen[0]);
    copy = moved;
    EXPECT_EQ(copy.as_int(), 1234567);
}

TEST(Value, DecimalsSurviveCopiesAndMoves)
{
    // Decimals live in a box of their own; copies must be deep and moves must carry the number.
    Value original = dec("1.50");
    Value copy = original;
    Value moved = std::move(original);
    EXPECT_EQ(copy.as_decimal().to_sci_string(), "1.50");
    EXPECT_EQ(moved.as_decimal().to_sci_string(), "1.50");
    // Assigning a new decimal to copy must replace only its own number, leaving the one that moved
    // took over from original.
    copy = dec("-2E+3");
    EXPECT_EQ(moved.as_decimal().to_sci_string(), "1.50");
    EXPECT_EQ(copy.as_decimal().to_sci_string(), "-2E+3");
    EXPECT_TRUE(strict_equal(Value::list({moved}), Value::list({dec("1.5")})));
}

TEST(Value, StaticTextsActAsCopiedTexts)
{
    // A static text is only another way of keeping a text: every reading of it must be that of the copy.
    static const std::string long_key = "formula_incomplete_reason";
    static const std::string accented = "宽度";
    for (const std::string* text : {&long_key, &accented}) {
        const Value fixed = Value::static_text(*text);
        const Value copied(*text);
        EXPECT_TRUE(fixed.is_text());
        // Comparing addresses, not contents, proves that no copy was made. The copy and move below
        // must hand on the same pointer.
        EXPECT_EQ(&fixed.as_text(), text);
        EXPECT_EQ(fixed.size(), copied.size());
        EXPECT_TRUE(strict_equal(fixed, copied));
        EXPECT_TRUE(loose_equal(copied, fixed));
        EXPECT_EQ(hash_value(fixed), hash_value(copied));
        EXPECT_FALSE(strict_equal(fixed, Value::bytes(*text)));
        Value moved = fixed;
        Value target = std::move(moved);
        EXPECT_EQ(&target.as_text(), text);
        target = Value("other");
        EXPECT_EQ(fixed.as_text(), *text);
    }
    // As map keys they are found by either form and by text, also once the map has its hash index.
    Map map;
    for (int i = 0; i < 40; ++i) {
        map.set(Value(concat("k", std::to_string(i))), i);
    }
    // The static form adds the key, the copied form then finds it and replaces 1 with 2, and
    // insert_new finds it again and changes nothing, so both lookups give 2.
    EXPECT_TRUE(map.set(Value::static_text(long_key), 1));
    EXPECT_FALSE(map.set(Value(long_key), 2));
    EXPECT_FALSE(map.insert_new(Value::static_text(long_key), 3));
    EXPECT_EQ(map.at(long_key).as_int64(), 2);
    EXPECT_EQ(map.find(Value::static_text(long_key))->as_int64(), 2);
    EXPECT_TRUE(map.erase(Value(long_key)));
    EXPECT_FALSE(map.contains(long_key));
    EXPECT_THROW(static_cast<void>(Value::static_text(long_key).as_bytes()), ValueError);
}
