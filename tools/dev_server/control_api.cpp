// The control endpoints under /_dev/, through which tests and the demo switch faults on and off, expire tokens,
// seed accounts and read what clients sent. They answer only requests from the loopback address and are never
// subject to faults themselves.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "accounts.h"
#include "endpoint_family.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

using nlohmann::json;
using httplib::Request;
using httplib::Response;

// The catch covers both a description that fault_from_json refuses and a table that is already
// full; the exception text becomes the message of the 400 reply.
void add_fault(ServerContext& ctx, const Request& req, Response& res)
{
    auto body = read_json_object(req, res);
    // read_json_object has already written the 400 reply when it returns nothing, so the handlers
    // just leave.
    if (!body) return;
    try {
        ctx.faults.add(fault_from_json(*body));
    } catch (const std::exception& error) {
        return send_error(res, 400, "invalid_fault", error.what());
    }
    send_json(res, 200, {{"ok", true}, {"faults", ctx.faults.list()}});
}

void expire(ServerContext& ctx, const Request& req, Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    // A missing or non-text phone does not refuse the request; it is passed on as an empty string.
    const int count = expire_tokens(ctx, text_member(*body, "phone").value_or(""));
    send_json(res, 200, {{"ok", true}, {"expired", count}});
}

// The phone is checked before anything is stored. The account is then created before its password
// and nickname are set, and the reply is read back from the state afterwards, so it shows the
// stored result.
void seed_user(ServerContext& ctx, const Request& req, Response& res)
{
    auto body = read_json_object(req, res);
    if (!body) return;
    const std::string phone = text_member(*body, "phone").value_or("");
    if (!valid_phone(phone)) {
        return send_error(res, 400, "invalid_phone", "手机号格式不正确");
    }
    create_account(ctx, phone);
    if (auto password = text_member(*body, "password")) {
        store_password(ctx, phone, *password);
    }
    // The nickname is copied as it came, whatever its JSON type, and an absent one leaves the
    // account's value alone.
    ctx.state.update([&](json& state) {
        if (body->contains("nickname")) {
            state["accounts"]["users"][phone]["nickname"] = (*body)["nickname"];
        }
    });
    json user;
    ctx.state.read([&](const json& state) { user = public_user(state, phone); });
    send_json(res, 200, {{"ok", true}, {"user", user}});
}

// The handlers keep a reference to ctx, so it must outlive the server.
void install(httplib::Server& server, ServerContext& ctx)
{
    server.Get("/_dev/health", [](const Request&, Response& res) { send_json(res, 200, {{"ok", true}}); });
    server.Get("/_dev/faults", [&ctx](const Request&, Response& res) {
        send_json(res, 200, {{"ok", true}, {"faults", ctx.faults.list()}});
    });
    server.Post("/_dev/faults", [&ctx](const Request& req, Response& res) { add_fault(ctx, req, res); });
    server.Delete("/_dev/faults", [&ctx](const Request& req, Response& res) {
        // Without a path parameter the value is an empty string, which makes FaultTable::clear
        // remove every fault.
        ctx.faults.clear(req.get_param_value("path"));
        send_json(res, 200, {{"ok", true}});
    });
    server.Post("/_dev/tokens/expire", [&ctx](const Request& req, Response& res) { expire(ctx, req, res); });
    server.Post("/_dev/users", [&ctx](const Request& req, Response& res) { seed_user(ctx, req, res); });
    server.Get("/_dev/requests", [&ctx](const Request&, Response& res) {
        send_json(res, 200, {{"ok", true}, {"requests", ctx.log.list()}});
    });
    server.Delete("/_dev/requests", [&ctx](const Request&, Response& res) {
        ctx.log.clear();
        send_json(res, 200, {{"ok", true}});
    });
    server.Post("/_dev/reset", [&ctx](const Request&, Response& res) {
        ctx.state.reset();
        ctx.faults.clear();
        // before_route adds this request to the log before the handler runs, so the clear comes
        // after that entry.
        ctx.log.clear();
        send_json(res, 200, {{"ok", true}});
    });
}

// Constructing this object at start-up is what makes the routes known. Nothing refers to it by
// name, so a linker that takes this file from a static library may leave it out.
const FamilyRegistration registration("control", install);

} // namespace
} // namespace zedo::dev_server
