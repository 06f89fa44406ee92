/*
 * Makes random and name-based UUIDs and converts bytes to and from base64. Both UUID kinds end the
 * same way: 16 bytes get their version and variant bits stamped, then are written as hyphenated
 * hex. Random UUIDs draw on OpenSSL's generator, while name-based ones hash a parsed namespace and
 * a name with SHA-1. Decoding base64 relies on the encoder to verify its own result.
 */
#include "base/ids.h"

#include <openssl/rand.h>

#include <array>
#include <climits>
#include <cstdint>

#include "base/errors.h"
#include "base/hash.h"
#include "base/text.h"

namespace zedo::base {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string hyphenated(const std::uint8_t* bytes)
{
    const std::string hex = hex_lower(bytes, 16);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
        hex.substr(20);
}

// Parses the hyphenated 8-4-4-4-12 form into its 16 bytes.
std::array<std::uint8_t, 16> parse_uuid(std::string_view text)
{
    std::array<std::uint8_t, 16> out{};
    if (text.size() != 36) {
        throw ValueError("badly formed UUID string");
    }
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                throw ValueError("badly formed UUID string");
            }
            ++i;
            continue;
        }
        // Each group between hyphens has an even number of digits, so a pair never straddles a
        // hyphen, and the length check keeps i + 1 inside the text.
        const int high = hex_digit_value(text[i]);
        const int low = hex_digit_value(text[i + 1]);
        if (high < 0 || low < 0) {
            throw ValueError("badly formed UUID string");
        }
        out[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Overwrites the high half of byte 6 and the top two bits of byte 8, keeping the rest. With
// version 4, 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
void set_version(std::uint8_t* bytes, int version)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
}

// Returns -1 for '=' too, so the decoder refuses padding it has not counted.
int base64_value(char c)
{
    for (int i = 0; i < 64; ++i) {
        if (kBase64Alphabet[i] == c) {
            return i;
        }
    }
    return -1;
}

} // namespace

std::string random_bytes(std::size_t count)
{
    std::string out(count, '\0');
    // RAND_bytes takes an int length, so the size is tested before the cast.
    if (count > static_cast<std::size_t>(INT_MAX) ||
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw Error("secure random generator failed");
    }
    return out;
}

std::string uuid4()
{
    std::string bytes = random_bytes(16);
    auto* raw = reinterpret_cast<std::uint8_t*>(bytes.data());
    set_version(raw, 4);
    return hyphenated(raw);
}

std::string uuid4_hex()
{
    std::string text = uuid4();
    std::erase(text, '-');
    return text;
}

// The same namespace and name give the same UUID. The namespace enters the hash as its 16 raw
// bytes, ahead of the name, and only the first 16 of the 20 digest bytes are used.
std::string uuid5(std::string_view namespace_uuid, std::string_view name)
{
    const auto space = parse_uuid(namespace_uuid);
    Sha1 sha1;
    sha1.update(space.data(), space.size());
    sha1.update(name);
    auto digest = sha1.digest();
    set_version(digest.data(), 5);
    return hyphenated(digest.data());
}

std::string base64_encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Up to three bytes form a 24-bit group, missing ones counting as zero. "Ma" gives
        // 0x4D6100 and is written "TWE=". The unsigned casts stop bytes above 0x7F from spreading
        // sign bits over the group.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        group |= left > 1 ? static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8 : 0;
        group |= left > 2 ? static_cast<std::uint8_t>(bytes[i + 2]) : 0;
        out.push_back(kBase64Alphabet[(group >> 18) & 63]);
        out.push_back(kBase64Alphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? kBase64Alphabet[group & 63] : '=');
    }
    return out;
}

// Empty text decodes to empty bytes. "TQ==" gives "M", while "TR==" gives the same byte but is
// refused, because re-encoding yields "TQ==".
std::string base64_decode_strict(std::string_view text)
{
    if (text.size() % 4 != 0) {
        throw ValueError("invalid base64: length is not a multiple of 4");
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only at the end of the last group, as "=" or "==". Elsewhere '=' is
        // looked up as a character and fails.
        const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = j >= 4 - padding ? 0 : base64_value(text[i + j]);
            if (value < 0) {
                throw ValueError("invalid base64: character outside the alphabet");
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<char>(group >> 16));
        if (padding < 2) {
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
        }
        if (padding < 1) {
            out.push_back(static_cast<char>(group & 0xFF));
        }
    }
    // Canonical form only: unused trailing bits must be zero, which re-encoding checks exactly.
    if (base64_encode(out) != text) {
        throw ValueError("invalid base64: not in canonical form");
    }
    return out;
}

} // namespace zedo::base
