#include "base/json_output.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/word_scan.h"

namespace zedo::base::json::detail {

namespace {

// Each byte's two lower-case hex digits.
constexpr auto HEX_PAIRS = [] {
    constexpr char HEX[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = HEX[i >> 4];
        pairs[2 * i + 1] = HEX[i & 0xF];
    }
    return pairs;
}();

inline char* put_u_escape(char* out, unsigned code)
{
    out[0] = '\\';
    out[1] = 'u';
    std::memcpy(out + 2, &HEX_PAIRS[2 * ((code >> 8) & 0xFF)], 2);
    std::memcpy(out + 4, &HEX_PAIRS[2 * (code & 0xFF)], 2);
    return out + 6;
}

// Which bytes need an escape: bit 0 in every style, bit 1 with ASCII escapes.
constexpr auto ESCAPES = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) {
        const bool always = c < 0x20 || c == '"' || c == '\\';
        table[c] = static_cast<unsigned char>((always ? 1 : 0) | (always || c >= 0x7F ? 2 : 0));
    }
    return table;
}();

// Escapes an ASCII byte that cannot stand for itself.
char* put_ascii_escape(char* out, unsigned char c)
{
    const char* shorthand = nullptr;
    switch (c) {
    case '"':
        shorthand = "\\\"";
        break;
    case '\\':
        shorthand = "\\\\";
        break;
    case '\n':
        shorthand = "\\n";
        break;
    case '\r':
        shorthand = "\\r";
        break;
    case '\t':
        shorthand = "\\t";
        break;
    case '\b':
        shorthand = "\\b";
        break;
    case '\f':
        shorthand = "\\f";
        break;
    default:
        return put_u_escape(out, c);
    }
    *out++ = shorthand[0];
    *out++ = shorthand[1];
    return out;
}

// Decodes one UTF-8 (or WTF-8, for lone surrogates) sequence starting at `at`; returns its length. Bytes
// that do not start a sequence are taken as the code point of the byte so nothing is lost silently.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || at + length > text.size()) {
        code = lead;
        return 1;
    }
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return length;
}

// Escapes the character at `at` (a byte that needs it) into `out`, which has room for twelve characters;
// returns the offset after it.
std::size_t put_escape(char*& out, std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x7F) {
        out = put_ascii_escape(out, c);
        return at + 1;
    }
    // Three-byte characters (most of CJK) are decoded here directly, as `decode` would.
    if (c >= 0xE0 && c < 0xF0 && at + 3 <= text.size()) {
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        out = put_u_escape(out, ((c & 0x0FU) << 12) | ((second & 0x3FU) << 6) | (third & 0x3FU));
        return at + 3;
    }
    char32_t code = 0;
    at += decode(text, at, code);
    if (code >= 0x10000) {
        code -= 0x10000;
        out = put_u_escape(out, 0xD800 + static_cast<unsigned>(code >> 10));
        out = put_u_escape(out, 0xDC00 + static_cast<unsigned>(code & 0x3FF));
    } else {
        out = put_u_escape(out, static_cast<unsigned>(code));
    }
    return at;
}

bool needs_escape(unsigned char c, bool ascii)
{
    return (ESCAPES[c] & (ascii ? 2 : 1)) != 0;
}

// The offset of the first byte at or after `at` that needs an escape, stepping sixteen bytes at a time.
template <bool ascii> std::size_t plain_end(std::string_view text, std::size_t at)
{
    for (; text.size() - at >= 16; at += 16) {
        const unsigned special = base::detail::scan_block16<ascii>(text.data() + at).special;
        if (special != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(special));
        }
    }
    while (at < text.size() && !needs_escape(static_cast<unsigned char>(text[at]), ascii)) {
        ++at;
    }
    return at;
}

constexpr std::size_t STRETCH = 32;

