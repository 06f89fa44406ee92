/*
 * Checks where per-user data, candidate and scratch folders are placed, and which existing folders
 * are refused. Most calls take an environment lookup, so the tests pass small maps instead of
 * changing the process environment. Folder tests then use real directories and compare permission
 * bits, owners and links, because a folder that others can write to or redirect must lead to an
 * error. The last test covers how a root path is resolved through links.
 */
#include "platform/data_folders.h"

#include "base/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

// The lambda keeps its own copy of the map, so the lookup stays valid after the argument is gone.
// A missing name gives no value, while a blank one is handed on as it is.
EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

} // namespace

TEST(DataFolders, BaseFolderFollowsTheVariablesInOrder)
{
    struct Case {
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    // A variable that is blank or only spaces is passed over for the next one. HOME comes last and
    // is the only one that gets .local/share added; the others are used as written.
    const Case cases[] = {
        {{{"LOCALAPPDATA", "/l"}, {"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/l"},
        {{{"LOCALAPPDATA", "  "}, {"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}}, "/a"},
        {{{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(local_app_data_base(env_of(c.env)), c.expected);
        // The candidate root follows the same per-user folder, whatever names it.
        EXPECT_EQ(user_folder(UserFolder::CandidateRoot, env_of(c.env)), c.expected / "ZEDO_KSWJJ");
    }
    // Without any per-user folder nothing falls back to a folder other users share.
    for (UserFolder which : {UserFolder::LocalAppData, UserFolder::CandidateRoot, UserFolder::Temporary}) {
        // Even the temporary folder is refused here, so an empty environment leads to an error for
        // all three kinds.
        EXPECT_THROW(user_folder(which, env_of({})), zedo::base::FileSystemError);
    }
}

TEST(DataFolders, ScratchFoldersAreFreshAndPrivate)
{
    const fs::path first = create_scratch_folder("zedo-scratch-");
    const fs::path second = create_scratch_folder("zedo-scratch-");
    // The same prefix is used twice, so the names must differ in the part added after it.
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(folder.filename().string().starts_with("zedo-scratch-"));
        // Masking leaves only the permission bits, which must be exactly the owner's read, write
        // and search.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
        // The folders lie in the system's temporary directory, so the test removes them itself.
        // The expectations above do not stop the loop when they fail, so the removal still runs.
        fs::remove_all(folder);
    }
}

TEST(ContentRoot, BlankSettingCountsAsUnset)
{
    const std::optional<std::string> unset;
    for (const std::optional<std::string>& value : {unset, std::optional<std::string>(""),
                                                    std::optional<std::string>(" \t\n")}) {
        // This lookup ignores the name and gives the same answer for every variable.
        EnvLookup env = [value](const std::string&) { return value; };
        EXPECT_EQ(content_root_setting(env), std::nullopt) << value.value_or("unset");
        EXPECT_EQ(content_root_or_executable_folder(env), executable_folder()) << value.value_or("unset");
    }
    EnvLookup named = env_of({{"KARVO_ZEDO_CONTENT_ROOT", "/srv/内容"}});
    // The u8 literal makes the path read its bytes as UTF-8 whatever the platform's narrow
    // encoding is.
    EXPECT_EQ(content_root_setting(named), fs::path(u8"/srv/内容"));
    EXPECT_EQ(content_root_or_executable_folder(named), fs::path(u8"/srv/内容"));
}

TEST(DataFolders, UserFolderIsCreatedPrivateAndTightened)
{
    zedo::testing::TempDir dir;
    EnvLookup env = env_of({{"XDG_DATA_HOME", (dir / "share").string()}});
    fs::path folder = user_data_folder(env);
    EXPECT_EQ(folder, dir / "share" / "KarvoZEDO");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
    // The folder is opened to everyone on purpose; the next call must return the same path and
    // take those rights away again.
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(user_data_folder(env), folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
    // Here the existing parent folder is used instead of one made by the program. Reading by the
    // group is accepted and the mode is left alone, unlike the tightening above.
    fs::permissions(dir / "share", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(private_temp_fallback(env), dir / "share");
    EXPECT_EQ(fs::status(dir / "share").permissions() & fs::perms::group_read, fs::perms::group_read);
    // Write access for others is the limit: they could replace entries in the folder, so it is
    // refused and not repaired.
    fs::permissions(dir / "share", fs::perms::others_write, fs::perm_options::add);
    EXPECT_THROW(private_temp_fallback(env), zedo::base::FileSystemError);
    // Neither fresh nor share exists yet. A folder created by the call itself starts out private.
    EnvLookup fresh = env_of({{"XDG_DATA_HOME", (dir / "fresh" / "share").string()}});
    EXPECT_EQ(private_temp_fallback(fresh), dir / "fresh" / "share");
    EXPECT_EQ(fs::status(dir / "fresh" / "share").permissions() & fs::perms::mask, fs::perms::owner_all);
}

TEST(DataFolders, LinkOrForeignOwnerIsRefused)
{
    zedo::testing::TempDir dir;
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "share");
    // The link has the name of the data folder and leads to a real directory, so it is the link
    // that causes the refusal.
    fs::create_directory_symlink(dir / "elsewhere", dir / "share" / "KarvoZEDO");
    EXPECT_THROW(user_data_folder(env_of({{"XDG_DATA_HOME", (dir / "share").string()}})), zedo::base::FileSystemError);
    fs::create_directories(dir / "other" / "KarvoZEDO");
    // Changing the owner works for root and fails for ordinary users, so both sides are true or
    // both false. The foreign owner can only be tested when the change took effect.
    ASSERT_EQ(::chown((dir / "other" / "KarvoZEDO").c_str(), 12345, 12345) == 0, ::geteuid() == 0);
    if (::geteuid() == 0) {
        EXPECT_THROW(user_data_folder(env_of({{"XDG_DATA_HOME", (dir / "other").string()}})),
                     zedo::base::FileSystemError);
    }
}

#ifndef _WIN32
TEST(DataFolders, RootsAreResolvedAboveThemAndKeptAsWrittenBelowThePerUserFolders)
{
    const zedo::testing::TempDir dir;
    // The temporary path may itself contain a link. Resolving it first keeps the expected paths
    // comparable with the resolved results.
    const fs::path real = fs::canonical(dir.path());
    fs::create_directories(real / "disk" / "local" / "KarvoZEDO");
    fs::create_directories(real / "disk" / "checkout" / "content");
    // Two links are set up: linked leads to disk, and workspace inside the per-user data folder
    // leads to checkout. The first lies above the per-user folder and is to be followed, the
    // second lies below it and is to stay visible.
    fs::create_directory_symlink(real / "disk", real / "linked");
    fs::create_directory_symlink(real / "disk" / "checkout", real / "disk" / "local" / "KarvoZEDO" / "workspace");
    // The variable names the per-user folder through the link, so its own path needs resolving
    // too.
    const EnvLookup env = env_of({{"LOCALAPPDATA", (real / "linked" / "local").string()}});
    // A root the user named: every link above and in it is followed once.
    EXPECT_EQ(real_root(real / "linked" / "checkout" / "content", env), real / "disk" / "checkout" / "content");
    // The trailing separator adds an empty last part, which must not change the result.
    EXPECT_EQ(real_root(real / "linked" / "checkout" / "content" / "", env), real / "disk" / "checkout" / "content");
    // The folder new does not exist; it cancels out with the ".." and leaves the target of linked.
    EXPECT_EQ(real_root(real / "linked" / "new" / "..", env), real / "disk");
    // Below the per-user folder only the folders above it are resolved: the link inside stays for the checks.
    EXPECT_EQ(real_root(real / "linked" / "local" / "KarvoZEDO" / "workspace" / "wps", env),
              real / "disk" / "local" / "KarvoZEDO" / "workspace" / "wps");
    // The candidate root lies beside the data folder and follows the same rule, although it does
    // not exist yet.
    EXPECT_EQ(real_root(real / "linked" / "local" / "ZEDO_KSWJJ" / "1", env),
              real / "disk" / "local" / "ZEDO_KSWJJ" / "1");
    EXPECT_EQ(real_root(real / "linked" / "local", env), real / "disk" / "local");
}
#endif
