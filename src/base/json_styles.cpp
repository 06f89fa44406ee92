/*
 * Holds the fixed JSON layouts and writes values with them: each public dumps_ function builds a
 * WriteStyle and hands it to dumps, which produces the text. style_named reaches the same builders
 * through a text name, and style_names lists the names it accepts. A changed field in a builder
 * therefore shows up on both routes.
 */
#include <array>

#include "base/errors.h"
#include "base/json.h"

namespace zedo::base::json {

namespace {

WriteStyle canonical_style()
{
    // The negative indent makes the writer skip line breaks, and allow_nan = false makes it throw
    // ValueError on NaN or an infinity. A map with b = 1 and a = 2 becomes {"a":2,"b":1}.
    return WriteStyle{.sort_keys = true,
                      .ensure_ascii = false,
                      .item_separator = ",",
                      .key_separator = ":",
                      .indent = -1,
                      .final_newline = false,
                      .allow_nan = false};
}

WriteStyle canonical_ascii_style()
{
    return WriteStyle{.sort_keys = true,
                      .ensure_ascii = true,
                      .item_separator = ",",
                      .key_separator = ":",
                      .indent = -1,
                      .final_newline = false,
                      .allow_nan = false};
}

WriteStyle atomic_json_style()
{
    return WriteStyle{.sort_keys = true,
                      .ensure_ascii = true,
                      .item_separator = ", ",
                      .key_separator = ": ",
                      .indent = -1,
                      .final_newline = false,
                      .allow_nan = true};
}

WriteStyle sorted_unicode_style()
{
    return WriteStyle{.sort_keys = true,
                      .ensure_ascii = false,
                      .item_separator = ", ",
                      .key_separator = ": ",
                      .indent = -1,
                      .final_newline = false,
                      .allow_nan = true};
}

WriteStyle indented_style(bool sort_keys)
{
    // With an indent of 0 or more the writer puts a bare comma and a line break between items, so
    // item_separator has no effect here.
    return WriteStyle{.sort_keys = sort_keys,
                      .ensure_ascii = false,
                      .item_separator = ",",
                      .key_separator = ": ",
                      .indent = 2,
                      .final_newline = true,
                      .allow_nan = true};
}

} // namespace

std::string dumps_canonical(const Value& value)
{
    // The writer keeps only a reference to the style; this temporary lives until dumps has
    // returned.
    return dumps(value, canonical_style());
}

std::string dumps_canonical_ascii(const Value& value)
{
    return dumps(value, canonical_ascii_style());
}

std::string dumps_atomic_json(const Value& value)
{
    return dumps(value, atomic_json_style());
}

std::string dumps_sorted_unicode(const Value& value)
{
    return dumps(value, sorted_unicode_style());
}

std::string dumps_indented(const Value& value, bool sort_keys)
{
    return dumps(value, indented_style(sort_keys));
}

const std::vector<std::string_view>& style_names()
{
    // Keep this list in step with the comparisons in style_named, which throws for a name it does
    // not know.
    static const std::vector<std::string_view> names = {"canonical",      "canonical-ascii", "atomic-json",
                                                        "sorted-unicode", "indented",        "indented-sorted"};
    return names;
}

WriteStyle style_named(std::string_view name)
{
    if (name == "canonical") {
        return canonical_style();
    }
    if (name == "canonical-ascii") {
        return canonical_ascii_style();
    }
    if (name == "atomic-json") {
        return atomic_json_style();
    }
    if (name == "sorted-unicode") {
        return sorted_unicode_style();
    }
    if (name == "indented" || name == "indented-sorted") {
        // Both names share one builder; only the longer one turns key sorting on.
        return indented_style(name == "indented-sorted");
    }
    throw ValueError("unknown JSON style: " + std::string(name));
}

} // namespace zedo::base::json
