// The device and content API of catalogue synchronisation under /app/: guest authentication for a device id,
// the manifest, the full snapshot, pages of changes, the device learning events and the content-addressed
// images under /assets/uploads/sync/. Every reply is the envelope {code, message, data}. Under /_dev/sync tests
// publish a catalogue, add changes, add images, expire old change cursors or the guest tokens, refuse chosen
// events and read what the server holds.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "endpoint_family.h"
#include "http_json.h"
#include "services/sync/sync_client.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// Pairs each snapshot group with the entity type that keys `entities`. Both publish and
// snapshot_of walk this table, so a new type needs a row here to be published or to show up in a
// snapshot.
constexpr const char* kGroups[][2] = {{"subjects", "subject"}, {"classes", "class"}, {"topics", "topic"}};
constexpr const char* kServerTime = "2026-01-01T00:00:00Z";

// Everything the synchronisation endpoints remember. Handlers take the mutex before touching a
// field, while guest_authorised, snapshot_of, manifest_of, publish and add_change expect it to be
// held already and must not lock it again, as it is not recursive. `changes` stays in rising
// cursor order, which paging relies on.
struct SyncCatalog {
    std::mutex mutex;
    long long snapshot_version = 1;
    long long latest_cursor = 0;
    long long expired_before = 0; // change pages asked for below this cursor answer 410
    std::map<std::string, std::map<std::string, json>> entities; // type → id → record (with id, revision)
    std::vector<json> changes;
    std::map<std::string, std::string> assets; // file name → bytes
    std::set<std::string> tokens;
    std::map<std::string, json> events;        // event id → the event as received
    std::set<std::string> refused;
    long long event_requests = 0;
};

void send_data(Response& res, const json& data)
{
    send_json(res, 200, {{"code", 0}, {"message", "ok"}, {"data", data}});
}

// Pairs the HTTP status with a finer code in the body, such as 401 with 40100, and sends null data
// so that the envelope keeps its three members.
void send_failure(Response& res, int status, int code, const std::string& message)
{
    send_json(res, status, {{"code", code}, {"message", message}, {"data", nullptr}});
}

// Call it with the mutex held, as it reads `tokens`. On false the 401 is already in `res`, and the
// handler must return without writing another reply.
bool guest_authorised(SyncCatalog& catalog, const Request& req, Response& res)
{
    if (!catalog.tokens.contains(bearer_token(req))) {
        send_failure(res, 401, 40100, "device token is missing or expired");
        return false;
    }
    return true;
}

json snapshot_of(const SyncCatalog& catalog)
{
    json snapshot = {{"snapshot_version", catalog.snapshot_version}};
    for (const auto& [group, type] : kGroups) {
        // A type without records still gets an empty list, so the group is present in each
        // snapshot. The maps are ordered by id, so the same records always come out in the same
        // order.
        json list = json::array();
        const auto found = catalog.entities.find(type);
        if (found != catalog.entities.end()) {
            for (const auto& [id, record] : found->second) list.push_back(record);
        }
        snapshot[group] = list;
    }
    return snapshot;
}

// Builds the whole snapshot again at each call, so the digest follows every change without a
// cached value to refresh. The digest and `snapshot_bytes` cover only the snapshot object in its
// canonical form, not the envelope around it. The catalogue version is simply the latest cursor.
json manifest_of(const SyncCatalog& catalog)
{
    // The digest is taken over the same canonical bytes that the client writes from the snapshot's data.
    const std::string bytes = services::sync::canonical_json_bytes(base::json::parse(snapshot_of(catalog).dump()));
    return {{"catalog_version", catalog.latest_cursor},       {"latest_cursor", catalog.latest_cursor},
            {"snapshot_version", catalog.snapshot_version},   {"snapshot_sha256", base::sha256_hex(bytes)},
            {"snapshot_bytes", bytes.size()},                 {"minimum_client_version", "1.0.0"},
            {"server_time", kServerTime}};
}

