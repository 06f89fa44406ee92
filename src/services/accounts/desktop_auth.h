#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/login_flow.h"

namespace zedo::platform {
class HttpsOpener;
struct HttpResponse;
}

namespace zedo::services {

/// The largest account reply body read; a longer one fails like a reply that could not be read.
inline constexpr std::size_t kMaxAccountReplyBytes = 1u << 20;
/// The default time-out of one request.
inline constexpr std::chrono::seconds kDefaultAccountTimeout{8};

/// Removes every member named "devCode" from `value`, in nested maps and in maps inside lists.
base::Value strip_dev_code(const base::Value& value);

/// The synchronous JSON client of the account API under /api/client/. Every call blocks until its reply is
/// read or the time-out passes, so callers run it on worker threads. It keeps no session: calls that act for
/// the account are handed the bearer token. It has no mutable state, so several threads may share one.
class DesktopAuthClient : public LoginClient {
public:
    /// `base_url` defaults to `api_base_url()` and is normalised (base::ValueError when it is not a plain
    /// https address); `opener` defaults to the platform's HTTPS client with KARVO_CA_FILE honoured.
    explicit DesktopAuthClient(std::optional<std::string> base_url = std::nullopt,
                               std::shared_ptr<platform::HttpsOpener> opener = nullptr,
                               std::chrono::milliseconds timeout = kDefaultAccountTimeout);

    /// POST auth/sms/send {phone, purpose}; the reply may carry `retryAfter`.
    base::Value send_sms(const std::string& phone, const std::string& purpose = "login") override;
    /// POST auth/sms/login {phone, code}; the reply carries `token` and `user`.
    base::Value sms_login(const std::string& phone, const std::string& code) override;
    /// POST auth/password/login {phone, password}; the reply carries `token` and `user`.
    base::Value password_login(const std::string& phone, const std::string& password) override;
    /// POST auth/password/set {password} with the bearer token.
    base::Value set_password(const std::string& token, const std::string& password);
    /// POST auth/password/reset {phone, code, newPassword}.
    base::Value reset_password(const std::string& phone, const std::string& code, const std::string& new_password);
    /// GET me with the bearer token; the reply carries `user`.
    base::Value get_me(const std::string& token);
    /// POST me/profile {nickname} with the bearer token; the reply carries `user`.
    base::Value update_profile(const std::string& token, const std::string& nickname);

    /// One request to `path` under the base address (a leading "/" is ignored): the transport of every
    /// account-bound request. `payload`, when given, is sent as JSON; `token`, when not empty, as the bearer.
    /// Returns the reply object without its devCode members, or throws AuthClientError.
    base::Value _request(std::string_view method, std::string_view path,
                         const std::optional<base::Value>& payload = std::nullopt, const std::string& token = {}) const;

    const std::string& base_url() const { return m_base_url; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

protected:
    /// Sees the JSON body of every HTTP error reply before the generic handling, so that a client of one
    /// endpoint family can raise a more specific error for it. The default raises nothing.
    virtual void _raise_for_error_reply(int status, const base::Value& body) const;

private:
    [[noreturn]] void throw_http_error_status(const platform::HttpResponse& response) const;

    std::string m_base_url;
    std::shared_ptr<platform::HttpsOpener> m_opener;
    std::chrono::milliseconds m_timeout;
};

} // namespace zedo::services
