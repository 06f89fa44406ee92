// The account endpoints under /api/client/: SMS codes, SMS and password sign-in, password set and reset, the
// signed-in user and the nickname.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "accounts.h"
#include "endpoint_family.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

using nlohmann::json;

// Counted in UTF-8 bytes, not characters: 21 Chinese characters of three bytes each take 63 and
// fit, while 22 take 66 and are refused.
constexpr std::size_t kMaxNicknameBytes = 64;

// Accepts ASCII only, so the byte count at the end is also the character count. Punctuation and
// spaces are allowed but count as neither letter nor digit: "abcdefg1" passes, "abcdefgh" does
// not.
bool strong_password(const std::string& password)
{
    bool letter = false;
    bool digit = false;
    // The unsigned type matters: std::isalpha and std::isdigit are undefined for negative values,
    // which a plain char may hold.
    for (unsigned char c : password) {
        if (c > 127) return false;
        letter = letter || std::isalpha(c);
        digit = digit || std::isdigit(c);
    }
    return password.size() >= 8 && letter && digit;
}

// An empty result means the 400 reply has already been sent, so callers just return and must not
// write another one.
std::optional<std::string> phone_of(const json& body, httplib::Response& res)
{
    std::optional<std::string> phone = text_member(body, "phone");
    if (!phone || !valid_phone(*phone)) {
        send_error(res, 400, "invalid_phone", "手机号格式不正确");
        return std::nullopt;
    }
    return phone;
}

// Signing in comes first because it creates a missing account, so the profile read afterwards
// finds a user. This reply carries the token in its usable form; the state keeps only its hash.
void reply_signed_in(ServerContext& ctx, httplib::Response& res, const std::string& phone)
{
    const std::string token = sign_in(ctx, phone);
    json user;
    ctx.state.read([&](const json& state) { user = public_user(state, phone); });
    send_json(res, 200, {{"ok", true}, {"token", token}, {"user", user}});
}

void send_sms(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    auto phone = phone_of(*body, res);
    if (!phone) return;
    // A request without a purpose counts as a login. The purpose becomes part of the key the code
    // is stored under, so a login code cannot reset a password.
    const std::string purpose = text_member(*body, "purpose").value_or("login");
    if (purpose != "login" && purpose != "reset_password") {
        return send_error(res, 400, "invalid_purpose", "验证码用途不正确");
    }
    // Checked before a code is recorded, so an unregistered number starts no waiting period. Login
    // skips this check because signing in by SMS creates the account.
    if (purpose == "reset_password" && !account_exists(ctx, *phone)) {
        return send_error(res, 404, "account_not_found", "该手机号尚未注册");
    }
    // A value here means that nothing was recorded and gives the seconds left: 50 when the last
    // code was sent 10 seconds ago.
    if (auto wait = record_sms_code(ctx, *phone, purpose)) {
        res.set_header("Retry-After", std::to_string(*wait));
        return send_error(res, 429, "sms_too_frequent", "验证码发送过于频繁，请稍后再试");
    }
    // The code goes back as devCode, the way a development deployment of the service reports it; the client
    // must never pass it on.
    send_json(res, 200, {{"ok", true}, {"retryAfter", kSmsRetryAfterSeconds}, {"devCode", ctx.sms_code}});
}

void sms_login(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    auto phone = phone_of(*body, res);
    if (!phone) return;
    if (!consume_sms_code(ctx, *phone, "login", text_member(*body, "code").value_or(""))) {
        return send_error(res, 400, "invalid_code", "验证码错误或已过期");
    }
    reply_signed_in(ctx, res, *phone);
}

void password_login(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    auto phone = phone_of(*body, res);
    if (!phone) return;
    // An unknown number, an account without a password and a wrong password all end in this same
    // reply.
    if (!password_matches(ctx, *phone, text_member(*body, "password").value_or(""))) {
        return send_error(res, 400, "invalid_credentials", "手机号或密码错误");
    }
    reply_signed_in(ctx, res, *phone);
}

void set_password(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    // The account comes from the token, not from the body, so a caller can only set the password
    // of the account it is signed in to. A bad token is answered before the body is read.
    auto phone = authenticate(ctx, req, res);
    if (!phone) return;
    auto body = read_json_object(req, res);
    if (!body) return;
    const std::string password = text_member(*body, "password").value_or("");
    if (!strong_password(password)) {
        return send_error(res, 400, "weak_password", "密码至少8位，且必须同时包含字母和数字");
    }
    store_password(ctx, *phone, password);
    send_json(res, 200, {{"ok", true}});
}

void reset_password(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    auto phone = phone_of(*body, res);
    if (!phone) return;
    const std::string password = text_member(*body, "newPassword").value_or("");
    // Strength is checked before the code is consumed; in the other order a weak password would
    // use up the code and force the user to request a new one.
    if (!strong_password(password)) {
        return send_error(res, 400, "weak_password", "密码至少8位，且必须同时包含字母和数字");
    }
    if (!consume_sms_code(ctx, *phone, "reset_password", text_member(*body, "code").value_or(""))) {
        return send_error(res, 400, "invalid_code", "验证码错误或已过期");
    }
    store_password(ctx, *phone, password);
    send_json(res, 200, {{"ok", true}});
}

void get_me(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto phone = authenticate(ctx, req, res);
    if (!phone) return;
    json user;
    ctx.state.read([&](const json& state) { user = public_user(state, *phone); });
    send_json(res, 200, {{"ok", true}, {"user", user}});
}

void update_profile(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    auto phone = authenticate(ctx, req, res);
    if (!phone) return;
    auto body = read_json_object(req, res);
    if (!body) return;
    const std::string nickname = text_member(*body, "nickname").value_or("");
    if (nickname.empty() || nickname.size() > kMaxNicknameBytes) {
        return send_error(res, 400, "invalid_nickname", "昵称不能为空且不能过长");
    }
    json user;
    // The profile is taken inside the same update, so the reply shows the nickname just written.
    ctx.state.update([&](json& state) {
        state["accounts"]["users"][*phone]["nickname"] = nickname;
        user = public_user(state, *phone);
    });
    send_json(res, 200, {{"ok", true}, {"user", user}});
}

void install(httplib::Server& server, ServerContext& ctx)
{
    // Adapts a handler that needs the context to the two-argument form the server calls. The
    // context is captured by reference and must outlive the server; the handler pointer is copied,
    // so the routes do not depend on this local lambda.
    auto bind = [&ctx](void (*handler)(ServerContext&, const httplib::Request&, httplib::Response&)) {
        return [&ctx, handler](const httplib::Request& req, httplib::Response& res) { handler(ctx, req, res); };
    };
    server.Post("/api/client/auth/sms/send", bind(send_sms));
    server.Post("/api/client/auth/sms/login", bind(sms_login));
    server.Post("/api/client/auth/password/login", bind(password_login));
    server.Post("/api/client/auth/password/set", bind(set_password));
    server.Post("/api/client/auth/password/reset", bind(reset_password));
    server.Get("/api/client/me", bind(get_me));
    server.Post("/api/client/me/profile", bind(update_profile));
}

// Constructing this object at static initialisation hands install to the family registry; nothing
// in this source calls install directly.
const FamilyRegistration registration("accounts", install);

} // namespace
} // namespace zedo::dev_server
