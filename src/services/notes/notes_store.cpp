/*
 * Keeps notes and note previews in one SQLite file, keyed by account, subject, kind and question
 * id. An operation checks its account and key, opens its own connection and reads a row into a
 * LocalNoteRecord; a write to the notes table changes that record inside an immediate transaction
 * and stores the whole row again. Local edits raise local_revision and set dirty, pending lists
 * them for sending, and acknowledge, apply_remote or record_conflict merge what the service
 * answered. A row in conflict keeps both texts and stays out of pending until resolve_conflict
 * picks one. Previews live in a second table, and get_preview weighs them against the local row.
 */
#include "services/notes/notes_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <array>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"
#include "platform/data_folders.h"

namespace zedo::services {
namespace {

// The constructor runs this on every open, so each statement must be repeatable. IF NOT EXISTS
// leaves an existing table as it is, so a column added here does not reach a file made earlier.
// Outside the key, every column of notes needs a default or must allow NULL, because write_row
// first inserts the four key columns alone.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS notes (
    account TEXT NOT NULL,
    subject_code TEXT NOT NULL,
    question_kind TEXT NOT NULL,
    question_id TEXT NOT NULL,
    content TEXT NOT NULL DEFAULT '',
    revision INTEGER NOT NULL DEFAULT 0,
    local_revision INTEGER NOT NULL DEFAULT 0,
    dirty INTEGER NOT NULL DEFAULT 0,
    conflict INTEGER NOT NULL DEFAULT 0,
    remote_content TEXT,
    remote_revision INTEGER,
    updated_at TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'saved',
    complete INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account, subject_code, question_kind, question_id)
);
CREATE INDEX IF NOT EXISTS notes_pending ON notes (account, dirty, conflict);
CREATE TABLE IF NOT EXISTS note_previews (
    account TEXT NOT NULL,
    subject_code TEXT NOT NULL,
    question_kind TEXT NOT NULL,
    question_id TEXT NOT NULL,
    preview TEXT NOT NULL,
    has_note INTEGER NOT NULL,
    revision INTEGER NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (account, subject_code, question_kind, question_id)
);
)sql";

// read_row reads these columns by position, 0 to 9, so the order here and the indexes there must
// change together. pending appends the key columns behind them as 10 to 12.
constexpr const char* kColumns = "content, revision, local_revision, dirty, conflict, remote_content, "
                                 "remote_revision, updated_at, status, complete";
// The four placeholders stand in the order in which bind_key fills them. The leading space
// separates the clause from the text it is appended to.
constexpr const char* kWhereKey = " WHERE account = ? AND subject_code = ? AND question_kind = ? AND question_id = ?";

constexpr std::array<const char*, 6> kStatuses = {"saved", "pending", "syncing", "offline", "conflict", "auth_required"};

// The timeout is passed in milliseconds, so 5 s becomes 5000. A connection that meets another
// one's lock waits up to that long before the operation fails with an exception.
SQLite::Database open_database(const std::filesystem::path& path)
{
    return SQLite::Database(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                            static_cast<int>(std::chrono::milliseconds(NOTES_BUSY_TIMEOUT).count()));
}

// SQLite counts parameters from 1, and the key takes four in a row from `first`: 1 to 4 in a plain
// lookup, 11 to 14 in the update of write_row.
void bind_key(SQLite::Statement& statement, int first, const std::string& account, const NoteKey& key)
{
    statement.bind(first, account);
    statement.bind(first + 1, key.subject_code);
    statement.bind(first + 2, key.question_kind);
    statement.bind(first + 3, key.question_id);
}

