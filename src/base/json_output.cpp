#include "base/json_output.h"

#include "base/word_scan.h"

namespace zedo::base::json::detail {

namespace {

constexpr char HEX[] = "0123456789abcdef";

char* put_u_escape(char* out, unsigned code)
{
    *out++ = '\\';
    *out++ = 'u';
    *out++ = HEX[(code >> 12) & 0xF];
    *out++ = HEX[(code >> 8) & 0xF];
    *out++ = HEX[(code >> 4) & 0xF];
    *out++ = HEX[code & 0xF];
    return out;
}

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

// Escapes the character at `at` (a byte that needs it); returns the offset after it.
std::size_t put_escape(Output& out, std::string_view text, std::size_t at)
{
    // The longest escape is a surrogate pair: twelve characters.
    char* end = out.room(12);
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x7F) {
        out.commit(put_ascii_escape(end, c));
        return at + 1;
    }
    char32_t code = 0;
    at += decode(text, at, code);
    if (code >= 0x10000) {
        code -= 0x10000;
        end = put_u_escape(end, 0xD800 + static_cast<unsigned>(code >> 10));
        end = put_u_escape(end, 0xDC00 + static_cast<unsigned>(code & 0x3FF));
    } else {
        end = put_u_escape(end, static_cast<unsigned>(code));
    }
    out.commit(end);
    return at;
}

bool needs_escape(unsigned char c, bool ascii)
{
    return c < 0x20 || c == '"' || c == '\\' || (ascii && c >= 0x7F);
}

// The offset of the first byte at or after `at` that needs an escape, stepping a word at a time.
std::size_t plain_end(std::string_view text, std::size_t at, bool ascii)
{
    using namespace base::detail;
    for (; text.size() - at >= 8; at += 8) {
        const std::uint64_t word = load_word(text.data() + at);
        const std::uint64_t special = bytes_below(word, 0x20) | bytes_equal(word, '"') | bytes_equal(word, '\\') |
                                      (ascii ? bytes_above_tilde(word) : 0);
        if (special != 0) {
            return at + first_flagged(special);
        }
    }
    while (at < text.size() && !needs_escape(static_cast<unsigned char>(text[at]), ascii)) {
        ++at;
    }
    return at;
}

} // namespace

void Output::grow(std::size_t count)
{
    m_text.resize(std::max(m_text.size() * 2, m_size + count + 4096));
}

void put_string(Output& out, std::string_view text, bool ascii)
{
    out.put('"');
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run = plain_end(text, at, ascii);
        out.put(text.substr(at, run - at));
        if (run == text.size()) {
            break;
        }
        // Escaped characters tend to come in stretches (a word in another script under ASCII escapes).
        at = run;
        do {
            at = put_escape(out, text, at);
        } while (at < text.size() && needs_escape(static_cast<unsigned char>(text[at]), ascii));
    }
    out.put('"');
}

} // namespace zedo::base::json::detail
