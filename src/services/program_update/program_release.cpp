// Release versions, the canonical bytes and the RSASSA-PKCS1-v1_5 SHA-256 signature check.

#include "services/program_update/program_release.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <memory>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "services/program_update/program_update_config.h"

namespace zedo::services {
namespace {

// The DER DigestInfo prefix of a SHA-256 digest.
constexpr unsigned char kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                           0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

using BigNum = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// Reads the bytes as an unsigned big-endian number. BN_bin2bn allocates because its last argument
// is null, and the BigNum takes ownership. Leading zero bytes vanish in the number, so lengths
// have to be checked on the byte strings.
BigNum bignum_of(std::string_view bytes)
{
    BigNum number(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr),
        &BN_free);
    if (!number) {
        throw ProgramUpdateError("invalid signature");
    }
    return number;
}

// signature ^ exponent mod modulus, written as k big-endian bytes.
std::string rsa_public_operation(std::string_view signature, const ReleasePublicKey& key)
{
    const BigNum modulus = bignum_of(key.modulus);
    const BigNum value = bignum_of(signature);
    // RSA defines signatures only below the modulus; without this test, s and s + modulus would
    // give the same result and one signature would have several spellings.
    if (BN_cmp(value.get(), modulus.get()) >= 0) {
        throw ProgramUpdateError("invalid signature");
    }
    BigNum exponent(BN_new(), &BN_free);
    BigNum result(BN_new(), &BN_free);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), &BN_CTX_free);
    if (!exponent || !result || !context || BN_set_word(exponent.get(), key.exponent) != 1 ||
        BN_mod_exp(result.get(), value.get(), exponent.get(), modulus.get(), context.get()) != 1) {
        throw ProgramUpdateError("invalid signature");
    }
    std::string out(key.modulus.size(), '\0');
    // Pads with zero bytes on the left up to the modulus length. The expected block starts with a
    // zero byte, so an unpadded result would come out shorter and be shifted against it.
    if (BN_bn2binpad(result.get(), reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size())) < 0) {
        throw ProgramUpdateError("invalid signature");
    }
    return out;
}

// Builds the whole block a correct signature must yield, so that the check is one comparison of k
// bytes and no padding has to be parsed. With k = 256, t is 19 + 32 = 51 and the block is 2 + 202
// + 1 + 51 bytes.
std::string expected_encoding(std::string_view message, std::size_t k)
{
    const std::array<std::uint8_t, 32> digest = [&] {
        base::Sha256 sha;
        sha.update(message);
        return sha.digest();
    }();
    const std::size_t t = sizeof kSha256Prefix + digest.size();
    // Leaves room for at least eight 0xff bytes, as the padding scheme demands (k = 62 gives 62 -
    // 3 - 51 = 8). It also keeps the unsigned k - 3 - t below from wrapping.
    if (k < t + 11) {
        throw ProgramUpdateError("invalid signature");
    }
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise be read as empty text.
    std::string encoded("\x00\x01", 2);
    encoded.append(k - 3 - t, '\xff');
    encoded.push_back('\0');
    encoded.append(reinterpret_cast<const char*>(kSha256Prefix), sizeof kSha256Prefix);
    encoded.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return encoded;
}

// Checks the envelope's shape before decoding. verify_envelope relies on this call having proved
// that 'release' is present, since it dereferences that entry without a test.
std::string decoded_signature(const base::Value& envelope)
{
    if (!envelope.is_map()) {
        throw ProgramUpdateError("invalid signature envelope: the envelope is not an object");
    }
    if (envelope.get("release") == nullptr) {
        throw ProgramUpdateError("invalid signature envelope: 'release' is missing");
    }
    const base::Value* signature = envelope.get("signature");
    if (signature == nullptr) {
        throw ProgramUpdateError("invalid signature envelope: 'signature' is missing");
    }
    if (!signature->is_text()) {
        throw ProgramUpdateError("invalid signature envelope: the signature is not text");
    }
    try {
        return base::base64_decode_strict(signature->as_text());
    } catch (const base::ValueError& error) {
        throw ProgramUpdateError(std::string("invalid base64 signature: ") + error.what());
    }
}

} // namespace

