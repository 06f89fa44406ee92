#pragma once

#include "base/errors.h"
#include "platform/environment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zedo::platform {

/// Data protection is not available, a call failed, or protected data cannot be turned back (damaged, edited,
/// or made for another user or key).
class DataProtectionError : public base::Error {
public:
    using Error::Error;
};

/// Turns bytes into an opaque blob that only the same user (on the same machine) can turn back. The blob
/// carries its own integrity check: any change to it is refused, never answered with other bytes.
class DataProtector {
public:
    virtual ~DataProtector() = default;
    /// Protects `plain` (may be empty). Fails with DataProtectionError.
    virtual std::string protect(std::string_view plain) const = 0;
    /// Turns a blob made by protect back. Fails with DataProtectionError for a blob it did not make.
    virtual std::string unprotect(std::string_view blob) const = 0;
};

/// The current user's protector: Windows data protection (DPAPI, no prompt) on Windows; elsewhere AES-256-GCM
/// under a random key kept in the file "data_protection.key" of the per-user data folder.
std::unique_ptr<DataProtector> make_user_data_protector(const EnvLookup& env = process_env);

#ifndef _WIN32
/// AES-256-GCM under a 32-byte key in `key_file`. The key is made on the first protect (random, written to a
/// new file of mode 0600 in a private folder); a key file that is not a regular file of 32 bytes owned by the
/// current user with no group or other access is refused. Blob: "ZDP1", 12-byte nonce, cipher text, 16-byte tag.
class KeyFileDataProtector final : public DataProtector {
public:
    explicit KeyFileDataProtector(std::filesystem::path key_file);
    std::string protect(std::string_view plain) const override;
    std::string unprotect(std::string_view blob) const override;

private:
    std::filesystem::path m_key_file;
};
#endif

} // namespace zedo::platform
