#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"

using namespace zedo::base;

namespace {

std::string refusal(std::string_view text, const json::ParseOptions& options = {})
{
    try {
        json::parse(text, options);
    } catch (const ValueError& error) {
        return error.what();
    }
    return "accepted";
}

json::ParseOptions strict_options()
{
    json::ParseOptions options;
    options.duplicate_keys = json::DuplicateKeys::Refuse;
    options.allow_nan = false;
    return options;
}

} // namespace

TEST(JsonParse, KindsSurviveParseAndWrite)
{
    const Value value = json::parse(R"({"t": true, "one": 1, "onef": 1.0, "big": 123456789012345678901234567890,
        "huge": 1)" + std::string(400, '0') +
                                    R"(, "neg": -9223372036854775809, "e": 25.0, "s": "25", "n": null})");
    const Map& map = value.as_map();
    EXPECT_TRUE(map.at("t").is_bool());
    EXPECT_TRUE(map.at("one").is_int());
    EXPECT_TRUE(map.at("onef").is_float());
    EXPECT_EQ(map.at("big").as_int(), Integer("123456789012345678901234567890", 10));
    EXPECT_EQ(map.at("huge").as_int().get_str().size(), 401U);
    EXPECT_EQ(map.at("neg").as_int(), Integer("-9223372036854775809", 10));
    EXPECT_TRUE(map.at("e").is_float());
    EXPECT_TRUE(map.at("s").is_text());
    EXPECT_EQ(map.entries()[0].key.as_text(), "t");
    const std::string text = json::dumps_canonical(value);
    EXPECT_TRUE(strict_equal(json::parse(text), value));
    EXPECT_NE(text.find("\"e\":25.0"), std::string::npos);
    EXPECT_NE(text.find("\"one\":1,"), std::string::npos);
}

