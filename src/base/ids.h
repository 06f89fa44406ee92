#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zedo::base {

/// `count` bytes from the operating system's cryptographically secure generator (through OpenSSL).
std::string random_bytes(std::size_t count);

/// A random (version 4) UUID in its hyphenated lower-case form, from the secure generator.
std::string uuid4();

/// The same random UUID as 32 lower-case hexadecimal digits without hyphens.
std::string uuid4_hex();

/// The namespace UUID for names that are URLs (6ba7b811-9dad-11d1-80b4-00c04fd430c8).
inline constexpr std::string_view kUuidNamespaceUrl = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

/// The name-based (version 5, SHA-1) UUID of the UTF-8 bytes of `name` in the namespace `namespace_uuid`
/// (hyphenated, hexadecimal digits of either case); ValueError when the namespace is not a UUID.
std::string uuid5(std::string_view namespace_uuid, std::string_view name);

/// Standard base64 (alphabet A-Z, a-z, 0-9, "+", "/", with "=" padding), in one line.
std::string base64_encode(std::string_view bytes);

/// Decodes base64 strictly: only the standard alphabet and correct padding, and the result must encode back to
/// exactly `text`, so line breaks, white space and non-canonical trailing bits are refused (ValueError).
std::string base64_decode_strict(std::string_view text);

} // namespace zedo::base