template <bool ascii> void put_string_as(Output& out, std::string_view text)
{
    std::size_t run = plain_end<ascii>(text, 0);
    if (run == text.size()) {
        // Nothing to escape (most texts): the quotes and the text go out in one piece of room.
        char* start = out.room(text.size() + 2);
        start[0] = '"';
        Output::copy(start + 1, text.data(), text.size());
        start[text.size() + 1] = '"';
        out.commit(start + text.size() + 2);
        return;
    }
    out.put('"');
    std::size_t at = 0;
    while (at < text.size()) {
        run = at == 0 ? run : plain_end<ascii>(text, at);
        out.put(text.substr(at, run - at));
        if (run == text.size()) {
            break;
        }
        // Escaped characters tend to come in stretches (a word in another script under ASCII escapes); room
        // is made once for a stretch of up to STRETCH characters, each up to a surrogate pair (twelve characters).
        at = run;
        char* end = out.room(STRETCH * 12);
        for (std::size_t count = 0; count < STRETCH && at < text.size(); ++count) {
            const auto c = static_cast<unsigned char>(text[at]);
            if constexpr (ascii) {
                // Three-byte characters (most of CJK) are the bulk of ASCII escapes: decoded and written here,
                // without the call that the other forms take.
                if ((c & 0xF0U) == 0xE0U && text.size() - at >= 3) {
                    const auto second = static_cast<unsigned char>(text[at + 1]);
                    const auto third = static_cast<unsigned char>(text[at + 2]);
                    end = put_u_escape(end, ((c & 0x0FU) << 12) | ((second & 0x3FU) << 6) | (third & 0x3FU));
                    at += 3;
                    continue;
                }
            }
            if (!needs_escape(c, ascii)) {
                break;
            }
            at = put_escape(end, text, at);
        }
        out.commit(end);
    }
    out.put('"');
}

} // namespace

namespace {

// Room of at least this size is kept for the thread's next output, and the text is copied out of it: touching
// fresh memory costs a page fault per page, more than copying the text once, so large outputs written one
// after another (a bank and its caches) are much faster in room that is already there.
constexpr std::size_t KEEP_FROM = 1024 * 1024;
// The most room a thread keeps between outputs.
constexpr std::size_t KEEP_LIMIT = 32 * 1024 * 1024;

// The text an output with a sink holds before it sends it on.
constexpr std::size_t SINK_BUFFER = 64 * 1024;

thread_local std::string t_spare;

} // namespace

Output::Output()
{
    m_text.swap(t_spare);
}

Output::Output(std::ostream& sink) : Output()
{
    m_sink = &sink;
    // A buffer of this size is sent whole each time it fills.
    m_text.resize(SINK_BUFFER);
}

Output::~Output()
{
    if (m_text.capacity() > t_spare.capacity() && m_text.capacity() <= KEEP_LIMIT) {
        m_text.swap(t_spare);
    }
}

std::string Output::take()
{
    const std::size_t size = m_size;
    m_size = 0;
    if (m_text.capacity() >= KEEP_FROM) {
        return std::string(m_text.data(), size);
    }
    m_text.resize(size);
    return std::move(m_text);
}

void Output::flush()
{
    if (m_sink != nullptr && m_size > 0) {
        m_sink->write(m_text.data(), static_cast<std::streamsize>(m_size));
    }
    m_size = 0;
}

void Output::grow(std::size_t count)
{
    if (m_sink != nullptr) {
        flush();
        if (count <= m_text.size()) {
            return;
        }
    }
    // Room doubles, but the text is lengthened (which writes zeros) only a step ahead of the writer: the pages of
    // room not yet needed stay untouched, and each doubling copies only what was written. Touching fresh memory
    // costs a page fault per page, more than the writing itself.
    constexpr std::size_t STEP = 64 * 1024;
    const std::size_t needed = m_size + count;
    if (needed > m_text.capacity()) {
        m_text.reserve(std::max(m_text.capacity() * 2, needed + 4096));
    }
    m_text.resize(std::min(m_text.capacity(), std::max(needed, m_text.size() + STEP)));
}

void put_string(Output& out, std::string_view text, bool ascii)
{
    if (ascii) {
        put_string_as<true>(out, text);
    } else {
        put_string_as<false>(out, text);
    }
}

} // namespace zedo::base::json::detail
