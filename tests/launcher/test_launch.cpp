// Starting versions directly, without the update check: the baseline's environment, a broken installed update
// and a previous version that is the failed release itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/atomic_file.h"
#include "launcher/launch.h"
#include "launcher_fixture.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
namespace ts = zedo::testing;
using zedo::launcher::launch_program;

TEST(Launch, TheBaselineStartsWithoutAMarkerEvenWhenOneWasInherited)
{
    ts::LauncherFixture fixture;
    ::setenv("KARVO_ZEDO_HEALTH_FILE", (fixture.dir / "inherited.json").c_str(), 1);
    zedo::services::ProgramUpdateStore store(fixture.install, fixture.store_options());
    const auto pid = launch_program(store, store.current(), {"one", "two"});
    ::unsetenv("KARVO_ZEDO_HEALTH_FILE");
    const std::vector<ts::StandInStart> starts = fixture.wait_for_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pid, pid);
    EXPECT_EQ(starts[0].version, "1.1.4");
    EXPECT_FALSE(starts[0].health_file);
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"one", "two"}));
}

// With both pointers naming 1.2.57, going back to the previous version would start the very
// release that just failed, so the baseline has to be chosen instead.
TEST(Launch, AFailedUpdateWhosePreviousIsTheSameReleaseFallsBackToTheBaseline)
{
    ts::LauncherFixture fixture;
    zedo::services::ProgramUpdateStore store(fixture.install, fixture.store_options());
    const zedo::services::ProgramVersion v57 = fixture.install_release(store, "1.2.57");
    // previous.json names the same release as current.json, as after an interrupted update.
    zedo::base::atomic_copy_file(store.pointer(), store.previous());
    ::setenv("STAND_IN_MODE_1_2_57", "exit", 1);
    std::vector<std::string> phases;
    const auto pid = launch_program(
        store, v57, {}, [&](const auto& e) { phases.push_back(e.phase); }, ts::LauncherFixture::fast_launch());
    const std::vector<ts::StandInStart> starts = fixture.wait_for_starts(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].version, "1.1.4");
    EXPECT_EQ(starts[1].pid, pid);
    EXPECT_EQ(phases, (std::vector<std::string>{"starting", "rollback"}));
    EXPECT_EQ(store.current().version, "1.1.4");
    // The previous pointer is emptied as well, so it no longer leads to the failed release.
    EXPECT_EQ(fixture.read(store.previous()), "{}");
    EXPECT_EQ(fixture.read(fixture.data / "failed.json"), R"({"version": "1.2.57"})");
}

// Unlike a release that starts and then exits, this one never runs: it leaves no line in the log,
// and the single recorded start is the baseline's.
TEST(Launch, AnUpdateThatCannotBeStartedIsRolledBack)
{
    ts::LauncherFixture fixture;
    zedo::services::ProgramUpdateStore store(fixture.install, fixture.store_options());
    const zedo::services::ProgramVersion v57 = fixture.install_release(store, "1.2.57");
#ifdef _WIN32
    // Windows starts any file that holds a program; one that holds none cannot be started.
    std::ofstream(v57.root / zedo::services::app_entry_name(), std::ios::binary | std::ios::trunc) << "not a program";
#else
    // The file keeps its content and loses only its execute bits, so it is the start itself that
    // fails.
    fs::permissions(v57.root / zedo::services::app_entry_name(),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::remove);
#endif
    launch_program(store, v57, {}, {}, ts::LauncherFixture::fast_launch());
    ASSERT_EQ(fixture.wait_for_starts(1).size(), 1u);
    EXPECT_EQ(fixture.starts()[0].version, "1.1.4");
    EXPECT_EQ(fixture.read(fixture.data / "failed.json"), R"({"version": "1.2.57"})");
    EXPECT_NE(fixture.read(fixture.data / "update.log").find("cannot start"), std::string::npos);
    EXPECT_TRUE(fixture.health_files().empty());
}

} // namespace