// The statement must stand on a row whose first ten columns are kColumns. Account and key come
// from the caller, since those columns do not hold them.
LocalNoteRecord read_row(SQLite::Statement& row, const std::string& account, const NoteKey& key)
{
    LocalNoteRecord record;
    record.account = account;
    record.key = key;
    record.content = row.getColumn(0).getString();
    record.revision = row.getColumn(1).getInt64();
    record.local_revision = row.getColumn(2).getInt64();
    record.dirty = row.getColumn(3).getInt() != 0;
    record.conflict = row.getColumn(4).getInt() != 0;
    // NULL means that there is no competing text, while an empty string is a competing note that
    // was cleared. Without the null test both would read as an empty text.
    if (!row.getColumn(5).isNull())
        record.remote_content = row.getColumn(5).getString();
    if (!row.getColumn(6).isNull())
        record.remote_revision = row.getColumn(6).getInt64();
    record.updated_at = row.getColumn(7).getString();
    record.status = row.getColumn(8).getString();
    record.complete = row.getColumn(9).getInt() != 0;
    return record;
}

// The row of the key, or nothing.
std::optional<LocalNoteRecord> find_row(SQLite::Database& db, const std::string& account, const NoteKey& key)
{
    SQLite::Statement select(db, std::string("SELECT ") + kColumns + " FROM notes" + kWhereKey);
    bind_key(select, 1, account, key);
    if (!select.executeStep())
        return std::nullopt;
    return read_row(select, account, key);
}

// The answer for a key without a row: revision 0, status "saved" and complete false. Nothing is
// written, so asking for a note does not create one.
LocalNoteRecord defaults(const std::string& account, const NoteKey& key)
{
    LocalNoteRecord record;
    record.account = account;
    record.key = key;
    return record;
}

// Writes every column of `record` over its row, creating the row first when it is missing.
void write_row(SQLite::Database& db, const LocalNoteRecord& record)
{
    // Insert-or-ignore followed by an update keeps the rowid of an existing row, and pending sorts
    // by rowid. A REPLACE would delete the row and add it again under a new rowid, which moves it
    // in the sending order.
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO notes (account, subject_code, question_kind, question_id) "
                                 "VALUES (?, ?, ?, ?)");
    bind_key(insert, 1, record.account, record.key);
    insert.exec();
    SQLite::Statement update(db, std::string("UPDATE notes SET content = ?, revision = ?, local_revision = ?, "
                                             "dirty = ?, conflict = ?, remote_content = ?, remote_revision = ?, "
                                             "updated_at = ?, status = ?, complete = ?") +
                                     kWhereKey);
    update.bind(1, record.content);
    update.bind(2, record.revision);
    update.bind(3, record.local_revision);
    update.bind(4, record.dirty ? 1 : 0);
    update.bind(5, record.conflict ? 1 : 0);
    // The one-argument bind stores NULL, so an empty optional comes back from read_row as an empty
    // optional.
    record.remote_content ? update.bind(6, *record.remote_content) : update.bind(6);
    record.remote_revision ? update.bind(7, *record.remote_revision) : update.bind(7);
    update.bind(8, record.updated_at);
    update.bind(9, record.status);
    update.bind(10, record.complete ? 1 : 0);
    bind_key(update, 11, record.account, record.key);
    update.exec();
}

// A service note checked again before it is stored: it must name this key and hold a valid text.
const QuestionNote& checked(const QuestionNote& note, const NoteKey& key)
{
    // Revisions run from 0 to MAX_NOTE_REVISION - 1. A reply that names another key is refused
    // here, before it can be written over the note asked for.
    if (note.key != key || note.revision < 0 || note.revision >= MAX_NOTE_REVISION)
        throw AuthClientError::server_error();
    // A bad text in a reply is the service's error, not the user's input, so the ValueError is
    // turned into the error that callers get for other bad replies.
    try {
        validate_content(note.content);
    } catch (const base::ValueError&) {
        throw AuthClientError::server_error();
    }
    return note;
}

// The flag and the two remote fields change together; a row that is not in conflict must not carry
// a leftover competing text.
void clear_remote(LocalNoteRecord& record)
{
    record.conflict = false;
    record.remote_content.reset();
    record.remote_revision.reset();
}

// Cuts by characters and not by bytes, so a multi-byte character is never split: with count 2, two
// three-byte characters followed by "a" give the first 6 bytes. The step of at least 1 guarantees
// progress should the helper return 0, and the final min covers a sequence that claims bytes
// beyond the end.
std::string first_characters(const std::string& text, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
        pos += std::max<std::size_t>(1, base::utf8_sequence_length(text, pos));
    return text.substr(0, std::min(pos, text.size()));
}

} // namespace

