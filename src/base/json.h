#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::base::json {

/// What to do with a key that appears twice in one object.
enum class DuplicateKeys {
    LastWins, ///< the later value replaces the earlier one, the key keeps its first position
    Refuse,   ///< ValueError "duplicate key ..."
};

/// Options of `parse`. The defaults read JSON as the original scripts' json.loads did, except that lone
/// surrogate escapes are refused.
struct ParseOptions {
    /// Accept (and skip) a UTF-8 byte-order mark at the start; refused by default.
    bool allow_bom = false;
    DuplicateKeys duplicate_keys = DuplicateKeys::LastWins;
    /// Accept NaN, Infinity and -Infinity, and read float literals that overflow as infinities.
    bool allow_nan = true;
    /// Deepest nesting of arrays and objects accepted (the top-level container is depth 1).
    std::size_t max_depth = 512;
    /// Largest input size in bytes.
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
    /// Longest number literal (characters) accepted; integers of any size up to it are read exactly. Longer
    /// literals are refused before they become big integers, so a crafted file cannot make the reader build
    /// numbers of megabytes of digits.
    std::size_t max_number_length = 4300;
    /// When set, called with the literal text of every number written with a point or an exponent (and of
    /// NaN/Infinity/-Infinity); its result takes the place of the float. It may throw ValueError to refuse.
    std::function<Value(std::string_view literal)> parse_float;
};

/// Parses one JSON text into a value: objects become maps (insertion order kept), arrays lists, integers ints
/// of any size, other numbers floats, strings text. The reader is strict: RFC 8259 grammar (plus NaN, Infinity
/// and -Infinity when allowed), well-formed UTF-8, no lone surrogate escapes. Throws ValueError with a message
/// that says where: "invalid JSON: parse error at line L, column C: ..." (columns in characters) for malformed
/// text, "... at $.path[2]" for refused features and limits.
Value parse(std::string_view text, const ParseOptions& options = {});

/// One output layout of the writer. The named functions below are the styles the system uses.
struct WriteStyle {
    bool sort_keys = false;
    /// Escape every character outside U+0020..U+007E as \uXXXX (surrogate pairs beyond U+FFFF).
    bool ensure_ascii = true;
    std::string_view item_separator = ", ";
    std::string_view key_separator = ": ";
    /// Spaces per level; negative writes everything on one line.
    int indent = -1;
    bool final_newline = false;
    /// Write NaN, Infinity and -Infinity; when false they are refused with ValueError
    /// "Out of range float values are not JSON compliant".
    bool allow_nan = true;
};

/// Writes a value as JSON. Tuples are written as arrays; map keys that are null, bool, int or float are written
/// as their JSON text in quotes; sets, bytes, decimals and other keys are refused with ValueError
/// ("Object of type set is not JSON serializable", "keys must be str, int, float, bool or None, not tuple").
/// Floats use `float_repr`. Sorted keys follow code point order; keys that cannot be ordered are refused.
std::string dumps(const Value& value, const WriteStyle& style);

/// Compact canonical text: sorted keys, "," and ":", non-ASCII kept as UTF-8, non-finite numbers refused.
/// Used for stored records, caches, fingerprints and the materialised catalogue.
std::string dumps_canonical(const Value& value);

/// The ASCII-escaped canonical form of the signed release: sorted keys, "," and ":", every character above
/// U+007E and every control character escaped (lower-case hex, surrogate pairs), the slash not escaped.
std::string dumps_canonical_ascii(const Value& value);

/// The form the small state files take: sorted keys, ASCII escapes, ", " and ": ", no final newline.
std::string dumps_atomic_json(const Value& value);

/// Sorted keys, ", " and ": ", non-ASCII kept; the size-checked form of scoring results.
std::string dumps_sorted_unicode(const Value& value);

/// Two-space indentation (",", ": "), non-ASCII kept, a final newline; keys sorted when asked, else in
/// insertion order. Used by the settings, pointer and state files.
std::string dumps_indented(const Value& value, bool sort_keys);

/// The named styles for tools: "canonical", "canonical-ascii", "atomic-json", "sorted-unicode", "indented",
/// "indented-sorted". Throws ValueError for an unknown name.
WriteStyle style_named(std::string_view name);
/// The names accepted by `style_named`, in a fixed order.
const std::vector<std::string_view>& style_names();

} // namespace zedo::base::json