TEST(JsonParse, RefusalsSayWhere)
{
    const struct {
        const char* text;
        json::ParseOptions options;
        const char* message;
    } cases[] = {
        {R"({"a": {"b": 1, "b": 2}})", strict_options(), "duplicate key \"b\" at $.a.b"},
        {R"([1, {"x": [NaN]}])", strict_options(), "JSON constant NaN is not allowed at $[1].x[0]"},
        {R"({"v": -Infinity})", strict_options(), "JSON constant -Infinity is not allowed at $.v"},
        {"[1e400]", strict_options(), "non-finite JSON number 1e400 at $[0]"},
        {"[1, 2", {}, "invalid JSON: parse error at line 1, column 6: expected ',' or ']', found end of input"},
        {"\"\\ud800\"", {}, "invalid JSON: parse error at line 1, column 2: invalid string: lone surrogate \\ud800"},
        {"\"\\ud800\\u0041\"",
         {},
         "invalid JSON: parse error at line 1, column 2: invalid string: lone surrogate \\ud800"},
        {"\"\\udc00x\"", {}, "invalid JSON: parse error at line 1, column 2: invalid string: lone surrogate \\udc00"},
        {"\xEF\xBB\xBF{}", {}, "Unexpected UTF-8 BOM (decode using utf-8-sig): line 1 column 1 (char 0)"},
        {"[1] x", {}, "invalid JSON: parse error at line 1, column 5: expected end of input, found 'x'"},
        {"[nan]", {}, "invalid JSON: parse error at line 1, column 2: invalid literal"},
        // Lines count from 1 and columns in characters, so a message points at the place an editor shows.
        {"{\n  \"é\": 1,\n  \"b\" 2}",
         {},
         "invalid JSON: parse error at line 3, column 7: expected ':' after the member name, found '2'"},
        {"{\"a\": 1,}",
         {},
         "invalid JSON: parse error at line 1, column 9: expected a string for the member name, "
         "found '}'"},
        {"[1,]", {}, "invalid JSON: parse error at line 1, column 4: expected a value, found ']'"},
        {"", {}, "invalid JSON: parse error at line 1, column 1: expected a value, found end of input"},
        {"[01]", {}, "invalid JSON: parse error at line 1, column 2: invalid number: leading zeros are not allowed"},
        {"[-]", {}, "invalid JSON: parse error at line 1, column 3: invalid number: expected a digit after '-'"},
        {"[1.]", {}, "invalid JSON: parse error at line 1, column 4: invalid number: expected a digit after '.'"},
        {"[1e+]",
         {},
         "invalid JSON: parse error at line 1, column 5: invalid number: expected a digit in the exponent"},
        {"[+1]", {}, "invalid JSON: parse error at line 1, column 2: expected a value, found '+'"},
        {"[\"a\tb\"]",
         {},
         "invalid JSON: parse error at line 1, column 4: invalid string: control character U+0009 must be escaped"},
        {"[\"a\\x\"]", {}, "invalid JSON: parse error at line 1, column 4: invalid string: unknown escape after '\\'"},
        {"[\"\\u12G4\"]",
         {},
         "invalid JSON: parse error at line 1, column 3: invalid string: \\u must be followed by four hex digits"},
        {"[\"ab", {}, "invalid JSON: parse error at line 1, column 2: unterminated string"},
        // Encoded surrogates, overlong forms and stray continuation bytes are not UTF-8.
        {"[\"a\xED\xA0\x80\"]",
         {},
         "invalid JSON: parse error at line 1, column 4: invalid string: ill-formed UTF-8 at byte 0xED"},
        {"[\"\xC0\xAF\"]",
         {},
         "invalid JSON: parse error at line 1, column 3: invalid string: ill-formed UTF-8 at byte 0xC0"},
        {"[\xE4\xB8\xAD]", {}, "invalid JSON: parse error at line 1, column 2: expected a value, found byte 0xE4"},
        {"[1 2]", {}, "invalid JSON: parse error at line 1, column 4: expected ',' or ']', found '2'"},
        {"[true false]", {}, "invalid JSON: parse error at line 1, column 7: expected ',' or ']', found 'f'"},
        {"[Infinit]", {}, "invalid JSON: parse error at line 1, column 2: invalid literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(c.text, c.options), c.message);
    }
}

TEST(JsonParse, LimitsOfDepthAndSize)
{
    json::ParseOptions options;
    options.max_depth = 3;
    EXPECT_NO_THROW(json::parse("[[[1]]]", options));
    EXPECT_EQ(refusal("[[{\"a\": [1]}]]", options), "JSON nesting exceeds the depth limit of 3 at $[0][0].a");
    EXPECT_EQ(
        refusal(std::string(100000, '[') + std::string(100000, ']')),
        "JSON nesting exceeds the depth limit of 512 at $" + [] {
            std::string path;
            for (int i = 0; i < 512; ++i) {
                path += "[0]";
            }
            return path;
        }());
    EXPECT_EQ(refusal("[1, " + std::string(5000, '7') + "]"),
              "JSON number literal of 5000 characters exceeds the limit of 4300 at $[1]");
    EXPECT_EQ(refusal("{\"x\": 0." + std::string(4400, '1') + "}"),
              "JSON number literal of 4402 characters exceeds the limit of 4300 at $.x");
    options = {};
    options.max_number_length = 6000;
    EXPECT_EQ(json::parse("[" + std::string(5000, '7') + "]", options).items()[0].as_int().get_str().size(), 5000U);
    options = {};
    options.max_bytes = 8;
    EXPECT_NO_THROW(json::parse("[1,2,3]", options));
    EXPECT_EQ(refusal("[1, 2, 3]", options), "JSON text of 9 bytes exceeds the limit of 8 bytes");
}

TEST(JsonParse, OptionsChangeWhatIsAccepted)
{
    json::ParseOptions options;
    options.allow_bom = true;
    EXPECT_TRUE(json::parse("\xEF\xBB\xBF{\"a\":1}", options).is_map());

    const Value last = json::parse(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_EQ(last.as_map().size(), 2U);
    EXPECT_EQ(last.as_map().entries()[0].key.as_text(), "a");
    EXPECT_EQ(last.as_map().entries()[0].value.as_int(), 3);

    // Large objects find repeated keys through a hash of their names rather than a scan.
    std::string large = "{";
    for (int i = 0; i < 40; ++i) {
        large += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    large += "\"k7\": \"again\", \"last\": [\"k7\"]}";
    const Value wide = json::parse(large);
    EXPECT_EQ(wide.as_map().size(), 41U);
    EXPECT_EQ(wide.as_map().entries()[7].value.as_text(), "again");
    EXPECT_EQ(wide.as_map().entries()[40].key.as_text(), "last");
    EXPECT_EQ(refusal(large, strict_options()), "duplicate key \"k7\" at $.k7");
    EXPECT_EQ(json::parse(" \t7\r\n").as_int(), 7);

    const Value constants = json::parse("[NaN, Infinity, -Infinity, 1e400, -1e999, 1e-400]");
    EXPECT_TRUE(std::isnan(constants.items()[0].as_float()));
    EXPECT_EQ(constants.items()[1].as_float(), HUGE_VAL);
    EXPECT_EQ(constants.items()[2].as_float(), -HUGE_VAL);
    EXPECT_EQ(constants.items()[3].as_float(), HUGE_VAL);
    EXPECT_EQ(constants.items()[4].as_float(), -HUGE_VAL);
    EXPECT_EQ(constants.items()[5].as_float(), 0.0);
    // The text "NaN" inside a string is text, not a constant.
    EXPECT_EQ(json::parse(R"(["NaN", "x", NaN])").items()[0].as_text(), "NaN");
}

// Objects of every size up to well past the point where the reader keeps a hash of their keys, with keys from a
// small set (so that most repeat, some at once, some far apart, some with equal ends and lengths): the later
// value wins in the place of the first, as a map that sets each member in turn has it, and the strict reader
// refuses exactly the objects with a repeated key, naming the first one repeated.
TEST(JsonParse, RepeatedKeysInObjectsOfEverySize)
{
    const std::vector<std::string> names = {"a",   "b",    "ab", "ba", "aa", "bb", "id", "dd",
                                            "aXd", "aYd",  "",   "k",  "kk", "k1", "k2", "long key with spaces",
                                            "中",  "中文", "é"};
    std::mt19937 random(47);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t members = random() % 45;
        const std::size_t alphabet = 1 + random() % names.size();
        std::string text = "{";
        Map expected;
        std::optional<std::string> first_repeat;
        for (std::size_t i = 0; i < members; ++i) {
            const std::string& name = names[random() % alphabet];
            text += (i == 0 ? "\"" : ", \"") + name + "\": " + std::to_string(i);
            if (!expected.set(Value(name), Value(static_cast<int>(i))) && !first_repeat) {
                first_repeat = name;
            }
        }
        text += "}";
        const Value read = json::parse(text);
        ASSERT_EQ(read.as_map().size(), expected.size()) << text;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const MapEntry& got = read.as_map().entries()[i];
            ASSERT_EQ(got.key.as_text(), expected.entries()[i].key.as_text()) << text;
            ASSERT_EQ(got.value.as_int(), expected.entries()[i].value.as_int()) << text;
        }
        const std::string strict = refusal(text, strict_options());
        if (!first_repeat) {
            ASSERT_EQ(strict, "accepted") << text;
        } else {
            ASSERT_EQ(strict.rfind("duplicate key \"" + *first_repeat + "\" at $", 0), 0U) << strict << "\n" << text;
        }
    }
}

// Integers of up to 18 digits and fractions without an exponent are read in one pass and every other literal by the
// general reader; both give the same values, limits and errors at the boundary between them.
TEST(JsonParse, ShortAndLongIntegersAgree)
{
    const Value numbers = json::parse("[0, -0, 7, -7, 123456789012345678, -123456789012345678, 1234567890123456789,"
                                      " -9223372036854775808, 9223372036854775808, 10, 1.0, 2e3, -0.5]");
    const std::vector<std::string> expected = {"0",
                                               "0",
                                               "7",
                                               "-7",
                                               "123456789012345678",
                                               "-123456789012345678",
                                               "1234567890123456789",
                                               "-9223372036854775808",
                                               "9223372036854775808",
                                               "10"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(numbers.items()[i].as_int().get_str(), expected[i]);
    }
    EXPECT_EQ(numbers.items()[10].as_float(), 1.0);
    EXPECT_EQ(numbers.items()[11].as_float(), 2000.0);
    EXPECT_EQ(numbers.items()[12].as_float(), -0.5);
    json::ParseOptions options;
    options.max_number_length = 3;
    EXPECT_NO_THROW(json::parse("[-12, 999]", options));
    // Fractions without an exponent are read in one pass too.
    EXPECT_EQ(json::parse("[1.5]", options).items()[0].as_float(), 1.5);
    for (const char* text : {"[1234]", "[-123]", "[1.25]"}) {
        EXPECT_EQ(refusal(text, options), "JSON number literal of 4 characters exceeds the limit of 3 at $[0]");
    }
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"[00]", "column 2: invalid number: leading zeros are not allowed"},
        {"[-01]", "column 2: invalid number: leading zeros are not allowed"},
        {"[01.5]", "column 2: invalid number: leading zeros are not allowed"},
        {"[7x]", "column 3: expected ',' or ']', found 'x'"},
        {"[1.]", "column 4: invalid number: expected a digit after '.'"},
        {"[1.5.2]", "column 5: expected ',' or ']', found '.'"},
        {"[-.5]", "column 3: invalid number: expected a digit after '-'"},
    };
    for (const auto& [text, what] : malformed) {
        EXPECT_EQ(refusal(text), "invalid JSON: parse error at line 1, " + what) << text;
    }
}

