// The launcher's update path end to end: the local server publishes signed releases of the stand-in
// application, the worker checks, downloads, installs and starts them, and rolls back those that do not report
// healthy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "launcher/launcher_worker.h"
#include "launcher_fixture.h"
#include "platform/process.h"
#include "services/program_update/program_update_run.h"
#include "services/program_update/program_update_store.h"
#include "support/dev_server_process.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
namespace launcher = zedo::launcher;
namespace services = zedo::services;
namespace ts = zedo::testing;
using zedo::base::Value;

// Runs the launcher worker inside the test process against a local server that offers the
// fixture's releases folder, and keeps the events it reports. Members are destroyed in reverse
// order, so the server goes before the fixture whose folder it serves.
class LauncherUpdateTest : public ::testing::Test {
protected:
    ts::LauncherFixture fixture;
    std::unique_ptr<ts::DevServerProcess> server;
    std::vector<launcher::LauncherEvent> events;

    void SetUp() override
    {
        server = std::make_unique<ts::DevServerProcess>(
            std::vector<std::string>{"--program-releases", fixture.releases.string()});
    }

    /// The health check's timings of the next run.
    launcher::LaunchSettings launch = ts::LauncherFixture::fast_launch();

    // Does one complete launcher run and returns the id of the application it started; the tests
    // take 0 as a failed run. The events are cleared first, so they describe the latest run only,
    // while the fixture's start log keeps growing across runs.
    zedo::platform::ProcessId run(std::vector<std::string> arguments = {"--flag", "a file.txt"})
    {
        events.clear();
        launcher::LauncherWorkerSettings settings;
        std::string origin = server->base_url();
        // Drops the last character of the base URL, its closing slash, because the store wants the
        // bare origin.
        origin.pop_back();
        settings.store = fixture.store_options(origin);
        settings.launch = launch;
        settings.opener = server->opener().get();
        return launcher::run_launcher_worker(
            fixture.install, arguments, [this](const launcher::LauncherEvent& e) { events.push_back(e); }, settings);
    }

    // Folds neighbouring events of the same phase into one, since a phase such as downloading may
    // report many times. Phases that return later stay: starting, rollback, starting keeps all
    // three.
    std::vector<std::string> phases() const
    {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (out.empty() || out.back() != e.phase)
                out.push_back(e.phase);
        }
        return out;
    }

    std::string current_version() const
    {
        const Value pointer = zedo::base::json::parse(fixture.read(fixture.data / "current.json"));
        // A pointer file without a release entry gives an empty version instead of a null
        // dereference.
        const Value* release = pointer.get("release");
        return release == nullptr ? "" : release->get("version")->as_text();
    }

    // 1.2.57 installed through the server and started healthy once.
    void install_first_update()
    {
        fixture.publish("1.2.57");
        ASSERT_NE(run(), 0);
        ASSERT_EQ(current_version(), "1.2.57");
    }
};

TEST_F(LauncherUpdateTest, AHealthyUpdateIsInstalledAndStarted)
{
    fixture.publish("1.2.57");
    const zedo::platform::ProcessId pid = run();
    ASSERT_NE(pid, 0) << (events.empty() ? "" : events.back().error);
    EXPECT_EQ(phases(), (std::vector<std::string>{"checking", "downloading", "installing", "starting", "done"}));
    const std::vector<ts::StandInStart> starts = fixture.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].version, "1.2.57");
    // The id handed back must be that of the application itself, as the application logged it, and
    // not that of some process in between.
    EXPECT_EQ(starts[0].pid, pid);
    EXPECT_TRUE(starts[0].health_file);
    EXPECT_EQ(starts[0].content_root, fs::canonical(fixture.install).string());
    // The log separates words by spaces, so the single argument "a file.txt" reads back as two
    // words. The split comes from the fixture's parser and says nothing about how the launcher
    // passed it.
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"--flag", "a", "file.txt"}));
    EXPECT_TRUE(zedo::platform::process_running(pid));
    EXPECT_EQ(current_version(), "1.2.57");
    // The health file serves only the start-up check and must be gone once the version has
    // reported healthy.
    EXPECT_TRUE(fixture.health_files().empty());
    EXPECT_FALSE(fs::exists(fixture.data / "failed.json"));
}

