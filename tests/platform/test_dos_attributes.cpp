/*
 * Checks how DOS attributes are kept on Linux files: some bits come from the entry itself, such as
 * the directory type, a leading dot and the owner's write permission, and the rest are stored. The
 * parameterised tests run against both stores, an extended attribute and a sidecar file, and
 * expect the same answers. The remaining tests look at the default store alone: its raw text, and
 * whether it can be rewritten while the file is read-only.
 */
#include "platform/dos_attributes.h"

#include "base/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

/// Runs the same checks with the extended attribute and with the sidecar.
class DosAttributesTest : public ::testing::TestWithParam<bool> {
protected:
    // True selects the sidecar and false the extended attribute, matching the names given at the
    // instantiation.
    DosAttributes attributes{GetParam()};
    zedo::testing::TempDir dir;
};

} // namespace

TEST_P(DosAttributesTest, NewEntriesLookLikeFreshWindowsEntries)
{
    touch(dir / "a.txt");
    touch(dir / ".dot");
    fs::create_directory(dir / "sub");
    EXPECT_EQ(attributes.get(dir / "a.txt"), dos::kArchive);
    EXPECT_EQ(attributes.get(dir / ".dot"), dos::kArchive | dos::kHidden);
    EXPECT_EQ(attributes.get(dir / "sub"), dos::kDirectory);
    EXPECT_THROW(attributes.get(dir / "missing"), zedo::base::FileSystemError);
    EXPECT_THROW(attributes.set(dir / "missing", 0), zedo::base::FileSystemError);
}

TEST_P(DosAttributesTest, FlagsRoundTripAndReadOnlyIsTheOwnerWriteBit)
{
    touch(dir / "a.txt");
    attributes.set_flag(dir / "a.txt", dos::kHidden, true);
    attributes.set_flag(dir / "a.txt", dos::kArchive, false);
    attributes.set_flag(dir / "a.txt", dos::kReadOnly, true);
    EXPECT_EQ(attributes.get(dir / "a.txt"), dos::kHidden | dos::kReadOnly);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
    // Root may write to the file anyway; the attribute still reads as set.
    if (::geteuid() == 0) {
        EXPECT_EQ(::access((dir / "a.txt").c_str(), W_OK), 0);
    }
    attributes.set(dir / "a.txt", 0);
    // An empty set on a plain file reads back as kNormal, not 0, and gives the owner's write bit
    // back.
    EXPECT_EQ(attributes.get(dir / "a.txt"), dos::kNormal);
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);

    fs::create_directory(dir / "sub");
    attributes.set(dir / "sub", dos::kHidden | dos::kReadOnly);
    // The directory bit was not passed to set; it comes from the entry's type.
    EXPECT_EQ(attributes.get(dir / "sub"), dos::kDirectory | dos::kHidden | dos::kReadOnly);
    attributes.set(dir / "sub", 0);
}

TEST_P(DosAttributesTest, LinksAreNotFollowedAndReplacedFilesStartAfresh)
{
    touch(dir / "target.txt");
    fs::create_symlink(dir / "target.txt", dir / "link");
    attributes.set(dir / "link", dos::kHidden);
    EXPECT_EQ(attributes.get(dir / "link") & dos::kHidden, dos::kHidden);
    EXPECT_EQ(attributes.get(dir / "target.txt"), dos::kArchive);

    attributes.set(dir / "target.txt", dos::kHidden);
    fs::remove(dir / "target.txt");
    // File systems may reuse a freed inode number at once; this file can take it, so the new
    // target.txt is less likely to get the removed file's number.
    touch(dir / "other");
    touch(dir / "target.txt");
    EXPECT_EQ(attributes.get(dir / "target.txt") & dos::kHidden, 0u);
}

INSTANTIATE_TEST_SUITE_P(Storage, DosAttributesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sidecar" : "ExtendedAttribute"; });

TEST(DosAttributes, ExtendedAttributeHoldsTheStoredBits)
{
    zedo::testing::TempDir dir;
    touch(dir / "a.txt");
    DosAttributes().set(dir / "a.txt", dos::kHidden | dos::kArchive);
    char value[16] = {};
    ASSERT_GT(::getxattr((dir / "a.txt").c_str(), "user.zedo.dosattr", value, sizeof value), 0);
    // The bits are stored as decimal text: hidden 0x02 plus archive 0x20 is 34. The zero-filled
    // buffer supplies the terminator that getxattr does not write.
    EXPECT_STREQ(value, "34");
    EXPECT_FALSE(fs::exists(dir / ".zedo-dosattr"));
}

TEST(DosAttributes, FlagsSetOnAReadOnlyFileStickForAnOrdinaryUser)
{
    // Without the owner's write permission an ordinary user cannot change the extended attribute; root always
    // can, so the case runs in a child that drops to the unprivileged user when the tests run as root.
    zedo::testing::TempDir dir;
    const fs::path file = dir / "a.txt";
    touch(file);
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    // The child leaves through _exit on each path, so it neither returns into the test runner nor
    // cleans up the folder the parent still uses.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(10);
        }
        try {
            const DosAttributes attributes;
            attributes.set(file, dos::kArchive);
            // Hidden has to be stored before write permission goes, and the next set has to regain
            // that permission before it can store anything.
            attributes.set(file, dos::kHidden | dos::kReadOnly);
            if (attributes.get(file) != (dos::kHidden | dos::kReadOnly)) {
                ::_exit(1);
            }
            attributes.set(file, dos::kArchive);
            ::_exit(attributes.get(file) == dos::kArchive ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: hidden lost, 2: read-only not cleared, 3: an error, 10: no user switch";
}
