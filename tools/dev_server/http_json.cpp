/*
 * Gives endpoint code a common form for JSON replies and errors, and helpers that read bodies,
 * text members, bearer tokens and the sender's address. The body and member readers return nothing
 * for unusable input instead of throwing.
 */
#include "http_json.h"

namespace zedo::dev_server {

void send_json(httplib::Response& res, int status, const nlohmann::json& value)
{
    res.status = status;
    // Invalid UTF-8 in state written by a client is replaced rather than failing the reply.
    res.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    send_json(res, status, {{"ok", false}, {"code", code}, {"message", message}});
}

std::optional<nlohmann::json> read_json_object(const httplib::Request& req, httplib::Response& res)
{
    // With exceptions off, malformed input gives a discarded value that is not an object, so one
    // test refuses both broken JSON and valid arrays or numbers.
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        send_error(res, 400, "invalid_request", "请求格式不正确");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> text_member(const nlohmann::json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::string bearer_token(const httplib::Request& req)
{
    static const std::string prefix = "Bearer ";
    const std::string header = req.get_header_value("Authorization");
    // A header shorter than the prefix simply compares unequal. The match is case-sensitive, so
    // "bearer " yields an empty token.
    if (header.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    return header.substr(prefix.size());
}

bool from_loopback(const httplib::Request& req)
{
    // The last form is how a dual-stack IPv6 socket shows an IPv4 loopback client.
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

} // namespace zedo::dev_server