// Issues a new token at each call, and earlier tokens of the same device stay valid until they are
// all expired together. The openid comes from a digest of the device id, so it stays the same for
// that device across calls.
void guest(SyncCatalog& catalog, const Request& req, Response& res)
{
    const auto body = read_json_object(req, res);
    if (!body) return;
    const std::string device = text_member(*body, "device_id").value_or("");
    // The length is counted in bytes, and both 24 and 128 are accepted.
    if (device.size() < 24 || device.size() > 128) {
        return send_failure(res, 400, 40001, "device_id is invalid");
    }
    const std::string random = base::random_bytes(24);
    const std::string token = "guest-" + base::hex_lower(random.data(), random.size());
    // Taken only now, so that reading the body and making the token do not hold up other requests.
    std::lock_guard lock(catalog.mutex);
    catalog.tokens.insert(token);
    send_data(res, {{"token", token}, {"openid", "device-" + base::sha256_hex(device).substr(0, 16)}});
}

void changes(SyncCatalog& catalog, const Request& req, Response& res)
{
    std::lock_guard lock(catalog.mutex);
    if (!guest_authorised(catalog, req, res)) return;
    long long cursor = 0;
    long long limit = 200;
    try {
        cursor = req.has_param("cursor") ? std::stoll(req.get_param_value("cursor")) : 0;
        // A limit outside the range is adjusted, not refused: 0 becomes 1 and 1000 becomes 500.
        // Text that is no number, or one too large, makes stoll throw and gives a 400.
        limit = std::clamp(req.has_param("limit") ? std::stoll(req.get_param_value("limit")) : 200LL, 1LL, 500LL);
    } catch (const std::exception&) {
        return send_failure(res, 400, 40003, "cursor and limit must be integers");
    }
    // The boundary itself is still valid: with `expired_before` at 7, cursor 6 gets 410 and cursor
    // 7 gets a page.
    if (cursor < catalog.expired_before) {
        return send_failure(res, 410, 41000, "change cursor expired");
    }
    json items = json::array();
    bool more = false;
    for (const json& change : catalog.changes) {
        if (change["cursor"].get<long long>() <= cursor) continue;
        // Checked only when another matching change turns up, so a page that is exactly full at
        // the end of the list does not claim more. With changes 1, 2 and 3 and a limit of 2,
        // cursor 0 gives 1 and 2 with more to come, and cursor 2 gives 3 with none.
        if (static_cast<long long>(items.size()) == limit) {
            more = true;
            break;
        }
        items.push_back(change);
    }
    // An empty page returns the caller's own cursor, so the client keeps its place.
    const long long next = items.empty() ? cursor : items.back()["cursor"].get<long long>();
    send_data(res, {{"items", items}, {"next_cursor", next}, {"has_more", more}, {"server_time", kServerTime}});
}

void receive_events(SyncCatalog& catalog, const Request& req, Response& res)
{
    const auto body = read_json_object(req, res);
    if (!body) return;
    std::lock_guard lock(catalog.mutex);
    if (!guest_authorised(catalog, req, res)) return;
    const auto events = body->find("events");
    if (events == body->end() || !events->is_array() || events->size() > 200) {
        return send_failure(res, 400, 40002, "events must be a list of at most 200");
    }
    // Counts requests that passed the token and shape checks, whatever becomes of the events in
    // them.
    ++catalog.event_requests;
    json accepted = json::array(), duplicate = json::array(), rejected = json::array();
    // Sorts each event into exactly one list, so one bad event does not fail the batch. Refusal is
    // tested before duplication, so an event that is already stored is still reported as refused
    // once its id is on that list. An id repeated within a batch is accepted first and then a
    // duplicate.
    for (const json& event : *events) {
        const std::string id = event.is_object() ? text_member(event, "event_id").value_or("") : "";
        if (id.empty() || !event.contains("payload") || !event["payload"].is_object()) {
            rejected.push_back({{"event_id", id}, {"code", "invalid_event"}});
        } else if (catalog.refused.contains(id)) {
            rejected.push_back({{"event_id", id}, {"code", "refused"}});
        } else if (catalog.events.contains(id)) {
            duplicate.push_back(id);
        } else {
            // Stored at once, so that sending the event again is answered as a duplicate and does
            // not replace the first copy.
            catalog.events[id] = event;
            accepted.push_back(id);
        }
    }
    send_data(res, {{"accepted", accepted}, {"duplicate", duplicate}, {"rejected", rejected}});
}

