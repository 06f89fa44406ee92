/*
 * Checks copying a modification time between files and folders. It also covers the error raised
 * when either end is missing, and reading the time in nanoseconds. Copies are compared with what
 * the file system returns for the source, so its own rounding does not matter.
 */
#include "platform/file_times.h"

#include "base/errors.h"
#include "base/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <tuple>

using namespace zedo::platform;
namespace fs = std::filesystem;

TEST(FileTimes, FilesAndFoldersTakeTheTimeOfTheirSource)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "old.txt") << "x";
    std::ofstream(dir / "new.txt") << "y";
    fs::create_directory(dir / "source");
    fs::create_directory(dir / "target");
    // 400 days back, so a match cannot come from the entries having been made at about the same
    // moment.
    const fs::file_time_type old_time = fs::last_write_time(dir / "old.txt") - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / "old.txt", old_time);

    copy_modified_time(dir / "old.txt", dir / "new.txt");
    copy_modified_time(dir / "old.txt", dir / "source");
    // Depends on the line above: target gets the old time only because source has already taken
    // it.
    copy_modified_time(dir / "source", dir / "target");
    EXPECT_EQ(fs::last_write_time(dir / "new.txt"), fs::last_write_time(dir / "old.txt"));
    EXPECT_EQ(fs::last_write_time(dir / "source"), fs::last_write_time(dir / "old.txt"));
    EXPECT_EQ(fs::last_write_time(dir / "target"), fs::last_write_time(dir / "old.txt"));
}

TEST(FileTimes, AMissingEntryIsNamed)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "file.txt") << "x";
    // One end is missing in each round; the message start tells reading from setting, and the path
    // must name the missing end.
    for (const auto& [from, to, message] :
         {std::tuple{dir / "missing", dir / "file.txt", "cannot read the file time: "},
          std::tuple{dir / "file.txt", dir / "missing", "cannot set the file time: "}}) {
        try {
            copy_modified_time(from, to);
            ADD_FAILURE() << "no error for " << from << " -> " << to;
        } catch (const zedo::base::FileSystemError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(message)) << error.what();
            EXPECT_EQ(error.path(), zedo::base::path_utf8(dir / "missing"));
        }
    }
}

// Rewrites a file until its time changes: with the time kept below the second the change comes within a fraction
// of it; a reading of whole seconds would first change at the next full second.
TEST(FileTimes, ModifiedTimeKeepsWhatIsBelowTheSecond)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "file.txt") << "0";
    const std::optional<std::int64_t> first = modified_time_ns(dir / "file.txt");
    ASSERT_TRUE(first.has_value());
    std::optional<std::int64_t> changed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 1; std::chrono::steady_clock::now() < deadline; ++round) {
        std::ofstream(dir / "file.txt") << round;
        changed = modified_time_ns(dir / "file.txt");
        // Also true when the reading fails; the assertion after the loop then stops the test.
        if (changed != first) {
            break;
        }
    }
    // Fails too when the deadline passes, since changed then still equals first.
    ASSERT_TRUE(changed.has_value() && *changed > *first);
    // Whole-second readings would differ by at least 1,000,000,000 ns, so a smaller step proves a
    // finer time.
    EXPECT_LT(*changed - *first, 1'000'000'000) << *first << " -> " << *changed;

    fs::create_directory(dir / "folder");
    copy_modified_time(dir / "file.txt", dir / "folder");
    EXPECT_EQ(modified_time_ns(dir / "folder"), changed);
    EXPECT_EQ(modified_time_ns(dir / "missing"), std::nullopt);
}
