/*
 * Pins how a source path is checked and how catalogue files are written, using a real temporary
 * folder for each test. A refusal comes back as exception text through message_of, which gives "no
 * error" when nothing was thrown, so one comparison covers both whether and why a call failed. The
 * write tests hand write_catalog_targets a step callback that changes files in the middle of the
 * write. They then compare the bytes of the targets and count the folder's entries, where a
 * leftover temporary file would show up as one too many.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "shell/source_files.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

namespace fs = std::filesystem;
using zedo::shell::CatalogWriteTarget;
using zedo::shell::read_optional_bytes;
using zedo::shell::safe_source_path;
using zedo::shell::write_catalog_targets;

namespace {

void write_file(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the next read. Binary mode keeps "\n" from being translated on Windows.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string message_of(const std::function<void()>& action) {
    return zedo::testing::value_error_message(action, "no error");
}

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(SafeSourcePath, RefusesNonCanonicalPathsBeforeOpeningAnything) {
    zedo::testing::TempDir root;
    // The first three are refused for their form, the rest for a segment that is empty, ".", "..",
    // ends in a dot or space, or holds a control character. Windows drops trailing dots and
    // spaces, so "subjects./x.json" could name the same file as "subjects/x.json" there.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "subject source path must be canonical and relative"},
        {"subjects\\a.json", "subject source path must be canonical and relative"},
        {"C:/a.json", "subject source path must be canonical and relative"},
        {"/subjects/a.json", "subject source path escaped its root"},
        {"subjects//a.json", "subject source path escaped its root"},
        {"subjects/ms65/./x.json", "subject source path escaped its root"},
        {"subjects/../x.json", "subject source path escaped its root"},
        {"subjects/x.json ", "subject source path escaped its root"},
        {"subjects./x.json", "subject source path escaped its root"},
        {"subjects/x\x01.json", "subject source path escaped its root"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(message_of([&] { safe_source_path(root.path(), path); }), message) << path;
    }
    // The folder is still empty here, so an accepted path need not exist.
    EXPECT_EQ(safe_source_path(root.path(), "subjects/a.json"), fs::absolute(root.path()) / "subjects" / "a.json");
}

TEST(SafeSourcePath, RefusesLinksOnTheWay) {
    zedo::testing::TempDir root;
    fs::create_directories(root / "real");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(root / "real", root / "subjects");
    // The link's target lies inside the root, yet the path is refused: the link itself counts, not
    // where it leads.
    EXPECT_EQ(message_of([&] { safe_source_path(root.path(), "subjects/a.json"); }),
              "subject source contains a symlink/reparse point");
    // Here the root is the link and the relative part is plain, so the root must be checked too.
    EXPECT_EQ(message_of([&] { safe_source_path(root / "subjects", "a.json"); }),
              "subject source contains a symlink/reparse point");
}

TEST(CatalogWrite, CreatesANewFileAndLeavesNoTemporaryBehind) {
    zedo::testing::TempDir root;
    // A target holds the path, the bytes expected there now, with nullopt for no file, and the new
    // bytes.
    write_catalog_targets({{root / "c.json", std::nullopt, "{}\n"}});
    EXPECT_EQ(read_optional_bytes(root / "c.json"), "{}\n");
    EXPECT_EQ(entries_in(root.path()), 1u);
}

TEST(CatalogWrite, FileThatAppearedSinceReadingIsLeftUntouched) {
    zedo::testing::TempDir root;
    write_file(root / "c.json", "theirs");
    EXPECT_EQ(message_of([&] { write_catalog_targets({{root / "c.json", std::nullopt, "ours"}}); }),
              "subject source changed since it was read");
    EXPECT_EQ(read_optional_bytes(root / "c.json"), "theirs");
    EXPECT_EQ(entries_in(root.path()), 1u);
}

TEST(CatalogWrite, LosingTheRaceAfterTheTemporaryWasWrittenKeepsTheOtherWritersBytes) {
    zedo::testing::TempDir root;
    const auto target = root / "c.json";
    // Step -1 comes before the target is put in place, so the file appears after the first
    // comparison with the expected bytes has passed. The message is therefore "concurrently", not
    // "since it was read".
    const auto other_writer = [&](int step) {
        if (step == -1) {
            write_file(target, "theirs");
        }
    };
    EXPECT_EQ(message_of([&] { write_catalog_targets({{target, std::nullopt, "ours"}}, other_writer); }),
              "subject source changed concurrently");
    EXPECT_EQ(read_optional_bytes(target), "theirs");
    EXPECT_EQ(entries_in(root.path()), 1u);
}

TEST(CatalogWrite, FailureOnTheSecondTargetRollsBackTheFirst) {
    zedo::testing::TempDir root;
    write_file(root / "a.json", "old a");
    const std::vector<CatalogWriteTarget> targets = {
        {root / "a.json", "old a", "new a"},
        {root / "b.json", std::nullopt, "new b"},
    };
    // Step 1 comes when a.json is already replaced and b.json is not, so the failure on b has
    // something to roll back.
    const auto race_on_b = [&](int step) {
        if (step == 1) {
            write_file(root / "b.json", "their b");
        }
    };
    EXPECT_EQ(message_of([&] { write_catalog_targets(targets, race_on_b); }), "subject source changed concurrently");
    EXPECT_EQ(read_optional_bytes(root / "a.json"), "old a");
    EXPECT_EQ(read_optional_bytes(root / "b.json"), "their b");
    EXPECT_EQ(entries_in(root.path()), 2u);
}

TEST(CatalogWrite, RollbackDeletesANewFileButNeverOverwritesForeignBytes) {
    zedo::testing::TempDir root;
    write_file(root / "b.json", "old b");
    // The order matters: a and c must be in place before b fails, or the rollback would have
    // nothing to decide about c.
    const std::vector<CatalogWriteTarget> targets = {
        {root / "a.json", std::nullopt, "new a"},
        {root / "c.json", std::nullopt, "new c"},
        {root / "b.json", "old b", "new b"},
    };
    const auto racer = [&](int step) {
        if (step == 2) {
            write_file(root / "c.json", "their c"); // replaces what we wrote to c
            write_file(root / "b.json", "their b");
        }
    };
    EXPECT_EQ(message_of([&] { write_catalog_targets(targets, racer); }), "subject source changed concurrently");
    // a.json still held this call's bytes and had not existed before, so rollback deletes it.
    // c.json no longer matched what was written and is left alone.
    EXPECT_FALSE(read_optional_bytes(root / "a.json").has_value());
    EXPECT_EQ(read_optional_bytes(root / "c.json"), "their c");
    EXPECT_EQ(read_optional_bytes(root / "b.json"), "their b");
}
