#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zedo::dev_server {

/// The content type of every JSON reply. The charset parameter also keeps the HTTP library from compressing
/// replies on its own, so that gzip happens only when a fault switch asks for it.
inline constexpr const char* kJsonType = "application/json; charset=utf-8";

/// Answers with `value` as UTF-8 JSON (non-ASCII characters written as they are).
void send_json(httplib::Response& res, int status, const nlohmann::json& value);

/// Answers with an error body {"ok": false, "code": ..., "message": ...}.
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message);

/// The request body as a JSON object. Answers 400 and gives nothing when the body is not one.
std::optional<nlohmann::json> read_json_object(const httplib::Request& req, httplib::Response& res);

/// The text member `key` of `body`, or nothing when it is missing or not text.
std::optional<std::string> text_member(const nlohmann::json& body, const char* key);

/// The token of an "Authorization: Bearer ..." header, or empty text.
std::string bearer_token(const httplib::Request& req);

/// Whether the request came from this machine's loopback address.
bool from_loopback(const httplib::Request& req);

} // namespace zedo::dev_server
