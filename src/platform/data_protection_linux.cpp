/*
 * Encrypts and authenticates byte strings with AES-256-GCM under a key held in a file. Both
 * directions read the key through load_key on each call, so the object itself holds nothing but
 * the path. protect makes the key through create_key when there is none, while unprotect refuses
 * instead. The two must agree on the blob layout and on the authenticated prefix, since a mismatch
 * in either makes the tag check fail.
 */
#include "platform/data_protection.h"

#include "platform/data_folders.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zedo::platform {

namespace {

constexpr std::string_view kMagic = "ZDP1";
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

[[noreturn]] void fail(const std::string& why)
{
    throw DataProtectionError("data protection failed: " + why);
}

/// Reads the key from an open descriptor after checking that the file is private to this user.
Key read_key(int fd)
{
    struct stat info {};
    // The checks run on the open descriptor, not on the path, so they describe the very file that
    // is read below. The mask 077 covers group and other bits: mode 0600 gives 0 and passes, 0640
    // gives 040 and is refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 ||
        info.st_size != static_cast<off_t>(kKeySize)) {
        fail("the key file is not a private key file of this user");
    }
    Key key{};
    if (::pread(fd, key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
        fail("cannot read the key file");
    }
    return key;
}

/// Opens the existing key file, or absent when there is none. A link in its place is refused.
std::optional<Key> load_key(const std::filesystem::path& path)
{
    // With O_NOFOLLOW a link as the last component fails with ELOOP, so it ends in the error below
    // and is not mistaken for an absent key.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("cannot open the key file: " + std::string(std::strerror(errno)));
    }
    try {
        Key key = read_key(fd);
        ::close(fd);
        return key;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

/// Writes a fresh random key to a private temporary file and links it into place; when another process won the
/// race, its key is used.
Key create_key(const std::filesystem::path& path)
{
    ensure_private_folder(path.parent_path());
    Key key{};
    if (RAND_priv_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        fail("no random bytes");
    }
    // The process id keeps two processes from writing the same temporary file. A leftover of that
    // name is removed first, because O_EXCL refuses an existing one.
    std::string temp = path.string() + ".tmp-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written =
        fd >= 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    // link fails with EEXIST where rename would replace the target. Replacing a key already in use
    // would make every blob protected under it unreadable. The key is written and synced before it
    // gets its final name, so no other process can find it half written there.
    bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    // Saved at once, because the unlink below may overwrite errno.
    int link_error = errno;
    ::unlink(temp.c_str());
    if (linked) {
        return key;
    }
    if (written && link_error == EEXIST) {
        // The key made above is dropped here and the one in place goes through the same checks as
        // any loaded key.
        if (std::optional<Key> existing = load_key(path)) {
            return *existing;
        }
    }
    fail("cannot create the key file");
}

// Frees the cipher context on every way out, including exceptions. A failed allocation leaves ctx
// null, which the callers test first and which EVP_CIPHER_CTX_free accepts.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

KeyFileDataProtector::KeyFileDataProtector(std::filesystem::path key_file) : m_key_file(std::move(key_file)) {}

std::string KeyFileDataProtector::protect(std::string_view plain) const
{
    std::optional<Key> loaded = load_key(m_key_file);
    Key key = loaded ? *loaded : create_key(m_key_file);
    std::string blob(kMagic);
    // Sized in full up front, so that the pointers below stay valid. For 5 plain bytes this is 4 +
    // 12 + 5 + 16 = 37: nonce at 4, cipher text at 16, tag at 21. GCM adds no padding, so the
    // cipher text is as long as the plain text.
    blob.resize(kMagic.size() + kNonceSize + plain.size() + kTagSize);
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data() + kMagic.size());
    auto* out = nonce + kNonceSize;
    CipherContext c;
    int length = 0;
    // Each step runs only if the one before succeeded. The nonce is fresh for every call, because
    // GCM loses its protection when a nonce repeats under one key. The update with a null output
    // feeds the prefix in as authenticated but unencrypted data. The tag can be fetched only after
    // the final step.
    bool ok = c.ctx != nullptr && RAND_bytes(nonce, kNonceSize) == 1 &&
              EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(kMagic.data()),
                                static_cast<int>(kMagic.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, out, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, out + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, out + plain.size()) == 1;
    if (!ok) {
        fail("encryption error");
    }
    return blob;
}

std::string KeyFileDataProtector::unprotect(std::string_view blob) const
{
    // The shortest valid blob is 4 + 12 + 16 = 32 bytes, an empty plain text. This check also
    // keeps the subtraction for cipher_size from wrapping round.
    if (blob.size() < kMagic.size() + kNonceSize + kTagSize || blob.substr(0, kMagic.size()) != kMagic) {
        fail("not a protected blob");
    }
    std::optional<Key> key = load_key(m_key_file);
    // No key is created here, as a new one could not open an existing blob.
    if (!key) {
        fail("no key for this user");
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + kMagic.size());
    const auto* cipher = nonce + kNonceSize;
    std::size_t cipher_size = blob.size() - kMagic.size() - kNonceSize - kTagSize;
    std::string plain(cipher_size, '\0');
    std::array<unsigned char, kTagSize> tag{};
    std::memcpy(tag.data(), cipher + cipher_size, kTagSize);
    CipherContext c;
    int length = 0;
    // The prefix is authenticated again exactly as in protect. The expected tag must be set before
    // the final step, which compares it. Until that succeeds, the bytes in plain are unverified
    // and must not leave this function.
    bool ok = c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(kMagic.data()),
                                static_cast<int>(kMagic.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &length, cipher,
                                static_cast<int>(cipher_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
    if (!ok) {
        fail("the protected data is damaged or was made for another key");
    }
    return plain;
}

std::unique_ptr<DataProtector> make_user_data_protector(const EnvLookup& env)
{
    // The folder is created here, the key file not before the first protect.
    return std::make_unique<KeyFileDataProtector>(user_data_folder(env) / "data_protection.key");
}

} // namespace zedo::platform
