#include "mock_exam/hand_in_lock.h"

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
    return database.parent_path() / (database.filename().string() + ".hand-in") /
           (base::sha256_hex(attempt_id).substr(0, 32) + ".lock");
}

std::optional<platform::FileLock> try_take(const fs::path& file)
{
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    return platform::FileLock::try_lock(file);
}

} // namespace

bool take_hand_in_lock(const fs::path& database, const std::string& attempt_id)
{
    const fs::path file = lock_file(database, attempt_id);
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    if (locks.locks.count(file.string()) != 0)
        return false;
    std::optional<platform::FileLock> lock;
    try {
        lock = try_take(file);
    } catch (const base::FileSystemError&) {
        return true; // the reservation in the store still excludes a second hand-in
    }
    if (!lock)
        return false;
    locks.locks.emplace(file.string(), std::move(*lock));
    return true;
}

void drop_hand_in_lock(const fs::path& database, const std::string& attempt_id)
{
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    locks.locks.erase(lock_file(database, attempt_id).string());
}

bool with_free_hand_in_lock(const fs::path& database, const std::string& attempt_id,
                            const std::function<void()>& action)
{
    const fs::path file = lock_file(database, attempt_id);
    HeldLocks& locks = held();
    std::lock_guard guard(locks.mutex);
    if (locks.locks.count(file.string()) != 0)
        return false;
    std::optional<platform::FileLock> lock;
    try {
        lock = try_take(file);
    } catch (const base::FileSystemError&) {
        return false;
    }
    if (!lock)
        return false;
    action();
    return true;
}

} // namespace zedo::mock_exam::detail
