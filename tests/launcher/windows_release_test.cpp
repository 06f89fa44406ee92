// The Windows program release end to end: this build's deploy folder (the real KarvoZEDOApp.exe with its DLLs
// and Qt's plugins) is packed, signed with the tests' key and published by the local server; the launcher's
// worker checks, downloads, installs and starts it with its health check on the demo content, and rolls back a
// release that cannot start.

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "launcher/launcher_worker.h"
#include "launcher_fixture.h"
#include "platform/process.h"
#include "support/dev_server_process.h"

namespace {

namespace fs = std::filesystem;
namespace launcher = zedo::launcher;
namespace ts = zedo::testing;
using zedo::base::Value;

// Every file of the deploy folder, by its path inside it with "/" between the parts.
ts::ReleaseFiles deploy_files()
{
    ts::ReleaseFiles files;
    const fs::path root = ZEDO_WINDOWS_DEPLOY_DIR;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(root).generic_string()] = ts::read_binary(entry.path());
        }
    }
    return files;
}

class WindowsReleaseTest : public ::testing::Test {
protected:
    ts::LauncherFixture fixture;
    std::unique_ptr<ts::DevServerProcess> server;
    std::vector<launcher::LauncherEvent> events;

    void SetUp() override
    {
        // The installation is the content root the application opens.
        fs::copy(fs::path(ZEDO_SOURCE_DIR) / "content" / "demo", fixture.install,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ::setenv("LOCALAPPDATA", (fixture.dir / "local").string().c_str(), 1);
        server = std::make_unique<ts::DevServerProcess>(
            std::vector<std::string>{"--program-releases", fixture.releases.string()});
    }

    void publish(const std::string& version, const ts::ReleaseFiles& files) const
    {
        fs::create_directories(fixture.releases / version);
        std::ofstream(fixture.releases / version / "package.zip", std::ios::binary) << ts::build_release_package(files);
    }

    zedo::platform::ProcessId run()
    {
        events.clear();
        launcher::LauncherWorkerSettings settings;
        std::string origin = server->base_url();
        origin.pop_back();
        settings.store = fixture.store_options(origin);
        // The real application under Wine takes a few seconds to show its first window.
        settings.launch.timeout = std::chrono::seconds(90);
        settings.launch.terminate_grace = std::chrono::seconds(5);
        settings.opener = server->opener().get();
        return launcher::run_launcher_worker(
            fixture.install, {}, [this](const launcher::LauncherEvent& e) { events.push_back(e); }, settings);
    }

    std::string current_version() const
    {
        const Value pointer = zedo::base::json::parse(fixture.read(fixture.data / "current.json"));
        const Value* release = pointer.get("release");
        return release == nullptr ? "" : release->get("version")->as_text();
    }
};

TEST_F(WindowsReleaseTest, DeployFolderInstallsStartsHealthyAndABrokenReleaseIsRolledBack)
{
    const ts::ReleaseFiles files = deploy_files();
    ASSERT_TRUE(files.count("KarvoZEDOApp.exe") == 1 && files.count("Qt6Widgets.dll") == 1 &&
                files.count("plugins/platforms/qwindows.dll") == 1)
        << "the deploy folder misses the application, its Qt or its platform plugin";

    // The application reports the build's own version as healthy.
    const std::string version = PROJECT_VERSION;
    publish(version, files);
    const zedo::platform::ProcessId pid = run();
    ASSERT_NE(pid, 0) << (events.empty() ? "" : events.back().error);
    std::string phases;
    for (const launcher::LauncherEvent& event : events)
        phases += event.phase + " " + event.error + "; ";
    ASSERT_TRUE(fs::exists(fixture.data / "current.json")) << phases;
    EXPECT_EQ(current_version(), version);
    EXPECT_FALSE(fs::exists(fixture.data / "failed.json"));
    EXPECT_TRUE(zedo::platform::process_running(pid));
    zedo::platform::terminate_process_tree(pid, std::chrono::seconds(2));

    // A newer release without Qt's widgets library cannot start at all: it is rolled back to the good one.
    ts::ReleaseFiles broken = files;
    broken.erase("Qt6Widgets.dll");
    publish("99.0.0", broken);
    const zedo::platform::ProcessId again = run();
    ASSERT_NE(again, 0) << (events.empty() ? "" : events.back().error);
    bool rolled_back = false;
    for (const launcher::LauncherEvent& event : events)
        rolled_back = rolled_back || event.phase == "rollback";
    EXPECT_TRUE(rolled_back);
    EXPECT_EQ(current_version(), version);
    EXPECT_EQ(zedo::base::json::parse(fixture.read(fixture.data / "failed.json")).get("version")->as_text(), "99.0.0");
    zedo::platform::terminate_process_tree(again, std::chrono::seconds(2));
}

} // namespace
