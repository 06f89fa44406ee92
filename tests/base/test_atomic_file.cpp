/*
 * Drives the atomic write, JSON write and set-aside functions against real folders, checking both
 * the bytes that reach the target and what is left beside it. Apart from the naming test, which
 * only computes paths, each test works in a TempDir of its own. read_file shows what was stored,
 * and entries exposes a leftover temporary file as an extra directory entry. The failure test also
 * confirms that the earlier state survived the exception.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/atomic_file.h"
#include "base/atomic_file_platform.h"
#include "base/atomic_json.h"
#include "base/errors.h"
#include "base/value.h"
#include "support/temp_dir.h"

using namespace zedo::base;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    // Binary mode keeps "\r\n" and NUL bytes as stored. A file that cannot be opened reads as an
    // empty string, so an empty result alone does not prove that the file exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t entries(const fs::path& folder)
{
    // Counts direct children only, without descending; a missing folder makes the iterator throw.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(AtomicFile, TemporaryNamesSitBesideTheTarget)
{
    const fs::path target = "/data/app/current.json";
    // Compared in the generic form: on Windows the folder and the name are joined with a backslash.
    const std::string random = atomic_temp_path(target, TempNaming::RandomHex).generic_string();
    EXPECT_TRUE(std::regex_match(random, std::regex("/data/app/current\\.json\\.[0-9a-f]{32}\\.tmp"))) << random;
    // Two calls for the same target must differ, so the random part is drawn anew for each call.
    EXPECT_NE(random, atomic_temp_path(target, TempNaming::RandomHex).generic_string());
    const std::string thread = atomic_temp_path(target, TempNaming::ProcessThread).generic_string();
    const std::string prefix = "/data/app/current.json.tmp-" + std::to_string(::getpid()) + "-";
    // rfind with start 0 can match only at the beginning, which makes this a prefix test. What
    // follows the process id must then be decimal digits alone.
    EXPECT_EQ(thread.rfind(prefix, 0), 0U) << thread;
    EXPECT_TRUE(std::regex_match(thread.substr(prefix.size()), std::regex("[0-9]+"))) << thread;
}

TEST(AtomicFile, ReplacesWholeAndCreatesParents)
{
    const zedo::testing::TempDir dir;
    const fs::path target = dir / "a" / "b" / "state.json";
    for (const auto naming : {TempNaming::RandomHex, TempNaming::ProcessThread}) {
        // The explicit length 10 counts five letters, the NUL and four letters; without it the
        // string would end at "first". The second option lets the write create "a/b", which the
        // second naming finds already there.
        atomic_write_bytes(target, std::string("first\0long", 10), {naming, true});
        EXPECT_EQ(read_file(target), std::string("first\0long", 10));
        atomic_write_text(target, "短\r\n", {naming, true});
        EXPECT_EQ(read_file(target), "短\r\n");
        atomic_write_bytes(target, "", {naming, true});
        EXPECT_EQ(read_file(target), "");
        // After three writes the folder holds the target alone, so no write left its temporary
        // file behind.
        EXPECT_EQ(entries(target.parent_path()), 1U);
    }
    EXPECT_THROW(atomic_write_bytes(dir / "missing" / "x", "y", {TempNaming::RandomHex, false}), FileSystemError);
}

TEST(AtomicFile, FailureKeepsTheOldTargetAndLeavesNoTemporary)
{
    const zedo::testing::TempDir dir;
    const fs::path target = dir / "state.json";
    atomic_write_text(target, "old");
    // 0xFF never occurs in UTF-8, so the text is refused with ValueError, not FileSystemError.
    EXPECT_THROW(atomic_write_text(target, "bad \xFF"), ValueError);
    EXPECT_EQ(read_file(target), "old");

    // A folder in the target's place cannot be replaced by a file; the temporary file goes away again.
    const fs::path folder_target = dir / "busy";
    fs::create_directory(folder_target);
    // The child makes it visible whether the failed write disturbed the folder's contents.
    fs::create_directory(folder_target / "child");
    EXPECT_THROW(atomic_write_text(folder_target, "new"), FileSystemError);
    EXPECT_TRUE(fs::is_directory(folder_target / "child"));
    // The two entries are "state.json" and "busy"; a third would be a leftover temporary file.
    EXPECT_EQ(entries(dir.path()), 2U);
}

TEST(AtomicFile, ALinkInTheTargetsPlaceIsReplacedNotWrittenThrough)
{
    const zedo::testing::TempDir dir;
    atomic_write_text(dir / "elsewhere", "keep");
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "elsewhere", dir / "state.json");
    atomic_write_text(dir / "state.json", "new");
    // is_symlink looks at the entry itself and does not follow it, so this fails if the link is
    // still in place.
    EXPECT_FALSE(fs::is_symlink(dir / "state.json"));
    EXPECT_EQ(read_file(dir / "state.json"), "new");
    EXPECT_EQ(read_file(dir / "elsewhere"), "keep");
}

TEST(AtomicFile, AtomicJsonWritesTheSortedAsciiForm)
{
    zedo::testing::TempDir dir;
    Map map;
    map.set("version", "1.2.58");
    map.set("pid", 42);
    map.set("名", true);
    const auto target = dir / "state" / "health.json";
    atomic_json(target, Value(std::move(map)));
    // The keys went in as version, pid, 名 and come out sorted. The doubled backslash means that
    // the file holds the six ASCII characters of the escape, with no newline after the brace.
    EXPECT_EQ(read_file(target), "{\"pid\": 42, \"version\": \"1.2.58\", \"\\u540d\": true}");
}

TEST(AtomicFile, SettingAsideNeverReplacesWhatIsThere)
{
    const zedo::testing::TempDir dir;
    const fs::path store = dir / "store.db";
    std::set<std::string> kept;
    for (const char* text : {"first", "second"}) {
        // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
        // the file closed before it is moved.
        std::ofstream(store, std::ios::binary) << text;
        const fs::path aside = set_aside_unreadable(store, "store");
        EXPECT_TRUE(std::regex_match(aside.filename().string(), std::regex("store\\.db\\.corrupt-[0-9a-f]{32}")));
        EXPECT_FALSE(fs::exists(store));
        kept.insert(read_file(aside));
    }
    EXPECT_EQ(kept, (std::set<std::string>{"first", "second"}));
    EXPECT_THROW(set_aside_unreadable(store, "store"), FileSystemError); // nothing left to move

    // The move itself refuses a taken name, be it a file or a folder, and leaves both as they were.
    std::ofstream(dir / "from", std::ios::binary) << "from";
    std::ofstream(dir / "taken", std::ios::binary) << "taken";
    fs::create_directory(dir / "folder");
    for (const char* target : {"taken", "folder"}) {
        // A refusal comes back as an error code, not as an exception. "from" must survive both
        // attempts because the last move needs it.
        EXPECT_EQ(detail::move_without_replacing(dir / "from", dir / target), std::errc::file_exists) << target;
    }
    EXPECT_EQ(read_file(dir / "from"), "from");
    EXPECT_EQ(read_file(dir / "taken"), "taken");
    // An error code converts to false when there is no error, so EXPECT_FALSE here means that the
    // move succeeded.
    EXPECT_FALSE(detail::move_without_replacing(dir / "from", dir / "free"));
    EXPECT_EQ(read_file(dir / "free"), "from");
}