class LauncherRollbackTest : public LauncherUpdateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LauncherRollbackTest, AnUpdateThatDoesNotReportHealthyIsRolledBack)
{
    // With 1.2.57 installed and healthy, the rollback has an installed version to return to and
    // does not fall back to the baseline.
    install_first_update();
    fixture.publish("1.2.58");
    ::setenv("STAND_IN_MODE_1_2_58", GetParam(), 1);
    const bool ends_itself = std::string(GetParam()) == "exit";
    if (ends_itself) {
        // A health time-out far beyond the whole run: only noticing the ended child can roll back in time.
        launch.timeout = std::chrono::seconds(120);
    }
    const auto began = std::chrono::steady_clock::now();
    const zedo::platform::ProcessId pid = run();
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_NE(pid, 0) << (events.empty() ? "" : events.back().error);
    EXPECT_EQ(phases(), (std::vector<std::string>{"checking", "downloading", "installing", "starting", "rollback",
                                                  "starting", "done"}));
    const std::vector<ts::StandInStart> starts = fixture.starts();
    // The log covers both runs: 1.2.57 from the first installation, then 1.2.58, then 1.2.57 again
    // after the rollback.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1].version, "1.2.58");
    EXPECT_FALSE(zedo::platform::process_running(starts[1].pid)) << "the failed version must be ended";
    EXPECT_EQ(starts[2].version, "1.2.57");
    // After a rollback the caller gets the id of the restored version, not that of the failed one.
    EXPECT_EQ(starts[2].pid, pid);
    EXPECT_EQ(current_version(), "1.2.57");
    EXPECT_EQ(fixture.read(fixture.data / "failed.json"), R"({"version": "1.2.58"})");
    EXPECT_NE(fixture.read(fixture.data / "update.log").find("新版本启动校验失败 1.2.58"), std::string::npos);
    EXPECT_TRUE(fixture.health_files().empty());
    if (ends_itself) {
        EXPECT_LT(took, std::chrono::seconds(60)) << "an ended child is rolled back without the time-out";
    }

    // The failed release is skipped at the next start.
    ASSERT_NE(run(), 0);
    EXPECT_EQ(fixture.starts().back().version, "1.2.57");
    // 1.2.58 is still published, so the absence of any downloading event shows that the launcher
    // passed it over before fetching it.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.phase == "downloading"; }), 0);
}

// Only "exit" gets the long time-out and the check on elapsed time. The other three run with the
// 10 second limit from fast_launch().
INSTANTIATE_TEST_SUITE_P(Modes, LauncherRollbackTest,
                         ::testing::Values("no_marker", "wrong_pid", "ignore_term", "exit"));

TEST_F(LauncherUpdateTest, WithTheServerDownTheCurrentVersionStartsOffline)
{
    install_first_update();
    // Only the server stops; its object stays, because run() still asks it for the base URL and
    // the opener.
    server->stop();
    ASSERT_NE(run(), 0);
    EXPECT_EQ(phases(), (std::vector<std::string>{"checking", "retrying", "offline", "starting", "done"}));
    EXPECT_EQ(fixture.starts().back().version, "1.2.57");
    // An installed version is started with a health file even when no update could be looked for.
    EXPECT_TRUE(fixture.starts().back().health_file);
}

