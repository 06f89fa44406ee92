// The question-note endpoints: one note per account and question with a revision that every accepted save
// raises; a save based on an older revision is refused with 409 and the newer note. Under /_dev/notes tests
// read every note with request counts, and write a note as another device would.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

#include "accounts.h"
#include "base/errors.h"
#include "endpoint_family.h"
#include "http_json.h"
#include "services/notes/notes_client.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// Gives the notes record inside `state` and creates it with zeroed counters when absent. The
// reference is valid only within the update callback that supplied the state.
json& notes_state(json& state)
{
    json& notes = state["notes"];
    if (!notes.is_object())
        notes = {{"by_account", json::object()}, {"requests", {{"get", 0}, {"save", 0}, {"query", 0}}}};
    return notes;
}

std::string time_stamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    // The Windows function takes the result first and the time second, the reverse of gmtime_r.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    // The text is 20 characters plus the terminator, so 32 bytes leave room.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The name under which a note is filed within its account: subject "a", kind "b" and id "7" give
// "a|b|7". Reads and writes must both build it here, or a saved note would not be found again.
std::string slot_of(const services::NoteKey& key)
{
    return key.subject_code + "|" + key.question_kind + "|" + key.question_id;
}

// The stored note of a key, or an empty note at revision 0.
json note_of(json& notes, const std::string& account, const services::NoteKey& key)
{
    // operator[] inserts null for a missing account or slot, so even reading an unsaved note
    // leaves a null entry behind. Hence the test for an object rather than for presence; report()
    // shows such entries as null.
    const json& stored = notes["by_account"][account][slot_of(key)];
    if (stored.is_object())
        return stored;
    return {{"subject_code", key.subject_code}, {"question_kind", key.question_kind}, {"question_id", key.question_id},
            {"content", ""}, {"revision", 0}, {"updated_at", ""}};
}

// The key named by three texts, or nothing after answering 400.
std::optional<services::NoteKey> key_from(const std::optional<std::string>& subject,
                                          const std::optional<std::string>& kind, const std::optional<std::string>& id,
                                          Response& res)
{
    try {
        // A missing text falls out of the try block and a ValueError from normalize_key lands in
        // the empty catch, so both end in the same 400 below. Callers just return on an empty
        // result, as the answer is already written.
        if (subject && kind && id)
            return services::normalize_key(services::NoteKey{*subject, *kind, *id});
    } catch (const base::ValueError&) {
    }
    send_error(res, 400, "invalid_note_key", "笔记题目不正确");
    return std::nullopt;
}

// `what` must be one of the counters that notes_state() creates; for another name the entry would
// be null and get<long long>() would throw. Handlers call this after authentication but before
// checking their input, so malformed requests are counted too.
void count(ServerContext& ctx, const char* what)
{
    ctx.state.update([&](json& state) {
        json& requests = notes_state(state)["requests"];
        requests[what] = requests[what].get<long long>() + 1;
    });
}

// A question without a note is no error: the reply is 200 with empty content and revision 0, which
// is the base revision for a first save.
void get_note(ServerContext& ctx, const Request& req, Response& res)
{
    const std::optional<std::string> account = authenticate(ctx, req, res);
    if (!account)
        return;
    count(ctx, "get");
    // get_param_value() gives empty text for a missing parameter, so has_param() is needed to tell
    // missing from empty.
    auto param = [&req](const char* name) -> std::optional<std::string> {
        return req.has_param(name) ? std::optional(req.get_param_value(name)) : std::nullopt;
    };
    const auto key = key_from(param("subject_code"), param("question_kind"), param("question_id"), res);
    if (!key)
        return;
    json note;
    ctx.state.update([&](json& state) { note = note_of(notes_state(state), *account, *key); });
    send_json(res, 200, {{"ok", true}, {"note", note}});
}

// Stores `content` as the next revision of the note and gives it.
json store_note(json& notes, const std::string& account, const services::NoteKey& key, const std::string& content)
{
    // Works on a copy and writes the whole note back, so revision 0 becomes 1 and the slot turns
    // from null into an object. No revision is compared here; save_note() does that before
    // calling, and write_note() skips it on purpose of acting as another device.
    json note = note_of(notes, account, key);
    note["content"] = content;
    note["revision"] = note["revision"].get<long long>() + 1;
    note["updated_at"] = time_stamp();
    notes["by_account"][account][slot_of(key)] = note;
    return note;
}

void save_note(ServerContext& ctx, const Request& req, Response& res)
{
    const std::optional<std::string> account = authenticate(ctx, req, res);
    if (!account)
        return;
    count(ctx, "save");
    const auto body = read_json_object(req, res);
    if (!body)
        return;
    const auto key = key_from(text_member(*body, "subject_code"), text_member(*body, "question_kind"),
                              text_member(*body, "question_id"), res);
    if (!key)
        return;
    const std::optional<std::string> content = text_member(*body, "content");
    const auto base = body->find("base_revision");
    try {
        // The end test must come before the iterator is used. The revision has to be a JSON
        // integer, so "3" and 3.0 are both refused. Throwing here shares the one reply with the
        // errors of validate_content.
        if (!content || base == body->end() || !base->is_number_integer())
            throw base::ValueError("invalid_note_content");
        services::validate_content(*content);
    } catch (const base::ValueError&) {
        return send_error(res, 400, "invalid_note_content", "笔记内容不正确");
    }
    json reply;
    int status = 200;
    // Comparison and store sit in one update callback; split over two, another request could save
    // between them and its text would be overwritten unseen.
    ctx.state.update([&](json& state) {
        json& notes = notes_state(state);
        const json current = note_of(notes, *account, *key);
        // Any difference is a conflict, not just an older base. With revision 3 stored, base 3 is
        // saved as revision 4, while base 2 and base 4 both get 409 together with the stored note.
        if (current["revision"].get<long long>() != base->get<long long>()) {
            status = 409;
            reply = {{"ok", false}, {"code", "note_conflict"}, {"message", "云端笔记已更新"}, {"note", current}};
        } else {
            reply = {{"ok", true}, {"note", store_note(notes, *account, *key, *content)}};
        }
    });
    send_json(res, status, reply);
}

