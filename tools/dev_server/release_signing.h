#pragma once

// RSA release signing for the stand-in release server and the tests: a key pair made at test time, its public
// modulus for the program under test, and PKCS#1 v1.5 SHA-256 signatures over the canonical release bytes.

#include <string>
#include <string_view>

namespace zedo::dev_server {

/// A fresh RSA private key (exponent 65537) as PEM text.
std::string generate_release_key_pem(int bits = 3072);

/// The modulus of a PEM private key as upper-case hexadecimal digits.
std::string release_key_modulus_hex(const std::string& private_key_pem);

/// The RSASSA-PKCS1-v1_5 signature with SHA-256 of `message`. Throws std::runtime_error on a bad key.
std::string sign_release_bytes(const std::string& private_key_pem, std::string_view message);

} // namespace zedo::dev_server
