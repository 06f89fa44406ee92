#pragma once

// The crash tests of the mock exam from the home: this test program run again as a candidate process on one
// test case, killed with SIGKILL once it reports "ready"; and the visible window of a kind.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/child_lines.h"

namespace zedo::testing {

/// The first visible top-level window of the kind, or null.
template <class Window> Window* shown_window()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

/// Runs this program with `--gtest_filter=<test>` and the environment `env` added, reads its output lines until
/// one is "ready" (or the output ends), kills it with SIGKILL and reaps it; the lines read. A candidate that did
/// not die of the signal is a test failure.
inline std::vector<std::string> run_killed_candidate(const std::string& test,
                                                     const std::vector<std::pair<std::string, std::string>>& env)
{
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const std::string filter = "--gtest_filter=" + test;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    const std::vector<std::string> lines = read_until_ready(out[0]);
    EXPECT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return lines;
}

} // namespace zedo::testing
