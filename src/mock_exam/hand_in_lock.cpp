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

// One file per attempt in a folder beside the store; the id is hashed, so no stored text becomes a path.
fs::path lock_file(const fs::path& database, const std::string& attempt_id)
{
    return database.parent_path() / base::utf8_path(base::path_utf8(database.filename()) + ".hand-in") /
           base::utf8_path(base::sha256_hex(attempt_id).substr(0, 32) + ".lock");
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
