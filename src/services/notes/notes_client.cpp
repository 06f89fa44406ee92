/*
 * Checks note keys, contents and revisions, and carries out the note requests with replies held to
 * the same rules. Each request normalizes its key before sending and then compares the key fields
 * of the reply with it, so a row for another question never reaches the caller. Bad arguments
 * surface as base::ValueError, bad replies as "server_error". A refused save takes two steps: the
 * error hook throws the raw note, and save_note, which knows the key, validates it and throws the
 * public conflict error.
 */
#include "services/notes/notes_client.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/errors.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::services {
namespace {

using base::Value;

constexpr std::size_t kMaxQuestionIdLength = 120;

// A 409 reply that carries a note, before the note is checked against the key of the request.
class RawNoteConflict : public AuthClientError {
public:
    explicit RawNoteConflict(Value note)
        : AuthClientError("note_conflict", std::string(NOTE_CONFLICT_MESSAGE), 409), m_note(std::move(note))
    {
    }
    const Value& note() const { return m_note; }

private:
    // Kept as the plain reply value, because the hook that throws it has only the status and the
    // body at hand, not the key.
    Value m_note;
};

// One part of a key as text: texts as they are, integers in decimal; other kinds cannot name a key.
std::string key_part(const Value& part)
{
    if (part.is_text())
        return part.as_text();
    if (part.is_int())
        return part.as_int().get_str();
    throw base::ValueError("invalid_note_key");
}

// "10" to "99" pass; "06" fails on its first digit and "6" on its length.
bool valid_subject_code(std::string_view code)
{
    return code.size() == 2 && code[0] >= '1' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
}

// The length is counted in bytes, which equals characters here because the accepted ones are all
// ASCII.
bool valid_question_id(std::string_view id)
{
    if (id.empty() || id.size() > kMaxQuestionIdLength)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ':' || c == '-';
    });
}

// Being noreturn lets the checks below use a pointer or optional right after the test that calls
// this.
[[noreturn]] void reply_mismatch()
{
    throw AuthClientError::server_error();
}

// The result refers into `value`, so the reply must outlive it; query_previews keeps its reply in
// a local for that reason.
const Value& member(const Value& value, const char* name)
{
    const Value* found = value.get(name);
    if (found == nullptr)
        reply_mismatch();
    return *found;
}

// INT64_MAX itself is refused, so an accepted revision can still grow by one without overflow. A
// number that does not fit 64 bits arrives as an empty optional and fails the same way.
std::int64_t checked_revision(const Value& revision)
{
    const std::optional<std::int64_t> number = revision.is_int() ? revision.small_int() : std::nullopt;
    if (!number || *number < 0 || *number >= MAX_NOTE_REVISION)
        reply_mismatch();
    return *number;
}

// The key fields of a reply row, which must name exactly the key that was asked for.
void check_key_fields(const Value& value, const NoteKey& key)
{
    if (!value.is_map())
        reply_mismatch();
    const Value& subject = member(value, "subject_code");
    const Value& kind = member(value, "question_kind");
    const Value& id = member(value, "question_id");
    if (!subject.is_text() || !kind.is_text() || !id.is_text() || subject.as_text() != key.subject_code ||
        kind.as_text() != key.question_kind || id.as_text() != key.question_id) {
        reply_mismatch();
    }
}

std::string percent_encoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // std::isalnum is undefined for negative values, and bytes of non-ASCII text can be
        // negative as char, hence the cast. A colon, which ids may contain, is 0x3A: the high half
        // gives '3', the low half is 10 and gives 'A', so it is sent as %3A.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

Value key_body(const NoteKey& key)
{
    return Value(base::Map{{"subject_code", key.subject_code},
                           {"question_kind", key.question_kind},
                           {"question_id", key.question_id}});
}

// The reply's `note` member checked against the key.
QuestionNote note_of(const Value& reply, const NoteKey& key)
{
    return validate_note(member(reply, "note"), key);
}

} // namespace

NoteKey normalize_key(const Value& key)
{
    if (!key.is_sequence() || key.items().size() != 3)
        throw base::ValueError("invalid_note_key");
    return normalize_key(NoteKey{key_part(key.items()[0]), key_part(key.items()[1]), key_part(key.items()[2])});
}

// Gives the key back unchanged: nothing is trimmed or put in lower case, so "Choice" or an id with
// a trailing space is refused, not repaired.
NoteKey normalize_key(const NoteKey& key)
{
    const bool known_kind =
        std::find(QUESTION_KINDS.begin(), QUESTION_KINDS.end(), key.question_kind) != QUESTION_KINDS.end();
    if (!valid_subject_code(key.subject_code) || !known_kind || !valid_question_id(key.question_id))
        throw base::ValueError("invalid_note_key");
    return key;
}

const std::string& validate_content(const std::string& content)
{
    // The byte count is the cheap test and comes before the text is walked; validity is checked
    // before code points are counted. With at most four bytes per code point, 32768 characters
    // need no more than 131072 bytes, so valid text within the character limit also fits the byte
    // limit.
    if (content.size() > MAX_CONTENT_BYTES || !base::is_valid_utf8(content) ||
        base::code_point_length(content) > MAX_CONTENT_CHARACTERS) {
        throw base::ValueError("invalid_note_content");
    }
    // This is the caller's own string, so the reference lasts only as long as the argument.
    return content;
}

std::string time_stamp_text(const Value* value)
{
    if (value == nullptr || value->is_null())
        return {};
    if (value->is_text())
        return value->as_text();
    // A stamp that cannot be written as JSON counts as absent, so an odd time alone does not fail
    // a note.
    try {
        return base::json::dumps_canonical(*value);
    } catch (const base::Error&) {
        return {};
    }
}

