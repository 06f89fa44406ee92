// Measures the cold start of KarvoZEDOApp to its selector window: start the program offscreen, wait for the
// health marker, stop the program. Prints every run and the median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that the started program sees the variables set with setenv.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

/// One start: milliseconds until the marker exists, or a negative number when it never came.
double one_start(const fs::path& root, const fs::path& marker)
{
    // A marker left by the previous start would end the wait at once and give a false time.
    fs::remove(marker);
    setenv("KARVO_ZEDO_CONTENT_ROOT", root.c_str(), 1);
    setenv("KARVO_ZEDO_HEALTH_FILE", marker.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string app = ZEDO_APP_PATH;
    char* argv[] = {app.data(), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, app.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    double elapsed = -1;
    // Gives up after 20 seconds. The marker is polled every 500 microseconds, so a time can come
    // out late by about that much.
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (fs::exists(marker)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    // Waits for the program to end, so that it is reaped and does not overlap the next start.
    waitpid(pid, nullptr, 0);
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    // An argument that is not a number becomes 0, which leaves only the first start and ends with
    // status 1.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const fs::path work = fs::temp_directory_path() / ("zedo-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::copy(ZEDO_DEMO_CONTENT, work / "root", fs::copy_options::recursive);
    setenv("LOCALAPPDATA", (work / "user").c_str(), 1);
    const fs::path marker = work / "health.json";
    // Timed apart and kept out of the median, because this start also writes the catalogue that
    // later ones find in place.
    std::printf("first start (writes the catalogue): %.1f ms\n", one_start(work / "root", marker));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = one_start(work / "root", marker);
        std::printf("start %d: %.1f ms\n", i + 1, ms);
        if (ms >= 0) {
            times.push_back(ms);
        }
    }
    fs::remove_all(work);
    if (times.empty()) {
        std::printf("no start reached the selector\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: for 10 runs, times[5], the
    // sixth fastest.
    std::printf("cold start to selector shown: median %.1f ms, min %.1f ms, max %.1f ms (%zu runs)\n",
                times[times.size() / 2], times.front(), times.back(), times.size());
    return 0;
}
