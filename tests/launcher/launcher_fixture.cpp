#include "launcher_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"

namespace zedo::testing {
namespace fs = std::filesystem;

LauncherFixture::LauncherFixture()
{
    fs::create_directories(install / "assets");
    fs::create_directories(releases);
    std::ofstream(install / "subject_catalog.json") << "{}";
    std::ofstream(install / "program_bootstrap.json") << R"({"baseline_version": "1.1.4", "schema_version": 1})";
    fs::copy_file(stand_in("1.1.4"), install / services::app_entry_name());
    // The private key lies with the releases for signing; store_options() gives the matching
    // public key to the store that verifies them.
    std::ofstream(releases / "release_key.pem") << test_release_key().private_pem;
    ::setenv("STAND_IN_LOG", log.string().c_str(), 1);
    ::setenv("STAND_IN_LINGER_MS", "1500", 1);
}

LauncherFixture::~LauncherFixture()
{
    // Started applications can outlive the launcher run, so they are ended here, before the
    // fixture's members are destroyed.
    for (const StandInStart& start : starts()) {
        if (platform::process_running(start.pid)) {
            platform::terminate_process_tree(start.pid, std::chrono::milliseconds(200));
        }
    }
    for (const char* name : {"STAND_IN_LOG", "STAND_IN_MODE_1_2_57", "STAND_IN_MODE_1_2_58"}) {
        ::unsetenv(name);
    }
}

fs::path LauncherFixture::stand_in(const std::string& version)
{
    std::string suffix = version;
    // Dots become underscores to match the built programs' names: "1.2.57" gives
    // "stand_in_app_1_2_57", plus ".exe" on Windows.
    for (char& c : suffix) {
        if (c == '.')
            c = '_';
    }
#ifdef _WIN32
    suffix += ".exe";
#endif
    return fs::path(STAND_IN_DIR) / ("stand_in_app_" + suffix);
}

ReleaseFiles LauncherFixture::app_files(const std::string& version)
{
    return {{services::app_entry_name(), read_binary(stand_in(version))}};
}

void LauncherFixture::publish(const std::string& version) const
{
    const std::string package = build_release_package(app_files(version));
    fs::create_directories(releases / version);
    std::ofstream(releases / version / "package.zip", std::ios::binary) << package;
}

services::ProgramVersion LauncherFixture::install_release(services::ProgramUpdateStore& store,
                                                          const std::string& version) const
{
    // Kept apart from the releases folder, so the server does not offer this package.
    const fs::path package = dir / "direct" / version / "package.zip";
    return store.install(make_signed_release(version, app_files(version), package), package);
}

services::ProgramUpdateStoreOptions LauncherFixture::store_options(const std::string& origin) const
{
    services::ProgramUpdateStoreOptions options;
    options.data_root = data;
    options.public_key = test_release_key().public_key;
    options.origin = origin;
    // Waits of 10 ms let the retry tests pass through both retries without slowing the run.
    options.first_retry_wait = std::chrono::milliseconds(10);
    options.second_retry_wait = std::chrono::milliseconds(10);
    return options;
}

launcher::LaunchSettings LauncherFixture::fast_launch()
{
    launcher::LaunchSettings settings;
    settings.timeout = std::chrono::milliseconds(10000);
    settings.terminate_grace = std::chrono::milliseconds(1000);
    return settings;
}

std::vector<StandInStart> LauncherFixture::starts() const
{
    std::vector<StandInStart> out;
    std::istringstream lines(read(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        StandInStart start;
        int health = 0;
        // A line "1.2.57 4321 1 /tmp/x --flag a" gives the version, pid 4321, a health file, the
        // content root and two arguments. Fields end at whitespace, so a content root with a space
        // would spill into the arguments.
        words >> start.version >> start.pid >> health >> start.content_root;
        start.health_file = health != 0;
        for (std::string word; words >> word;)
            start.arguments.push_back(word);
        out.push_back(start);
    }
    return out;
}

// Polls the log every 20 ms for up to 20 seconds. On a time-out it returns what it has, and it may
// also return more than count, so callers check the size.
std::vector<StandInStart> LauncherFixture::wait_for_starts(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<StandInStart> seen = starts();
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = starts();
    }
    return seen;
}

std::vector<std::string> LauncherFixture::health_files() const
{
    std::vector<std::string> out;
    std::error_code error;
    // With the error code, a missing data folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(data, error)) {
        if (entry.path().filename().string().rfind("health-", 0) == 0)
            out.push_back(entry.path().filename().string());
    }
    return out;
}

std::string LauncherFixture::read(const fs::path& path) const
{
    return read_binary(path);
}

} // namespace zedo::testing
