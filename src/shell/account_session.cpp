/*
 * Carries out sign-in, session restore, sign-out and the profile and password changes by
 * coordinating the server client, the token vault and the shared SignedInState. That state holds
 * the bearer token with a verified mark, and the cached user. The order of the writes matters:
 * they are arranged so that a failure part way does not pair one account's token with another
 * account's profile. The verified mark is set only after the user has been cached, and it later
 * decides whether a password change needs an SMS code.
 */
#include "shell/account_session.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/login_flow.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/signed_in_state.h"

namespace zedo::shell {
namespace {

using base::Value;

// Gives an empty string when the map, the member or its text is missing, so callers need one
// check: an empty result simply fails the phone test or comparison.
std::string trimmed_text_member(const Value& map, std::string_view key)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && value->is_text() ? base::strip(value->as_text()) : std::string();
}

bool is_six_ascii_digits(std::string_view text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Caches the user the server confirmed. When the cache cannot be written and it names somebody else, the
// token is dropped as well, so the cached profile is never shown with another account's token.
void cache_confirmed_user(const Value& user, SignedInState& state)
{
    try {
        state.cache_authenticated_user(user);
    } catch (...) {
        const std::optional<LocalUserProfile> cached = state.get_current_user();
        if (!cached || cached->phone != trimmed_text_member(user, "phone")) {
            state.clear_current_bearer_token();
        }
        // Rethrown even when the token is kept, so a restore stops here and does not mark the
        // token as verified.
        throw;
    }
}

} // namespace

Value _safe_authenticated_user(const Value& response)
{
    const Value* ok = response.is_map() ? response.get("ok") : nullptr;
    const Value* user = response.is_map() ? response.get("user") : nullptr;
    // Each test guards the next one, and `ok` has to be a real boolean: a number 1 or the text
    // "true" is refused.
    if (ok == nullptr || !ok->is_bool() || !ok->as_bool() || user == nullptr || !user->is_map()) {
        throw services::AuthClientError::server_error();
    }
    const std::string phone = trimmed_text_member(*user, "phone");
    if (!services::is_mainland_phone(phone)) {
        throw services::AuthClientError::server_error();
    }
    // The caller's reply stays unchanged. The copy carries the trimmed number, so the cache
    // receives the same form that was validated.
    Value copy = *user;
    copy.as_map()["phone"] = Value(phone);
    return copy;
}

bool _token_error(const services::AuthClientError& error)
{
    return services::is_token_error(error);
}

std::optional<LocalUserProfile> restore_authenticated_session(services::DesktopAuthClient& client,
                                                              const services::TokenVault& vault,
                                                              SignedInState& state)
{
    std::optional<std::string> token;
    try {
        token = vault.load();
    } catch (const std::exception&) {
        // A vault that cannot be read does not prove that the user signed out, so the cached user
        // is still given and the state is left alone. An empty vault, handled next, does mean that
        // no sign-in is remembered.
        return state.get_current_user();
    }
    if (!token) {
        state.clear_current_bearer_token();
        return std::nullopt;
    }
    // Held as unverified before the request, so that the token is still available when the server
    // cannot be reached.
    state.set_current_bearer_token(*token, false);
    Value user;
    try {
        // A malformed reply raises the same error type as a failed request, so both are sorted by
        // the handler below.
        user = _safe_authenticated_user(client.get_me(*token));
    } catch (const services::AuthClientError& error) {
        if (!_token_error(error)) {
            return state.get_current_user();  // offline or a server failure: the token stays, unverified
        }
        try {
            vault.clear();
        } catch (const std::exception&) {
            // The user signs in again either way; a file that cannot be deleted is not worth a message.
        }
        state.clear_current_bearer_token();
        state.set_current_user("");
        return std::nullopt;
    }
    cache_confirmed_user(user, state);
    state.set_current_bearer_token(*token, true);
    return state.get_current_user();
}

LogoutResult logout_authenticated_user(const services::TokenVault& vault, SignedInState& state)
{
    try {
        // The file goes first because a token left in it would be restored later, after the user
        // believed they had signed out. When this fails the function returns with the sign-in
        // intact.
        vault.clear();
    } catch (const std::exception&) {
        return LogoutResult{false, std::string(LOGOUT_FAILED_MESSAGE)};
    }
    state.clear_current_bearer_token();
    try {
        state.set_current_user("");
    } catch (const base::Error&) {
        // The token is gone, so nobody is signed in; the cache still names the user until the next write.
        return LogoutResult{false, std::string(LOGOUT_FAILED_MESSAGE)};
    }
    return LogoutResult{};
}

LocalUserProfile update_authenticated_nickname(services::DesktopAuthClient& client, const std::string& token,
                                               std::string_view nickname, SignedInState& state)
{
    const std::string trimmed = base::strip(nickname);
    if (trimmed.empty()) {
        throw base::ValueError("nickname is required");
    }
    const Value user = _safe_authenticated_user(client.update_profile(token, trimmed));
    // By now the server has accepted the nickname; if caching throws, the change stands there
    // although the caller sees an error.
    state.cache_authenticated_user(user);
    // Read back instead of built from the reply, so the caller gets what the cache really holds.
    std::optional<LocalUserProfile> current = state.get_current_user();
    if (!current) {
        throw base::FileSystemError("the user cache lost the signed-in user",
                                    base::path_utf8(state.user_store().path()));
    }
    return *current;
}

std::string store_successful_sign_in(const Value& reply, bool remember, const services::TokenVault& vault,
                                     SignedInState& state)
{
    try {
        const Value* token = reply.is_map() ? reply.get("token") : nullptr;
        const Value* user = reply.is_map() ? reply.get("user") : nullptr;
        if (token == nullptr || !token->is_text() || token->as_text().empty() || user == nullptr) {
            throw base::ValueError("sign-in reply lacks token or user");
        }
        // The file is emptied first in both cases: if a later step fails, no earlier account's token can stay
        // behind while the cache already names the new user.
        vault.clear();
        // Cached before the token is saved, so a failure here leaves the emptied file without a
        // token for a user the cache does not know.
        state.cache_authenticated_user(*user);
        if (remember) {
            vault.save(token->as_text());
        }
        // Comes last, so a verified token is held only once every storing step has succeeded.
        state.set_current_bearer_token(token->as_text(), true);
        return trimmed_text_member(*user, "phone");
    } catch (...) {
        // Also reached when the reply itself is refused, so a token held from before this sign-in
        // is dropped too.
        state.clear_current_bearer_token();
        throw;
    }
}

std::string validate_desktop_password(std::string_view password)
{
    bool letter = false;
    bool digit = false;
    for (char c : password) {
        // Plain char may be signed, in which case the bytes of non-ASCII text would be negative
        // and slip past the comparison with 127.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 127) {
            throw base::ValueError(std::string(PASSWORD_RULE_MESSAGE));
        }
        letter = letter || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        digit = digit || (byte >= '0' && byte <= '9');
    }
    // Only ASCII is left here, so the byte count equals the character count. "abcd1234" passes,
    // "abcdefgh" fails for want of a digit; spaces and punctuation are allowed but count as
    // neither kind.
    if (password.size() < 8 || !letter || !digit) {
        throw base::ValueError(std::string(PASSWORD_RULE_MESSAGE));
    }
    return std::string(password);
}

