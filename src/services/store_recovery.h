#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The local SQLite stores (the mock-exam attempts, the learning outbox, the notes, the synchronisation cache) are
// checked each time before their owner opens them. A file that SQLite cannot use is never opened in place
// and never destroyed: it is set aside as "<name>.corrupt-<32 hexadecimal digits>" with its journal files, a fresh
// store is made in its place, the rows that still read from the kept file are copied into it, and the student is
// told once, through the presenter that the window layer installs.
namespace SQLite {
class Database;
}

namespace zedo::services {

/// A store that was unusable at open and has been replaced by a fresh one.
struct SetAsideStore {
    std::filesystem::path store; ///< the store's path, which now holds the fresh store
    std::filesystem::path kept;  ///< the unusable file (or folder) as it was found
    std::int64_t rows_kept = 0;  ///< rows read from the kept file and copied into the fresh store
};

/// Creates a store's tables and indexes on a connection to an empty file.
using StoreSchema = std::function<void(SQLite::Database&)>;

/// Makes the SQLite store at `path` usable before its owner opens it. A folder (or anything else that is no file)
/// at `path`, a file that is not a database, one that fails SQLite's quick check and an empty file beside a
/// journal (-wal, -journal) that is not empty (its rows would be deleted with the journal) are set aside, each
/// with its journals and unopened; `schema` then
/// makes the fresh store and, table by table of the fresh schema, every row of the kept file that still reads is
/// copied into it (the columns both tables have; a row that will not read or not fit is skipped). The result is
/// also handed to the presenter. A missing file, and one that cannot be checked for another reason (locked, no
/// permission), are left to the owner's own open. Raises base::FileSystemError when the unusable file cannot be
/// moved away.
std::optional<SetAsideStore> ensure_usable_store(const std::filesystem::path& path, const StoreSchema& schema);

/// The student's message about a set-aside store: which file, where the unreadable one was kept, how many rows
/// were saved.
std::string set_aside_message(const SetAsideStore& notice);

/// Receives each set-aside store once, on the thread that found it. Notices found while no presenter is installed
/// wait and are handed to the next one installed; an empty function uninstalls the presenter.
void set_store_notice_presenter(std::function<void(const SetAsideStore&)> presenter);

/// Hands a set-aside file that is not an SQLite store (a state file) to the presenter the same way.
void report_set_aside(const SetAsideStore& notice);

} // namespace zedo::services