TEST_F(LauncherUpdateTest, RefusedReleasesLeaveTheBaselineRunning)
{
    // One way for a release to be refused. arrange sets up the fault, logged is the complete
    // expected content of update.log, and phases is the expected course as phases() folds it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
        std::vector<std::string> phases;
    };
    const std::string package_path = "/static/program-updates/1.2.57/package.zip";
    const std::string latest_path = "/static/program-updates/latest.json";
    // Replaces the release.json beside the package, which lets a case make the release's
    // description disagree with the package itself.
    const auto overrides = [this](const std::string& json) {
        std::ofstream(fixture.releases / "1.2.57" / "release.json", std::ios::trunc) << json;
    };
    // The phases show how far each fault gets. A bad description stops before any download, a
    // wrong length or a missing package stops during it, and a wrong file list shows only once the
    // archive is being installed.
    const std::vector<Case> cases = {
        {"tampered signature",
         [&] {
             server->set_fault(Value(zedo::base::Map{{"path", latest_path}, {"tamper", true}}));
         },
         "ProgramUpdateError: invalid signature\n",
         {"checking", "offline", "starting", "done"}},
        {"wrong size",
         [&] {
             const auto size = fs::file_size(fixture.releases / "1.2.57" / "package.zip");
             // One byte too many is announced: a package of 5000 bytes is described as 5001, so
             // the received length cannot match.
             overrides("{\"archive_bytes\": " + std::to_string(size + 1) + "}");
         },
         "ProgramUpdateError: program archive content length mismatch\n",
         {"checking", "downloading", "offline", "starting", "done"}},
        {"missing file",
         [&] {
#ifdef _WIN32
             const std::string missing = "missing.dll";
#else
             const std::string missing = "libmissing.so";
#endif
             // The description names a file that the ZIP does not contain. Its digest has the 64
             // hex digits of a SHA-256 value, so the entry is well formed and the file list is
             // what fails.
             overrides(R"({"extra_files": [{"path": ")" + missing + R"(", "bytes": 1, "sha256": ")" +
                       std::string(64, 'a') + "\"}]}");
         },
         "ProgramUpdateError: program ZIP file list mismatch\n",
         {"checking", "downloading", "installing", "offline", "starting", "done"}},
        {"missing package",
         [&] {
             server->set_fault(Value(zedo::base::Map{{"path", package_path}, {"status", 404}}));
         },
         "Error: HTTP Error 404\n",
         {"checking", "downloading", "offline", "starting", "done"}},
        {"redirect away",
         [&] {
             server->set_fault(Value(zedo::base::Map{{"path", latest_path}, {"redirect", true}, {"times", 1}}));
         },
         "ProgramUpdateError: unsafe program redirect\n",
         {"checking", "offline", "starting", "done"}},
    };
    ::setenv("KARVO_ZEDO_HEALTH_FILE", (fixture.dir / "inherited.json").c_str(), 1);
    // The package is published once for all cases; only the faults, the description and the log
    // are renewed in the loop.
    fixture.publish("1.2.57");
    std::size_t started = 0;
    for (const Case& c : cases) {
        // Each case starts without the previous one's fault and description. The log is removed
        // too, because it is compared as a whole and must hold this case's line only.
        server->clear_faults();
        fs::remove(fixture.releases / "1.2.57" / "release.json");
        fs::remove(fixture.data / "update.log");
        c.arrange();
        ASSERT_NE(run(), 0) << c.name;
        EXPECT_EQ(phases(), c.phases) << c.name;
        EXPECT_EQ(fixture.read(fixture.data / "update.log"), c.logged) << c.name;
        // The baseline starts without a health check, so run() can return before the application
        // has written its line. The log is never cleared, so the expected count rises by one with
        // each case.
        const std::vector<ts::StandInStart> starts = fixture.wait_for_starts(++started);
        ASSERT_EQ(starts.size(), started) << c.name;
        EXPECT_EQ(starts.back().version, "1.1.4") << c.name;
        // The health file variable is set in this process during the whole test, so the baseline
        // must not simply inherit it.
        EXPECT_FALSE(starts.back().health_file) << "the baseline never gets a marker";
        // A refused release must leave no version folder behind, not even when the refusal came
        // during installation.
        EXPECT_FALSE(fs::exists(fixture.data / "versions" / "1.2.57")) << c.name;
    }
    ::unsetenv("KARVO_ZEDO_HEALTH_FILE");
}

