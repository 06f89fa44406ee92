/*
 * Makes RSA keys, reads their modulus and signs release bytes, all through OpenSSL's EVP
 * interface. Keys pass between the public functions as PEM text, so no state is shared; the
 * modulus and signing functions parse the key again through load_key on each call. Smart pointers
 * own the OpenSSL keys, buffers and signing contexts, and the failures checked here surface as
 * std::runtime_error.
 */
#include "release_signing.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace zedo::dev_server {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key load_key(const std::string& pem)
{
    // The memory BIO reads straight from `pem` without copying it, so `pem` has to outlive `bio`.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("cannot read the release signing key");
    }
    return key;
}

} // namespace

std::string generate_release_key_pem(int bits)
{
    Key key(EVP_RSA_gen(static_cast<unsigned int>(bits)), &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // The null cipher leaves the PEM unencrypted, which is why load_key needs no password.
    if (!key || !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot generate a release signing key");
    }
    char* data = nullptr;
    // `data` points into memory that the BIO owns and that has no terminating zero, hence the copy
    // with an explicit size before `bio` is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string release_key_modulus_hex(const std::string& private_key_pem)
{
    const Key key = load_key(private_key_pem);
    // Starting from null makes OpenSSL allocate the number, which this function then has to free.
    BIGNUM* modulus = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &modulus) != 1) {
        throw std::runtime_error("the release signing key is not an RSA key");
    }
    char* hex = BN_bn2hex(modulus);
    std::string out(hex);
    OPENSSL_free(hex);
    BN_free(modulus);
    return out;
}

std::string sign_release_bytes(const std::string& private_key_pem, std::string_view message)
{
    const Key key = load_key(private_key_pem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Points to a part of `context`, which frees it; it must not be freed here.
    EVP_PKEY_CTX* settings = nullptr;
    std::size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), &settings, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        throw std::runtime_error("cannot sign the release");
    }
    // The call with a null buffer only reported the largest possible size, 384 bytes for a
    // 3072-bit key; the second call signs and sets the real size.
    std::string signature(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        throw std::runtime_error("cannot sign the release");
    }
    signature.resize(size);
    return signature;
}

} // namespace zedo::dev_server
