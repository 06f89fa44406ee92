/*
 * Runs real POSIX commands and checks what the process functions report about them. run_process
 * blocks until the child has ended and returns its output and exit state, while start_detached
 * returns a process id that must be ended later with terminate_process_tree. Where a whole tree
 * has to die, the script reports the id of its background sleep, and wait_until_gone then polls
 * that id.
 */
#include "platform/process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace zedo::platform;
using namespace std::chrono_literals;

namespace {

// The whole script is one argument to sh, so only that shell interprets its quotes and variables.
ProcessOptions shell(const std::string& script)
{
    // The shell is the program under test here; the facility itself never runs one.
    ProcessOptions options;
    options.arguments = {"/bin/sh", "-c", script};
    return options;
}

// Polls because a killed grandchild is not this process's own child and may stay visible for a
// moment. The last check decides, so an end during the final sleep still counts.
bool wait_until_gone(ProcessId pid, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_running(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return !process_running(pid);
}

} // namespace

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    ProcessOptions options;
    // printf repeats its format for each remaining argument. The empty fifth one therefore adds a
    // bare bar, which gives the double bar at the end of the expected text.
    options.arguments = {"printf", "%s|", "a b", "$HOME", "'q'", "; rm -rf x", ""};
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_data, "a b|$HOME|'q'|; rm -rf x||");
}

TEST(Process, EnvironmentWorkingFolderAndSeparateStreams)
{
    zedo::testing::TempDir dir;
    // Each setting leaves its own trace: pwd shows the folder, the first echo the variable, the
    // second goes to stderr alone, and the exit code 3 is returned rather than thrown.
    ProcessOptions options = shell("pwd; echo \"$ZEDO_X\"; echo oops >&2; test -z \"$HOME\"; exit 3");
    options.environment = std::map<std::string, std::string>{{"ZEDO_X", "值 1"}, {"PATH", "/usr/bin:/bin"}};
    options.working_folder = dir.path();
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.stdout_data, dir.path().string() + "\n值 1\n");
    EXPECT_EQ(result.stderr_data, "oops\n");
}

TEST(Process, MergedStderrAndSignalExit)
{
    // $$ is the shell's own id, so it ends by signal 9 instead of exiting. The exit code then
    // follows the shell convention, 128 + 9 = 137.
    ProcessOptions options = shell("echo out; echo err >&2; kill -9 $$");
    options.merge_stderr = true;
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.stdout_data, "out\nerr\n");
    EXPECT_EQ(result.signal, 9);
    EXPECT_EQ(result.exit_code, 137);
}

TEST(Process, TenMegabytesThroughStdinAndStdoutWithoutDeadlock)
{
    ProcessOptions options;
    options.arguments = {"cat"};
    // Far more than a pipe holds. cat writes back while it is still being fed, so a caller that
    // sent all input before reading would block with both pipes full.
    options.stdin_data.resize(10 * 1024 * 1024);
    for (std::size_t i = 0; i < options.stdin_data.size(); ++i) {
        options.stdin_data[i] = static_cast<char>('a' + i % 26);
    }
    // Turns a deadlock into a failed test instead of a hanging one.
    options.timeout = 60s;
    ProcessResult result = run_process(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    // Compared as a bool so that a mismatch does not print two strings of 10 MiB.
    EXPECT_TRUE(result.stdout_data == options.stdin_data);
}

TEST(Process, OutputIsBoundedButStillDrained)
{
    // The second head starts only after the first has written all 3000000 bytes, so the reader
    // must go on emptying the pipe past its limit of 1000. Stderr gets 10 zero bytes plus "done"
    // and a newline, 15 in all, which stays under 100.
    ProcessOptions options = shell("head -c 3000000 /dev/zero; head -c 10 /dev/zero >&2; echo done >&2");
    options.stdout_limit = 1000;
    options.stderr_limit = 100;
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_data.size(), 1000u);
    EXPECT_TRUE(result.stdout_truncated);
    EXPECT_EQ(result.stderr_data.size(), 15u);
    EXPECT_FALSE(result.stderr_truncated);
}

TEST(Process, ChildThatStopsReadingItsInputDoesNotHurtTheCaller)
{
    ProcessOptions options = shell("head -c 5");
    // head leaves long before 4 MiB are written. Further writes meet a closed pipe, whose SIGPIPE
    // would by default end the test program.
    options.stdin_data.assign(4 * 1024 * 1024, 'x');
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_data, "xxxxx");
}

