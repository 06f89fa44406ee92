#pragma once

// An installation folder with the 1.1.4 stand-in as its baseline application, an update data folder, a
// release folder for the local server and the log in which every stand-in records its start.

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launch.h"
#include "services/program_update/program_update_store.h"
#include "support/release_fixture.h"
#include "support/temp_dir.h"

namespace zedo::testing {

/// One start recorded by a stand-in.
struct StandInStart {
    std::string version;
    platform::ProcessId pid = 0;
    bool health_file = false;
    std::string content_root;
    std::vector<std::string> arguments;
};

class LauncherFixture {
public:
    LauncherFixture();
    /// Ends every stand-in that is still running.
    ~LauncherFixture();

    TempDir dir;
    std::filesystem::path install = dir / "install";
    std::filesystem::path data = dir / "data";
    std::filesystem::path releases = dir / "releases";
    std::filesystem::path log = dir / "starts.log";

    /// The stand-in executable of a version.
    static std::filesystem::path stand_in(const std::string& version);
    /// The package files of a version: the stand-in as the application.
    static ReleaseFiles app_files(const std::string& version);
    /// Puts the package of `version` into the release folder of the local server.
    void publish(const std::string& version) const;
    /// Installs `version` straight into the store and returns it.
    services::ProgramVersion install_release(services::ProgramUpdateStore& store, const std::string& version) const;

    /// Store options with the test key, the given origin and short retry pauses.
    services::ProgramUpdateStoreOptions store_options(const std::string& origin = "https://releases.test") const;
    /// A health check that gives up after 10 s (a started stand-in reports within it even on a loaded machine)
    /// and kills after 1 s.
    static launcher::LaunchSettings fast_launch();

    std::vector<StandInStart> starts() const;
    /// The starts once at least `count` were recorded (a baseline start is not waited for by the launcher),
    /// giving up after 10 s.
    std::vector<StandInStart> wait_for_starts(std::size_t count) const;
    std::vector<std::string> health_files() const;
    std::string read(const std::filesystem::path& path) const;
};

} // namespace zedo::testing
