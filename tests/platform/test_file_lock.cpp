// The advisory file lock: one holder at a time, also within one process, free again once the holder goes.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace zedo::platform {
namespace {

TEST(FileLock, OneHolderAtATimeUntilItGoes)
{
    zedo::testing::TempDir dir;
    const auto file = dir / "exam.lock";
    std::optional<FileLock> first = FileLock::try_lock(file);
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(FileLock::try_lock(file)); // a second descriptor of the same process conflicts

    FileLock moved = std::move(*first);
    first.reset(); // the moved-from lock gives nothing back
    EXPECT_FALSE(FileLock::try_lock(file));
    moved = std::move(*FileLock::try_lock(dir / "other.lock"));
    EXPECT_TRUE(FileLock::try_lock(file)); // replacing the held lock dropped it
}

TEST(FileLock, AMissingFolderIsAnError)
{
    zedo::testing::TempDir dir;
    EXPECT_THROW(FileLock::try_lock(dir / "missing" / "exam.lock"), base::FileSystemError);
}

} // namespace
} // namespace zedo::platform
