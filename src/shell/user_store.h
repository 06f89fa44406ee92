#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::shell {

/// The name of the user cache in the application folder.
inline constexpr std::string_view USER_STORE_FILE_NAME = "user_accounts.json";
/// A user cache longer than this is not one the application wrote; it reads as the default store.
inline constexpr std::size_t kMaxUserStoreBytes = 4u << 20;

/// The current user as the rest of the program sees it: the cached profile of the current number with
/// `phone` added (`profile` is that whole map; members the application does not know are kept).
struct LocalUserProfile {
    std::string phone;
    base::Value profile;

    /// The cached nickname when it is a text; nothing when it is null or missing (the number is shown then).
    std::optional<std::string> nickname() const;
};

/// The store {"current_phone": "", "users": {}} used when the file is missing or unusable.
base::Value default_user_store();

/// The user cache `user_accounts.json`: the current user's mobile number and, per number that ever signed
/// in, the public profile the account API returned. It never holds a password, code or token. Every read
/// and write holds one re-entrant lock, so threads of this process never see half a change; writes replace
/// the file whole through a temporary named after the process and thread, so two processes never clash.
class UserStore {
public:
    explicit UserStore(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }

    /// The store read from the file; the default store when the file is missing (nothing is created),
    /// unreadable, not JSON or not an object. A missing `current_phone` or `users` gets its default.
    base::Value load_user_store() const;

    /// Writes `data` as the whole file (2-space indentation, non-ASCII kept). A file there that is unreadable,
    /// too large or not a JSON object is first renamed to "user_accounts.json.corrupt-<uuid4 hex>" beside it,
    /// so that the profiles it may hold are never overwritten. Throws base::FileSystemError (the old file stays
    /// as it was).
    void save_user_store(const base::Value& data) const;

    /// Caches a user map of the account API as the current user: its trimmed `phone` must be a mainland
    /// mobile number (else base::ValueError "invalid authenticated user", nothing changed); the profile loses
    /// every secret-bearing member and takes `nickname` when the map has one. One read-change-write step.
    void cache_authenticated_user(const base::Value& user) const;

    /// The current user, read from the file on every call; nothing when `current_phone` is empty or has no
    /// non-empty profile.
    std::optional<LocalUserProfile> get_current_user() const;

    /// Sets `current_phone` (the number is not checked) and writes the file.
    void write_current_phone(std::string_view phone) const;

private:
    std::filesystem::path m_path;
    mutable std::recursive_mutex m_lock;
};

} // namespace zedo::shell
