#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::services {

/// The message of code "network_error": the request did not complete or its reply could not be read.
inline constexpr std::string_view NETWORK_MESSAGE = "网络连接失败，请检查网络后重试";
/// The message of code "server_error": the server's reply was unusable.
inline constexpr std::string_view SERVER_MESSAGE = "服务暂时不可用，请稍后重试";

/// The one error of every account-bound request: a stable `code` for programs, a Chinese `message` shown to
/// the user unchanged (also the error's own text) and the HTTP status when the failure came with one.
class AuthClientError : public base::UserFacingError {
public:
    AuthClientError(std::string code, const std::string& message, std::optional<int> status = std::nullopt)
        : base::UserFacingError(std::move(code), message), m_status(status)
    {
    }

    /// The Chinese message for the user (the same text as what()).
    std::string message() const { return what(); }
    /// The HTTP error status, or nothing when the failure did not come with one.
    std::optional<int> status() const { return m_status; }

    /// "network_error" with NETWORK_MESSAGE and no status.
    static AuthClientError network_error();
    /// "server_error" with SERVER_MESSAGE and the given status.
    static AuthClientError server_error(std::optional<int> status = std::nullopt);

private:
    std::optional<int> m_status;
};

/// Whether the error says that the server no longer accepts the bearer token: status 401, or one of the codes
/// "token_expired", "token_invalid", "invalid_token", "unauthorized".
bool is_token_error(const AuthClientError& error);

} // namespace zedo::services
