/*
 * Writes small files into a temporary directory and reads them back through three size-limited
 * readers, to pin down when they throw, return an empty optional or hand back an excess byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/errors.h"
#include "base/file_read.h"
#include "support/temp_dir.h"

using namespace zedo::base;

namespace {

void write(const std::filesystem::path& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
    // before the caller reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(FileRead, ReadsUpToTheLimitAndRefusesALargerFile)
{
    zedo::testing::TempDir dir;
    write(dir / "ten", std::string(10, 'x'));
    EXPECT_EQ(read_file_limited(dir / "ten", 10), std::string(10, 'x'));
    EXPECT_EQ(read_optional_file_limited(dir / "ten", 11), std::string(10, 'x'));
    try {
        // The limit is inclusive: ten bytes pass with a limit of 10 and are refused at 9.
        read_file_limited(dir / "ten", 9);
        FAIL() << "a file over the limit was read";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(std::string(error.what()), "file is larger than 9 bytes: " + (dir / "ten").string());
    }
    // The small-file reader hands back one byte more so that its callers see the excess themselves.
    EXPECT_EQ(read_small_file(dir / "ten", 4)->size(), 5u);
}

TEST(FileRead, MissingAndUnreadableFiles)
{
    zedo::testing::TempDir dir;
    EXPECT_FALSE(read_optional_file_limited(dir / "missing", 10).has_value());
    EXPECT_FALSE(read_small_file(dir / "missing", 10).has_value());
    EXPECT_THROW(read_file_limited(dir / "missing", 10), FileSystemError);
    EXPECT_THROW(read_file_limited(dir.path(), 10), FileSystemError);
    // Absence gives an empty optional, but a directory exists and cannot be read as a file, so it
    // throws.
    EXPECT_THROW(read_optional_file_limited(dir.path(), 10), FileSystemError);
    write(dir / "empty", "");
    EXPECT_EQ(read_file_limited(dir / "empty", 0), "");
}
