/*
 * Converts text between UTF-8 and one of three encodings: UTF-8 itself, GBK or code page 437. The
 * public functions resolve the caller's encoding name to a codec first and then switch on it;
 * encoding also checks that its input is valid UTF-8 before the loops over code points begin.
 * UTF-8 passes through unchanged once checked, GBK goes through an ICU converter opened for each
 * call, and code page 437 uses a table. Input that cannot be converted raises ValueError instead
 * of being replaced or dropped; decoding errors give byte positions, encoding errors count code
 * points.
 */
#include "base/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstdio>
#include <memory>

#include "base/errors.h"
#include "base/utf8.h"

namespace zedo::base {

namespace {

enum class Codec { Utf8, Gbk, Cp437 };

// The upper half of code page 437; the lower half is ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Lower-cases and turns every run of characters other than letters, digits and '.' into one '_', trimming
// leading and trailing underscores, so that "UTF-8", "utf_8" and " Utf 8 " name the same codec.
std::string normalise_name(std::string_view name)
{
    std::string out;
    // A separator is only remembered here and written when the next kept character arrives. In "
    // Utf 8 " the first space finds `out` empty and adds nothing, the middle one becomes '_'
    // before the 8, and the last is never written, giving "utf_8".
    bool pending = false;
    for (const char raw : name) {
        const auto c = static_cast<unsigned char>(raw);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.') {
            if (pending && !out.empty()) {
                out.push_back('_');
            }
            pending = false;
            // Plain ASCII arithmetic, so the process's locale has no influence; bytes from 0x80 up
            // count as separators.
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        } else {
            pending = true;
        }
    }
    return out;
}

// Compares normalised names, so one alias covers "UTF-8" and "utf 8", while "UTF8" needs its own
// because no separator is ever inserted. For the same reason "cp-936" becomes "cp_936" and is
// refused. The error quotes the caller's spelling.
Codec codec_of(std::string_view encoding)
{
    const std::string name = normalise_name(encoding);
    for (const char* alias : {"utf_8", "utf8", "u8", "utf", "cp65001"}) {
        if (name == alias) {
            return Codec::Utf8;
        }
    }
    for (const char* alias : {"gbk", "cp936", "936", "ms936"}) {
        if (name == alias) {
            return Codec::Gbk;
        }
    }
    for (const char* alias : {"cp437", "437", "ibm437"}) {
        if (name == alias) {
            return Codec::Cp437;
        }
    }
    throw ValueError("unknown encoding: " + std::string(encoding));
}

// These names go into the error texts and are also what canonical_encoding returns: "CP936" comes
// back as "gbk".
const char* codec_name(Codec codec)
{
    switch (codec) {
    case Codec::Utf8:
        return "utf-8";
    case Codec::Gbk:
        return "gbk";
    case Codec::Cp437:
        return "cp437";
    }
    return "";
}

// `pos` must lie inside `bytes`, since the byte found there is printed.
[[noreturn]] void throw_decode(Codec codec, std::string_view bytes, std::size_t pos, const char* reason)
{
    char text[160];
    std::snprintf(text, sizeof text, "'%s' codec can't decode byte 0x%02x in position %zu: %s", codec_name(codec),
        static_cast<unsigned char>(bytes[pos]), pos, reason);
    throw ValueError(text);
}

[[noreturn]] void throw_encode(Codec codec, char32_t cp, std::size_t position)
{
    const auto value = static_cast<unsigned>(cp);
    const char* form = value <= 0xFF ? "\\x%02x" : value <= 0xFFFF ? "\\u%04x" : "\\U%08x";
    char character[16];
    std::snprintf(character, sizeof character, form, value);
    const char* reason = codec == Codec::Gbk ? "illegal multibyte sequence" : "character maps to <undefined>";
    char text[160];
    std::snprintf(text, sizeof text, "'%s' codec can't encode character '%s' in position %zu: %s", codec_name(codec),
        character, position, reason);
    throw ValueError(text);
}

// The GBK table assumed by content differs from ICU's Windows table only in what it leaves unmapped: the
// single byte 0x80 (the euro sign there) and the user-defined areas (private-use characters there).
bool outside_gbk_table(char32_t cp)
{
    // Applied after ICU when decoding and before it when encoding, so both directions refuse the
    // same characters.
    return cp == 0x20AC || (cp >= 0xE000 && cp <= 0xF8FF);
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's stop callback quietly drops unmappable default-ignorable characters; this one never drops anything.
void refuse_from_unicode(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
    UConverterCallbackReason, UErrorCode*)
{
}

// Returning with the error status untouched makes ICU stop and report the failure to its caller.
void refuse_to_unicode(const void*, UConverterToUnicodeArgs*, const char*, int32_t, UConverterCallbackReason,
    UErrorCode*)
{
}

Converter open_gbk()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-936-2000", &status));
    if (U_FAILURE(status)) {
        throw ValueError("GBK converter unavailable");
    }
    // ICU's default callbacks substitute a replacement character and clear the error, which would
    // hide bad input, so both directions get the refusing ones.
    ucnv_setToUCallBack(converter.get(), refuse_to_unicode, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), refuse_from_unicode, nullptr, nullptr, nullptr, &status);
    return converter;
}