QuestionNote validate_note(const Value& value, const NoteKey& key)
{
    check_key_fields(value, key);
    QuestionNote note;
    note.key = key;
    note.revision = checked_revision(member(value, "revision"));
    note.updated_at = time_stamp_text(value.get("updated_at"));
    const Value& content = member(value, "content");
    if (!content.is_text())
        reply_mismatch();
    // Bad content in a reply is the service's error, not the caller's, so the ValueError is turned
    // into "server_error".
    try {
        note.content = validate_content(content.as_text());
    } catch (const base::ValueError&) {
        reply_mismatch();
    }
    return note;
}

NotePreview validate_preview(const Value& value, const NoteKey& key)
{
    check_key_fields(value, key);
    // `dirty` stays unset, since a reply knows nothing of local edits.
    NotePreview preview;
    preview.key = key;
    preview.revision = checked_revision(member(value, "revision"));
    preview.updated_at = time_stamp_text(value.get("updated_at"));
    const Value& text = member(value, "preview");
    const Value& has_note = member(value, "has_note");
    if (!text.is_text() || !base::is_valid_utf8(text.as_text()) ||
        base::code_point_length(text.as_text()) > PREVIEW_CHARACTERS || !has_note.is_bool()) {
        reply_mismatch();
    }
    preview.preview = text.as_text();
    preview.has_note = has_note.as_bool();
    return preview;
}

NotesConflictError::NotesConflictError(QuestionNote note)
    : AuthClientError("note_conflict", std::string(NOTE_CONFLICT_MESSAGE), 409), m_note(std::move(note))
{
}

// Takes over only a 409 whose code is "note_conflict" and whose note is a map. For any other reply
// it just returns, so a conflict is never reported without a note to show.
void NotesClient::_raise_for_error_reply(int status, const Value& body) const
{
    if (status != 409 || !body.is_map())
        return;
    const Value* code = body.get("code");
    const Value* note = body.get("note");
    if (code != nullptr && code->is_text() && code->as_text() == "note_conflict" && note != nullptr && note->is_map())
        throw RawNoteConflict(*note);
}

QuestionNote NotesClient::get_note(const std::string& token, const NoteKey& key) const
{
    // An invalid key throws here, before the request; the path and the reply check then use the
    // same checked key.
    const NoteKey checked = normalize_key(key);
    const std::string path = "/api/client/question-note?subject_code=" + percent_encoded(checked.subject_code) +
                             "&question_kind=" + percent_encoded(checked.question_kind) +
                             "&question_id=" + percent_encoded(checked.question_id);
    return note_of(_request("GET", path, std::nullopt, token), checked);
}

QuestionNote NotesClient::save_note(const std::string& token, const NoteKey& key, const std::string& content,
                                    std::int64_t base_revision) const
{
    const NoteKey checked = normalize_key(key);
    validate_content(content);
    if (base_revision < 0 || base_revision >= MAX_NOTE_REVISION)
        throw base::ValueError("invalid_note_revision");
    Value body = key_body(checked);
    body.as_map().set("content", content);
    body.as_map().set("base_revision", Value(static_cast<long long>(base_revision)));
    try {
        return note_of(_request("POST", "/api/client/question-note", body, token), checked);
    } catch (const RawNoteConflict& conflict) {
        // If the service's note names another key or breaks a rule, validate_note throws first and
        // the caller gets "server_error" instead of a conflict.
        throw NotesConflictError(validate_note(conflict.note(), checked));
    }
}

// The ids must be distinct. A repeated id counts twice in the expected number of rows but only
// once in the set of keys still awaited, so such a query fails as a mismatch whatever the service
// replies.
std::vector<NotePreview> NotesClient::query_previews(const std::string& token, const std::string& subject,
                                                     const std::string& kind,
                                                     const std::vector<std::string>& ids) const
{
    if (ids.empty() || ids.size() > MAX_PREVIEW_BATCH)
        throw base::ValueError("invalid_note_batch");
    std::vector<NoteKey> keys;
    Value::Items id_values;
    for (const std::string& id : ids) {
        keys.push_back(normalize_key(NoteKey{subject, kind, id}));
        id_values.emplace_back(keys.back().question_id);
    }
    Value body(base::Map{{"subject_code", keys.front().subject_code},
                         {"question_kind", keys.front().question_kind},
                         {"question_ids", Value::list(std::move(id_values))}});
    const Value reply = _request("POST", "/api/client/question-notes/query", body, token);
    const Value& rows = member(reply, "notes");
    if (!rows.is_list() || rows.items().size() != keys.size())
        reply_mismatch();
    // Equal counts together with one erase per row prove that each key is answered exactly once: a
    // repeated or foreign row finds nothing to erase, and a missing one would leave the count
    // short.
    std::set<NoteKey> unseen(keys.begin(), keys.end());
    std::vector<NotePreview> previews;
    for (const Value& row : rows.items()) {
        const Value* id = row.is_map() ? row.get("question_id") : nullptr;
        // A row without a text id gets an empty one, which is never in the set because valid ids
        // are not empty. Subject and kind come from the request here; validate_preview compares
        // them with the row's own.
        const NoteKey asked{keys.front().subject_code, keys.front().question_kind,
                            id != nullptr && id->is_text() ? id->as_text() : std::string()};
        if (unseen.erase(asked) == 0)
            reply_mismatch();
        previews.push_back(validate_preview(row, asked));
    }
    return previews;
}

} // namespace zedo::services
