#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "shell/user_store.h"

namespace zedo::services {
class AuthClientError;
class DesktopAuthClient;
class TokenVault;
} // namespace zedo::services

namespace zedo::shell {

class SignedInState;

/// The failure text of a sign-out whose token file could not be deleted.
inline constexpr std::string_view LOGOUT_FAILED_MESSAGE = "退出登录失败，请稍后重试";
/// The password rule, also the text of the error that `validate_desktop_password` raises.
inline constexpr std::string_view PASSWORD_RULE_MESSAGE = "密码至少8位，且必须同时包含字母和数字";
inline constexpr std::string_view PASSWORD_CHANGE_DIRECT_MESSAGE = "当前登录状态有效，可直接修改密码。";
inline constexpr std::string_view PASSWORD_CHANGE_SMS_MESSAGE = "为了确保是本人操作，请先完成手机短信验证。";
/// What the sign-in dialog shows when a sign-in that succeeded on the server cannot be stored here.
inline constexpr std::string_view LOGIN_SAVE_FAILED_MESSAGE = "登录信息保存失败，请稍后重试";

/// The `user` of an account reply with `phone` trimmed. Throws services::AuthClientError "server_error"
/// unless the reply is a map whose `ok` is exactly true and whose user has a mainland mobile number.
base::Value _safe_authenticated_user(const base::Value& response);

/// Whether the error marks a bearer token that the server no longer accepts.
bool _token_error(const services::AuthClientError& error);

/// Restores a remembered sign-in at the first subject opening (blocks on the network; run on a worker).
/// Gives the current user, or nothing when there is no remembered or accepted token (see the sign-in state's
/// lifecycle: a rejected token removes the remembered sign-in completely; offline keeps it unverified).
/// Throws base::FileSystemError when the confirmed user cannot be cached; the in-memory token is then dropped
/// unless the cache already names that user.
std::optional<LocalUserProfile> restore_authenticated_session(services::DesktopAuthClient& client,
                                                              const services::TokenVault& vault,
                                                              SignedInState& state);

/// The result of `logout_authenticated_user`: ok, or not ok with LOGOUT_FAILED_MESSAGE.
struct LogoutResult {
    bool ok = true;
    std::string message;
};

/// Signs out: deletes the token file first (on failure nothing else changes), then forgets the token and
/// the current number. The server is not told.
LogoutResult logout_authenticated_user(const services::TokenVault& vault, SignedInState& state);

/// Changes the nickname on the server (trimmed; base::ValueError "nickname is required" when empty, before
/// any request), caches the returned user and gives the new current user.
LocalUserProfile update_authenticated_nickname(services::DesktopAuthClient& client, const std::string& token,
                                               std::string_view nickname, SignedInState& state);

/// Stores a successful sign-in reply: with `remember` the token file is cleared first, then the user cached
/// and the token saved; without it the file is cleared and the user cached. The token is then held in memory
/// as verified. On any failure the in-memory token is cleared, no other user's token is left in the file, and
/// the error propagates (the dialog then shows LOGIN_SAVE_FAILED_MESSAGE and reopens its flow). Gives the
/// signed-in number.
std::string store_successful_sign_in(const base::Value& reply, bool remember, const services::TokenVault& vault,
                                     SignedInState& state);

/// Gives `password` when it follows the rule: at least 8 characters, an ASCII letter and an ASCII digit, and
/// nothing above code point 127. Throws base::ValueError with PASSWORD_RULE_MESSAGE otherwise.
std::string validate_desktop_password(std::string_view password);

/// What the password dialog asks for: SMS verification unless a verified token is held and recovery is not
/// forced, with the matching description.
struct PasswordChangeUiState {
    bool requires_sms = true;
    std::string description;
};
PasswordChangeUiState password_change_ui_state(const SignedInState& state, bool force_recovery = false);

/// Sends the code that proves the owner before a password reset (purpose "reset_password"). Throws
/// base::ValueError "invalid phone" for a number that is not a mainland mobile number.
base::Value send_password_reset_sms(services::DesktopAuthClient& client, std::string_view phone);

/// Changes the password: with a verified token (and no forced recovery) directly with the token; otherwise
/// with the trimmed number and 6-digit SMS code (base::ValueError "invalid password reset verification").
base::Value change_authenticated_password(services::DesktopAuthClient& client, const SignedInState& state,
                                          std::string_view phone, std::string_view code,
                                          std::string_view new_password, bool force_recovery = false);

} // namespace zedo::shell