std::optional<ReleasePublicKey> builtin_release_key()
{
    const std::string_view modulus = ZEDO_PROGRAM_UPDATE_MODULUS_VALUE;
    if (modulus.empty()) {
        return std::nullopt;
    }
    return release_key_from_hex(modulus);
}

ReleasePublicKey release_key_from_hex(std::string_view modulus_hex, unsigned long exponent)
{
    BIGNUM* raw = nullptr;
    const std::string text(modulus_hex);
    // BN_hex2bn returns how many characters it consumed, so "12g4" gives 2 against a size of 4 and
    // is refused. A partly read number may already be allocated by then, hence the BN_free, which
    // accepts null too.
    if (text.empty() || BN_hex2bn(&raw, text.c_str()) != static_cast<int>(text.size())) {
        BN_free(raw);
        throw base::ValueError("the release key modulus is not hexadecimal");
    }
    const BigNum number(raw, &BN_free);
    // The size comes from the number, not the text: "00ff" gives one byte. This matters because
    // the modulus length is the signature length that verify_envelope requires.
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(number.get())), '\0');
    BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return ReleasePublicKey{bytes, exponent};
}

std::array<unsigned long long, 3> version_tuple(std::string_view version)
{
    std::array<unsigned long long, 3> parts{};
    std::size_t index = 0;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the text closes a part just as a
    // dot does. "1.20.3" closes its parts at 1, 4 and 6.
    for (std::size_t i = 0; i <= version.size(); ++i) {
        if (i < version.size() && version[i] >= '0' && version[i] <= '9') {
            continue;
        }
        // Refuses an empty part ("1..2"), a fourth part, a character other than a digit or dot,
        // and more than 18 digits, a length at which stoull cannot overflow.
        if (i == start || index == 3 || (i < version.size() && version[i] != '.') || i - start > 18) {
            throw ProgramUpdateError("invalid program version");
        }
        parts[index++] = std::stoull(std::string(version.substr(start, i - start)));
        start = i + 1;
    }
    if (index != 3) {
        throw ProgramUpdateError("invalid program version");
    }
    return parts;
}

bool version_newer(std::string_view candidate, std::string_view base)
{
    // Arrays compare part by part as numbers, so 1.10.0 is newer than 1.9.9; equal versions give
    // false.
    return version_tuple(candidate) > version_tuple(base);
}

std::string canonical_release(const base::Value& release)
{
    // The record is serialised again from its parsed form, so the key order and spacing of the
    // received text do not affect the signature.
    return base::json::dumps_canonical_ascii(release);
}

base::Value verify_envelope(const base::Value& envelope, const std::optional<ReleasePublicKey>& key,
                            const ReleaseRules& rules)
{
    const std::string signature = decoded_signature(envelope);
    const std::optional<ReleasePublicKey> chosen = key ? key : builtin_release_key();
    if (!chosen || chosen->modulus.empty()) {
        // No verification key in this build: nothing can be trusted, so every release is refused.
        throw ProgramUpdateError("invalid signature: no release verification key is configured");
    }
    const std::size_t k = chosen->modulus.size();
    // With this equality, both blocks compared below are exactly k bytes long, which the
    // fixed-length CRYPTO_memcmp needs.
    if (signature.size() != k) {
        throw ProgramUpdateError("invalid signature");
    }
    const base::Value& release = *envelope.get("release");
    const std::string actual = rsa_public_operation(signature, *chosen);
    const std::string expected = expected_encoding(canonical_release(release), k);
    if (CRYPTO_memcmp(actual.data(), expected.data(), k) != 0) {
        throw ProgramUpdateError("invalid signature");
    }
    // Comes after the signature check, so a message about a broken rule is given only for a record
    // whose signature matched.
    validate_release(release, rules);
    return release;
}

} // namespace zedo::services