std::string account_key(const std::string& account)
{
    // The size is tested first, so account[0] is read only from a text that has characters. Digits
    // are compared as a plain character range, which does not depend on the locale.
    const bool valid = account.size() == 11 && account[0] == '1' &&
                       std::all_of(account.begin(), account.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!valid)
        throw base::ValueError("invalid_note_account");
    return account;
}

bool is_note_status(const std::string& status)
{
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

NotesStore::NotesStore(std::optional<std::filesystem::path> path, const platform::EnvLookup& env)
    : m_path(path ? *path : platform::user_data_folder(env) / base::utf8_path(NOTES_DATABASE_FILE))
{
    // The error code keeps a failure from throwing at this point. If the folder is still missing,
    // opening the database file is what fails.
    std::error_code error;
    std::filesystem::create_directories(m_path.parent_path(), error);
    // This must come before the connection below, because the file may be moved aside and replaced
    // by a fresh one that gets its tables from the callback.
    m_set_aside = ensure_usable_store(m_path, [](SQLite::Database& fresh) { fresh.exec(kSchema); });
    SQLite::Database db = open_database(m_path);
    // Write-ahead logging lets the window thread read while the worker writes; the mode is kept in the file.
    db.exec("PRAGMA journal_mode = WAL");
    // The journal mode is set before this line because SQLite cannot switch to write-ahead logging
    // inside a transaction. A Transaction that is destroyed without commit rolls back, and the
    // early returns further down rely on that too.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec(kSchema);
    transaction.commit();
}

// A missing row and a stored empty note both give empty content; `complete` tells them apart.
LocalNoteRecord NotesStore::get_local(const std::string& account, const NoteKey& key) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    SQLite::Database db = open_database(m_path);
    return find_row(db, owner, note_key).value_or(defaults(owner, note_key));
}

// Marks the text as unsent and gives it a new local_revision. The immediate transaction takes the
// write lock before the row is read, so the worker cannot change the row between find_row and
// write_row.
LocalNoteRecord NotesStore::save_local(const std::string& account, const NoteKey& key,
                                       const std::string& content) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    validate_content(content);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    LocalNoteRecord record = find_row(db, owner, note_key).value_or(defaults(owner, note_key));
    // The test of `complete` matters for an empty text: a missing or status-only row also has
    // empty content, yet saving "" there is a real change that must be stored and sent.
    if (record.complete && record.content == content)
        return record;
    record.content = content;
    // acknowledge compares this number with the one that was sent. If revision 4 is on its way and
    // the user types again, the row is at 5 and the reply to 4 does not mark the newer text as
    // saved.
    record.local_revision += 1;
    record.dirty = true;
    record.complete = true;
    // Typing during a conflict keeps the conflict. The new text is stored, but pending leaves the
    // row out until a version has been chosen.
    record.status = record.conflict ? "conflict" : "pending";
    write_row(db, record);
    transaction.commit();
    return record;
}

std::vector<LocalNoteRecord> NotesStore::pending(const std::string& account) const
{
    const std::string owner = account_key(account);
    SQLite::Database db = open_database(m_path);
    // The key columns follow the ten of kColumns, so read_row works here unchanged. Ordering by
    // rowid means that editing an old note again does not move it to the end.
    SQLite::Statement select(db, std::string("SELECT ") + kColumns + ", subject_code, question_kind, question_id "
                                     "FROM notes WHERE account = ? AND dirty = 1 AND conflict = 0 ORDER BY rowid");
    select.bind(1, owner);
    std::vector<LocalNoteRecord> rows;
    while (select.executeStep()) {
        const NoteKey key{select.getColumn(10).getString(), select.getColumn(11).getString(),
                          select.getColumn(12).getString()};
        rows.push_back(read_row(select, owner, key));
    }
    return rows;
}