std::string decode_gbk(std::string_view bytes)
{
    const Converter converter = open_gbk();
    std::string out;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* source = begin;
    while (source < end) {
        const char* const start = source;
        const auto pos = static_cast<std::size_t>(start - begin);
        // ASCII bytes bypass the converter. The second byte of a pair may also be below 0x80, but
        // it is never tested here, because the call below consumes the pair whole: 0x81 0x40 moves
        // `source` by two.
        if (static_cast<unsigned char>(*start) < 0x80) {
            out.push_back(*source++);
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        // Moves `source` past the character; `start` and `pos` keep its beginning for the error.
        const UChar32 cp = ucnv_getNextUChar(converter.get(), &source, end, &status);
        if (U_FAILURE(status) || outside_gbk_table(static_cast<char32_t>(cp))) {
            // A high byte with nothing after it is reported as the start of a cut-off pair.
            const bool last = pos + 1 == bytes.size();
            throw_decode(Codec::Gbk, bytes, pos, last ? "incomplete multibyte sequence" : "illegal multibyte sequence");
        }
        append_utf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

std::string encode_gbk(std::string_view utf8)
{
    const Converter converter = open_gbk();
    std::string out;
    // Counts code points while `pos` counts bytes: a euro sign after one three-byte character is
    // reported at position 1, although it starts at byte 3.
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++index) {
        const char32_t cp = next_code_point(utf8, pos);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (outside_gbk_table(cp)) {
            throw_encode(Codec::Gbk, cp, index);
        }
        // Two units suffice, as a code point above 0xFFFF becomes a surrogate pair. The macro
        // checks neither space nor validity; the UTF-8 check in encode_text has already ruled out
        // invalid values.
        UChar units[2];
        int32_t count = 0;
        U16_APPEND_UNSAFE(units, count, cp);
        char buffer[8];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const int32_t written = ucnv_fromUChars(converter.get(), buffer, sizeof buffer, units, count, &status);
        // An empty result counts as a failure too, so no character vanishes silently.
        if (U_FAILURE(status) || written <= 0) {
            throw_encode(Codec::Gbk, cp, index);
        }
        out.append(buffer, static_cast<std::size_t>(written));
    }
    return out;
}

// All 256 byte values have a character, so this cannot fail. The reserved size is only a start,
// since characters of the upper half take two or three bytes in UTF-8.
std::string decode_cp437(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char raw : bytes) {
        const auto byte = static_cast<unsigned char>(raw);
        append_utf8(out, byte < 0x80 ? byte : kCp437High[byte - 0x80]);
    }
    return out;
}

std::string encode_cp437(std::string_view utf8)
{
    std::string out;
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++index) {
        const char32_t cp = next_code_point(utf8, pos);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        std::size_t slot = 0;
        // Searches the decoding table backwards: 0xE9 is found in slot 2 and becomes byte 0x82.
        // Reaching the end means that the code page lacks the character.
        while (slot < kCp437High.size() && kCp437High[slot] != cp) {
            ++slot;
        }
        if (slot == kCp437High.size()) {
            throw_encode(Codec::Cp437, cp, index);
        }
        out.push_back(static_cast<char>(0x80 + slot));
    }
    return out;
}

