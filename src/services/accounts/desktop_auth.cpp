/*
 * Turns each account call into one JSON request over HTTPS, and its reply into a value or an
 * AuthClientError. The endpoint methods choose the HTTP method, path, payload and token; _request
 * sends them through the opener and then checks the status, the JSON shape and the "ok" member, in
 * that order. Replies outside 2xx go to throw_http_error_status, where a subclass may throw its
 * own error first. A successful reply loses its devCode members before the caller sees it.
 */
#include "services/accounts/desktop_auth.h"

#include "base/json.h"
#include "platform/https_client.h"
#include "services/sync_config.h"

namespace zedo::services {
namespace {

using base::Value;

// The server's own code and message, when both are non-empty texts.
std::optional<AuthClientError> server_error_of(const Value& body, std::optional<int> status)
{
    if (!body.is_map()) {
        return std::nullopt;
    }
    const Value* code = body.get("code");
    const Value* message = body.get("message");
    // Half a pair is not used: a code without a message, or the reverse, makes the callers fall
    // back to the generic server error.
    if (code == nullptr || message == nullptr || !code->is_text() || !message->is_text() ||
        code->as_text().empty() || message->as_text().empty()) {
        return std::nullopt;
    }
    return AuthClientError(code->as_text(), message->as_text(), status);
}

Value parse_body(const std::string& body)
{
    base::json::ParseOptions options;
    options.max_bytes = kMaxAccountReplyBytes;
    return base::json::parse(body, options);
}

std::string payload_text(const Value& payload)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    return base::json::dumps(payload, style);
}

} // namespace

Value strip_dev_code(const Value& value)
{
    if (value.is_map()) {
        base::Map cleaned;
        for (const base::MapEntry& entry : value.as_map()) {
            // Keys need not be texts, so the type is tested before as_text().
            if (entry.key.is_text() && entry.key.as_text() == "devCode") {
                continue;
            }
            cleaned.set(entry.key, strip_dev_code(entry.value));
        }
        return Value(std::move(cleaned));
    }
    if (value.is_sequence()) {
        Value::Items items;
        for (const Value& item : value.items()) {
            items.push_back(strip_dev_code(item));
        }
        // The copy keeps the kind of its input: a list stays a list, any other sequence becomes a
        // tuple.
        return value.is_list() ? Value::list(std::move(items)) : Value::tuple(std::move(items));
    }
    return value;
}

DesktopAuthClient::DesktopAuthClient(std::optional<std::string> base_url,
                                     std::shared_ptr<platform::HttpsOpener> opener, std::chrono::milliseconds timeout)
    : m_base_url(base_url ? normalize_api_base_url(*base_url) : api_base_url()), m_opener(std::move(opener)),
      m_timeout(timeout)
{
    // Trailing slashes collapse into exactly one, so that the path is always added after a single "/".
    while (!m_base_url.empty() && m_base_url.back() == '/') {
        m_base_url.pop_back();
    }
    m_base_url += '/';
    if (!m_opener) {
        m_opener = std::make_shared<platform::CurlHttpsOpener>();
    }
}

// Returning normally passes the reply on to the generic handling; an override takes over by
// throwing.
void DesktopAuthClient::_raise_for_error_reply(int, const Value&) const {}

void DesktopAuthClient::throw_http_error_status(const platform::HttpResponse& response) const
{
    const int status = static_cast<int>(response.status);
    std::optional<Value> body;
    try {
        body = parse_body(response.body);
    } catch (const base::Error&) {
        // An unreadable error body is the generic server failure below.
    }
    // The hook runs only for a body that parsed, but that can be any JSON value, so an override
    // must check for a map itself.
    if (body) {
        _raise_for_error_reply(status, *body);
    }
    // A 400 reply with a usable code and message keeps both; a 400 reply with an HTML page becomes
    // "server_error". Both carry status 400.
    throw (body ? server_error_of(*body, status) : std::nullopt).value_or(AuthClientError::server_error(status));
}

Value DesktopAuthClient::_request(std::string_view method, std::string_view path, const std::optional<Value>& payload,
                                  const std::string& token) const
{
    platform::HttpRequest request;
    request.method = std::string(method);
    // The base address already ends in "/", so a path such as "/api/client/me" must lose its own
    // slash to avoid a double one.
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    request.url = m_base_url + std::string(path);
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    request.bearer_token = token;
    request.timeout = m_timeout;
    // Connecting may not take longer than the whole request: a short time-out lowers the request's
    // preset connect limit, a long one leaves it as it is.
    request.connect_timeout = std::min(m_timeout, request.connect_timeout);
    request.max_response_bytes = kMaxAccountReplyBytes;
    platform::HttpResponse response;
    try {
        if (payload) {
            request.body = payload_text(*payload);
        }
        response = m_opener->send(request);
    } catch (const std::exception&) {
        // Connection, time-out, TLS, refused redirect, over-long reply or a payload that cannot be written.
        throw AuthClientError::network_error();
    }
    if (response.status < 200 || response.status >= 300) {
        throw_http_error_status(response);
    }
    Value body;
    try {
        body = parse_body(response.body);
    } catch (const base::Error&) {
        // No status is given, because the HTTP status itself was a success.
        throw AuthClientError::server_error();
    }
    if (!body.is_map()) {
        throw AuthClientError::server_error();
    }
    const Value* ok = body.get("ok");
    // A missing "ok" counts as failure. The error carries no status, so is_token_error() can
    // recognise it only by its code.
    if (ok == nullptr || !base::truthy(*ok)) {
        throw server_error_of(body, std::nullopt).value_or(AuthClientError::server_error());
    }
    return strip_dev_code(body);
}

Value DesktopAuthClient::send_sms(const std::string& phone, const std::string& purpose)
{
    return _request("POST", "/api/client/auth/sms/send", Value(base::Map{{"phone", phone}, {"purpose", purpose}}));
}

Value DesktopAuthClient::sms_login(const std::string& phone, const std::string& code)
{
    return _request("POST", "/api/client/auth/sms/login", Value(base::Map{{"phone", phone}, {"code", code}}));
}

Value DesktopAuthClient::password_login(const std::string& phone, const std::string& password)
{
    return _request("POST", "/api/client/auth/password/login",
                    Value(base::Map{{"phone", phone}, {"password", password}}));
}

Value DesktopAuthClient::set_password(const std::string& token, const std::string& password)
{
    return _request("POST", "/api/client/auth/password/set", Value(base::Map{{"password", password}}), token);
}

Value DesktopAuthClient::reset_password(const std::string& phone, const std::string& code,
                                        const std::string& new_password)
{
    // No bearer token is sent: the phone and the code stand in for a signed-in session.
    return _request("POST", "/api/client/auth/password/reset",
                    Value(base::Map{{"phone", phone}, {"code", code}, {"newPassword", new_password}}));
}

Value DesktopAuthClient::get_me(const std::string& token)
{
    // With std::nullopt the request body is left unset, though the Content-Type header is still
    // sent.
    return _request("GET", "/api/client/me", std::nullopt, token);
}

Value DesktopAuthClient::update_profile(const std::string& token, const std::string& nickname)
{
    return _request("POST", "/api/client/me/profile", Value(base::Map{{"nickname", nickname}}), token);
}

} // namespace zedo::services
