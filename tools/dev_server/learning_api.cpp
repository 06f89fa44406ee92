// The learning-record endpoint /api/client/learning-events: accepts batches of learning records for the
// signed-in account, stores each event id once, refuses records the contract refuses or that name another
// account, and counts what it received. Under /_dev/learning-events tests read those counts and can make the
// server refuse chosen ids.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "accounts.h"
#include "base/errors.h"
#include "base/json.h"
#include "endpoint_family.h"
#include "http_json.h"
#include "services/learning/learning_records.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// Seconds since the Unix epoch with their fraction: a double duration keeps the part that a cast
// to whole seconds would drop.
double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Gives the learning record inside `state`, creating it on first use. The reference points into
// `state`, so callers use it only inside the update callback that handed them the state.
json& learning_state(json& state)
{
    json& learning = state["learning"];
    // operator[] inserts null for a missing key, and null is not an object, so the first call
    // fills in the full set of members. The handlers read the counters as numbers without checking
    // them and rely on this. An object already present is left as it is, so a member added to this
    // list does not appear in an older state.
    if (!learning.is_object()) {
        learning = {{"events", json::object()},
                    {"refused", json::object()},
                    {"received", 0},
                    {"accepted", 0},
                    {"duplicate", 0},
                    {"rejected", 0},
                    {"requests", 0},
                    {"resent", json::object()},
                    {"last_body_bytes", 0}};
    }
    return learning;
}

// The events of a request body, or nothing (after answering 400 or 413) when the body is not a valid batch.
std::optional<base::Value::Items> read_events(const Request& req, Response& res)
{
    // The size is checked before parsing, so an oversized body costs no parse. A body of exactly
    // MAX_BODY_BYTES still passes.
    if (req.body.size() > services::MAX_BODY_BYTES) {
        send_error(res, 413, "payload_too_large", "请求内容过大");
        return std::nullopt;
    }
    base::Value body;
    try {
        body = base::json::parse(req.body);
    } catch (const base::Error&) {
        send_error(res, 400, "invalid_request", "请求格式不正确");
        return std::nullopt;
    }
    const base::Value* events = body.is_map() ? body.get("events") : nullptr;
    // An empty list passes: the reply then holds three empty lists and the request is still
    // counted.
    if (events == nullptr || !events->is_list() || events->items().size() > services::MAX_BATCH) {
        send_error(res, 400, "invalid_events", "学习记录格式不正确");
        return std::nullopt;
    }
    return events->items();
}

// Gives empty text when the event is no map or has no text id. receive() asks for the id before
// validation, so a malformed record is still listed among the rejected ones, with an empty id.
std::string event_id_of(const base::Value& event)
{
    const base::Value* id = event.is_map() ? event.get("event_id") : nullptr;
    return id != nullptr && id->is_text() ? id->as_text() : std::string();
}

// Why the server refuses one record, or empty text when it takes it.
std::string refusal(const json& learning, const base::Value& event, const std::string& account, double now)
{
    // The order decides which code is reported: first the contract, then the account, last the ids
    // that tests chose. The text of the ValueError itself becomes the code in the reply. The
    // account is read without a null check, which relies on validate_event having accepted the
    // record.
    try {
        const base::Value record = services::validate_event(event, now);
        if (record.get("account")->as_text() != account)
            return "account_mismatch";
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return learning["refused"].contains(event_id_of(event)) ? "refused" : "";
}

void receive(ServerContext& ctx, const Request& req, Response& res)
{
    const std::optional<std::string> account = authenticate(ctx, req, res);
    if (!account)
        return;
    const std::optional<base::Value::Items> events = read_events(req, res);
    if (!events)
        return;
    json accepted = json::array();
    json duplicate = json::array();
    json rejected = json::array();
    // One time for the whole batch, so that each of its records is judged against the same moment.
    const double now = now_seconds();
    ctx.state.update([&](json& state) {
        json& learning = learning_state(state);
        // Reached only after authentication and read_events() succeed, so a request refused by
        // either leaves all counters alone.
        learning["requests"] = learning["requests"].get<long long>() + 1;
        learning["last_body_bytes"] = req.body.size();
        for (const base::Value& event : *events) {
            const std::string id = event_id_of(event);
            learning["received"] = learning["received"].get<long long>() + 1;
            // Refusal is tested before duplication, so an id that is already stored and later put
            // on the refused list comes back as rejected, not as duplicate.
            if (const std::string code = refusal(learning, event, *account, now); !code.empty()) {
                rejected.push_back({{"event_id", id}, {"code", code}});
            } else if (learning["events"].contains(id)) {
                // Ids stored earlier in this same loop count too: a batch with one new valid id
                // twice gives it once in accepted and once in duplicate, and raises its resent
                // count by 1.
                duplicate.push_back(id);
                learning["resent"][id] = learning["resent"].value(id, 0) + 1;
            } else {
                learning["events"][id] = *account;
                accepted.push_back(id);
            }
        }
        // Each event went into exactly one of the three lists, so received stays the sum of
        // accepted, duplicate and rejected. Five events of which three are new, one is repeated
        // and one is refused add 3, 1 and 1.
        learning["accepted"] = learning["accepted"].get<long long>() + static_cast<long long>(accepted.size());
        learning["duplicate"] = learning["duplicate"].get<long long>() + static_cast<long long>(duplicate.size());
        learning["rejected"] = learning["rejected"].get<long long>() + static_cast<long long>(rejected.size());
    });
    send_json(res, 200, {{"ok", true}, {"accepted", accepted}, {"duplicate", duplicate}, {"rejected", rejected}});
}

void report(ServerContext& ctx, Response& res)
{
    json reply = {{"ok", true}};
    // Reading goes through update() as well, because learning_state() may have to create the
    // record first.
    ctx.state.update([&](json& state) {
        const json& learning = learning_state(state);
        json ids = json::array();
        for (const auto& entry : learning["events"].items())
            ids.push_back(entry.key());
        for (const char* key :
             {"received", "accepted", "duplicate", "rejected", "requests", "resent", "last_body_bytes"}) {
            reply[key] = learning[key];
        }
        reply["event_ids"] = ids;
    });
    send_json(res, 200, reply);
}

// Adds to the ids refused so far and takes none away; an id stays refused for later batches.
// Entries that are not text are skipped without an error.
void refuse_ids(ServerContext& ctx, const Request& req, Response& res)
{
    auto body = read_json_object(req, res);
    if (!body)
        return;
    const auto ids = body->find("event_ids");
    if (ids == body->end() || !ids->is_array()) {
        return send_error(res, 400, "invalid_request", "event_ids must be a list");
    }
    ctx.state.update([&](json& state) {
        for (const json& id : *ids) {
            if (id.is_string())
                learning_state(state)["refused"][id.get<std::string>()] = true;
        }
    });
    send_json(res, 200, {{"ok", true}});
}

void install(httplib::Server& server, ServerContext& ctx)
{
    server.Post("/api/client/learning-events", [&ctx](const Request& req, Response& res) { receive(ctx, req, res); });
    server.Get("/_dev/learning-events", [&ctx](const Request&, Response& res) { report(ctx, res); });
    server.Post("/_dev/learning-events/refuse",
                [&ctx](const Request& req, Response& res) { refuse_ids(ctx, req, res); });
}

// Hands install() to the registry; serve() in main.cpp then calls the install function of each
// registered family.
const FamilyRegistration registration("learning", install);

} // namespace
} // namespace zedo::dev_server
