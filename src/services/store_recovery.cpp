#include "services/store_recovery.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/paths.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;

constexpr int kCheckBusyTimeoutMs = 5000;
// The files SQLite keeps beside a database; they belong to the kept file, never to the fresh one.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

struct Registry {
    // Held while a store is checked and replaced, so that two threads never replace one store twice.
    std::mutex recovery;
    std::mutex mutex;
    std::function<void(const SetAsideStore&)> presenter;
    std::vector<SetAsideStore> waiting;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

std::string quoted(const std::string& name)
{
    std::string text = "\"";
    for (const char c : name) {
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return text + "\"";
}

enum class Health { Missing, Usable, Unusable, Unknown };

// An empty store file beside a journal that holds something: the store was cut short after it had rows. SQLite
// takes an empty file for a new database and deletes that journal, rows and all, on the first open (read-only
// too), so such a store is set aside with its journals before anything opens it.
bool emptied_beside_journal(const fs::path& path)
{
    std::error_code error;
    if (fs::file_size(path, error) != 0 || error) {
        return false;
    }
    for (const char* suffix : {"-wal", "-journal"}) {
        const fs::path journal = base::utf8_path(base::path_utf8(path) + suffix);
        const std::uintmax_t size = fs::file_size(journal, error);
        if (!error && size > 0) {
            return true;
        }
    }
    return false;
}

Health store_health(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return Health::Missing;
    }
    if (!fs::is_regular_file(status) || emptied_beside_journal(path)) {
        return Health::Unusable;
    }
    try {
        SQLite::Database db(base::path_utf8(path), SQLite::OPEN_READWRITE, kCheckBusyTimeoutMs);
        SQLite::Statement check(db, "PRAGMA quick_check");
        return check.executeStep() && check.getColumn(0).getString() == "ok" ? Health::Usable : Health::Unusable;
    } catch (const SQLite::Exception& failure) {
        const int code = failure.getErrorCode();
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Health::Unusable : Health::Unknown;
    }
}

// Moves the store and its journal files aside together; a shared-memory index is only ever rebuilt, so a copy
// that cannot move is dropped instead.
fs::path move_aside(const fs::path& path)
{
    const fs::path kept = base::set_aside_unreadable(path, "store " + base::path_utf8(path.filename()));
    for (const char* suffix : kSidecars) {
        const fs::path sidecar = base::utf8_path(base::path_utf8(path) + suffix);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(sidecar, error))) {
            continue;
        }
        fs::rename(sidecar, base::utf8_path(base::path_utf8(kept) + suffix), error);
        if (error && std::string_view(suffix) != "-shm") {
            throw base::FileSystemError("cannot set the unreadable store's journal aside: " + error.message(),
                                        base::path_utf8(sidecar));
        }
        fs::remove(sidecar, error);
    }
    return kept;
}

std::vector<std::string> table_names(SQLite::Database& db)
{
    std::vector<std::string> names;
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                "ORDER BY rowid");
    while (query.executeStep()) {
        names.push_back(query.getColumn(0).getString());
    }
    return names;
}

std::vector<std::string> column_names(SQLite::Database& db, const std::string& table)
{
    std::vector<std::string> names;
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.executeStep()) {
        names.push_back(query.getColumn(0).getString());
    }
    return names;
}

// The row ids of the table's own tree (never an index, which may be the damaged part), up to the first page
// that does not read.
std::vector<std::int64_t> readable_row_ids(SQLite::Database& db, const std::string& table)
{
    std::vector<std::int64_t> ids;
    try {
        SQLite::Statement query(db, "SELECT rowid FROM " + quoted(table) + " NOT INDEXED ORDER BY rowid");
        while (query.executeStep()) {
            ids.push_back(query.getColumn(0).getInt64());
        }
    } catch (const SQLite::Exception&) {
        // The rows found before the damage are still worth copying.
    }
    return ids;
}

void bind_column(SQLite::Statement& target, int index, const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        target.bind(index, column.getInt64());
        break;
    case SQLITE_FLOAT:
        target.bind(index, column.getDouble());
        break;
    case SQLITE_TEXT:
        target.bind(index, column.getString());
        break;
    case SQLITE_BLOB:
        target.bind(index, column.getBlob(), column.getBytes());
        break;
    default:
        target.bind(index);
    }
}

