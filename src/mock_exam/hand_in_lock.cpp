#include "mock_exam/hand_in_lock.h"
#include "base/paths.h"

#include <map>
#include <mutex>

#include "base/errors.h"
#include "base/hash.h"
#include "platform/file_lock.h"

namespace zedo::mock_exam::detail {

namespace {

namespace fs = std::filesystem;

struct HeldLocks {
    std::mutex mutex;
    std::map<std::string, platform::FileLock> locks; // by lock file
};

HeldLocks& held()
{
    static HeldLocks locks;
    return locks;
}

fs::path lock_folder(const fs::path& database)
{
    return database.parent_path() / base::utf8_path(base::path_utf8(database.filename()) + ".hand-in");
}

std::string lock_name(const std::string& attempt_id)
{
    return base::sha256_hex(attempt_id).substr(0, 32) + ".lock";
}

// One file per attempt in a folder beside the store; the id is hashed, so no stored text becomes a path.
fs::path lock_file(const fs::path& database, const std::string& attempt_id)
{
    return lock_folder(database) / base::utf8_path(lock_name(attempt_id));
}

// Removes `file` while holding its lock: the lock this process holds, else the lock when it is free. A lock
// held elsewhere keeps its file. The caller holds the registry's mutex.
void remove_lock_file(HeldLocks& locks, const fs::path& file) noexcept
{
    try {
        std::error_code ignored;
        const auto mine = locks.locks.find(base::path_utf8(file));
        if (mine != locks.locks.end()) {
            // Linux unlinks a locked file; Windows removes one whose handle shares deletion when it closes.
            fs::remove(file, ignored);
            locks.locks.erase(mine);
            return;
        }
        if (const std::optional<platform::FileLock> free = platform::FileLock::try_lock(file))
            fs::remove(file, ignored);
    } catch (const std::exception&) {
        // A lock file that cannot be taken or removed is left for the next sweep.
    }
}

// The lock of `file` when nobody holds it, in this process (the registry, locked by the caller) or another;
// `unavailable` tells that the lock file cannot be made.
std::optional<platform::FileLock> free_lock(const HeldLocks& locks, const fs::path& file, bool& unavailable)
{
    unavailable = false;
    if (locks.locks.count(base::path_utf8(file)) != 0)
        return std::nullopt;
    try {
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
        return platform::FileLock::try_lock(file);
    } catch (const base::FileSystemError&) {
        unavailable = true;
        return std::nullopt;
    }
}

} // namespace

bool take_hand_in_lock(const fs::path& database, const std::string& attempt_id)
{
    const fs::path file = lock_file(database, attempt_id);
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    bool unavailable = false;
    std::optional<platform::FileLock> lock = free_lock(locks, file, unavailable);
    if (lock)
        locks.locks.emplace(base::path_utf8(file), std::move(*lock));
    // Without a lock file the reservation in the store still excludes a second hand-in.
    return lock.has_value() || unavailable;
}

void drop_hand_in_lock(const fs::path& database, const std::string& attempt_id)
{
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    locks.locks.erase(base::path_utf8(lock_file(database, attempt_id)));
}

void end_hand_in_lock(const fs::path& database, const std::string& attempt_id)
{
    const fs::path file = lock_file(database, attempt_id);
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    std::error_code missing;
    if (fs::is_regular_file(fs::symlink_status(file, missing)))
        remove_lock_file(locks, file);
    locks.locks.erase(base::path_utf8(file));
}

void sweep_hand_in_locks(const fs::path& database, const std::set<std::string>& unfinished_ids)
{
    std::set<std::string> kept;
    for (const std::string& id : unfinished_ids)
        kept.insert(lock_name(id));
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    std::error_code error;
    for (fs::directory_iterator entry(lock_folder(database), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = base::path_utf8(entry->path().filename());
        // Only plain lock files of ours that no hand-in of this process holds (one may have begun since the
        // caller read the unfinished attempts); a link or folder of that name is left alone.
        std::error_code ignored;
        if (!name.ends_with(".lock") || kept.count(name) != 0 ||
            locks.locks.count(base::path_utf8(entry->path())) != 0 || entry->is_symlink(ignored) ||
            !entry->is_regular_file(ignored))
            continue;
        remove_lock_file(locks, entry->path());
    }
}

bool with_free_hand_in_lock(const fs::path& database, const std::string& attempt_id,
                            const std::function<void()>& action)
{
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    bool unavailable = false;
    const std::optional<platform::FileLock> lock = free_lock(locks, lock_file(database, attempt_id), unavailable);
    if (!lock)
        return false;
    action();
    return true;
}

} // namespace zedo::mock_exam::detail
