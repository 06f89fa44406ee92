#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace zedo::base::json::detail {

/// A growing text that the JSON writer fills through a raw pointer: room is made once per piece, not once per
/// character as std::string's appends would check it.
class Output {
public:
    /// Starts with the room that the thread's last large output left behind, if any.
    Output();
    /// An output that sends its text to `sink` whenever its room fills, so that it never holds more than a
    /// buffer of text however much is written; `flush` sends what is left.
    explicit Output(std::ostream& sink);
    /// Leaves the room of a large output to the thread's next one.
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// A pointer to room for `count` more characters; `commit` tells how many were written.
    char* room(std::size_t count)
    {
        if (m_size + count > m_text.size()) {
            grow(count);
        }
        return m_text.data() + m_size;
    }
    void commit(const char* end) { m_size = static_cast<std::size_t>(end - m_text.data()); }

    void put(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    void put(std::string_view text)
    {
        copy(room(text.size()), text.data(), text.size());
        m_size += text.size();
    }

    /// The text written so far, in a string of its own size; the output is empty afterwards.
    std::string take();
    /// Sends the text written so far to the sink; the output is empty afterwards.
    void flush();

    /// Copies `count` characters; most pieces are a few characters (separators, keys, numbers), and those are
    /// copied inline in at most two overlapping moves rather than through a call to memcpy.
    static void copy(char* to, const char* from, std::size_t count)
    {
        if (count >= 8 && count <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + count - 8, from + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + count - 4, from + count - 4, 4);
        } else if (count > 16) {
            std::memcpy(to, from, count);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                to[i] = from[i];
            }
        }
    }

private:
    // Kept out of line so that `room` stays small enough to be inlined everywhere.
    void grow(std::size_t count);

    std::string m_text;
    std::size_t m_size = 0;
    std::ostream* m_sink = nullptr;
};

/// Writes `text` as a JSON string: quotes, backslash escapes for '"', '\\' and control characters (\n, \r, \t,
/// \b, \f, else \u00XX). With `ascii`, every character from U+007F up is written as \uXXXX too (surrogate pairs
/// beyond U+FFFF, lower-case hex).
void put_string(Output& out, std::string_view text, bool ascii);

} // namespace zedo::base::json::detail