// Changes only the status, never the text or the revisions. For a key without a row it stores the
// defaults with complete false, so save_local and get_preview do not take the row for an empty
// note.
void NotesStore::set_status(const std::string& account, const NoteKey& key, const std::string& status) const
{
    if (!is_note_status(status))
        throw base::ValueError("invalid_note_status");
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    LocalNoteRecord record = find_row(db, owner, note_key).value_or(defaults(owner, note_key));
    // The status "conflict" must stay for as long as the flag is set, so a later "syncing" or
    // "offline" does not hide that a choice is still needed.
    if (!record.conflict)
        record.status = status;
    write_row(db, record);
    transaction.commit();
}

// Compares the incoming revision and text with the row to choose between ignoring the note,
// accepting it as proof that the local text arrived, recording a conflict and replacing a clean
// row. Unsent local text is never overwritten here.
LocalNoteRecord NotesStore::apply_remote(const std::string& account, const NoteKey& key,
                                         const QuestionNote& note) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    checked(note, note_key);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::optional<LocalNoteRecord> row = find_row(db, owner, note_key);
    LocalNoteRecord record = row.value_or(defaults(owner, note_key));
    if (row && record.revision > note.revision)
        return record; // a stale read
    // The service already holds exactly the unsent text, for example when the reply to an earlier
    // save was lost. The row is settled, whatever revision the edit was based on.
    if (record.dirty && record.content == note.content) {
        record.revision = note.revision;
        record.updated_at = note.updated_at;
        record.dirty = false;
        clear_remote(record);
        record.status = "saved";
    } else if (record.dirty && record.revision != note.revision) {
        // The local text and its base revision stay as they are. With an edit based on revision 3
        // and a different service text at 5, the row keeps revision 3 and remote_revision becomes
        // 5; resolve_conflict later moves the base to 5.
        record.remote_content = note.content;
        record.remote_revision = note.revision;
        record.conflict = true;
        record.status = "conflict";
    } else if (record.dirty) {
        return record; // the local change rests on this revision and waits to be sent
    } else {
        // No unsent change exists, so the service text replaces the row. An equal revision is
        // written as well, which fills a row that so far only carried a status.
        record.content = note.content;
        record.revision = note.revision;
        record.updated_at = note.updated_at;
        record.complete = true;
        record.status = "saved";
        clear_remote(record);
    }
    write_row(db, record);
    transaction.commit();
    return record;
}

// Unlike apply_remote this compares no revisions: the caller has already established the conflict.
// A competing note kept earlier is replaced, while the local text, its dirty flag and its base
// revision stay untouched.
void NotesStore::record_conflict(const std::string& account, const NoteKey& key, const QuestionNote& note) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    checked(note, note_key);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    LocalNoteRecord record = find_row(db, owner, note_key).value_or(defaults(owner, note_key));
    record.conflict = true;
    record.remote_content = note.content;
    record.remote_revision = note.revision;
    record.status = "conflict";
    write_row(db, record);
    transaction.commit();
}

void NotesStore::acknowledge(const std::string& account, const NoteKey& key, std::int64_t sent_local_revision,
                             const QuestionNote& note) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    checked(note, note_key);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    std::optional<LocalNoteRecord> row = find_row(db, owner, note_key);
    // Without a row there is nothing to settle, and a reply older than the known revision must not
    // turn it back.
    if (!row || row->revision > note.revision)
        return;
    row->revision = note.revision;
    row->updated_at = note.updated_at;
    // Both tests are needed: no edit since the sending, and a service text equal to the local one.
    // If revision 7 was sent and the row is now at 8, the row takes the new service revision but
    // stays dirty, so pending offers it again on the new base.
    const bool settled = row->local_revision == sent_local_revision && row->content == note.content;
    row->dirty = !settled;
    row->status = settled ? "saved" : "pending";
    write_row(db, *row);
    transaction.commit();
}

