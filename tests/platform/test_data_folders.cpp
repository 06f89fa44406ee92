#include "platform/data_folders.h"

#include "base/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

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
    const Case cases[] = {
        {{{"LOCALAPPDATA", "/l"}, {"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/l"},
        {{{"LOCALAPPDATA", "  "}, {"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}}, "/a"},
        {{{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(local_app_data_base(env_of(c.env)), c.expected);
    }
    EXPECT_THROW(local_app_data_base(env_of({})), zedo::base::FileSystemError);
}

TEST(DataFolders, UserFolderIsCreatedPrivateAndTightened)
{
    zedo::testing::TempDir dir;
    EnvLookup env = env_of({{"XDG_DATA_HOME", (dir / "share").string()}});
    fs::path folder = user_data_folder(env);
    EXPECT_EQ(folder, dir / "share" / "KarvoZEDO");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(user_data_folder(env), folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
    fs::permissions(dir / "share", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(private_temp_fallback(env), dir / "share");
    EXPECT_EQ(fs::status(dir / "share").permissions() & fs::perms::group_read, fs::perms::group_read);
    fs::permissions(dir / "share", fs::perms::others_write, fs::perm_options::add);
    EXPECT_THROW(private_temp_fallback(env), zedo::base::FileSystemError);
    EnvLookup fresh = env_of({{"XDG_DATA_HOME", (dir / "fresh" / "share").string()}});
    EXPECT_EQ(private_temp_fallback(fresh), dir / "fresh" / "share");
    EXPECT_EQ(fs::status(dir / "fresh" / "share").permissions() & fs::perms::mask, fs::perms::owner_all);
}

TEST(DataFolders, LinkOrForeignOwnerIsRefused)
{
    zedo::testing::TempDir dir;
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "share");
    fs::create_directory_symlink(dir / "elsewhere", dir / "share" / "KarvoZEDO");
    EXPECT_THROW(user_data_folder(env_of({{"XDG_DATA_HOME", (dir / "share").string()}})), zedo::base::FileSystemError);
    fs::create_directories(dir / "other" / "KarvoZEDO");
    ASSERT_EQ(::chown((dir / "other" / "KarvoZEDO").c_str(), 12345, 12345) == 0, ::geteuid() == 0);
    if (::geteuid() == 0) {
        EXPECT_THROW(user_data_folder(env_of({{"XDG_DATA_HOME", (dir / "other").string()}})),
                     zedo::base::FileSystemError);
    }
}
