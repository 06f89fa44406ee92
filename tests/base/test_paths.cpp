/*
 * Checks path handling in two groups. The first tests work on text alone: Windows drive and share
 * rules, canonical relative paths, and the normalising of relative paths. The later ones build
 * real folders and links in a temporary directory to check containment, overlap, content lookup,
 * walking and removal. In those, ZEDO_REQUIRE_SYMLINKS comes before the first link is made. The
 * thread through them is whether a function looks at the path as written, resolves its links, or
 * refuses them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/paths.h"
#include "support/temp_dir.h"

using namespace zedo::base;
namespace fs = std::filesystem;

TEST(Paths, WindowsRulesArePureFunctions)
{
    // One row holds the expected answers of several functions for the same path; an empty drive
    // means that none is found.
    struct Case {
        const char* path;
        const char* drive;
        bool unc, absolute;
        const char* basename;
    };
    // A drive alone does not make a path absolute: C:x has one but is relative. A share needs both
    // server and share name, so \\server alone has no drive, yet it is absolute. The drive letter
    // may be any single character, as the row with a three-byte UTF-8 one shows.
    const Case cases[] = {
        {"C:/x", "C:", false, true, "x"},
        {"C:x", "C:", false, false, "x"},
        {"c:", "c:", false, false, ""},
        {R"(\\server\share\dir\f.txt)", R"(\\server\share)", true, true, "f.txt"},
        {"//server/share", "//server/share", true, true, ""},
        {R"(\\server)", "", false, true, "server"},
        {R"(\\\x)", "", false, true, "x"},
        {R"(\\server\\share)", "", false, true, "share"},
        {"/x/y", "", false, true, "y"},
        {R"(a\b/c)", "", false, false, "c"},
        {"a/b/", "", false, false, ""},
        {"中:x", "中:", false, false, "x"},
        {"", "", false, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win_split_drive(c.path).drive, c.drive) << c.path;
        // The expected answer is derived from the drive column, which keeps win_has_drive and
        // win_split_drive in agreement.
        EXPECT_EQ(win_has_drive(c.path), std::string(c.drive).size() > 0) << c.path;
        EXPECT_EQ(win_is_unc(c.path), c.unc) << c.path;
        EXPECT_EQ(win_is_absolute(c.path), c.absolute) << c.path;
        EXPECT_EQ(win_basename(c.path), c.basename) << c.path;
    }
    // Drive and rest together give back the whole path, so the separator after the share belongs
    // to the rest.
    EXPECT_EQ(win_split_drive(R"(\\server\share\dir)").rest, R"(\dir)");
    // Rooted means starting with a separator and having no drive, so an absolute path with a drive
    // is not rooted.
    EXPECT_TRUE(win_is_rooted("\\x"));
    EXPECT_FALSE(win_is_rooted("C:\\x"));
    // Slashes become backslashes, and letters outside ASCII are lowered too.
    EXPECT_EQ(win_normcase("C:/Users/ÄB"), "c:\\users\\äb");
}

TEST(Paths, CanonicalRelativePathsAndComponents)
{
    using F = CanonicalPathFault;
    // Each path yields one fault. An empty path counts as NotPosix, C:a as NotRelative although it
    // has no slash, and any empty, . or .. component as NotCanonical.
    const std::pair<const char*, F> cases[] = {
        {"a/b.txt", F::None}, {"题库/图.png", F::None}, {"", F::NotPosix}, {R"(a\b)", F::NotPosix},
        {"/a", F::NotRelative}, {"C:/a", F::NotRelative}, {"C:a", F::NotRelative}, {"a//b", F::NotCanonical},
        {"a/", F::NotCanonical}, {"./a", F::NotCanonical}, {"a/../b", F::NotCanonical}, {"..", F::NotCanonical},
        {"a/.", F::NotCanonical},
    };
    for (const auto& [path, fault] : cases) {
        EXPECT_EQ(canonical_relative_path_fault(path), fault) << path;
    }
    for (const char* good : {"a.txt", "中文", ".hidden", "a b"}) {
        EXPECT_TRUE(is_portable_component(good)) << good;
    }
    // A trailing dot or space is refused, including the ideographic space U+3000, and so are
    // control characters; Windows cannot keep names with a trailing dot or space reliably.
    for (const char* bad : {"", ".", "..", "a.", "a ", "a\u3000", "a\tb", "a\x1f"}) {
        EXPECT_FALSE(is_portable_component(bad)) << bad;
    }
#ifdef _WIN32
    // Backslashes become slashes, the . and empty parts drop out, and d/.. cancels, which leaves
    // four names.
    EXPECT_EQ(relative_path_identity(R"(A\b/./c//d/../e)"), "a/b/c/e"); // names without case on Windows
#else
    EXPECT_EQ(relative_path_identity(R"(A\b/./c//d/../e)"), "A/b/c/e");
#endif
}

TEST(Paths, SafeRelativePathNormalisesOrRefuses)
{
    // Unlike the canonical check, this function repairs the text: .. is allowed while it stays
    // inside, so a/../b becomes b. A name such as ..a only begins with dots.
    const std::pair<const char*, const char*> accepted[] = {
        {"a/b", "a/b"}, {R"(a\b)", "a/b"}, {"./a//b/.", "a/b"}, {"a/../b", "b"}, {"a/b/..", "a"}, {"..a", "..a"},
    };
    for (const auto& [value, expected] : accepted) {
        EXPECT_EQ(_safe_relative_path(value).generic_string(), expected) << value;
    }
    // a/.. is refused because nothing remains after normalising, and a/../.. because it climbs
    // out. The values are std::string so that the embedded zero byte survives; a plain C string
    // would end at a.
    const std::vector<std::string> refused_values = {"", "..", ".", "../a", R"(..\a)", "a/../..", "a/..", "/a", R"(\a)", "C:a",
             "C:/a", R"(\\srv\share\a)", "//srv/share/a", std::string("a\0b", 3)};
    for (const std::string& refused : refused_values) {
        EXPECT_THROW(_safe_relative_path(refused), ValueError) << refused;
    }
    try {
        _safe_relative_path("../it's");
        // Reached only if nothing was thrown, so a missing exception fails the test.
        FAIL();
    } catch (const ValueError& error) {
        // The message puts the value in double quotes because it contains an apostrophe.
        EXPECT_STREQ(error.what(), R"(unsafe relative path: "../it's")");
    }
}

namespace {

// Creates the parent folders first, since ofstream does not create them. The temporary stream
// closes at the end of its statement, so the file is complete on return.
void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

} // namespace

TEST(Paths, ContainmentResolvesLinksThatEscape)
{
    const zedo::testing::TempDir dir;
    const fs::path root = dir / "root";
    const fs::path outside = dir / "outside";
    fs::create_directories(root / "a");
    fs::create_directories(outside);
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(outside, root / "escape");

    EXPECT_TRUE(_is_within(root, root));
    // The path need not exist: the missing tail is judged as if it were there.
    EXPECT_TRUE(_is_within(root, root / "a" / "missing" / "x"));
    EXPECT_FALSE(_is_within(root / "a", root));
    EXPECT_FALSE(_is_within(root, dir / "rootx")); // a common prefix of text is not containment
    // Going up twice from root/a lands beside root, not in it.
    EXPECT_FALSE(_is_within(root, root / "a" / ".." / ".." / "outside"));
    EXPECT_FALSE(_is_within(root, root / "escape" / "f"));
    // The same path as in the line before, but here only the text is compared, so the link goes
    // unnoticed.
    EXPECT_TRUE(_is_lexically_within(root, root / "escape" / "f"));
    EXPECT_FALSE(_is_lexically_within(root, root / ".." / "outside"));
    // The missing last part is appended to the resolved link target. The expected side is made
    // canonical too, because the temporary directory may itself be reached through a link.
    EXPECT_EQ(_resolved(root / "escape" / "new"), fs::canonical(outside) / "new");
    EXPECT_EQ(first_link_component(root / "escape" / "f"), root / "escape");
    EXPECT_EQ(first_link_component(root / "a" / "f"), std::nullopt);
}

// The content root's one way to its files: a link below the root is refused wherever it sits (the file itself, a
// folder on the way, a dangling one), the root and the folders above it may be links, and a path that is not
// canonical never reaches the file system.
TEST(Paths, ContentPathsRefuseLinksBelowTheirRootOnly)
{
    const zedo::testing::TempDir dir;
    const fs::path real = dir / "real";
    fs::create_directories(real / "assets" / "pictures");
    fs::create_directories(dir / "outside");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(real, dir / "root"); // the root itself, reached through a link
    const fs::path root = dir / "root";
    // The links are made through real but are seen through root as well, since root points to the
    // same folder.
    zedo::testing::make_symlink(dir / "outside", real / "assets" / "linked");
    zedo::testing::make_symlink(dir / "outside" / "bank.json", real / "bank.json");
    // Nothing exists at the target. A check that follows links would report this entry as missing,
    // so it shows that the link itself is examined.
    zedo::testing::make_symlink(dir / "nowhere", real / "dangling.json");

    // The result keeps root as it was given and does not replace it with the link's target.
    EXPECT_EQ(content_path(root, "assets/pictures/a.png"), root / "assets" / "pictures" / "a.png");
    // A missing file is no error here; only links and malformed paths are refused.
    EXPECT_EQ(content_path(root, "missing/deeper.json"), root / "missing" / "deeper.json");
    // The second field is the link to be reported, relative to root. For a file behind a linked
    // folder that is the folder, not the file.
    const struct {
        const char* relative;
        const char* link;
    } refused[] = {
        {"bank.json", "bank.json"},
        {"dangling.json", "dangling.json"},
        {"assets/linked", "assets/linked"},
        {"assets/linked/q22.png", "assets/linked"},
    };
    for (const auto& c : refused) {
        try {
            content_path(root, c.relative);
            // ADD_FAILURE records the failure and lets the loop go on to the remaining cases.
            ADD_FAILURE() << c.relative << " was not refused";
        } catch (const ContentLinkError& error) {
            EXPECT_EQ(error.link(), c.link);
            EXPECT_EQ(std::string(error.what()), std::string("内容文件经由链接，已拒绝读取：") + c.link);
        }
        // first_link_below finds the same link without throwing and returns it as a full path
        // under root.
        EXPECT_EQ(first_link_below(root, c.relative), root / fs::path(c.link));
    }
    EXPECT_EQ(first_link_below(root, "assets/pictures/a.png"), std::nullopt);
    // A file at the top of its root: only the file itself is looked at.
    EXPECT_EQ(content_file(root / "plain.json"), root / "plain.json");
    // root is a link in both of these calls and in the accepted one above, so the refusal comes
    // from the file's own entry.
    EXPECT_THROW(content_file(root / "bank.json"), ContentLinkError);
    EXPECT_THROW(content_file(root / "dangling.json"), ContentLinkError);
    // Nothing is normalised here: assets/../bank.json is refused for its form, although
    // _safe_relative_path would accept such a path.
    for (const char* bad : {"", "/etc/passwd", "../outside/bank.json", "assets/../bank.json", "assets//x", "a\\b"})
        EXPECT_THROW(content_path(root, bad), ValueError) << bad;
}

TEST(Paths, OverlapByEveryView)
{
    const zedo::testing::TempDir dir;
    fs::create_directories(dir / "assets" / "img");
    fs::create_directories(dir / "work");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "assets", dir / "work" / "alias");
    zedo::testing::make_symlink(dir / "nowhere", dir / "dangling");

    // Equal paths overlap, and so do a folder and anything below it, whichever of the two comes
    // first.
    EXPECT_TRUE(_paths_overlap(dir / "assets", dir / "assets"));
    EXPECT_TRUE(_paths_overlap(dir / "assets", dir / "assets" / "img" / "missing"));
    EXPECT_TRUE(_paths_overlap(dir / "assets" / "img", dir / "assets"));
    // The alias inside work does not count: the given paths are resolved, but their contents are
    // not searched for links.
    EXPECT_FALSE(_paths_overlap(dir / "assets", dir / "work"));
    EXPECT_FALSE(_paths_overlap(dir / "assets", dir / "assetsx"));
    // Through a link, only resolution sees the overlap.
    EXPECT_TRUE(_paths_overlap(dir / "work" / "alias" / "new", dir / "assets"));
    // The alias resolves to assets, which contains img.
    EXPECT_TRUE(_paths_overlap(dir / "assets" / "img", dir / "work" / "alias"));
    // Missing and dangling paths never fail.
    EXPECT_FALSE(_paths_overlap(dir / "missing" / "a", dir / "other" / "b"));
    EXPECT_TRUE(_paths_overlap(dir / "missing", dir / "missing" / "deeper"));
    // The dangling link resolves to a place below nowhere, which is outside work.
    EXPECT_FALSE(_paths_overlap(dir / "dangling" / "x", dir / "work"));
    // Names compare exactly on this platform.
    EXPECT_FALSE(_paths_overlap(dir / "assets", dir / "ASSETS"));
}

TEST(Paths, WalksAndRemovalsNeverFollowLinks)
{
    const zedo::testing::TempDir dir;
    const fs::path tree = dir / "tree";
    touch(tree / "b.txt");
    touch(tree / "a" / "f.txt");
    touch(dir / "outside" / "keep.txt");
    ZEDO_REQUIRE_SYMLINKS();
    // The link points to a folder holding keep.txt, so following it would show up in the walk or
    // lose that file in the removal.
    zedo::testing::make_symlink(dir / "outside", tree / "a" / "link");

    std::vector<std::pair<std::string, WalkEntry::Kind>> seen;
    for (const auto& entry : walk_tree(tree)) {
        seen.emplace_back(entry.relative, entry.kind);
    }
    using K = WalkEntry::Kind;
    // The order matters: entries of the top folder come first, sorted by name, and then those of
    // its subfolder. The link is listed as a Link, and nothing behind it appears.
    const std::vector<std::pair<std::string, K>> expected = {
        {"a", K::Directory}, {"b.txt", K::File}, {"a/f.txt", K::File}, {"a/link", K::Link}};
    EXPECT_EQ(seen, expected);
    EXPECT_THROW(walk_tree(dir / "missing"), FileSystemError);

    remove_tree_no_follow(tree);
    // symlink_status looks at the entry itself, so a leftover link would count as existing even if
    // its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(dir / "outside" / "keep.txt"));
    remove_tree_no_follow(tree); // a missing path is skipped
    // The path handed over may itself be a link; then the link goes and its target stays.
    zedo::testing::make_symlink(dir / "outside", dir / "top-link");
    remove_tree_no_follow(dir / "top-link");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "top-link")));
    EXPECT_TRUE(fs::exists(dir / "outside" / "keep.txt"));
}