PasswordChangeUiState password_change_ui_state(const SignedInState& state, bool force_recovery)
{
    // The same condition as in change_authenticated_password, so the dialog asks for a code when
    // that function will need one; both must be changed together.
    if (!force_recovery && state.current_bearer_token_is_verified()) {
        return PasswordChangeUiState{false, std::string(PASSWORD_CHANGE_DIRECT_MESSAGE)};
    }
    return PasswordChangeUiState{true, std::string(PASSWORD_CHANGE_SMS_MESSAGE)};
}

Value send_password_reset_sms(services::DesktopAuthClient& client, std::string_view phone)
{
    const std::string trimmed = base::strip(phone);
    if (!services::is_mainland_phone(trimmed)) {
        throw base::ValueError("invalid phone");
    }
    return client.send_sms(trimmed, "reset_password");
}

Value change_authenticated_password(services::DesktopAuthClient& client, const SignedInState& state,
                                    std::string_view phone, std::string_view code, std::string_view new_password,
                                    bool force_recovery)
{
    // Checked before either route is chosen, so a password that breaks the rule costs no request
    // and uses up no SMS code.
    const std::string password = validate_desktop_password(new_password);
    if (!force_recovery && state.current_bearer_token_is_verified()) {
        // If no token is held after all, control falls through to the SMS route.
        if (const std::optional<std::string> token = state.get_current_bearer_token()) {
            return client.set_password(*token, password);
        }
    }
    const std::string trimmed_phone = base::strip(phone);
    const std::string trimmed_code = base::strip(code);
    // The code stays text, so leading zeros survive: " 012345 " is sent as "012345".
    if (!services::is_mainland_phone(trimmed_phone) || !is_six_ascii_digits(trimmed_code)) {
        throw base::ValueError("invalid password reset verification");
    }
    return client.reset_password(trimmed_phone, trimmed_code, password);
}

} // namespace zedo::shell
