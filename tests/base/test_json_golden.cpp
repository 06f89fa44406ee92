/*
 * Holds the JSON writers to stored reference texts and to each other. The vectors give each
 * input's expected text per named style, and dumps() is checked against them first. The streaming
 * writer is then compared with dumps(), both for whole values and for objects composed by begin,
 * key, value and end calls. Such a sequence must close with finish() before the output is read as
 * complete.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_stream.h"
#include "base/numbers.h"
#include "support/source_tree.h"

using namespace zedo::base;

namespace {

// The vectors were written once by tests/base/make_json_golden.py with python3's json.dumps.
Value load_vectors()
{
    const std::filesystem::path path = zedo::testing::source_path("tests/base/data/json_golden.json");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Copying through rdbuf() leaves the flags of the input stream alone, so this sees a failed
    // open and not the normal end of the file.
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return json::parse(text.str());
}

std::string streamed(const Value& value, const json::WriteStyle& style, bool tagged_decimals = false)
{
    std::ostringstream out;
    json::StreamWriter writer(out, style, tagged_decimals);
    writer.value(value);
    // The writer holds text in a buffer, so the output is whole only after finish().
    writer.finish();
    return out.str();
}

} // namespace

TEST(JsonGolden, EveryStyleMatchesTheVectors)
{
    const Value cases = load_vectors();
    // Guards against a vector file that has lost its cases, with which the loop would pass without
    // checking much.
    ASSERT_GE(cases.items().size(), 10U);
    std::size_t checked = 0;
    for (const Value& item : cases.items()) {
        const std::string& input = item.as_map().at("input").as_text();
        const Value value = json::parse(input);
        for (const MapEntry& output : item.as_map().at("outputs").as_map()) {
            const std::string& style = output.key.as_text();
            SCOPED_TRACE(style + " of " + input);
            // A null in the vectors marks a style that must refuse this input.
            if (output.value.is_null()) {
                EXPECT_THROW(json::dumps(value, json::style_named(style)), ValueError);
            } else {
                EXPECT_EQ(json::dumps(value, json::style_named(style)), output.value.as_text());
            }
            ++checked;
        }
    }
    // Catches a case that lacks a style: with 10 cases and 3 styles, for example, exactly 30
    // outputs must have been compared.
    EXPECT_EQ(checked, cases.items().size() * json::style_names().size());
}

TEST(JsonGolden, NamedFunctionsAreTheNamedStyles)
{
    // The keys are out of order and one string is not ASCII, so sorting and escaping both show in
    // the results.
    const Value value = json::parse(R"({"b": [1.5, "\u00e9"], "a": null})");
    EXPECT_EQ(json::dumps_canonical(value), json::dumps(value, json::style_named("canonical")));
    EXPECT_EQ(json::dumps_canonical_ascii(value), json::dumps(value, json::style_named("canonical-ascii")));
    EXPECT_EQ(json::dumps_atomic_json(value), R"({"a": null, "b": [1.5, "\u00e9"]})");
    EXPECT_EQ(json::dumps_sorted_unicode(value), json::dumps(value, json::style_named("sorted-unicode")));
    // With false the members stay in their given order, "b" before "a"; non-ASCII text is kept and
    // a line feed ends the output.
    EXPECT_EQ(json::dumps_indented(value, false), "{\n  \"b\": [\n    1.5,\n    \"é\"\n  ],\n  \"a\": null\n}\n");
    EXPECT_EQ(json::dumps_indented(value, true), json::dumps(value, json::style_named("indented-sorted")));
    EXPECT_THROW(json::style_named("pretty"), ValueError);
}

// The streaming writer: the same text as the writer of whole texts in every style, objects composed member by
// member, and a large text sent on while it is made.
TEST(JsonStream, EveryStyleStreamsAsItDumps)
{
    const Value cases = load_vectors();
    ASSERT_GE(cases.items().size(), 10U);
    for (const Value& item : cases.items()) {
        const std::string& input = item.as_map().at("input").as_text();
        const Value value = json::parse(input);
        for (const std::string_view name : json::style_names()) {
            SCOPED_TRACE(std::string(name) + " of " + input);
            const json::WriteStyle style = json::style_named(name);
            try {
                // dumps() sets the expectation: where it refuses a value, the streaming writer
                // must refuse it too.
                const std::string expected = json::dumps(value, style);
                EXPECT_EQ(streamed(value, style), expected);
            } catch (const ValueError&) {
                EXPECT_THROW(streamed(value, style), ValueError);
            }
        }
    }
}

// Objects whose members the caller writes one by one (some of them objects composed the same way, one of them
// empty) read as the map of the same members, in the order written, in a compact and an indented style.
TEST(JsonStream, ComposedObjectsReadAsTheirMaps)
{
    const Value whole = json::parse(R"({"b": [1, {"x": null}], "a": {}, "c": {"d": "é", "e": {"f": 2.5}}})");
    for (const char* name : {"sorted-unicode", "indented", "canonical-ascii"}) {
        json::WriteStyle style = json::style_named(name);
        // Composed members go out in the order of the calls, so dumps() must keep insertion order
        // as well for the texts to match, even in a style that sorts.
        style.sort_keys = false;
        std::ostringstream out;
        json::StreamWriter writer(out, style);
        writer.begin_object();
        writer.key("b");
        writer.value(*whole.get("b"));
        writer.key("a");
        // Ending an object right after it begins must give the same text as an empty map, in the
        // indented style too.
        writer.begin_object();
        writer.end_object();
        writer.key("c");
        writer.begin_object();
        writer.key("d");
        writer.value(Value("é"));
        writer.key("e");
        // This member is an object passed as one value inside a composed one, so both ways of
        // writing are mixed at different depths.
        writer.value(*whole.get("c")->get("e"));
        writer.end_object();
        writer.end_object();
        writer.finish();
        EXPECT_EQ(out.str(), json::dumps(whole, style)) << name;
    }
}

// A text far larger than the writer's buffer reaches the stream while it is being written, not only at the
// end, and whole.
TEST(JsonStream, LargeTextIsSentOnWhileItIsMade)
{
    Value items = Value::list();
    for (int i = 0; i < 20000; ++i) {
        // Each item takes at least 22 bytes once quoted and escaped, so the list makes more than
        // 400,000 bytes, well past the 64 KiB checked below.
        items.append(Value("第" + std::to_string(i) + "项 \"quoted\"\n"));
    }
    const json::WriteStyle style = json::style_named("canonical");
    std::ostringstream out;
    json::StreamWriter writer(out, style);
    writer.begin_object();
    writer.key("items");
    writer.value(items);
    // The check must come before finish(), while the outer object is still open, or it would not
    // show that text was sent early.
    EXPECT_GT(out.str().size(), 64U * 1024) << "nothing was sent before the end";
    writer.key("long");
    writer.value(Value(std::string(300 * 1024, 'x')));
    writer.end_object();
    writer.finish();
    // "items" sorts before "long", so the order of the key() calls above is also the order in
    // which the canonical style writes the map.
    EXPECT_EQ(out.str(), json::dumps(Value(Map{{"items", items}, {"long", std::string(300 * 1024, 'x')}}), style));
}

TEST(JsonStream, DecimalsAreTaggedOnlyWhenAsked)
{
    const Value value = Value::list({Value(Decimal::parse("1.50")), Value(Decimal::parse("-2E+3"))});
    // The tag carries the decimal as text, which keeps the trailing zero of 1.50 and the exponent
    // of -2E+3; a JSON number read as a double would lose both.
    EXPECT_EQ(streamed(value, json::style_named("canonical"), true), R"([{"$decimal":"1.50"},{"$decimal":"-2E+3"}])");
    EXPECT_THROW(streamed(value, json::style_named("canonical")), ValueError);
}
