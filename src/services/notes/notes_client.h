#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "services/accounts/desktop_auth.h"

namespace zedo::services {

/// The question kinds a note can belong to.
inline constexpr std::array<std::string_view, 4> QUESTION_KINDS = {"choice", "basic_operation", "simple_application",
                                                                   "comprehensive_application"};
/// The longest note, in characters and in UTF-8 bytes.
inline constexpr std::size_t MAX_CONTENT_CHARACTERS = 32768;
inline constexpr std::size_t MAX_CONTENT_BYTES = 131072;
/// The longest preview text, in characters.
inline constexpr std::size_t PREVIEW_CHARACTERS = 600;
/// The most question ids one preview query names.
inline constexpr std::size_t MAX_PREVIEW_BATCH = 200;
/// Revisions lie in 0 .. MAX_NOTE_REVISION - 1.
inline constexpr std::int64_t MAX_NOTE_REVISION = INT64_MAX;

/// The identity of a note within an account.
struct NoteKey {
    std::string subject_code;
    std::string question_kind;
    std::string question_id;

    auto operator<=>(const NoteKey&) const = default;
};

/// A note as the service returns it, after validation.
struct QuestionNote {
    NoteKey key;
    std::int64_t revision = 0;
    std::string updated_at; ///< the service's time stamp, unchecked; empty when absent
    std::string content;
};

/// The short form of a note for question lists. `dirty` is set only on a preview built from a local note.
struct NotePreview {
    NoteKey key;
    std::int64_t revision = 0;
    std::string updated_at;
    std::string preview;
    bool has_note = false;
    std::optional<bool> dirty;
};

/// A key from its three parts, each turned into text first (the number 66 and the text "66" are the same).
/// Throws base::ValueError "invalid_note_key" unless the subject code matches [1-9][0-9], the kind is one of
/// QUESTION_KINDS and the id has 1 to 120 characters of A-Z a-z 0-9 _ . : -.
NoteKey normalize_key(const base::Value& key);
/// The same check for a key given as texts.
NoteKey normalize_key(const NoteKey& key);

/// Gives `content` back when it is valid UTF-8 of at most MAX_CONTENT_CHARACTERS characters and
/// MAX_CONTENT_BYTES bytes; else throws base::ValueError "invalid_note_content".
const std::string& validate_content(const std::string& content);

/// The service's time stamp as text: a text as it is, null or absent as empty text, anything else as JSON.
std::string time_stamp_text(const base::Value* value);

/// A note of a reply checked against the key that was asked for. Every failure (not a map, another key, a
/// revision that is not an integer in range, bad content) is AuthClientError "server_error".
QuestionNote validate_note(const base::Value& value, const NoteKey& key);
/// The same for a preview row: `preview` at most PREVIEW_CHARACTERS characters, `has_note` a boolean.
NotePreview validate_preview(const base::Value& value, const NoteKey& key);

/// A save refused because the service holds a newer note: code "note_conflict", status 409, and the
/// service's note, validated against the key of the save.
class NotesConflictError : public AuthClientError {
public:
    explicit NotesConflictError(QuestionNote note);

    const QuestionNote& note() const { return m_note; }

private:
    QuestionNote m_note;
};

/// The message of a refused save.
inline constexpr std::string_view NOTE_CONFLICT_MESSAGE = "云端笔记已更新，请选择要保留的内容";

/// The account client with the three note operations. Keys, contents, revisions and batches are checked
/// before anything is sent; replies that do not match the request fail with "server_error".
class NotesClient : public DesktopAuthClient {
public:
    using DesktopAuthClient::DesktopAuthClient;

    /// GET question-note?subject_code&question_kind&question_id: the whole note.
    QuestionNote get_note(const std::string& token, const NoteKey& key) const;
    /// POST question-note {key, content, base_revision}: the service's new note, or NotesConflictError.
    /// base::ValueError "invalid_note_revision" for a base revision out of range.
    QuestionNote save_note(const std::string& token, const NoteKey& key, const std::string& content,
                           std::int64_t base_revision) const;
    /// POST question-notes/query {subject_code, question_kind, question_ids}: one preview per id, in the reply's
    /// order. base::ValueError "invalid_note_batch" unless there are 1 to 200 ids.
    std::vector<NotePreview> query_previews(const std::string& token, const std::string& subject,
                                            const std::string& kind, const std::vector<std::string>& ids) const;

protected:
    void _raise_for_error_reply(int status, const base::Value& body) const override;
};

} // namespace zedo::services
