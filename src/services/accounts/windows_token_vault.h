#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::platform {
class DataProtector;
}

namespace zedo::services {

/// The name of the token file in the application folder.
inline constexpr std::string_view AUTH_SESSION_FILE_NAME = "auth_session.dat";
/// A token file longer than this cannot be one the vault wrote; it is treated as unusable.
inline constexpr std::size_t kMaxTokenFileBytes = 64u << 10;

/// The error of the token store.
class TokenVaultError : public base::Error {
public:
    using Error::Error;
};

/// Keeps the bearer token of a remembered sign-in between runs, only in protected form: the current user's
/// data protection (DPAPI on Windows, the per-user AES-GCM key elsewhere) turns the token into an opaque blob,
/// and the file holds that blob in base64, in one line. A file that cannot be turned back into a token is
/// deleted on reading, so a damaged or foreign file behaves like no remembered sign-in. The store holds no
/// state besides its path and protector; callers use it from one thread at a time.
class TokenVault {
public:
    /// `protector` defaults to the current user's data protector of the platform.
    explicit TokenVault(std::filesystem::path path, std::shared_ptr<const platform::DataProtector> protector = nullptr);

    const std::filesystem::path& path() const { return m_path; }

    /// Stores the token, replacing the file whole. Throws TokenVaultError "Unable to protect token" when it
    /// cannot be protected, base::FileSystemError when it cannot be written; the previous file then stays.
    void save(std::string_view token) const;

    /// The stored token, or nothing when there is no usable file (an unusable one is deleted). Throws only when
    /// the file exists but cannot be read at all, or an unusable file cannot be deleted.
    std::optional<std::string> load() const;

    /// Deletes the file; a missing file is fine. Throws base::FileSystemError on other failures.
    void clear() const;

private:
    std::optional<std::string> decode(const std::string& content) const;

    std::filesystem::path m_path;
    std::shared_ptr<const platform::DataProtector> m_protector;
};

} // namespace zedo::services
