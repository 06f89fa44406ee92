#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "services/notes/notes_client.h"
#include "services/store_recovery.h"

namespace zedo::services {

/// The file of the notes database in the per-user data folder.
inline constexpr const char* NOTES_DATABASE_FILE = "cloud_notes.sqlite3";
/// How long an operation waits for the other thread's write lock.
inline constexpr std::chrono::seconds NOTES_BUSY_TIMEOUT{5};

/// The account as the store's key: 11 digits beginning with 1, else base::ValueError "invalid_note_account".
std::string account_key(const std::string& account);

/// Whether `status` is one of "saved", "pending", "syncing", "offline", "conflict", "auth_required".
bool is_note_status(const std::string& status);

/// One row of the notes table. A key without a row reads as these defaults.
struct LocalNoteRecord {
    std::string account;
    NoteKey key;
    std::string content;
    std::int64_t revision = 0;       ///< the service revision the local text rests on
    std::int64_t local_revision = 0; ///< raised by every local change
    bool dirty = false;              ///< the local text is not yet acknowledged by the service
    bool conflict = false;           ///< the service holds a competing text
    std::optional<std::string> remote_content;
    std::optional<std::int64_t> remote_revision;
    std::string updated_at;
    std::string status = "saved";
    bool complete = false; ///< `content` holds the whole note (false for a row made only to carry a status)
};

/// The desktop's copy of the notes, separated by account, in SQLite. It never uses the network. Every
/// operation opens its own connection, and every read-then-write step runs in one immediate transaction, so
/// the window thread and the notes worker can use one store at the same time.
class NotesStore {
public:
    /// `path` defaults to NOTES_DATABASE_FILE in the per-user data folder. Creates the folders and tables; an
    /// unusable file is set aside first (ensure_usable_store).
    explicit NotesStore(std::optional<std::filesystem::path> path = std::nullopt,
                        const platform::EnvLookup& env = platform::process_env);

    const std::filesystem::path& path() const { return m_path; }
    /// The unusable file that this open set aside, if any.
    const std::optional<SetAsideStore>& set_aside() const { return m_set_aside; }

    LocalNoteRecord get_local(const std::string& account, const NoteKey& key) const;
    /// Stores a local change (unchanged when the complete row already holds exactly this text).
    LocalNoteRecord save_local(const std::string& account, const NoteKey& key, const std::string& content) const;
    /// The unsent rows of the account (dirty, not in conflict) in the order the rows were created.
    std::vector<LocalNoteRecord> pending(const std::string& account) const;
    /// Sets the status of a note that is not in conflict, creating an incomplete row when there is none.
    void set_status(const std::string& account, const NoteKey& key, const std::string& status) const;
    /// Merges a whole note read from the service.
    LocalNoteRecord apply_remote(const std::string& account, const NoteKey& key, const QuestionNote& note) const;
    /// Keeps the service's competing note.
    void record_conflict(const std::string& account, const NoteKey& key, const QuestionNote& note) const;
    /// Records the service's reply to a save of `sent_local_revision`.
    void acknowledge(const std::string& account, const NoteKey& key, std::int64_t sent_local_revision,
                     const QuestionNote& note) const;
    /// Keeps the local ("local") or the service's ("cloud") text of a note in conflict.
    LocalNoteRecord resolve_conflict(const std::string& account, const NoteKey& key, const std::string& choice) const;
    /// Stores previews, each unless a stored one has a higher revision.
    void apply_previews(const std::string& account, const std::vector<NotePreview>& previews) const;
    /// The best preview known: from a complete dirty local row, or the newer of the local row and the
    /// stored preview; nothing when neither exists.
    std::optional<NotePreview> get_preview(const std::string& account, const NoteKey& key) const;

private:
    std::filesystem::path m_path;
    std::optional<SetAsideStore> m_set_aside;
};

} // namespace zedo::services