std::int64_t copy_table(SQLite::Database& from, SQLite::Database& to, const std::string& table)
{
    const std::vector<std::string> wanted = column_names(to, table);
    const std::vector<std::string> present = column_names(from, table);
    std::string columns;
    std::string marks;
    for (const std::string& name : wanted) {
        if (std::find(present.begin(), present.end(), name) == present.end()) {
            continue;
        }
        columns += (columns.empty() ? "" : ", ") + quoted(name);
        marks += marks.empty() ? "?" : ", ?";
    }
    if (columns.empty()) {
        return 0;
    }
    SQLite::Statement read(from, "SELECT " + columns + " FROM " + quoted(table) + " WHERE rowid = ?");
    SQLite::Statement write(to,
                            "INSERT OR REPLACE INTO " + quoted(table) + " (" + columns + ") VALUES (" + marks + ")");
    std::int64_t copied = 0;
    for (const std::int64_t id : readable_row_ids(from, table)) {
        try {
            read.reset();
            read.bind(1, id);
            if (read.executeStep()) {
                write.reset();
                for (int index = 0; index < read.getColumnCount(); ++index) {
                    bind_column(write, index + 1, read.getColumn(index));
                }
                write.exec();
                ++copied;
            }
        } catch (const SQLite::Exception&) {
            // A row whose cells do not read, or that the fresh table's constraints refuse, is left behind.
        }
    }
    return copied;
}

// The rows of every table of the fresh schema that the kept file still gives, in one transaction.
std::int64_t copy_readable_rows(const fs::path& kept, SQLite::Database& fresh)
{
    std::error_code error;
    // An empty kept file holds no row SQLite can read, and opening it would delete the journal kept beside it.
    if (!fs::is_regular_file(kept, error) || fs::file_size(kept, error) == 0) {
        return 0;
    }
    try {
        SQLite::Database from(base::path_utf8(kept), SQLite::OPEN_READONLY, kCheckBusyTimeoutMs);
        // A file shorter than its header says is refused outright unless the schema may be damaged; with this
        // switch SQLite reads the pages that are there. Nothing is written through this connection.
        from.exec("PRAGMA writable_schema = ON");
        const std::vector<std::string> present = table_names(from);
        SQLite::Transaction transaction(fresh, SQLite::TransactionBehavior::IMMEDIATE);
        std::int64_t copied = 0;
        for (const std::string& table : table_names(fresh)) {
            if (std::find(present.begin(), present.end(), table) == present.end()) {
                continue;
            }
            try {
                copied += copy_table(from, fresh, table);
            } catch (const SQLite::Exception&) {
                // A table whose layout does not even read is left behind; the others are still copied.
            }
        }
        transaction.commit();
        return copied;
    } catch (const SQLite::Exception&) {
        // Not even the list of tables reads: the fresh store starts empty.
        return 0;
    }
}

void present(const SetAsideStore& notice)
{
    Registry& state = registry();
    std::function<void(const SetAsideStore&)> presenter;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.presenter) {
            state.waiting.push_back(notice);
            return;
        }
        presenter = state.presenter;
    }
    presenter(notice);
}

} // namespace

std::optional<SetAsideStore> ensure_usable_store(const fs::path& path, const StoreSchema& schema)
{
    SetAsideStore notice;
    {
        const std::lock_guard lock(registry().recovery);
        if (store_health(path) != Health::Unusable) {
            return std::nullopt;
        }
        notice = {path, move_aside(path), 0};
        SQLite::Database fresh(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                               kCheckBusyTimeoutMs);
        schema(fresh);
        notice.rows_kept = copy_readable_rows(notice.kept, fresh);
    }
    present(notice);
    return notice;
}

std::string set_aside_message(const SetAsideStore& notice)
{
    std::string text = "本地数据文件已损坏，无法读取：\n" + base::path_utf8(notice.store) + "\n\n已将其另存为：\n" +
                       base::path_utf8(notice.kept) + "\n并重新创建了该文件。";
    if (notice.rows_kept > 0) {
        text += "\n已从损坏的文件中找回 " + std::to_string(notice.rows_kept) + " 条记录。";
    }
    return text;
}

void set_store_notice_presenter(std::function<void(const SetAsideStore&)> presenter)
{
    Registry& state = registry();
    std::vector<SetAsideStore> waiting;
    {
        const std::lock_guard lock(state.mutex);
        state.presenter = std::move(presenter);
        if (state.presenter) {
            waiting.swap(state.waiting);
        }
    }
    for (const SetAsideStore& notice : waiting) {
        present(notice);
    }
}

void report_set_aside(const SetAsideStore& notice)
{
    present(notice);
}

} // namespace zedo::services