TEST_F(LauncherUpdateTest, ATruncatedDownloadIsRetriedThenGivenUp)
{
    fixture.publish("1.2.57");
    server->set_fault(
        Value(zedo::base::Map{{"path", "/static/program-updates/1.2.57/package.zip"}, {"truncate", 1000}}));
    ASSERT_NE(run(), 0);
    // Counted on the raw events, because phases() would fold neighbouring retries into one. Two
    // retries mean three attempts in all, in line with the two retry waits in the store options.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.phase == "retrying"; }), 2)
        << fixture.read(fixture.data / "update.log");
    EXPECT_EQ(phases().back(), "done");
    ASSERT_EQ(fixture.wait_for_starts(1).size(), 1u);
    EXPECT_EQ(fixture.starts().back().version, "1.1.4");
}

// A path as one word of a shell command.
std::string quoted(const fs::path& path)
{
#ifdef _WIN32
    return "\"" + zedo::base::path_utf8(path) + "\"";
#else
    // Single quotes keep a POSIX shell from interpreting spaces or other characters in the path. A
    // quote inside the path is not escaped, so the path must not contain one.
    return zedo::base::concat("'", zedo::base::path_utf8(path), "'");
#endif
}

// The real program: adoption of an installation and, without a release key in this build, an offline start of
// the baseline through its window. The installation folder and the argument handed on are Chinese text, which
// reaches both programs whole (on Windows through the wide command line).
TEST(LauncherProgram, AdoptsAnInstallationAndStartsTheBaseline)
{
    ts::LauncherFixture fixture;
    const fs::path folder = fixture.dir / zedo::base::utf8_path("旧版题库");
    const std::string launcher_name = zedo::services::launcher_entry_name();
    const std::string app_name = zedo::services::app_entry_name();
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "subject_catalog.json") << "{}";
    // Before adoption, the old application sits under the launcher's file name. Adoption has to
    // give it the application's name, keep a copy in the backup folder and put the launcher in its
    // place, which the comparisons below check byte by byte.
    fs::copy_file(ts::LauncherFixture::stand_in("1.1.4"), folder / launcher_name);
    const fs::path launcher = fs::path(KARVOZEDO_BINARY).make_preferred();
    // Error output is joined to the normal output, so that a failed assertion can print the
    // program's reason.
    const ts::CommandRun adopt = ts::run_command(quoted(launcher) + " --install-dir " + quoted(folder) +
                                                 " --baseline-version 1.1.4 --no-launch 2>&1");
    ASSERT_EQ(adopt.status, 0) << adopt.output;
    EXPECT_EQ(fixture.read(folder / "program_bootstrap.json"), R"({"baseline_version": "1.1.4", "schema_version": 1})");
    EXPECT_EQ(fixture.read(folder / app_name), fixture.read(ts::LauncherFixture::stand_in("1.1.4")));
    EXPECT_EQ(fixture.read(folder / "program_migration_backup" / launcher_name), fixture.read(folder / app_name));
    EXPECT_EQ(fixture.read(folder / launcher_name), fixture.read(launcher));

    // The started launcher inherits these (the environment is restored after each test).
    ::setenv("LOCALAPPDATA", (fixture.dir / "local").string().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // This runs the copy that adoption placed in the folder, and without --install-dir, so it has
    // to find its installation by itself.
    const ts::CommandRun start = ts::run_command(quoted(folder / launcher_name) + " 笔记.txt 2>&1");
    ASSERT_EQ(start.status, 0) << start.output;
    // The launcher may end before the baseline has logged its start, hence the wait.
    ASSERT_EQ(fixture.wait_for_starts(1).size(), 1u);
    EXPECT_EQ(fixture.starts()[0].version, "1.1.4");
    EXPECT_EQ(fixture.starts()[0].arguments, (std::vector<std::string>{"笔记.txt"}));
}

// A malformed command line is refused as a usage error with its reason, before any installation is touched.
TEST(LauncherProgram, RefusesAnOptionWithoutItsValue)
{
    const fs::path launcher = fs::path(KARVOZEDO_BINARY).make_preferred();
    // The shell takes 2>&1 as a redirection, so --install-dir is the last argument the program
    // sees and has no value.
    const ts::CommandRun run = ts::run_command(quoted(launcher) + " --no-launch --install-dir 2>&1");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("argument --install-dir: expected one argument"), std::string::npos) << run.output;
}

} // namespace