TEST(JsonParse, FloatLiteralsReachTheHook)
{
    // Tenths kept exactly from their literal, the way a vetted bank reads its scores.
    json::ParseOptions options;
    std::vector<std::string> seen;
    options.parse_float = [&](std::string_view literal) {
        seen.emplace_back(literal);
        if (literal != "0.5" && literal != "5E-1") {
            throw ValueError("refused literal " + std::string(literal));
        }
        return Value(Decimal::parse(literal));
    };
    const Value value = json::parse(R"({"a": [0.5, 5E-1, 7]})", options);
    EXPECT_EQ(seen, (std::vector<std::string>{"0.5", "5E-1"}));
    EXPECT_TRUE(value.get("a")->items()[0].is_decimal());
    EXPECT_TRUE(value.get("a")->items()[2].is_int());
    EXPECT_EQ(refusal(R"({"a": [0.5, 0.25]})", options), "refused literal 0.25 at $.a[1]");
    options.allow_nan = true;
    EXPECT_EQ(refusal("[NaN]", options), "refused literal NaN at $[0]");
}

TEST(JsonWrite, RefusesWhatJsonCannotHold)
{
    EXPECT_THROW(json::dumps_canonical(Value::set({1})), ValueError);
    EXPECT_THROW(json::dumps_canonical(Value::bytes("x")), ValueError);
    EXPECT_THROW(json::dumps_canonical(Value(std::nan(""))), ValueError);
    try {
        json::dumps_canonical(Value(Map{{Value::tuple({1}), 1}}));
        FAIL();
    } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "keys must be str, int, float, bool or None, not tuple");
    }
    EXPECT_THROW(json::dumps_canonical(Value(Map{{"a", 1}, {Value(1), 2}})), ValueError);
    // Unsorted styles write mixed keys as they come.
    EXPECT_EQ(json::dumps(Value(Map{{"a", 1}, {Value(1), 2}}), json::WriteStyle{}), R"({"a": 1, "1": 2})");
}

