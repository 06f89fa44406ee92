/*
 * Checks which questions about a path follow links and which look at the link itself, then uses
 * links, hard links and odd path parts to test owned_read. That function takes a root folder, a
 * list of path parts and a byte limit, and returns the content of a plain file reached without
 * links; the other entries tried here end in OwnedReadError. The same tree then serves to check
 * is_fully_resolved.
 */
#include "platform/file_identity.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

} // namespace

TEST(FileIdentity, LinksFinalNamesSameObjectsAndLinkCounts)
{
    zedo::testing::TempDir dir;
    write(dir / "a" / "f.txt", "abc");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "a" / "f.txt", dir / "link.txt");
    zedo::testing::make_symlink(dir / "a", dir / "alink");
    fs::create_hard_link(dir / "a" / "f.txt", dir / "hard.txt");

    EXPECT_TRUE(is_link_or_reparse_point(dir / "link.txt"));
    EXPECT_TRUE(is_link_or_reparse_point(dir / "alink"));
    EXPECT_FALSE(is_link_or_reparse_point(dir / "a" / "f.txt"));
    EXPECT_FALSE(is_link_or_reparse_point(dir / "missing"));
    EXPECT_EQ(examine_entry(dir / "link.txt")->kind, EntryKind::Link);
    EXPECT_EQ(examine_entry(dir / "a")->kind, EntryKind::Directory);
    EXPECT_FALSE(examine_entry(dir / "missing" / "x").has_value());

    // The temporary folder may itself lie behind a link, so the expected path is built from its
    // resolved form.
    fs::path real = fs::canonical(dir.path());
    EXPECT_EQ(final_path_name(dir / "alink" / "f.txt"), real / "a" / "f.txt");
    EXPECT_THROW(final_path_name(dir / "missing"), zedo::base::FileSystemError);

    EXPECT_TRUE(same_file_object(dir / "link.txt", dir / "hard.txt"));
    EXPECT_TRUE(same_file_object(dir / "alink", dir / "a"));
    EXPECT_FALSE(same_file_object(dir / "a", dir / "a" / "f.txt"));
    // Two missing paths are not the same object, even when they are spelt alike.
    EXPECT_FALSE(same_file_object(dir / "missing", dir / "missing"));
    EXPECT_EQ(hard_links_of(dir / "hard.txt"), 2u);
    // The symlink's own count is 1; following it would give the target's 2.
    EXPECT_EQ(hard_links_of(dir / "link.txt"), 1u);
}

TEST(OwnedRead, ReadsAnOwnedFileAndRefusesEverythingElse)
{
    zedo::testing::TempDir dir;
    write(dir / "root" / "m" / "side.json", "{\"a\":1}");
    write(dir / "root" / "m" / "empty.json", "");
    write(dir / "root" / "m" / "big.bin", std::string(101, 'x'));
    write(dir / "outside" / "side.json", "{}");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "outside" / "side.json", dir / "root" / "m" / "link.json");
    zedo::testing::make_symlink(dir / "outside", dir / "root" / "junction");
    // The outside file gains a second name inside the root. No symlink is on this path, so the
    // file's link count of 2 is what sets it apart.
    fs::create_hard_link(dir / "outside" / "side.json", dir / "root" / "m" / "hard.json");
    zedo::testing::make_symlink(dir / "root", dir / "root-link");
    fs::path root = dir / "root";

    EXPECT_EQ(owned_read(root, {"m", "side.json"}, 100), "{\"a\":1}");
    // The limit is inclusive: 101 bytes pass at 101 and are refused at 100 below.
    EXPECT_EQ(owned_read(root, {"m", "big.bin"}, 101).size(), 101u);
    // Parts must be single names: separators, dots and an empty list are refused, even where the
    // joined path would lead to side.json.
    const std::vector<std::vector<std::string>> refused = {
        {"m", "empty.json"},
        {"m", "big.bin"},
        {"m", "link.json"},
        {"junction", "side.json"},
        {"m", "hard.json"},
        {"m"},
        {"m", "nope"},
        {"..", "outside", "side.json"},
        {"m/side.json"},
        {"m", ".", "side.json"},
        {},
    };
    for (const auto& parts : refused) {
        EXPECT_THROW(owned_read(root, parts, 100), OwnedReadError) << ::testing::PrintToString(parts);
    }
    EXPECT_THROW(owned_read(dir / "root-link", {"m", "side.json"}, 100), OwnedReadError);
    EXPECT_THROW(owned_read(dir / "missing", {"m", "side.json"}, 100), OwnedReadError);
    EXPECT_THROW(owned_read("", {"m", "side.json"}, 100), OwnedReadError);

    fs::path real = fs::canonical(dir.path());
    EXPECT_TRUE(is_fully_resolved(real / "root"));
    EXPECT_TRUE(is_fully_resolved(real / "root" / "m" / ""));
    EXPECT_FALSE(is_fully_resolved(real / "root-link"));
    EXPECT_FALSE(is_fully_resolved(real / "root-link" / "m"));
    // A missing path is an error here, while a link gives false.
    EXPECT_THROW(is_fully_resolved(real / "missing"), zedo::base::FileSystemError);
}
