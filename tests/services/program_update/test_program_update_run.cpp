// The manual program update without its windows: what a finished run means, the dialog texts, and the start of
// the installation's launcher.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "services/program_update/program_update_run.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using Kind = ProgramUpdateCompletion::Kind;

// Builds the final event of a run that succeeded with the given version in force.
ProgramUpdateEvent complete_with(const std::string& version)
{
    ProgramUpdateEvent event;
    event.phase = "complete";
    event.state = ProgramVersion{version, "/somewhere"};
    return event;
}

TEST(ProgramUpdateCompletionTest, FinalEventsMapToTheirOutcomes)
{
    ProgramUpdateEvent error;
    error.phase = "error";
    error.error = "该版本此前启动失败，已保留当前可用版本，请稍后重试。";
    struct Case {
        ProgramUpdateEvent event;
        Kind kind;
        std::string heading;
        std::string message;
    };
    const std::vector<Case> cases = {
        // Any failure, also the Chinese one of a release that failed before, reads as a failed check.
        {error, Kind::failed, "检查更新失败", "网络连接或更新校验失败，请稍后重试。"},
        {complete_with("1.2.57"), Kind::up_to_date, "已是最新版本", "当前软件版本 v1.2.57"},
        {complete_with("1.1.4"), Kind::up_to_date, "已是最新版本", "当前软件版本 v1.2.57"},
        // Versions compare as numbers: 1.2.100 is newer than 1.2.57, 1.10.0 newer than 1.9.9.
        {complete_with("1.2.100"), Kind::restart, "", ""},
        {complete_with("1.2.58"), Kind::restart, "", ""},
    };
    // All rows are judged against the running version 1.2.57. For the older 1.1.4 the message
    // still names 1.2.57, so it shows the running version and not the one in the event.
    for (const Case& c : cases) {
        const ProgramUpdateCompletion got = program_update_completion(c.event, "1.2.57");
        // The error event has no state, so the version is read only where there is one.
        EXPECT_EQ(got.kind, c.kind) << c.event.phase << " " << (c.event.state ? c.event.state->version : "");
        EXPECT_EQ(got.heading, c.heading);
        EXPECT_EQ(got.message, c.message);
    }
    EXPECT_EQ(program_update_completion(complete_with("1.10.0"), "1.9.9").kind, Kind::restart);
    // A "complete" without a version cannot be trusted with a restart.
    ProgramUpdateEvent empty;
    empty.phase = "complete";
    EXPECT_EQ(program_update_completion(empty, "1.2.57").kind, Kind::failed);
}

TEST(ProgramUpdateTextsTest, PhasesAndDownloadAmounts)
{
    const std::vector<std::pair<std::string, std::string>> phases = {
        {"checking", "正在检查软件更新…"},
        {"retrying", "正在重新连接更新服务器…"},
        {"downloading", "正在下载新版本…"},
        {"installing", "正在校验并安装更新…"},
        {"restarting", "更新完成，正在重新启动…"},
        {"offline", "正在检查软件更新…"},
        {"", "正在检查软件更新…"},
    };
    // A phase without a text of its own, such as "offline" or an empty one, falls back to the text
    // for checking.
    for (const auto& [phase, text] : phases) {
        EXPECT_EQ(program_update_phase_text(phase), text) << phase;
    }
    // One MB is 1048576 bytes here, so 1572864 bytes in the next line read as 1.5.
    EXPECT_EQ(program_update_download_detail(0, 3 * 1048576), "0.0 / 3.0 MB");
    EXPECT_EQ(program_update_download_detail(1572864, 3145728), "1.5 / 3.0 MB");
    // One decimal, rounded: 104857 bytes are 0.1 MB, 52428 bytes (just under 0.05 MB) round down.
    EXPECT_EQ(program_update_download_detail(104857, 52428), "0.1 / 0.0 MB");
}

// The launcher is a shell script in the real folder, started through a link to that folder. It
// runs as a separate process, so what it saw comes back through the record file.
class RestartLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZEDO_REQUIRE_SYMLINKS();
        fs::create_directories(real);
        zedo::testing::make_symlink(real, link);
    }

    void write_launcher() const
    {
        const fs::path launcher = real / launcher_entry_name();
        // The script writes to a temporary name and renames it at the end, so a record that exists
        // is complete. The form ${NAME-unset} prints "unset" only if the variable is absent; one
        // that is set but empty would print nothing.
        std::ofstream(launcher) << "#!/bin/sh\n"
                                   "{ echo \"cwd=$(pwd)\"; echo \"root=$KARVO_ZEDO_CONTENT_ROOT\";"
                                   " echo \"health=${KARVO_ZEDO_HEALTH_FILE-unset}\"; echo \"kept=$KEPT\";"
                                   " echo \"args=$#\"; } > \"$RECORD.tmp\" && mv \"$RECORD.tmp\" \"$RECORD\"\n";
        // The script needs the execute permission to be started.
        fs::permissions(launcher, fs::perms::owner_all);
    }

    // Looks for the record every 20 ms for up to 20 seconds. If it never appears the result is an
    // empty string, so the comparison in the test fails and does not hang.
    std::string wait_for_record() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(record);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // PATH lets the script find mv. The last two entries are left over values: the health file
    // must be gone in the launcher's environment and the content root must be replaced, while KEPT
    // has to come through unchanged.
    std::map<std::string, std::string> environment() const
    {
        return {{"PATH", "/usr/bin:/bin"},
                {"RECORD", record.string()},
                {"KEPT", "yes"},
                {"KARVO_ZEDO_HEALTH_FILE", (dir / "health-old.json").string()},
                {"KARVO_ZEDO_CONTENT_ROOT", "/elsewhere"}};
    }

    // The paths below are built from dir, so it has to be declared first.
    testing::TempDir dir;
    fs::path real = dir / "install";
    fs::path link = dir / "link";
    fs::path record = dir / "record.txt";
};

TEST_F(RestartLauncherTest, StartsTheLauncherOfTheResolvedFolderWithoutTheHealthFile)
{
    write_launcher();
    const platform::ProcessId pid = restart_installed_program(link, environment());
    EXPECT_GT(pid, 0);
    // The expected folder is resolved fully, because the temporary folder may itself lie behind a
    // link. The launcher must report this path both as working directory and as content root, not
    // the link it was started through.
    const std::string canonical = fs::canonical(real).string();
    EXPECT_EQ(wait_for_record(), "cwd=" + canonical + "\nroot=" + canonical + "\nhealth=unset\nkept=yes\nargs=0\n");
}

TEST_F(RestartLauncherTest, AMissingLauncherIsAFileSystemErrorWithTheUsersMessage)
{
    try {
        restart_installed_program(link, environment());
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // block.
        FAIL() << "no launcher, no start";
    } catch (const base::FileSystemError& error) {
        EXPECT_STREQ(error.what(), "找不到软件启动器，请重新安装最新版后重试。");
    }
    // A folder of that name is no launcher either.
    fs::create_directory(real / launcher_entry_name());
    EXPECT_THROW(restart_installed_program(link, environment()), base::FileSystemError);
    EXPECT_FALSE(fs::exists(record));
}

} // namespace
} // namespace zedo::services