void send_asset(SyncCatalog& catalog, const Request& req, Response& res)
{
    std::lock_guard lock(catalog.mutex);
    if (!guest_authorised(catalog, req, res)) return;
    const auto found = catalog.assets.find(req.matches[1].str());
    if (found == catalog.assets.end()) {
        return send_failure(res, 404, 40400, "asset not found");
    }
    res.status = 200;
    res.set_content(found->second, "application/octet-stream");
}

// The published records of one type from a /_dev/sync/catalog body; each needs an "id".
void publish_group(SyncCatalog& catalog, const json& body, const char* group, const char* type)
{
    auto& records = catalog.entities[type];
    // Publishing replaces the whole type: records missing from the body disappear, and a missing
    // group leaves the type empty.
    records.clear();
    for (const json& record : body.value(group, json::array())) {
        json stored = record;
        if (!stored.contains("revision")) stored["revision"] = 1;
        // A numeric id is keyed by its JSON text, so 7 and "7" share the key under which
        // add_change looks up its string ids. The record itself keeps the id as it was given.
        records[stored.at("id").is_string() ? stored["id"].get<std::string>() : stored["id"].dump()] = stored;
    }
}

void publish(SyncCatalog& catalog, const json& body)
{
    for (const auto& [group, type] : kGroups) publish_group(catalog, body, group, type);
    catalog.snapshot_version = body.value("snapshot_version", catalog.snapshot_version);
    // Without a given cursor the catalogue moves on by one. From 4 it goes to 5, after which
    // cursor 4 gets 410, cursor 5 gets an empty page and the next change is number 6.
    catalog.latest_cursor = body.value("cursor", catalog.latest_cursor + 1);
    catalog.changes.clear();
    catalog.expired_before = catalog.latest_cursor; // older caches must start again from this snapshot
}

// One change from a /_dev/sync/changes body: the next cursor, the entity's next revision (unless given).
json add_change(SyncCatalog& catalog, const json& item)
{
    const std::string type = item.at("entity_type").get<std::string>();
    const std::string id = item.at("entity_id").get<std::string>();
    const std::string operation = item.value("operation", "upsert");
    auto& records = catalog.entities[type];
    const auto found = records.find(id);
    // Read before the record is replaced or erased below. An unknown id counts as revision 0, so
    // its first change gets 1, and a record at 3 moves to 4.
    const long long previous = found != records.end() ? found->second.value("revision", 1LL) : 0;
    const long long revision = item.value("revision", previous + 1);
    // The payload replaces the stored record whole and is not merged with it. Its id and revision
    // are overwritten so that they agree with the change.
    json payload = item.value("payload", json::object());
    payload["id"] = id;
    payload["revision"] = revision;
    if (operation == "delete") {
        // A delete removes the record from later snapshots but is still logged as a change, so
        // that clients paging through the changes learn of it.
        records.erase(id);
    } else {
        records[id] = payload;
    }
    json change = {{"cursor", ++catalog.latest_cursor}, {"entity_type", type}, {"entity_id", id},
                   {"operation", operation},            {"revision", revision},  {"payload", payload}};
    catalog.changes.push_back(change);
    return change;
}