TEST(Process, TimeOutKillsATreeThatIgnoresSigterm)
{
    // The child ignores SIGTERM and leaves a grandchild running; both must be gone after the time-out.
    ProcessOptions options = shell("trap '' TERM; sleep 1000 & echo $!; wait");
    // An ignored signal is inherited, so the sleep ignores SIGTERM too and only SIGKILL ends the
    // tree.
    options.timeout = 500ms;
    auto started = std::chrono::steady_clock::now();
    ProcessResult result = run_process(options);
    EXPECT_TRUE(result.timed_out);
    // A loose bound: it need only be far below the 1000 seconds the script would otherwise take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ProcessId grandchild = std::stoll(result.stdout_data);
    EXPECT_TRUE(wait_until_gone(grandchild, 20s));
}

TEST(Process, CancelFlagKillsTheTreeWithOrWithoutATimeOut)
{
    // The flag must be noticed both when there is a deadline to wait for and when there is none.
    for (bool with_timeout : {false, true}) {
        zedo::testing::TempDir dir;
        const std::filesystem::path marker = dir / "started";
        // The marker follows the printed number, so the tree is complete and its number read once it exists.
        ProcessOptions options = shell("sleep 1000 & echo $!; : > '" + marker.string() + "'; wait");
        std::atomic<bool> cancel{false};
        // Only the address is handed over, so the flag has to outlive the run.
        options.cancel = &cancel;
        if (with_timeout) {
            options.timeout = 600s;
        }
        // run_process blocks this thread, so another one has to set the flag. If the marker does
        // not appear within 20 seconds it cancels anyway, and the run still ends.
        std::thread canceller([&] {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            cancel = true;
        });
        auto started = std::chrono::steady_clock::now();
        ProcessResult result = run_process(options);
        // Joined before the output is parsed: stoll may throw, and destroying a joinable thread
        // ends the program.
        canceller.join();
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.timed_out);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_TRUE(wait_until_gone(std::stoll(result.stdout_data), 20s));
    }
}

TEST(Process, MissingProgramFailsToStart)
{
    ProcessOptions options;
    // A bare name and an absolute path both have to fail as an exception, not as an exit code like
    // the shell's 127. An empty argument list is refused the same way.
    options.arguments = {"zedo-no-such-program-here"};
    EXPECT_THROW(run_process(options), ProcessError);
    options.arguments = {"/nonexistent/prog"};
    EXPECT_THROW(run_process(options), ProcessError);
    EXPECT_THROW(start_detached(options), ProcessError);
    options.arguments = {};
    EXPECT_THROW(run_process(options), ProcessError);
}

// With SIGCHLD ignored the system reaps children itself and waitpid fails with ECHILD: the exit code is
// unknown, so the run fails instead of reading as a clean exit with 0 (the child here exits with 3).
TEST(Process, ChildWhoseEndCannotBeObservedIsAFailure)
{
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The setting holds for the whole process, so the previous one is kept and put back below for
    // the tests that follow.
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    EXPECT_THROW(run_process(shell("exit 3")), ProcessError);
    // The path through the time-out must report the unknown end as well.
    auto timed = shell("sleep 5");
    timed.timeout = 50ms;
    EXPECT_THROW(run_process(timed), ProcessError);
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(run_process(shell("exit 3")).exit_code, 3);
}

TEST(Process, DetachedStartThenTerminateThenKill)
{
    zedo::testing::TempDir dir;
    std::string marker = (dir / "grandchild.pid").string();
    // A detached start returns no output, so the id travels through a file. The relative name
    // "where" lands in the working folder and proves that it was applied.
    ProcessOptions options = shell("trap '' TERM; sleep 1000 & echo $! > '" + marker + "'; pwd > where; wait");
    options.working_folder = dir.path();
    ProcessId pid = start_detached(options);
    EXPECT_TRUE(process_running(pid));
    ProcessId grandchild = 0;
    // Up to 2000 rounds of 10 ms, about 20 seconds. The file is opened anew each time; while it is
    // absent or empty the extraction leaves 0 and the loop goes on.
    for (int i = 0; i < 2000 && grandchild == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        std::ifstream in(marker);
        in >> grandchild;
    }
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(process_running(grandchild));
    // The shell ignores SIGTERM, so the 200 ms pass unused and the forced kill has to follow.
    EXPECT_TRUE(terminate_process_tree(pid, 200ms));
    EXPECT_FALSE(process_running(pid));
    EXPECT_TRUE(wait_until_gone(grandchild, 20s));
    std::ifstream where(dir / "where");
    std::string folder;
    std::getline(where, folder);
    EXPECT_EQ(folder, dir.path().string());
}

TEST(Process, TerminateEndsAPoliteProgramWithinTheGrace)
{
    // exec replaces the shell, so the returned id is that of sleep itself, which SIGTERM ends.
    ProcessId pid = start_detached(shell("exec sleep 1000"));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(terminate_process_tree(pid, 10s));
    // Well below the grace of 10 seconds: the call returns once the program is gone and does not
    // sit out the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(process_running(pid));
    EXPECT_TRUE(process_running(current_process_id()));
}
