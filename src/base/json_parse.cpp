#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/damaged_content.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/json_lexer.h"

namespace zedo::base::json {

namespace {

using detail::Refusal;
using detail::SyntaxError;

// Objects up to this many members find repeated keys by a scan; larger ones keep a hash of their keys.
constexpr std::size_t SCAN_LIMIT = 16;
constexpr std::size_t NONE = static_cast<std::size_t>(-1);
// The most room a new container is given from the sizes of the ones before it at its depth.
constexpr std::size_t ROOM_LIMIT = 64;
// A double holds every integer up to EXACT_DIGITS exactly, and each of these powers of ten.
constexpr std::uint64_t EXACT_DIGITS = std::uint64_t{1} << 53;
constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One open array or object. Its children are built in place where the container keeps them when it closes (the
// vector of a list, the block of a map), so closing moves no child. Frames are kept for reuse when they close;
// each remembers the largest array and object it held (up to a limit), because containers at one depth tend to
// have the same few shapes, and reserves that much for the next.
struct Frame {
    bool object = false;
    std::size_t current = NONE; // the member whose value is being read
    std::size_t items_room = 0;
    std::size_t members_room = 0;
    Value::Items items;
    base::detail::MapBuilder members;
    std::unique_ptr<std::unordered_multimap<std::size_t, std::size_t>> keys;
    // The marks (see key_mark) of the keys read so far in an object below SCAN_LIMIT members.
    std::uint64_t key_marks = 0;

    std::size_t size() const { return object ? members.size() : items.size(); }
};

// One of 64 bits picked by the length and the end bytes of a key. A key whose bit no earlier key of the object
// has set cannot repeat one of them, which settles most keys without comparing texts.
std::uint64_t key_mark(std::string_view key)
{
    const unsigned ends =
        key.empty() ? 0U : static_cast<unsigned char>(key.front()) * 7U + static_cast<unsigned char>(key.back());
    return std::uint64_t{1} << ((key.size() + ends) & 63U);
}

// Builds the value that `make` returns in the place of `place` (null, or the earlier value of a repeated key,
// which is given up): in place, because assigning or moving a value costs about as much as building it. A failed
// build leaves null.
template <class Make> void rebuild_from(Value& place, Make&& make)
{
    // Nearly always the place is a fresh null, which holds nothing: its storage is reused without its destructor.
    if (!place.is_null()) {
        std::destroy_at(&place);
    }
    try {
        ::new (static_cast<void*>(&place)) Value(make());
    } catch (...) {
        std::construct_at(&place);
        throw;
    }
}

// The same with a value built from `args`.
template <class... Args> void rebuild(Value& place, Args&&... args)
{
    rebuild_from(place, [&] { return Value(std::forward<Args>(args)...); });
}

// Reads a whole JSON text without recursion, so the depth limit alone bounds the work of nesting.
class Reader {
public:
    Reader(std::string_view text, const ParseOptions& options) : m_lexer(text), m_options(options) {}

    Value run();
    // Where the reader stands, as a path from the root: $, $.name, $[3], $["odd key"].
    std::string path() const;

private:
    char peek(std::size_t at) const { return at < text().size() ? text()[at] : '\0'; }
    std::string_view text() const { return m_lexer.text(); }
    std::size_t blanks(std::size_t at) const { return m_lexer.skip_blanks(at); }
    [[noreturn]] void expected(std::size_t at, const std::string& what) const
    {
        throw SyntaxError{at, "expected " + what + ", found " + detail::describe_found(text(), at)};
    }

    // Opens the container at `at` (or reads it whole when empty); returns where its first value starts, or
    // NONE with the empty container added.
    std::size_t open(std::size_t at, bool object, bool& empty);
    std::size_t close(std::size_t at);
    std::size_t member_name(std::size_t at);
    std::size_t scalar(std::size_t at);
    // Reads the literal at `at` as the value made from `value` (true, false or nullptr), built in place.
    template <class T> std::size_t word(std::size_t at, std::string_view literal, T value);
    std::size_t constant(std::size_t at);
    std::size_t number(std::size_t at);
    std::size_t general_number(std::size_t at);
    bool repeated(Frame& frame, std::string_view key);
    // Where a value read in an object or at the top goes: the value of the member being read, or the result.
    Value& slot();
    // Builds the value read from `args` where it goes: a new item of the open array, else its slot.
    template <class... Args> void put(Args&&... args)
    {
        if (m_depth > 0 && !top().object) {
            top().items.emplace_back(std::forward<Args>(args)...);
            return;
        }
        rebuild(slot(), std::forward<Args>(args)...);
    }
    Frame& top() { return m_frames[m_depth - 1]; }

    detail::Lexer m_lexer;
    const ParseOptions& m_options;
    // The open containers are the first m_depth frames, innermost last; the rest wait for reuse.
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    Value m_result;
};

Value Reader::run()
{
    std::size_t at = blanks(0);
    bool need_value = true;
    for (;;) {
        if (need_value) {
            const char c = peek(at);
            if (c == '[' || c == '{') {
                bool empty = false;
                at = open(at, c == '{', empty);
                need_value = !empty;
                continue;
            }
            at = scalar(at);
        }
        if (m_depth == 0) {
            break;
        }
        at = blanks(at);
        const bool object = top().object;
        const char c = peek(at);
        if (c == ',') {
            at = blanks(at + 1);
            at = object ? member_name(at) : at;
            need_value = true;
        } else if (c == (object ? '}' : ']')) {
            at = close(at + 1);
            need_value = false;
        } else {
            expected(at, object ? "',' or '}'" : "',' or ']'");
        }
    }
    at = blanks(at);
    if (at != text().size()) {
        expected(at, "end of input");
    }
    return std::move(m_result);
}

std::size_t Reader::open(std::size_t at, bool object, bool& empty)
{
    if (m_depth >= m_options.max_depth) {
        throw Refusal{"JSON nesting exceeds the depth limit of " + std::to_string(m_options.max_depth)};
    }
    if (m_depth == m_frames.size()) {
        m_frames.emplace_back();
    }
    Frame& frame = m_frames[m_depth++];
    frame.object = object;
    frame.current = NONE;
    frame.keys.reset();
    frame.key_marks = 0;
    at = blanks(at + 1);
    empty = peek(at) == (object ? '}' : ']');
    if (empty) {
        return close(at + 1);
    }
    if (object) {
        frame.members = base::detail::MapBuilder(frame.members_room);
        return member_name(at);
    }
    frame.items.reserve(frame.items_room);
    return at;
}

// A container that got far more room than it needed gives the rest back, so a guess that was wrong, or the
// doubling of a growing vector, never costs more than about half again its size.
template <class T> void fit(std::vector<T>& children)
{
    if (children.capacity() > children.size() + children.size() / 2 + 2) {
        children.shrink_to_fit();
    }
}

std::size_t Reader::close(std::size_t at)
{
    Frame& frame = top();
    --m_depth;
    std::size_t& room = frame.object ? frame.members_room : frame.items_room;
    room = std::max(room, std::min(frame.size(), ROOM_LIMIT));
    // The container is made where it goes; moving the frame's vector or map out leaves it empty, without room, for
    // the next container at this depth.
    Value& place = m_depth > 0 && !top().object ? top().items.emplace_back() : slot();
    if (frame.object) {
        frame.members.fit();
        rebuild_from(place, [&frame] { return frame.members.finish(); });
    } else {
        fit(frame.items);
        rebuild_from(place, [&frame] { return Value::list(std::move(frame.items)); });
        frame.items = {};
    }
    return at;
}

std::size_t Reader::member_name(std::size_t at)
{
    if (peek(at) != '"') {
        expected(at, "a string for the member name");
    }
    const std::string_view key = m_lexer.read_string(at);
    Frame& frame = top();
    const std::uint64_t mark = key_mark(key);
    // Above SCAN_LIMIT members every key goes through `repeated`, which keeps the hash of keys complete.
    const bool fresh = (frame.key_marks & mark) == 0 && frame.members.size() < SCAN_LIMIT;
    frame.key_marks |= mark;
    if (fresh || !repeated(frame, key)) {
        frame.current = frame.members.size();
        frame.members.emplace_back(key);
    }
    at = blanks(at);
    if (peek(at) != ':') {
        expected(at, "':' after the member name");
    }
    return blanks(at + 1);
}

// Whether `key` is already a member of the object being read; if so, points the frame at that member (the
// later value wins) or refuses, as the options say.
bool Reader::repeated(Frame& frame, std::string_view key)
{
    const base::detail::MapBuilder& members = frame.members;
    std::size_t found = NONE;
    if (members.size() < SCAN_LIMIT) {
        for (std::size_t i = 0; i < members.size() && found == NONE; ++i) {
            found = members[i].key.as_text() == key ? i : NONE;
        }
    } else {
        if (!frame.keys) {
            frame.keys = std::make_unique<std::unordered_multimap<std::size_t, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i) {
                frame.keys->emplace(std::hash<std::string_view>()(members[i].key.as_text()), i);
            }
        }
        const std::size_t hash = std::hash<std::string_view>()(key);
        for (auto [it, end] = frame.keys->equal_range(hash); it != end && found == NONE; ++it) {
            found = members[it->second].key.as_text() == key ? it->second : NONE;
        }
        if (found == NONE) {
            frame.keys->emplace(hash, members.size());
        }
    }
    if (found == NONE) {
        return false;
    }
    frame.current = found;
    if (m_options.duplicate_keys == DuplicateKeys::Refuse) {
        throw Refusal{"duplicate key \"" + std::string(key) + "\""};
    }
    return true;
}

Value& Reader::slot()
{
    return m_depth == 0 ? m_result : top().members[top().current].value;
}

std::size_t Reader::scalar(std::size_t at)
{
    switch (peek(at)) {
    case '"':
        put(m_lexer.read_string(at));
        return at;
    case 't':
        return word(at, "true", true);
    case 'f':
        return word(at, "false", false);
    case 'n':
        return word(at, "null", nullptr);
    case 'N':
    case 'I':
        return constant(at);
    case '-':
        return peek(at + 1) == 'I' ? constant(at) : number(at);
    default:
        if (peek(at) >= '0' && peek(at) <= '9') {
            return number(at);
        }
        expected(at, "a value");
    }
}

template <class T> std::size_t Reader::word(std::size_t at, std::string_view literal, T value)
{
    if (text().substr(at, literal.size()) != literal) {
        throw SyntaxError{at, "invalid literal"};
    }
    put(std::move(value));
    return at + literal.size();
}

// NaN, Infinity and -Infinity.
std::size_t Reader::constant(std::size_t at)
{
    for (const std::string_view literal : {"NaN", "Infinity", "-Infinity"}) {
        if (text().substr(at, literal.size()) != literal) {
            continue;
        }
        if (!m_options.allow_nan) {
            throw Refusal{"JSON constant " + std::string(literal) + " is not allowed"};
        }
        if (m_options.parse_float) {
            put(m_options.parse_float(literal));
        } else {
            put(literal == "NaN" ? std::nan("") : literal[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        }
        return at + literal.size();
    }
    throw SyntaxError{at, "invalid literal"};
}

std::size_t Reader::number(std::size_t at)
{
    // Most numbers are short integers: those are read in one pass, everything else by the general path below.
    const bool negative = peek(at) == '-';
    const std::size_t first = at + (negative ? 1 : 0);
    std::size_t end = first;
    std::int64_t small = 0;
    while (end - first < 18 && peek(end) >= '0' && peek(end) <= '9') {
        small = small * 10 + (peek(end) - '0');
        ++end;
    }
    const char after = peek(end);
    const bool whole = end > first && (peek(first) != '0' || end == first + 1) && !(after >= '0' && after <= '9');
    if (whole && after != '.' && after != 'e' && after != 'E' && end - at <= m_options.max_number_length) {
        put(negative ? -small : small);
        return end;
    }
    // So are fractions without an exponent when no float hook is set: with at most 18 digits before the point
    // they are finite and need no check for infinity.
    if (whole && after == '.' && !m_options.parse_float) {
        // The digits are gathered on the way while there are at most 19 of them.
        auto digits = static_cast<std::uint64_t>(small);
        std::size_t count = end - first;
        std::size_t fraction = end + 1;
        while (peek(fraction) >= '0' && peek(fraction) <= '9') {
            if (count < 19) {
                digits = digits * 10 + static_cast<unsigned>(peek(fraction) - '0');
            }
            ++count;
            ++fraction;
        }
        const char next = peek(fraction);
        if (fraction > end + 1 && next != 'e' && next != 'E' && fraction - at <= m_options.max_number_length) {
            // Digits that make at most 2^53, at most 22 of them after the point, are one exactly held number
            // divided by another, which the division rounds correctly; the rest take the general conversion.
            const std::size_t decimals = fraction - end - 1;
            if (count <= 19 && digits <= EXACT_DIGITS && decimals < std::size(POWERS_OF_TEN)) {
                const double number = static_cast<double>(digits) / POWERS_OF_TEN[decimals];
                put(negative ? -number : number);
            } else {
                put(detail::double_value(text().substr(at, fraction - at)));
            }
            return fraction;
        }
    }
    return general_number(at);
}

std::size_t Reader::general_number(std::size_t at)
{
    bool integral = true;
    const std::size_t end = m_lexer.number_end(at, integral);
    const std::string_view literal = text().substr(at, end - at);
    if (literal.size() > m_options.max_number_length) {
        throw Refusal{"JSON number literal of " + std::to_string(literal.size()) + " characters exceeds the limit of " +
                      std::to_string(m_options.max_number_length)};
    }
    if (integral) {
        // Literals of up to 18 characters fit 64 bits whatever they are; those are built in place.
        if (literal.size() <= 18) {
            put(detail::small_integer(literal));
        } else {
            put(detail::integer_value(literal));
        }
        return end;
    }
    // Literals too large for a double are infinities, which count as non-finite numbers; the hook is asked
    // about them only when those are allowed.
    const bool hook = static_cast<bool>(m_options.parse_float);
    const double number = hook && m_options.allow_nan ? 0.0 : detail::double_value(literal);
    if (!m_options.allow_nan && std::isinf(number)) {
        throw Refusal{"non-finite JSON number " + std::string(literal)};
    }
    if (hook) {
        put(m_options.parse_float(literal));
    } else {
        put(number);
    }
    return end;
}

std::string Reader::path() const
{
    std::string result = "$";
    for (std::size_t i = 0; i < m_depth; ++i) {
        const Frame& frame = m_frames[i];
        if (!frame.object) {
            result += "[" + std::to_string(frame.items.size()) + "]";
            continue;
        }
        if (frame.current == NONE) {
            continue;
        }
        const std::string& key = frame.members[frame.current].key.as_text();
        const bool plain = !key.empty() && key.find_first_of(".[]\"' ") == std::string::npos;
        result += plain ? "." + key : "[" + dumps(Value(key), WriteStyle{}) + "]";
    }
    return result;
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

} // namespace

Value parse(std::string_view text, const ParseOptions& options)
{
    const std::string_view original = text;
    if (text.size() > options.max_bytes) {
        throw ValueError("JSON text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                         std::to_string(options.max_bytes) + " bytes");
    }
    if (text.substr(0, BOM.size()) == BOM) {
        if (!options.allow_bom) {
            throw ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig): line 1 column 1 (char 0)");
        }
        text.remove_prefix(BOM.size());
    }
    Reader reader(text, options);
    try {
        return reader.run();
    } catch (const SyntaxError& error) {
        const auto [line, column] = detail::line_and_column(text, error.offset);
        throw SyntaxFault("invalid JSON: " + detail::describe(text, error), line, column,
                          error.offset + (original.size() - text.size()));
    } catch (const Refusal& refusal) {
        throw ValueError(refusal.what + " at " + reader.path());
    } catch (const ValueError& error) {
        // The float hook refused a literal.
        throw ValueError(std::string(error.what()) + " at " + reader.path());
    }
}

} // namespace zedo::base::json