// Cuts by UTF-8 characters, not bytes, so the preview never ends inside a character of valid text.
// Shorter content comes back whole.
std::string preview_of(const std::string& content)
{
    std::string out;
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < content.size() && characters < services::PREVIEW_CHARACTERS; ++characters) {
        const std::size_t start = pos;
        pos += 1;
        // Continuation bytes have the top bits 10, which the mask 0xC0 turns into 0x80. For the
        // bytes E7 AC 94 the loop steps over AC and 94, so all three are added as one character.
        while (pos < content.size() && (static_cast<unsigned char>(content[pos]) & 0xC0) == 0x80)
            pos += 1;
        out += content.substr(start, pos - start);
    }
    return out;
}

void query_notes(ServerContext& ctx, const Request& req, Response& res)
{
    const std::optional<std::string> account = authenticate(ctx, req, res);
    if (!account)
        return;
    count(ctx, "query");
    const auto body = read_json_object(req, res);
    if (!body)
        return;
    const auto ids = body->find("question_ids");
    // An empty list is refused as well as one above the limit; a list of exactly MAX_PREVIEW_BATCH
    // ids passes.
    if (ids == body->end() || !ids->is_array() || ids->empty() || ids->size() > services::MAX_PREVIEW_BATCH)
        return send_error(res, 400, "invalid_note_batch", "笔记查询不正确");
    std::vector<services::NoteKey> keys;
    // All keys are checked before any note is read, so one bad id fails the whole batch with 400
    // instead of giving a partial list.
    for (const json& id : *ids) {
        const auto key = key_from(text_member(*body, "subject_code"), text_member(*body, "question_kind"),
                                  id.is_string() ? std::optional(id.get<std::string>()) : std::nullopt, res);
        if (!key)
            return;
        keys.push_back(*key);
    }
    json rows = json::array();
    ctx.state.update([&](json& state) {
        // Rows follow the order of the requested ids, and an id asked for twice gives two rows.
        // Questions without a note get a row too, with revision 0.
        for (const services::NoteKey& key : keys) {
            json note = note_of(notes_state(state), *account, key);
            const std::string content = note["content"].get<std::string>();
            note.erase("content");
            note["preview"] = preview_of(content);
            // Depends on the content alone: a note saved with empty content has a revision above 0
            // but counts as no note.
            note["has_note"] = !content.empty();
            rows.push_back(note);
        }
    });
    send_json(res, 200, {{"ok", true}, {"notes", rows}});
}

void report(ServerContext& ctx, Response& res)
{
    json reply = {{"ok", true}};
    ctx.state.update([&](json& state) {
        const json& notes = notes_state(state);
        reply["notes"] = notes["by_account"];
        reply["requests"] = notes["requests"];
    });
    send_json(res, 200, reply);
}

// Writes a note as another device of the account would: the next revision with the given content.
void write_note(ServerContext& ctx, const Request& req, Response& res)
{
    const auto body = read_json_object(req, res);
    if (!body)
        return;
    // The phone number serves as the account name under which the note is filed, so it must equal
    // what authenticate() gives for the client that is meant to see the note.
    const std::optional<std::string> phone = text_member(*body, "phone");
    const std::optional<std::string> content = text_member(*body, "content");
    const auto key = key_from(text_member(*body, "subject_code"), text_member(*body, "question_kind"),
                              text_member(*body, "question_id"), res);
    if (!key)
        return;
    if (!phone || !content)
        return send_error(res, 400, "invalid_request", "phone and content are required");
    json note;
    // No base revision is asked for. If a client last read revision 2, this write makes it 3, and
    // the client's next save with base 2 meets the 409 path.
    ctx.state.update([&](json& state) { note = store_note(notes_state(state), *phone, *key, *content); });
    send_json(res, 200, {{"ok", true}, {"note", note}});
}

void install(httplib::Server& server, ServerContext& ctx)
{
    server.Get("/api/client/question-note", [&ctx](const Request& req, Response& res) { get_note(ctx, req, res); });
    server.Post("/api/client/question-note", [&ctx](const Request& req, Response& res) { save_note(ctx, req, res); });
    server.Post("/api/client/question-notes/query",
                [&ctx](const Request& req, Response& res) { query_notes(ctx, req, res); });
    server.Get("/_dev/notes", [&ctx](const Request&, Response& res) { report(ctx, res); });
    server.Post("/_dev/notes", [&ctx](const Request& req, Response& res) { write_note(ctx, req, res); });
}

// Makes the family known to endpoint_families(), through which serve() reaches install().
const FamilyRegistration registration("notes", install);

} // namespace
} // namespace zedo::dev_server