LocalNoteRecord NotesStore::resolve_conflict(const std::string& account, const NoteKey& key,
                                             const std::string& choice) const
{
    if (choice != "local" && choice != "cloud")
        throw base::ValueError("invalid_note_resolution");
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    std::optional<LocalNoteRecord> row = find_row(db, owner, note_key);
    // A repeated choice or a conflict that has ended meanwhile changes nothing; the caller gets
    // the row as it stands.
    if (!row || !row->conflict)
        return row.value_or(defaults(owner, note_key));
    LocalNoteRecord record = *row;
    const bool local = choice == "local";
    // The competing text must be copied before clear_remote drops it.
    if (!local)
        record.content = record.remote_content.value_or("");
    // Either choice now rests on the service's revision. With base 3 and remote 5, "local" gives
    // revision 5, dirty and pending; "cloud" gives revision 5 with the service text, clean and
    // saved. Were the base left at 3, reading revision 5 again would reopen the conflict for the
    // local text.
    record.revision = record.remote_revision.value_or(record.revision);
    // Raised for both choices, so the reply to a save sent before the resolution no longer matches
    // in acknowledge.
    record.local_revision += 1;
    record.dirty = local;
    clear_remote(record);
    record.status = local ? "pending" : "saved";
    write_row(db, record);
    transaction.commit();
    return record;
}

void NotesStore::apply_previews(const std::string& account, const std::vector<NotePreview>& previews) const
{
    const std::string owner = account_key(account);
    // All previews are checked before the database is opened, so one bad entry means that none of
    // the batch is stored.
    for (const NotePreview& preview : previews) {
        normalize_key(preview.key);
        if (preview.revision < 0 || preview.revision >= MAX_NOTE_REVISION ||
            base::code_point_length(preview.preview) > PREVIEW_CHARACTERS || !base::is_valid_utf8(preview.preview)) {
            throw AuthClientError::server_error();
        }
    }
    SQLite::Database db = open_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // The closing WHERE makes an older preview a silent no-op and not an error. Equal revisions
    // overwrite, so of two entries with the same key and revision the later one wins.
    SQLite::Statement upsert(db, "INSERT INTO note_previews (account, subject_code, question_kind, question_id, "
                                 "preview, has_note, revision, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (account, subject_code, question_kind, question_id) DO UPDATE SET "
                                 "preview = excluded.preview, has_note = excluded.has_note, "
                                 "revision = excluded.revision, updated_at = excluded.updated_at "
                                 "WHERE note_previews.revision <= excluded.revision");
    for (const NotePreview& preview : previews) {
        bind_key(upsert, 1, owner, preview.key);
        upsert.bind(5, preview.preview);
        upsert.bind(6, preview.has_note ? 1 : 0);
        upsert.bind(7, preview.revision);
        upsert.bind(8, preview.updated_at);
        upsert.exec();
        // SQLite refuses new bindings on a statement that has run until it is reset. The old
        // bindings survive the reset, but each round sets all eight again.
        upsert.reset();
    }
    transaction.commit();
}

std::optional<NotePreview> NotesStore::get_preview(const std::string& account, const NoteKey& key) const
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    SQLite::Database db = open_database(m_path);
    const std::optional<LocalNoteRecord> local = find_row(db, owner, note_key);
    SQLite::Statement select(db, std::string("SELECT preview, has_note, revision, updated_at FROM note_previews") +
                                     kWhereKey);
    bind_key(select, 1, owner, note_key);
    std::optional<NotePreview> stored;
    if (select.executeStep()) {
        // The columns are read in the order of the fields of NotePreview, not of the SELECT. The
        // last field stays empty because a stored preview says nothing about unsent changes.
        stored = NotePreview{note_key, select.getColumn(2).getInt64(), select.getColumn(3).getString(),
                             select.getColumn(0).getString(), select.getColumn(1).getInt() != 0, std::nullopt};
    }
    // An unsent local text wins over any stored preview, and a clean one wins from an equal
    // revision on: local 6 beats stored 6, but local 4 gives way to stored 6. A row that is not
    // complete never wins, since its empty content would show an existing note as missing.
    if (local && local->complete && (local->dirty || !stored || local->revision >= stored->revision)) {
        // A note that was cleared locally counts as having no note, and the last field tells the
        // caller whether the text is still unsent.
        return NotePreview{note_key,
                           local->revision,
                           local->updated_at,
                           first_characters(local->content, PREVIEW_CHARACTERS),
                           !local->content.empty(),
                           local->dirty};
    }
    return stored;
}

} // namespace zedo::services