TEST(JsonWrite, NonTextKeysAndTuples)
{
    const Value value = Map{{Value(2), "two"}, {Value(true), "t"}, {Value(1.5), "f"}, {Value(), "n"}};
    EXPECT_EQ(json::dumps(value, json::WriteStyle{}), R"({"2": "two", "true": "t", "1.5": "f", "null": "n"})");
    EXPECT_EQ(json::dumps_canonical(Value(Map{{Value(10), 1}, {Value(9), 2}, {Value(true), 3}})),
              R"({"true":3,"9":2,"10":1})");
    EXPECT_EQ(json::dumps_canonical(Value::tuple({1, Value::tuple({})})), "[1,[]]");
}

// The reader and the writer step over plain string content sixteen bytes at a time, and the writer escapes
// stretches of characters in batches; a special character must be found wherever it falls in those steps.
TEST(JsonStrings, SpecialCharactersAnywhereInTheScannedBlocks)
{
    const struct {
        std::string json;    // the character as written in JSON text
        std::string text;    // what it reads as
        std::string ascii;   // how the ASCII-escaping writer writes it
        std::string unicode; // how the writer that keeps non-ASCII writes it
    } accepted[] = {
        {"\\n", "\n", "\\n", "\\n"},         {"\\\"", "\"", "\\\"", "\\\""}, {"\\u4e2d", "中", "\\u4e2d", "中"},
        {"é", "é", "\\u00e9", "é"},          {"中", "中", "\\u4e2d", "中"},  {"😀", "😀", "\\ud83d\\ude00", "😀"},
        {"\x7F", "\x7F", "\\u007f", "\x7F"},
    };
    const struct {
        std::string raw;
        std::string what;
    } refused[] = {
        {"\x01", "invalid string: control character U+0001 must be escaped"},
        {"\xFF", "invalid string: ill-formed UTF-8 at byte 0xFF"},
        {"\xE4\xB8", "invalid string: ill-formed UTF-8 at byte 0xE4"},
        {"\xED\xA0\x80", "invalid string: ill-formed UTF-8 at byte 0xED"},
    };
    json::WriteStyle ascii;
    json::WriteStyle unicode;
    unicode.ensure_ascii = false;
    for (std::size_t place = 0; place <= 40; ++place) {
        const std::string before(place, 'a');
        const std::string after(40 - place, 'b');
        for (const auto& c : accepted) {
            const Value value = json::parse("\"" + before + c.json + after + "\"");
            ASSERT_EQ(value.as_text(), before + c.text + after) << place;
            EXPECT_EQ(json::dumps(value, ascii), "\"" + before + c.ascii + after + "\"") << place;
            EXPECT_EQ(json::dumps(value, unicode), "\"" + before + c.unicode + after + "\"") << place;
        }
        for (const auto& c : refused) {
            EXPECT_EQ(refusal("\"" + before + c.raw + after + "\""),
                      "invalid JSON: parse error at line 1, column " + std::to_string(place + 2) + ": " + c.what)
                << place;
        }
    }
    // A long run of characters that all need escapes, over many of the writer's batches.
    std::string cjk;
    std::string escaped;
    for (int i = 0; i < 100; ++i) {
        cjk += i % 3 == 0 ? "😀" : "中";
        escaped += i % 3 == 0 ? "\\ud83d\\ude00" : "\\u4e2d";
    }
    EXPECT_EQ(json::dumps(Value(cjk), ascii), "\"" + escaped + "\"");
    EXPECT_EQ(json::dumps(json::parse(json::dumps(Value(cjk), ascii)), unicode), "\"" + cjk + "\"");
}

