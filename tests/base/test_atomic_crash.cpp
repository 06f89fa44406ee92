#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/hash.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns the round of a complete payload written by the writer, or -1 when the file is torn or foreign.
int complete_round(const std::string& content)
{
    const auto newline = content.find('\n');
    if (newline == std::string::npos) {
        return -1;
    }
    std::istringstream header(content.substr(0, newline));
    std::string magic;
    int round = -1;
    std::size_t size = 0;
    std::string digest;
    header >> magic >> round >> size >> digest;
    const std::string body = content.substr(newline + 1);
    if (magic != "zedo-atomic" || body.size() != size || zedo::base::sha256_hex(body) != digest) {
        return -1;
    }
    return round;
}

pid_t start_writer(const fs::path& target, const char* naming)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(ZEDO_ATOMIC_WRITER, ZEDO_ATOMIC_WRITER, target.c_str(), "1000", naming, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

} // namespace

// A writer killed with SIGKILL in the middle of 1,000 replacements leaves the target either at an old round or a
// new one, never missing or half written. Each trial kills at a different moment.
TEST(AtomicCrash, KilledWriterNeverLeavesATornOrMissingTarget)
{
    int killed_mid_way = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const zedo::testing::TempDir dir;
        const fs::path target = dir / "state.json";
        const pid_t child = start_writer(target, trial % 2 == 0 ? "random" : "thread");
        ASSERT_GT(child, 0);
        // Wait for the first complete round, then let the writer run on for a while before killing it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(target) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(fs::exists(target)) << "writer did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + trial * 7));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const int round = complete_round(read_file(target));
        EXPECT_GE(round, 0) << "trial " << trial << ": target is torn";
        // Only the target and at most one temporary file of the killed writer may remain.
        int others = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path() != target) {
                ++others;
                EXPECT_NE(entry.path().filename().string().find("state.json."), std::string::npos);
            }
        }
        EXPECT_LE(others, 1);
        if (WIFSIGNALED(status)) {
            ++killed_mid_way;
        } else {
            // The writer finished before the kill; the last round must then be the final one.
            EXPECT_EQ(round, 999);
        }
        std::printf("trial %d: round %d\n", trial, round);
    }
    // The kills must really land in the middle of the replacements for the test to mean anything.
    EXPECT_GE(killed_mid_way, 6);
}
