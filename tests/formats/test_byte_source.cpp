#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "base/errors.h"
#include "formats/byte_source.h"
#include "support/temp_dir.h"

namespace zedo::formats {
namespace {

namespace fs = std::filesystem;

// A FIFO, a device or a link where a regular file is expected is refused at once: opening a FIFO without a
// writer would otherwise wait forever.
TEST(FileByteSource, OnlyRegularFilesAreOpened)
{
    testing::TempDir dir;
    { std::ofstream(dir / "plain.bin", std::ios::binary) << "abcdef"; }
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "plain.bin", dir / "link");
    for (const fs::path& refused : {dir / "pipe", dir / "link", fs::path("/dev/null"), dir.path()}) {
        SCOPED_TRACE(refused.string());
        EXPECT_THROW(file_source(refused), base::FileSystemError);
    }

    const auto source = file_source(dir / "plain.bin");
    EXPECT_EQ(source->size(), 6u);
    char bytes[4] = {};
    EXPECT_EQ(source->open()->read_at(2, bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "cdef");

    // The file turning into a FIFO after the source was made is refused by every later operation too.
    fs::remove(dir / "plain.bin");
    ASSERT_EQ(::mkfifo((dir / "plain.bin").c_str(), 0600), 0);
    EXPECT_THROW(source->size(), base::FileSystemError);
    EXPECT_THROW(source->open(), base::FileSystemError);
}

} // namespace
} // namespace zedo::formats
