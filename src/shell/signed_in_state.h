#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/session_hooks.h"
#include "shell/user_store.h"

namespace zedo::shell {

/// Who is signed in: the user cache (the current number and its profile, on disk) and the bearer token with
/// its verified flag (in process memory only, never written to the cache). The token and flag change
/// together under one re-entrant lock. Changes of the user or the token are announced to the services
/// (notes, usage) through services::notify_session_listeners, outside the locks. The providers are called
/// from the services' own threads.
class SignedInState {
public:
    /// The user cache lives at `user_store_path` (`user_accounts.json` in the application folder).
    explicit SignedInState(std::filesystem::path user_store_path);

    UserStore& user_store() { return m_store; }
    const UserStore& user_store() const { return m_store; }

    /// The current user from the cache file (read on every call).
    std::optional<LocalUserProfile> get_current_user() const;
    /// Sets the current number (absent or empty signs the cache out), writes the file, then notifies.
    void set_current_user(std::string_view phone);
    /// Caches a user of the account API as the current user (see UserStore); does not notify.
    void cache_authenticated_user(const base::Value& user);

    /// Holds `token` (absent when empty); the flag is true only when a token is held and `verified`. Notifies.
    void set_current_bearer_token(std::string_view token, bool verified = false);
    /// The token, or nothing when signed out.
    std::optional<std::string> get_current_bearer_token() const;
    /// True when a token is held and it was issued by a sign-in or confirmed by the server in this run.
    bool current_bearer_token_is_verified() const;
    /// Forgets the token (unverified). Notifies.
    void clear_current_bearer_token();

    /// The account and token for the notes and usage services (empty texts when absent).
    services::NotesSession current_notes_session() const;

    /// `get_current_bearer_token` as the provider that the learning and subject-update services take. The
    /// providers refer to this object, which must outlive the services that hold them.
    services::BearerTokenProvider bearer_token_provider() const;
    /// `current_notes_session` as the provider that the notes and usage services take.
    services::NotesSessionProvider notes_session_provider() const;

private:
    UserStore m_store;
    mutable std::recursive_mutex m_token_lock;
    std::optional<std::string> m_token;
    bool m_verified = false;
};

} // namespace zedo::shell
