/*
 * Checks how an installation folder is taken over by a launcher and how such folders are found.
 * Each test starts from a temporary folder that looks like an installation: an assets directory, a
 * subject_catalog.json and an entry program whose text tells it from the launcher's. The tests
 * call adopt_installation or installation_candidates and read back files, messages or paths, so
 * the short marker texts show which file ended up where.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "launcher/installation.h"
#include "services/program_update/program_update_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zedo::launcher::adopt_installation;
using zedo::launcher::launcher_entry_name;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class InstallationTest : public ::testing::Test {
protected:
    // Must stay the first member: folder and launcher are built from it in declaration order, and
    // it is destroyed after them.
    zedo::testing::TempDir dir;
    fs::path folder = dir / "install";
    fs::path launcher = dir / "new-launcher";

    void SetUp() override
    {
        fs::create_directories(folder / "assets");
        std::ofstream(folder / "subject_catalog.json") << "{}";
        std::ofstream(folder / launcher_entry_name()) << "old application";
        std::ofstream(launcher) << "launcher";
    }

    // Turns the outcome into text so that one comparison covers both cases: the message of a
    // UserFacingError, or "adopted" when nothing was thrown. An exception of another type passes
    // through and fails the test.
    std::string refusal(const fs::path& where, const fs::path& self)
    {
        try {
            adopt_installation(where, self);
        } catch (const zedo::base::UserFacingError& error) {
            return error.what();
        }
        return "adopted";
    }
};

TEST_F(InstallationTest, AdoptionMakesTheOldEntryTheBaselineOnce)
{
    EXPECT_EQ(adopt_installation(folder, launcher, "1.0.2"), fs::canonical(folder));
    const fs::path app = folder / zedo::services::app_entry_name();
    EXPECT_EQ(read_text(app), "old application");
    EXPECT_EQ(read_text(folder / "program_migration_backup" / launcher_entry_name()), "old application");
    EXPECT_EQ(read_text(folder / launcher_entry_name()), "launcher");
    EXPECT_EQ(read_text(folder / "program_bootstrap.json"), R"({"baseline_version": "1.0.2", "schema_version": 1})");
    EXPECT_EQ(fs::last_write_time(app),
              fs::last_write_time(folder / "program_migration_backup" / launcher_entry_name()));

    // An adopted folder is left exactly as it is, whatever launcher asks again.
    std::ofstream(dir / "other-launcher") << "other";
    const auto stamp = fs::last_write_time(folder / launcher_entry_name());
    adopt_installation(folder, dir / "other-launcher", "9.9.9");
    EXPECT_EQ(read_text(folder / launcher_entry_name()), "launcher");
    EXPECT_EQ(fs::last_write_time(folder / launcher_entry_name()), stamp);
    // rfind from position 0 can only match at the start, so a result of 0 means the name begins
    // with ".launcher-"; no such entry may remain after the two calls.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_NE(entry.path().filename().string().rfind(".launcher-", 0), 0u);
    }
}

TEST_F(InstallationTest, FoldersThatCannotBeAdoptedAreRefused)
{
    fs::create_directories(dir / "empty");
    EXPECT_EQ(refusal(dir / "empty", launcher), "所选目录不是已安装的题库软件");
    // The catalog file is still there, yet without assets the folder is refused.
    fs::remove_all(folder / "assets");
    EXPECT_EQ(refusal(folder, launcher), "所选目录不是已安装的题库软件");
    fs::create_directories(folder / "assets");
    // Here the launcher that asks is the entry itself, so there is no old program to keep, and no
    // backup may be made of it.
    EXPECT_EQ(refusal(folder, folder / launcher_entry_name()), "原程序已被覆盖，请先恢复原程序，再运行接入工具");
    EXPECT_FALSE(fs::exists(folder / "program_migration_backup"));
    fs::remove(folder / launcher_entry_name());
    EXPECT_EQ(refusal(folder, launcher), "未找到原软件程序");
}

TEST_F(InstallationTest, CandidatesComeFromUninstallEntriesAndTheDefaultFolder)
{
    struct Registry : zedo::platform::UninstallEntryProvider {
        std::vector<zedo::platform::UninstallEntry> entries;
        std::vector<zedo::platform::UninstallEntry> current_user_entries() const override { return entries; }
    } registry;
    const fs::path local = dir / "local";
    const fs::path standard = local / "Programs" / "卡沃等级考试题库系统";
    fs::create_directories(standard);
    std::ofstream(standard / "subject_catalog.json") << "{}";
    std::ofstream(standard / launcher_entry_name()) << "x";
    // Only two of the four entries name an existing installation. The standard folder can be
    // reached through its entry and through LOCALAPPDATA, yet it is expected once.
    registry.entries = {{"卡沃等级考试题库系统", folder.string()},
                        {"Other program", (dir / "other").string()},
                        {"Tollan Auto Update", standard.string()},
                        {"等级考试题库", (dir / "missing").string()}};
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "LOCALAPPDATA" ? std::optional<std::string>(local.string()) : std::nullopt;
    };
    std::vector<fs::path> expected = {fs::canonical(folder), fs::canonical(standard)};
    std::sort(expected.begin(), expected.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    EXPECT_EQ(zedo::launcher::installation_candidates(registry, env), expected);
}

} // namespace