// Strings with escapes and characters outside ASCII, read many bytes at a time: the first fault in a string is the
// one reported, wherever it and the escapes sit among the blocks read, up to the end of the text.
TEST(JsonStrings, FirstFaultAmongEscapesAndWideCharacters)
{
    const struct {
        std::string raw;
        std::string byte;
    } faults[] = {{"\xFF", "FF"}, {"\xE4\xB8", "E4"}, {"\xED\xA0\x80", "ED"}, {"\x80", "80"}};
    for (std::size_t place = 0; place <= 30; ++place) {
        std::string before;
        for (std::size_t i = 0; i < place; ++i) {
            before += i % 4 == 3 ? "a" : "中";
        }
        const std::string after(place % 7, 'z');
        const std::string column_of_first = "column " + std::to_string(place + 2) + ": ";
        EXPECT_EQ(json::parse("\"" + before + "\\n" + before + "\\u00e9\\\"" + after + "\"").as_text(),
                  before + "\n" + before + "é\"" + after)
            << place;
        for (const auto& [fault, byte] : faults) {
            const std::string ill_formed = "invalid string: ill-formed UTF-8 at byte 0x" + byte;
            // A fault after an escape, before one, and a fault and an unknown escape in either order.
            EXPECT_EQ(refusal("\"" + before + "\\tx" + fault + "y\\n" + after + "\""),
                      "invalid JSON: parse error at line 1, column " + std::to_string(place + 5) + ": " + ill_formed)
                << place;
            EXPECT_EQ(refusal("\"" + before + fault + "\\n" + after + "\""),
                      "invalid JSON: parse error at line 1, " + column_of_first + ill_formed)
                << place;
            EXPECT_EQ(refusal("\"" + before + fault + "\\q" + after + "\""),
                      "invalid JSON: parse error at line 1, " + column_of_first + ill_formed)
                << place;
            EXPECT_EQ(refusal("\"" + before + "\\q" + fault + after + "\""),
                      "invalid JSON: parse error at line 1, " + column_of_first +
                          "invalid string: unknown escape after '\\'")
                << place;
        }
        EXPECT_EQ(refusal("\"" + before + "\\n\x01" + after + "\""),
                  "invalid JSON: parse error at line 1, column " + std::to_string(place + 4) +
                      ": invalid string: control character U+0001 must be escaped")
            << place;
        EXPECT_EQ(refusal("\"" + before + "\\n" + after),
                  "invalid JSON: parse error at line 1, column 1: unterminated string")
            << place;
    }
}

