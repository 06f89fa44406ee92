#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/json.h"

using namespace zedo::base;

namespace {

// The vectors were written once by tests/base/make_json_golden.py with python3's json.dumps.
Value load_vectors()
{
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    const std::filesystem::path path =
        std::filesystem::path(source != nullptr ? source : ".") / "tests/base/data/json_golden.json";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return json::parse(text.str());
}

} // namespace

TEST(JsonGolden, EveryStyleMatchesTheVectors)
{
    const Value cases = load_vectors();
    ASSERT_GE(cases.items().size(), 10U);
    std::size_t checked = 0;
    for (const Value& item : cases.items()) {
        const std::string& input = item.as_map().at("input").as_text();
        const Value value = json::parse(input);
        for (const MapEntry& output : item.as_map().at("outputs").as_map()) {
            const std::string& style = output.key.as_text();
            SCOPED_TRACE(style + " of " + input);
            if (output.value.is_null()) {
                EXPECT_THROW(json::dumps(value, json::style_named(style)), ValueError);
            } else {
                EXPECT_EQ(json::dumps(value, json::style_named(style)), output.value.as_text());
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, cases.items().size() * json::style_names().size());
}

TEST(JsonGolden, NamedFunctionsAreTheNamedStyles)
{
    const Value value = json::parse(R"({"b": [1.5, "\u00e9"], "a": null})");
    EXPECT_EQ(json::dumps_canonical(value), json::dumps(value, json::style_named("canonical")));
    EXPECT_EQ(json::dumps_canonical_ascii(value), json::dumps(value, json::style_named("canonical-ascii")));
    EXPECT_EQ(json::dumps_atomic_json(value), R"({"a": null, "b": [1.5, "\u00e9"]})");
    EXPECT_EQ(json::dumps_sorted_unicode(value), json::dumps(value, json::style_named("sorted-unicode")));
    EXPECT_EQ(json::dumps_indented(value, false), "{\n  \"b\": [\n    1.5,\n    \"é\"\n  ],\n  \"a\": null\n}\n");
    EXPECT_EQ(json::dumps_indented(value, true), json::dumps(value, json::style_named("indented-sorted")));
    EXPECT_THROW(json::style_named("pretty"), ValueError);
}
