// The mock-exam settings endpoint GET /api/client/mock-exam-settings?subject_code=CODE: answers
// {"ok": true, "schema_version": 1, "subject": TEMPLATE} with the template published for the subject, or 404
// `no_mock_exam_settings` when none is. Under /_dev/mock-exam-settings tests publish a template, or a raw body
// that is sent exactly as given, and read how the client asked.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "endpoint_family.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

json& family_state(json& state)
{
    json& family = state["mock_exam_settings"];
    if (!family.is_object())
        family = {{"published", json::object()}, {"requests", json::array()}};
    return family;
}

void answer(ServerContext& ctx, const Request& req, Response& res)
{
    const std::string code = req.get_param_value("subject_code");
    json published;
    ctx.state.update([&](json& state) {
        json& family = family_state(state);
        family["requests"].push_back({{"subject_code", code},
                                      {"accept", req.get_header_value("Accept")},
                                      {"cache_control", req.get_header_value("Cache-Control")}});
        const auto found = family["published"].find(code);
        if (found != family["published"].end())
            published = *found;
    });
    if (published.is_null())
        return send_error(res, 404, "no_mock_exam_settings", "该科目没有考试配置");
    if (published.contains("raw"))
        return res.set_content(published["raw"].get<std::string>(), "application/json");
    send_json(res, 200, {{"ok", true}, {"schema_version", 1}, {"subject", published["subject"]}});
}

// {"subject_code", "subject"} publishes a template; {"subject_code", "raw"} a body sent as it is; without
// either the subject's publication is withdrawn.
void publish(ServerContext& ctx, const Request& req, Response& res)
{
    const auto body = read_json_object(req, res);
    if (!body)
        return;
    const std::optional<std::string> code = text_member(*body, "subject_code");
    if (!code)
        return send_error(res, 400, "invalid_request", "缺少 subject_code");
    json entry = json::object();
    if (body->contains("raw") && (*body)["raw"].is_string())
        entry["raw"] = (*body)["raw"];
    else if (body->contains("subject"))
        entry["subject"] = (*body)["subject"];
    ctx.state.update([&](json& state) {
        json& published = family_state(state)["published"];
        if (entry.empty())
            published.erase(*code);
        else
            published[*code] = entry;
    });
    send_json(res, 200, {{"ok", true}});
}

void report(ServerContext& ctx, Response& res)
{
    json reply = {{"ok", true}};
    ctx.state.update([&](json& state) { reply["requests"] = family_state(state)["requests"]; });
    send_json(res, 200, reply);
}

void install(httplib::Server& server, ServerContext& ctx)
{
    server.Get("/api/client/mock-exam-settings", [&ctx](const Request& req, Response& res) { answer(ctx, req, res); });
    server.Get("/_dev/mock-exam-settings", [&ctx](const Request&, Response& res) { report(ctx, res); });
    server.Post("/_dev/mock-exam-settings", [&ctx](const Request& req, Response& res) { publish(ctx, req, res); });
}

const FamilyRegistration registration("mock_exam_settings", install);

} // namespace
} // namespace zedo::dev_server