// Runs one test action and then reports the state that results, in the same form for each action.
// Errors here use the plain error reply, not the envelope of the /app/ endpoints.
void control(SyncCatalog& catalog, const std::string& action, const Request& req, Response& res)
{
    if (!from_loopback(req)) return send_error(res, 403, "forbidden", "loopback only");
    // The state route is a GET, so an empty object takes the place of a body and no branch below
    // runs.
    const auto body = action == "state" ? std::optional<json>(json::object()) : read_json_object(req, res);
    if (!body) return;
    std::lock_guard lock(catalog.mutex);
    json reply = {{"ok", true}};
    try {
        if (action == "catalog") {
            publish(catalog, *body);
        } else if (action == "changes") {
            // The first push_back turns the null member into a list; without items the reply has
            // no "changes".
            for (const json& item : body->value("items", json::array())) reply["changes"].push_back(add_change(catalog, item));
        } else if (action == "asset") {
            const std::string bytes = body->at("text").get<std::string>();
            // The name comes from the intact bytes even when damage is asked for. The extra "x"
            // then makes the served content disagree with the digest in its own name.
            const std::string name = base::sha256_hex(bytes) + "." + body->value("extension", "png");
            catalog.assets[name] = body->value("corrupt", false) ? bytes + "x" : bytes;
            reply["reference"] = "uploads/sync/" + name;
        } else if (action == "expire") {
            // Without "before", each cursor older than the latest expires, and a client that is up
            // to date is not affected.
            catalog.expired_before = body->value("before", catalog.latest_cursor);
        } else if (action == "tokens/expire") {
            catalog.tokens.clear();
        } else if (action == "events/refuse") {
            // Ids are only ever added to this set, so a refusal lasts as long as the server's
            // state.
            for (const json& id : body->value("event_ids", json::array())) catalog.refused.insert(id.get<std::string>());
        }
    } catch (const json::exception& error) {
        return send_error(res, 400, "invalid_request", error.what());
    }
    json ids = json::array();
    for (const auto& entry : catalog.events) ids.push_back(entry.first);
    reply["manifest"] = manifest_of(catalog);
    reply["event_ids"] = ids;
    reply["event_requests"] = catalog.event_requests;
    reply["tokens"] = catalog.tokens.size();
    send_json(res, 200, reply);
}

// The captured shared pointer keeps one catalogue alive for all the handlers. The manifest and
// snapshot routes lock here because their builders do not, while the other handlers take the lock
// themselves.
void install(httplib::Server& server, ServerContext&)
{
    auto catalog = std::make_shared<SyncCatalog>();
    server.Post("/app/auth/guest", [catalog](const Request& req, Response& res) { guest(*catalog, req, res); });
    server.Get("/app/sync/manifest", [catalog](const Request& req, Response& res) {
        std::lock_guard lock(catalog->mutex);
        if (guest_authorised(*catalog, req, res)) send_data(res, manifest_of(*catalog));
    });
    server.Get("/app/sync/snapshot", [catalog](const Request& req, Response& res) {
        std::lock_guard lock(catalog->mutex);
        if (guest_authorised(*catalog, req, res)) send_data(res, snapshot_of(*catalog));
    });
    server.Get("/app/sync/changes", [catalog](const Request& req, Response& res) { changes(*catalog, req, res); });
    server.Post("/app/sync/events", [catalog](const Request& req, Response& res) { receive_events(*catalog, req, res); });
    // Only a digest of 64 lower-case hex digits with an alphanumeric extension reaches send_asset,
    // and match 1 is the key into `assets`.
    server.Get(R"(/assets/uploads/sync/([0-9a-f]{64}\.[A-Za-z0-9]+))",
               [catalog](const Request& req, Response& res) { send_asset(*catalog, req, res); });
    server.Get("/_dev/sync", [catalog](const Request& req, Response& res) { control(*catalog, "state", req, res); });
    // Each name is both the end of the route and the action that control compares, so a new action
    // needs an entry here and a branch there.
    for (const char* action : {"catalog", "changes", "asset", "expire", "tokens/expire", "events/refuse"}) {
        server.Post(std::string("/_dev/sync/") + action, [catalog, action = std::string(action)](
                                                              const Request& req, Response& res) {
            control(*catalog, action, req, res);
        });
    }
}

const FamilyRegistration registration("sync", install);

} // namespace
} // namespace zedo::dev_server
