#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "endpoint_family.h"

namespace zedo::dev_server {

/// The account records of the server, kept under the "accounts" member of the state: users by phone number,
/// bearer tokens by their SHA-256 (a state file never holds a usable token) and the pending SMS codes.
/// Other families use `authenticate` to learn which account a request acts for.

/// How long a bearer token lives unless it is expired on demand.
inline constexpr long long kTokenLifetimeSeconds = 7 * 24 * 3600;
/// How long an SMS code may be used, and how long until another one may be requested.
inline constexpr long long kSmsCodeLifetimeSeconds = 300;
inline constexpr long long kSmsRetryAfterSeconds = 60;

/// Whether `phone` is an 11-digit mainland mobile number.
bool valid_phone(const std::string& phone);

/// The phone number of the account whose bearer token came with the request. When the token is missing,
/// unknown or expired it answers 401 with "unauthorized", "token_invalid" or "token_expired" and gives nothing.
std::optional<std::string> authenticate(ServerContext& ctx, const httplib::Request& req, httplib::Response& res);

/// The public profile of an account: {"phone": ..., "nickname": ...}.
nlohmann::json public_user(const nlohmann::json& state, const std::string& phone);

/// Creates the account when it does not exist (nickname null).
void create_account(ServerContext& ctx, const std::string& phone);

/// Creates the account when it does not exist and issues a new bearer token for it.
std::string sign_in(ServerContext& ctx, const std::string& phone);

/// Records a fresh SMS code for (phone, purpose). Gives the seconds to wait instead when one was sent less
/// than kSmsRetryAfterSeconds ago.
std::optional<long long> record_sms_code(ServerContext& ctx, const std::string& phone, const std::string& purpose);

/// Uses up the SMS code of (phone, purpose) when `code` matches it and it has not expired.
bool consume_sms_code(ServerContext& ctx, const std::string& phone, const std::string& purpose,
                      const std::string& code);

/// Whether the account exists.
bool account_exists(ServerContext& ctx, const std::string& phone);

/// Stores a new password for the account (salted PBKDF2, never the password itself).
void store_password(ServerContext& ctx, const std::string& phone, const std::string& password);

/// Whether the account exists, has a password and `password` is it.
bool password_matches(ServerContext& ctx, const std::string& phone, const std::string& password);

/// Makes every token of one account (or of all accounts when `phone` is empty) expired; gives how many.
int expire_tokens(ServerContext& ctx, const std::string& phone);

} // namespace zedo::dev_server
