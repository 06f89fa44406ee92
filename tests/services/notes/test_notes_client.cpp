// The notes client: what a valid key, content and server note are, and how replies that do not match the
// request, conflicts and error bodies come out.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "services/notes/notes_client.h"
#include "support/account_test_helpers.h"

namespace zedo::services {
namespace {

using base::Value;
using testing::auth_error_of;

// Exercises the notes client without a network. The free-function tests feed values straight into
// key, content and note validation; the fixture tests queue scripted replies, call the client and
// then look at the request it sent or the error it raised. Two kinds of failure are kept apart:
// bad input from the caller is a ValueError, and a reply that does not fit the request is an
// AuthClientError with the code server_error. Replies must be queued before the call that consumes
// them.
const NoteKey kKey{"66", "choice", "q-1"};
constexpr const char* kBase = "https://notes.test/";

// Takes Values and not strings, so that a test can put a number or a boolean where text is
// expected.
Value key_of(Value subject, Value kind, Value id)
{
    return Value::list({std::move(subject), std::move(kind), std::move(id)});
}

// Repeats a piece of several bytes, which the std::string fill constructor cannot do.
std::string repeat(const std::string& piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

TEST(NotesKeys, NormalizeAcceptsAndRefuses)
{
    // A whole number is accepted as subject and becomes the text "66", so the result equals kKey.
    EXPECT_EQ(normalize_key(key_of(Value(66), "choice", "q-1")), kKey);
    EXPECT_EQ(normalize_key(key_of("66", "basic_operation", std::string(120, 'a'))).question_id.size(), 120u);
    EXPECT_EQ(normalize_key(key_of("19", "comprehensive_application", "A_b.c:d-9")).question_kind,
              "comprehensive_application");
    // Covers subjects with a leading zero or a single digit, an unknown kind, an id that is empty,
    // one over the limit of 120 or holding a space or slash, a boolean subject, a list of two
    // parts, and the three parts joined as one text.
    const std::vector<Value> refused = {
        key_of("06", "choice", "q"),      key_of("6", "choice", "q"),         key_of("66", "essay", "q"),
        key_of("66", "choice", ""),       key_of("66", "choice", std::string(121, 'a')),
        key_of("66", "choice", "a b"),    key_of("66", "choice", "a/b"),      key_of(Value(true), "choice", "q"),
        Value::list({"66", "choice"}),    Value("66|choice|q"),
    };
    for (const Value& key : refused) {
        EXPECT_THROW(normalize_key(key), base::ValueError) << base::json::dumps_canonical(key);
    }
}

TEST(NotesKeys, ContentLimitsCountCharactersAndBytes)
{
    const std::string four_byte = "\xF0\x9F\x98\x80"; // U+1F600
    // The limit counts code points: this text has MAX_CONTENT_CHARACTERS characters but four times
    // as many bytes, and still passes. One more ASCII letter is refused.
    EXPECT_NO_THROW(validate_content(repeat(four_byte, MAX_CONTENT_CHARACTERS)));
    EXPECT_THROW(validate_content(repeat(four_byte, MAX_CONTENT_CHARACTERS) + "a"), base::ValueError);
    EXPECT_NO_THROW(validate_content(std::string(MAX_CONTENT_CHARACTERS, 'a')));
    EXPECT_THROW(validate_content(std::string(MAX_CONTENT_CHARACTERS + 1, 'a')), base::ValueError);
    EXPECT_THROW(validate_content("\xED\xA0\x80"), base::ValueError); // a lone surrogate in UTF-8 form
}

// The revision is a Value so that a test can send a boolean or a float in its place.
Value note_value(const std::string& id, Value revision, const std::string& content = "text")
{
    return Value(base::Map{{"subject_code", "66"},
                           {"question_kind", "choice"},
                           {"question_id", id},
                           {"revision", std::move(revision)},
                           {"updated_at", "2026-01-01T00:00:00Z"},
                           {"content", content}});
}

TEST(NotesKeys, ValidateNoteRefusesWhatDoesNotMatch)
{
    // The bound is exclusive: MAX_NOTE_REVISION - 1 is the largest revision accepted, and
    // MAX_NOTE_REVISION itself is in the refused list.
    EXPECT_EQ(validate_note(note_value("q-1", Value(static_cast<long long>(MAX_NOTE_REVISION - 1))), kKey).revision,
              MAX_NOTE_REVISION - 1);
    // The revision must be a true integer, so 1.0 and true fail although both could be read as 1.
    // A well-formed note for q-2 fails as well, because the key asked for is q-1.
    const std::vector<Value> refused = {note_value("q-1", Value(true)), note_value("q-1", Value(1.0)),
                                        note_value("q-1", Value(static_cast<long long>(MAX_NOTE_REVISION))),
                                        note_value("q-1", Value(-1)), note_value("q-2", Value(1)),
                                        note_value("q-1", Value(1), std::string(MAX_CONTENT_CHARACTERS + 1, 'x')),
                                        Value("not a map")};
    for (const Value& note : refused) {
        EXPECT_EQ(auth_error_of([&] { validate_note(note, kKey); }).code(), "server_error")
            << base::json::dumps_canonical(note);
    }
}

class NotesClientTest : public ::testing::Test {
protected:
    // The client and the reply queue both use this one opener, so it has to be declared before
    // them.
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::ReplyQueue replies{*opener};
    NotesClient client{kBase, opener};

    void reply_note(const Value& note) { replies.push(200, base::json::dumps_canonical(Value(base::Map{{"ok", true}, {"note", note}}))); }
};

TEST_F(NotesClientTest, GetAndSaveSendTheKey)
{
    reply_note(note_value("q-1", Value(3)));
    EXPECT_EQ(client.get_note("tok", kKey).revision, 3);
    EXPECT_EQ(opener->requests.back().method, "GET");
    // A fetch puts the key into the query string, whereas a save puts it into the JSON body
    // checked below.
    EXPECT_EQ(opener->requests.back().url,
              std::string(kBase) + "api/client/question-note?subject_code=66&question_kind=choice&question_id=q-1");
    EXPECT_EQ(opener->requests.back().bearer_token, "tok");

    reply_note(note_value("q-1", Value(4), "新"));
    // The last argument is the revision the edit rests on and travels as base_revision; the reply
    // carries the next one, 4.
    EXPECT_EQ(client.save_note("tok", kKey, "新", 3).content, "新");
    const Value body = base::json::parse(opener->requests.back().body);
    // Parsing and writing the body again in canonical form makes the comparison independent of the
    // key order on the wire.
    EXPECT_EQ(base::json::dumps_canonical(body),
              R"({"base_revision":3,"content":"新","question_id":"q-1","question_kind":"choice","subject_code":"66"})");
}

TEST_F(NotesClientTest, BadInputIsRefusedBeforeSending)
{
    // Revisions run from 0 to MAX_NOTE_REVISION - 1, so both calls lie just outside the range.
    EXPECT_THROW(client.save_note("tok", kKey, "x", -1), base::ValueError);
    EXPECT_THROW(client.save_note("tok", kKey, "x", MAX_NOTE_REVISION), base::ValueError);
    EXPECT_THROW(client.save_note("tok", NoteKey{"06", "choice", "q"}, "x", 0), base::ValueError);
    EXPECT_THROW(client.query_previews("tok", "66", "choice", {}), base::ValueError);
    // A preview query takes 1 to 200 ids; the empty list above and these 201 are the two nearest
    // misses.
    EXPECT_THROW(client.query_previews("tok", "66", "choice", std::vector<std::string>(201, "q")), base::ValueError);
    // No reply was queued, and the empty request list proves that the checks come before any
    // sending.
    EXPECT_TRUE(opener->requests.empty());
}

TEST_F(NotesClientTest, ConflictCarriesTheValidatedServiceNote)
{
    const auto conflict = [](const Value& note) {
        return base::json::dumps_canonical(
            Value(base::Map{{"ok", false}, {"code", "note_conflict"}, {"message", "m"}, {"note", note}}));
    };
    replies.push(409, conflict(note_value("q-1", Value(7), "云端")));
    try {
        client.save_note("tok", kKey, "本地", 3);
        // Without this, a save that returned normally would let the test pass.
        FAIL() << "no conflict";
    } catch (const NotesConflictError& error) {
        EXPECT_EQ(error.note().content, "云端");
        EXPECT_EQ(error.note().revision, 7);
        EXPECT_EQ(error.status(), 409);
        EXPECT_EQ(error.message(), NOTE_CONFLICT_MESSAGE);
    }
    // The note inside a conflict is checked against the requested key too. One for another
    // question is not offered as the competing text but reported as a broken reply.
    replies.push(409, conflict(note_value("other", Value(7))));
    EXPECT_EQ(auth_error_of([&] { client.save_note("tok", kKey, "x", 3); }).code(), "server_error");
    // Without a note map a 409 is the service's own error.
    replies.push(409, R"({"ok":false,"code":"note_conflict","message":"冲突"})");
    const AuthClientError plain = auth_error_of([&] { client.save_note("tok", kKey, "x", 3); });
    EXPECT_EQ(plain.code(), "note_conflict");
    EXPECT_EQ(plain.message(), "冲突");
    EXPECT_EQ(plain.status(), 409);
    replies.push(409, R"({"ok":false,"code":"note_conflict","message":"冲突"})");
    EXPECT_THROW(
        {
            try {
                // The inner catch pins down the exact type: a NotesConflictError promises a note,
                // so it must not appear when the reply has none. The plain error passes through to
                // the EXPECT_THROW around it.
                client.save_note("tok", kKey, "x", 3);
            } catch (const NotesConflictError&) {
                ADD_FAILURE() << "a conflict without a note";
            }
        },
        AuthClientError);
}

Value preview_row(Value subject, const std::string& id)
{
    return Value(base::Map{{"subject_code", std::move(subject)},
                           {"question_kind", "choice"},
                           {"question_id", id},
                           {"revision", 1},
                           {"updated_at", ""},
                           {"preview", "p"},
                           {"has_note", true}});
}

TEST_F(NotesClientTest, PreviewRowsMustAnswerEachIdOnce)
{
    auto reply = [this](Value::Items rows) {
        replies.push(200, base::json::dumps_canonical(Value(base::Map{{"ok", true}, {"notes", Value::list(rows)}})));
    };
    reply({preview_row("66", "b"), preview_row("66", "a")});
    const std::vector<NotePreview> previews = client.query_previews("tok", "66", "choice", {"a", "b"});
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0].key.question_id, "b"); // the reply's order

    // In turn: b is missing, c was not asked for, a comes twice so that the count of 2 is right
    // but b is still missing, and a subject is the number 66. A caller's key may use that number,
    // but a reply may not.
    const std::vector<Value::Items> bad = {{preview_row("66", "a")},
                                           {preview_row("66", "a"), preview_row("66", "b"), preview_row("66", "c")},
                                           {preview_row("66", "a"), preview_row("66", "a")},
                                           {preview_row(Value(66), "a"), preview_row("66", "b")}};
    for (const Value::Items& rows : bad) {
        reply(rows);
        EXPECT_EQ(auth_error_of([&] { client.query_previews("tok", "66", "choice", {"a", "b"}); }).code(),
                  "server_error");
    }
}

} // namespace
} // namespace zedo::services
