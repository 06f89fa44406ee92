// The usage heartbeat endpoint /api/client/usage/heartbeat: checks the body and records every heartbeat with
// the account behind its token. Under /_dev/usage tests read the recorded heartbeats and clear them.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "accounts.h"
#include "endpoint_family.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

json& heartbeats(json& state)
{
    json& usage = state["usage"];
    if (!usage.is_array())
        usage = json::array();
    return usage;
}

// Whether the body is a heartbeat: instance_id and client_version texts, sequence an integer from 1, active
// a boolean and state "online" or "offline".
bool valid_heartbeat(const json& body)
{
    const auto member = [&body](const char* name) { return body.find(name); };
    const auto sequence = member("sequence");
    const auto active = member("active");
    const std::optional<std::string> instance = text_member(body, "instance_id");
    const std::optional<std::string> state = text_member(body, "state");
    return instance && !instance->empty() && text_member(body, "client_version") && sequence != body.end() &&
           sequence->is_number_integer() && sequence->get<long long>() >= 1 && active != body.end() &&
           active->is_boolean() && state && (*state == "online" || *state == "offline");
}

void receive(ServerContext& ctx, const Request& req, Response& res)
{
    const std::optional<std::string> account = authenticate(ctx, req, res);
    if (!account)
        return;
    const auto body = read_json_object(req, res);
    if (!body)
        return;
    if (!valid_heartbeat(*body))
        return send_error(res, 400, "invalid_heartbeat", "心跳格式不正确");
    json record = {{"phone", *account}};
    for (const char* name : {"instance_id", "sequence", "active", "state", "client_version"})
        record[name] = (*body)[name];
    ctx.state.update([&](json& state) { heartbeats(state).push_back(record); });
    send_json(res, 200, {{"ok", true}});
}

void report(ServerContext& ctx, Response& res)
{
    json reply = {{"ok", true}};
    ctx.state.update([&](json& state) { reply["heartbeats"] = heartbeats(state); });
    send_json(res, 200, reply);
}

void clear(ServerContext& ctx, Response& res)
{
    ctx.state.update([&](json& state) { state["usage"] = json::array(); });
    send_json(res, 200, {{"ok", true}});
}

void install(httplib::Server& server, ServerContext& ctx)
{
    server.Post("/api/client/usage/heartbeat", [&ctx](const Request& req, Response& res) { receive(ctx, req, res); });
    server.Get("/_dev/usage", [&ctx](const Request&, Response& res) { report(ctx, res); });
    server.Delete("/_dev/usage", [&ctx](const Request&, Response& res) { clear(ctx, res); });
}

const FamilyRegistration registration("usage", install);

} // namespace
} // namespace zedo::dev_server
