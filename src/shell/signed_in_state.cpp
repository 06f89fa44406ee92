/*
 * Keeps the signed-in user in a file-backed store and the bearer token in memory, and gives
 * services callbacks that read both at call time. Setters change the state first and notify
 * afterwards, so a listener that reads back sees the new values.
 */
#include "shell/signed_in_state.h"

namespace zedo::shell {

SignedInState::SignedInState(std::filesystem::path user_store_path) : m_store(std::move(user_store_path)) {}

std::optional<LocalUserProfile> SignedInState::get_current_user() const
{
    return m_store.get_current_user();
}

void SignedInState::set_current_user(std::string_view phone)
{
    m_store.write_current_phone(phone);
    services::notify_session_listeners();
}

void SignedInState::cache_authenticated_user(const base::Value& user)
{
    m_store.cache_authenticated_user(user);
}

// The inner block ends before the notification, so listeners on other threads can read the token
// without waiting for this call to finish.
void SignedInState::set_current_bearer_token(std::string_view token, bool verified)
{
    {
        std::lock_guard lock(m_token_lock);
        m_token = token.empty() ? std::nullopt : std::optional<std::string>(token);
        // Computed from the stored token, so an empty token passed with verified set to true still
        // leaves the flag false.
        m_verified = m_token.has_value() && verified;
    }
    services::notify_session_listeners();
}

std::optional<std::string> SignedInState::get_current_bearer_token() const
{
    std::lock_guard lock(m_token_lock);
    return m_token;
}

bool SignedInState::current_bearer_token_is_verified() const
{
    std::lock_guard lock(m_token_lock);
    return m_token.has_value() && m_verified;
}

void SignedInState::clear_current_bearer_token()
{
    // Goes through the setter so that token and flag are reset together and listeners are told.
    set_current_bearer_token({}, false);
}

services::NotesSession SignedInState::current_notes_session() const
{
    const std::optional<LocalUserProfile> user = get_current_user();
    return services::NotesSession{user ? user->phone : std::string(), get_current_bearer_token().value_or("")};
}

services::BearerTokenProvider SignedInState::bearer_token_provider() const
{
    return [this] { return get_current_bearer_token(); };
}

services::NotesSessionProvider SignedInState::notes_session_provider() const
{
    return [this] { return current_notes_session(); };
}

} // namespace zedo::shell
