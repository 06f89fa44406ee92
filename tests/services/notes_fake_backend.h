/*
 * Answers each HTTP request from an in-memory map of notes, so a client under test sees revisions
 * rise and conflicts occur as its own saves arrive. The constructor puts a callback into the
 * opener, and from then on every request runs through answer(), which records the path, applies
 * any failure the test has set and picks the reply by path and method. One mutex guards the state
 * shared between the requesting thread and the test. Tests hold it to read or change fields and
 * must let it go before waiting for a request.
 */
#pragma once

// A small in-process stand-in for the account service's note and usage endpoints, answering through the
// scripted HTTPS opener: GET me, the three note operations with revisions and 409 conflicts, and heartbeats.
// Tests change its state between passes (another device's save, a refused token, a wrong reply) to drive the
// services' rules without a network. The integration tests use the real local server instead.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"
#include "services/notes/notes_client.h"
#include "support/scripted_opener.h"

namespace zedo::testing {

class NotesFakeBackend {
public:
    // Revision 0 with empty content stands for a note never saved; the first accepted save makes
    // it 1.
    struct Stored {
        std::string content;
        long long revision = 0;
    };

    // Held by answer() while it builds a reply, and by count(). It is not recursive, so code
    // already holding it must not call count().
    std::mutex lock;
    std::string phone = "13800000001";        ///< the account `GET me` names
    std::map<std::string, Stored> notes;      ///< by question id
    int unauthorized = 0;                     ///< how many next requests answer 401
    bool unreachable = false;                 ///< every request fails as a network error
    std::string save_reply_content;           ///< when set, a save answers with this content instead
    std::vector<std::string> paths;           ///< every request path, in order
    std::vector<base::Value> heartbeats;      ///< every heartbeat body, in order
    // Because the lock is free at this point, the callback may take it and change a note just
    // before the request is handled, for example to bring about a conflict.
    std::function<void(const std::string& path)> before_reply; ///< runs before each reply (outside the lock)

    explicit NotesFakeBackend(ScriptedHttpsOpener& opener)
    {
        // The callback keeps a pointer to this object, so the backend must stay at its address and
        // outlive every request sent through the opener.
        opener.answer = [this](const platform::HttpRequest& request) { return answer(request); };
    }

    // Compares at position 0 only, so this is a prefix test. "/api/client/question-note" therefore
    // also counts requests to "/api/client/question-notes/query".
    int count(const std::string& path_prefix)
    {
        std::lock_guard guard(lock);
        int total = 0;
        for (const std::string& path : paths)
            total += path.rfind(path_prefix, 0) == 0 ? 1 : 0;
        return total;
    }

private:
    static ScriptedHttpsOpener::Reply json_reply(long status, const base::Value& body)
    {
        return {status, {{"Content-Type", "application/json"}}, base::json::dumps_canonical(body)};
    }

    static base::Value note_value(const std::string& id, const Stored& stored)
    {
        // Subject and kind are fixed, since notes are stored by question id alone. The time text
        // follows the revision: revision 3 gives "t3".
        return base::Value(base::Map{{"subject_code", "66"},
                                     {"question_kind", "choice"},
                                     {"question_id", id},
                                     {"revision", stored.revision},
                                     {"updated_at", base::concat("t", std::to_string(stored.revision))},
                                     {"content", stored.content}});
    }

    static std::string query_value(const std::string& url, const std::string& name)
    {
        const std::size_t at = url.find(name + "=");
        if (at == std::string::npos)
            return {};
        const std::size_t end = url.find('&', at);
        // For "a?id=q-1&k=v" and the name "id", at is 2 and end is 8, so 8 - 2 - 2 - 1 = 3
        // characters from position 5 give "q-1". The value is returned as written, without
        // percent-decoding.
        return url.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
    }

    ScriptedHttpsOpener::Reply answer(const platform::HttpRequest& request)
    {
        // The URL must contain this prefix: without it the position is npos and substr throws.
        // Cutting here drops the host, so any base address works.
        const std::size_t start = request.url.find("/api/client/");
        const std::string full = request.url.substr(start);
        const std::string path = full.substr(0, full.find('?'));
        if (before_reply)
            before_reply(path);
        std::lock_guard guard(lock);
        // Recorded before the failure branches, so count() includes requests that were refused or
        // failed.
        paths.push_back(path);
        if (unreachable)
            throw platform::HttpError(platform::HttpErrorKind::Connect, "unreachable");
        // Counts down one per request: 2 refuses the next two and lets the third through. An
        // unreachable request has already thrown above and does not use one up.
        if (unauthorized > 0) {
            --unauthorized;
            return json_reply(401, base::Value(base::Map{{"ok", false}, {"code", "token_expired"}, {"message", "过期"}}));
        }
        const base::Value body = request.body.empty() ? base::Value() : base::json::parse(request.body);
        if (path == "/api/client/me")
            return json_reply(200, base::Value(base::Map{{"ok", true}, {"user", base::Value(base::Map{{"phone", phone}})}}));
        if (path == "/api/client/usage/heartbeat") {
            heartbeats.push_back(body);
            return json_reply(200, base::Value(base::Map{{"ok", true}}));
        }
        // A note nobody has saved is not an error: the lookup creates it, and the reply is 200
        // with revision 0 and empty content.
        if (path == "/api/client/question-note" && request.method == "GET") {
            const std::string id = query_value(request.url, "question_id");
            return json_reply(200, base::Value(base::Map{{"ok", true}, {"note", note_value(id, notes[id])}}));
        }
        if (path == "/api/client/question-note")
            return save(body);
        if (path == "/api/client/question-notes/query")
            return query(body);
        return json_reply(404, base::Value(base::Map{{"ok", false}, {"code", "not_found"}, {"message", "无"}}));
    }

    // Runs with the lock already held by answer() and must not take it again.
    ScriptedHttpsOpener::Reply save(const base::Value& body)
    {
        const std::string id = body.get("question_id")->as_text();
        Stored& stored = notes[id];
        // A save must name the revision it was based on. With revision 1 stored, a save based on 1
        // is taken and makes 2; another still based on 1 gets 409 along with the current note,
        // which lets the client see both versions.
        if (body.get("base_revision")->as_int64() != stored.revision) {
            return json_reply(409, base::Value(base::Map{{"ok", false},
                                                         {"code", "note_conflict"},
                                                         {"message", "冲突"},
                                                         {"note", note_value(id, stored)}}));
        }
        stored = Stored{body.get("content")->as_text(), stored.revision + 1};
        // A separate copy, so an overridden reply differs from what is stored: the map keeps the
        // text that was sent.
        Stored replied = stored;
        if (!save_reply_content.empty())
            replied.content = save_reply_content;
        return json_reply(200, base::Value(base::Map{{"ok", true}, {"note", note_value(id, replied)}}));
    }

    ScriptedHttpsOpener::Reply query(const base::Value& body)
    {
        base::Value::Items rows;
        for (const base::Value& id : body.get("question_ids")->items()) {
            const Stored& stored = notes[id.as_text()];
            base::Value row = note_value(id.as_text(), stored);
            // The row starts as a full note and is then turned into a preview: the content goes,
            // and the kind asked for replaces the fixed one.
            row.as_map().erase(base::Value("content"));
            row.as_map().set("question_kind", *body.get("question_kind"));
            row.as_map().set("preview", stored.content.substr(0, 600));
            row.as_map().set("has_note", !stored.content.empty());
            rows.push_back(row);
        }
        return json_reply(200, base::Value(base::Map{{"ok", true}, {"notes", base::Value::list(rows)}}));
    }
};

} // namespace zedo::testing
