// A stand-in for the application, built once per version from this source (STAND_IN_VERSION). It records each
// start in the file named by STAND_IN_LOG and behaves as STAND_IN_MODE_<version with underscores> asks:
// "healthy" (the default) writes the health marker and runs for STAND_IN_LINGER_MS; "no_marker" never writes
// it; "wrong_pid" names another process id; "ignore_term" ignores SIGTERM and never reports; "exit" ends at once.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "services/program_update/program_health.h"

namespace {

std::string env_or(const std::string& name, const std::string& fallback)
{
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : fallback;
}

void record_start(int argc, char** argv)
{
    const std::string log = env_or("STAND_IN_LOG", "");
    if (log.empty()) {
        return;
    }
    std::ofstream out(log, std::ios::app);
    out << STAND_IN_VERSION << ' ' << ::getpid() << ' ' << (std::getenv("KARVO_ZEDO_HEALTH_FILE") ? 1 : 0) << ' '
        << env_or("KARVO_ZEDO_CONTENT_ROOT", "-");
    // The arguments as UTF-8, as the application reads them (on Windows argv holds the ANSI code page's text).
    const std::vector<std::string> args = zedo::platform::program_arguments(argc, argv);
    for (std::size_t i = 1; i < args.size(); ++i) {
        out << ' ' << args[i];
    }
    out << '\n';
}

void pause_ms(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char** argv)
{
    record_start(argc, argv);
    std::string key = std::string("STAND_IN_MODE_") + STAND_IN_VERSION;
    for (char& c : key) {
        if (c == '.')
            c = '_';
    }
    const std::string mode = env_or(key, "healthy");
    if (mode == "exit") {
        return 3;
    }
    if (mode == "ignore_term") {
        std::signal(SIGTERM, SIG_IGN);
    }
    if (mode == "no_marker" || mode == "ignore_term") {
        pause_ms(60000);
        return 0;
    }
    pause_ms(150); // the first idle moment comes after the window is built
    zedo::services::write_health_marker(STAND_IN_VERSION, mode == "wrong_pid" ? ::getpid() + 100000 : ::getpid());
    pause_ms(std::stol(env_or("STAND_IN_LINGER_MS", "2000")));
    return 0;
}