// The reason the classic UTF-8 codec gives for the bad sequence that starts at `pos`.
const char* utf8_fault(std::string_view bytes, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    // Below 0xC2 lie continuation bytes and the leads 0xC0 and 0xC1, which could only form
    // overlong sequences; above 0xF4 a sequence would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) {
        return "invalid start byte";
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    for (std::size_t i = 1; i < length; ++i) {
        // Reported only if the bytes present so far fit: 0xE4 0xB8 at the end is cut off, while
        // 0xE4 followed by 'A' is an invalid continuation.
        if (pos + i >= bytes.size()) {
            return "unexpected end of data";
        }
        const auto byte = static_cast<unsigned char>(bytes[pos + i]);
        // Four leads narrow the range of the second byte. 0xE0 and 0xF0 raise the lower bound
        // against overlong forms, 0xED lowers the upper one to keep surrogates out, and 0xF4 stops
        // at U+10FFFF. Thus 0xED 0xA0 fails because 0xA0 is above 0x9F.
        const bool tight_low = i == 1 && (lead == 0xE0 || lead == 0xF0);
        const bool tight_high = i == 1 && (lead == 0xED || lead == 0xF4);
        const unsigned char low = tight_low ? (lead == 0xE0 ? 0xA0 : 0x90) : 0x80;
        const unsigned char high = tight_high ? (lead == 0xED ? 0x9F : 0x8F) : 0xBF;
        if (byte < low || byte > high) {
            return "invalid continuation byte";
        }
    }
    return "invalid continuation byte";
}

std::string decode_utf8(std::string_view bytes)
{
    if (const auto offset = utf8_error_offset(bytes)) {
        const char* reason = utf8_fault(bytes, *offset);
        // With 'a' 0xE4 0xB8 the fault starts at 1 and the text says "1-2"; a single 0xE4 at the
        // end takes the one-byte form, which also prints its value.
        if (bytes.size() - *offset > 1 && std::string_view(reason) == "unexpected end of data") {
            // A truncated sequence of several bytes is reported as a range, as the classic codec does.
            throw ValueError("'utf-8' codec can't decode bytes in position " + std::to_string(*offset) + "-" +
                std::to_string(bytes.size() - 1) + ": " + reason);
        }
        throw_decode(Codec::Utf8, bytes, *offset, reason);
    }
    return std::string(bytes);
}

} // namespace

std::string canonical_encoding(std::string_view encoding)
{
    return codec_name(codec_of(encoding));
}

// The name is resolved first, so an unknown encoding raises ValueError even for empty input.
std::string decode_bytes(std::string_view bytes, std::string_view encoding)
{
    switch (codec_of(encoding)) {
    case Codec::Utf8:
        return decode_utf8(bytes);
    case Codec::Gbk:
        return decode_gbk(bytes);
    case Codec::Cp437:
        return decode_cp437(bytes);
    }
    return {};
}

std::string encode_text(std::string_view utf8, std::string_view encoding)
{
    // Resolved before the text is checked, so an unknown encoding is the error reported when both
    // are bad.
    const Codec codec = codec_of(encoding);
    require_utf8(utf8);
    switch (codec) {
    case Codec::Utf8:
        return std::string(utf8);
    case Codec::Gbk:
        return encode_gbk(utf8);
    case Codec::Cp437:
        return encode_cp437(utf8);
    }
    return {};
}

} // namespace zedo::base
