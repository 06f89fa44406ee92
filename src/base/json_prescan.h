#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::base::json::detail {

/// A scalar token that the JSON reader cannot take as written: NaN, Infinity, -Infinity, or a number too large
/// for a double. `scalar_index` counts the scalar tokens (keys, strings, numbers, literals) before it.
struct Substitution {
    std::size_t scalar_index = 0;
    std::string literal;
};

/// The text with every such token replaced by a harmless number of the same length (so positions in error
/// messages stay true), and the list of what was replaced, in order. Stops quietly at anything that is not a
/// JSON token; the reader then reports that place itself.
struct Prescan {
    std::string text;
    std::vector<Substitution> substitutions;
};

Prescan prescan_constants(std::string_view text);

} // namespace zedo::base::json::detail