// Runs of three-byte characters are checked many bytes at a time; a character of another form, valid or not,
// must be found wherever it sits in such a run.
TEST(JsonParse, CharactersInsideLongRunsOfThreeByteCharacters)
{
    const std::string accepted[] = {"\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "é", "😀", "a"};
    const std::string refused[] = {"\xED\xA0\x80", "\xE0\x80\x80", "\xE4\xB8", "\xE4\x41\x80",
                                   "\x80\x80\x80", "\xF0\x9F\x98", "\xC0\xAF"};
    for (std::size_t place = 0; place <= 20; ++place) {
        std::string before;
        std::string after;
        for (std::size_t i = 0; i < 20; ++i) {
            (i < place ? before : after) += i % 2 == 0 ? "中" : "文";
        }
        for (const auto& c : accepted) {
            EXPECT_EQ(json::parse("\"" + before + c + after + "\"").as_text(), before + c + after) << place;
        }
        for (const auto& c : refused) {
            const std::string message = refusal("\"" + before + c + after + "\"");
            EXPECT_EQ(message.substr(0, message.find(": invalid")),
                      "invalid JSON: parse error at line 1, column " + std::to_string(place + 2))
                << place << " " << message;
            EXPECT_NE(message.find("ill-formed UTF-8"), std::string::npos) << message;
        }
    }
}

// The ASCII-escaping writer on texts a value may hold: three-byte characters in runs longer than one batch of
// escapes, the three-byte form of a lone surrogate, and a three-byte character cut off at the end.
TEST(JsonParse, AsciiEscapesOfThreeByteForms)
{
    std::string run;
    std::string escaped;
    for (int i = 0; i < 70; ++i) {
        run += i % 7 == 6 ? "x" : "中";
        escaped += i % 7 == 6 ? "x" : "\\u4e2d";
    }
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {run, "\"" + escaped + "\""},
        {"\xED\xA0\x80\xED\xBF\xBF", "\"\\ud800\\udfff\""},
        {"a\xE4\xB8", "\"a\\u00e4\\u00b8\""},
        {"\xEF\xBF\xBF\xE0\xA0\x80", "\"\\uffff\\u0800\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::dumps_atomic_json(Value(c.text)), c.written);
    }
}

// Writers reuse the room of a large output for the next one on the thread: every text must still be exactly
// its own, a short one written after a long one included, and must not keep the large room.
TEST(JsonParse, OutputsStayTheirOwnWhenRoomIsReused)
{
    Value large = Value::list();
    for (int i = 0; i < 60000; ++i) {
        large.append(Map{{"n", i}, {"t", "中文"}});
    }
    const std::string first = json::dumps_canonical(large);
    ASSERT_GT(first.size(), std::size_t{1} << 20);
    const std::string canonical_start = "[{\"n\":0,\"t\":\"中文\"},{\"n\":1,";
    EXPECT_EQ(first.substr(0, canonical_start.size()), canonical_start);
    EXPECT_EQ(first.substr(first.size() - 2), "}]");
    const std::string second = json::dumps_canonical(large);
    EXPECT_EQ(second, first);
    const std::string ascii = json::dumps_atomic_json(large);
    const std::string ascii_start = "[{\"n\": 0, \"t\": \"\\u4e2d\\u6587\"}, {\"n";
    EXPECT_EQ(ascii.substr(0, ascii_start.size()), ascii_start);
    const std::string small = json::dumps_canonical(Map{{"a", 1}});
    EXPECT_EQ(small, "{\"a\":1}");
    EXPECT_LT(small.capacity(), std::size_t{1024});
    EXPECT_EQ(json::dumps_canonical(large), first);
    EXPECT_TRUE(strict_equal(json::parse(second), large));
}

// The reader builds each object's entries in the block of its map, with room guessed from the objects before it at
// that depth: a guess too small, one far too large, and every later change must leave maps that read and change
// like maps built entry by entry.
TEST(JsonParse, ParsedMapsChangeLikeBuiltOnes)
{
    std::string big = "{";
    for (int i = 0; i < 40; ++i) {
        big += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    big += "}";
    const Value parsed = json::parse("[{\"a\":1},{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6},"
                                     "{\"z\":[{\"q\":1}]}," +
                                     big + ",{},{\"a\":0,\"a\":9}]");
    const Value::Items& objects = parsed.items();
    ASSERT_EQ(objects.size(), 6U);
    EXPECT_EQ(json::dumps_canonical(objects[1]), "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6}");
    EXPECT_EQ(objects[2].get("z")->items()[0].get("q")->as_int64(), 1);
    EXPECT_EQ(objects[3].size(), 40U);
    EXPECT_EQ(objects[3].get("k37")->as_int64(), 37);
    EXPECT_EQ(objects[3].get("k40"), nullptr);
    EXPECT_TRUE(objects[4].as_map().empty());
    EXPECT_EQ(json::dumps_canonical(objects[5]), "{\"a\":9}");

    for (std::size_t which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        const std::string before = json::dumps_canonical(objects[which]);
        Value shared = objects[which];
        shared.as_map().set("added", Value(true));
        EXPECT_EQ(shared.size(), objects[which].size() + 1);
        EXPECT_EQ(json::dumps_canonical(objects[which]), before);

        // A parsed value owned alone is changed in its block; a reference to its map lasts while the value moves.
        Value map = json::parse(before);
        Map& changed = map.as_map();
        Value moved = std::move(map);
        const std::string first_key = changed.entries()[0].key.as_text();
        changed.set(Value(first_key), Value("new"));
        EXPECT_EQ(moved.get(first_key)->as_text(), "new");
        changed.set("added", Value(true));
        changed["more"] = Value(2);
        EXPECT_TRUE(changed.erase(Value(first_key)));
        EXPECT_EQ(moved.get("added")->as_bool(), true);
        EXPECT_EQ(moved.get(first_key), nullptr);
        EXPECT_EQ(moved.as_map().entries().back().key.as_text(), "more");
        EXPECT_EQ(moved.size(), objects[which].size() + 1);

        // Maps moved, copied and assigned out of parsed values keep their entries.
        Value own = json::parse(before);
        Map taken = std::move(own.as_map());
        EXPECT_TRUE(own.as_map().empty());
        Map assigned;
        assigned = objects[which].as_map();
        Map reassigned = Map{{"x", 1}};
        reassigned = std::move(json::parse(before).as_map());
        for (const Map* map_read : {&taken, &assigned, &reassigned}) {
            EXPECT_EQ(json::dumps_canonical(Value(*map_read)), before);
        }
        Value cleared = json::parse(before);
        cleared.as_map().clear();
        cleared.as_map().set("only", 1);
        EXPECT_EQ(json::dumps_canonical(cleared), "{\"only\":1}");
    }
}

// Every float literal, short or long, with or without an exponent, reads as the double nearest to it.
TEST(JsonParse, FloatLiteralsReadAsTheNearestDouble)
{
    std::mt19937_64 random(20261222);
    std::vector<std::string> literals = {"0.5",
                                         "-0.0",
                                         "2.675",
                                         "1e22",
                                         "1e23",
                                         "9007199254740993.0",
                                         "9007199254740992.0",
                                         "900719925474099.3",
                                         "1e-22",
                                         "1e-23",
                                         "0.1",
                                         "4.7",
                                         "-1E+2",
                                         "123456789012345678.5e-3",
                                         "0.0000000000000000000001",
                                         "0.00000000000000000000001",
                                         "0.0000000000000000000000000000000000000000000012345",
                                         "0.30000000000000004",
                                         "1234567890123456789.5"};
    for (int i = 0; i < 20000; ++i) {
        std::string literal = random() % 2 == 0 ? "-" : "";
        const std::size_t digits = 1 + random() % 20;
        const std::size_t point = random() % digits;
        literal += std::to_string(1 + random() % 9);
        for (std::size_t d = 1; d < digits; ++d) {
            literal += d == point ? "." : "";
            literal += std::to_string(random() % 10);
        }
        if (random() % 2 == 0) {
            literal += 'e';
        literal += std::to_string(static_cast<int>(random() % 61) - 30);
        } else if (literal.find('.') == std::string::npos) {
            literal += ".5";
        }
        literals.push_back(literal);
    }
    for (const std::string& literal : literals) {
        double expected = 0.0;
        std::from_chars(literal.data(), literal.data() + literal.size(), expected);
        const double read = json::parse(literal).as_float();
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << literal;
    }
}
