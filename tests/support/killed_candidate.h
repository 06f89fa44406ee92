#pragma once

// The crash tests of the mock exam from the home: this test program run again as a candidate process on one
// test case, killed with SIGKILL once it reports "ready"; the visible window of a kind; and the way from a home's
// mock-exam button through the admission screen.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "shell/ui/subject_home.h"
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

/// Presses `button` of the home's mock-exam group, types `admission` on the admission screen and goes on: the
/// preparation page that follows, or null with the failure recorded when a screen is missing.
inline mock_exam::MockExamPreparationPage* admit_from_home(shell::SubjectHomeShell& home, const std::string& button,
                                                           const char* admission)
{
    home._handle_feature_action(button, "模拟考试");
    QPointer<mock_exam::MockExamFullscreenImagePage> entry = shown_window<mock_exam::MockExamFullscreenImagePage>();
    EXPECT_NE(entry, nullptr) << "no admission screen after " << button;
    if (!entry)
        return nullptr;
    EXPECT_FALSE(home.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry->mode() == "login"; }, 20000));
    entry->admission_field()->clear();
    QTest::keyClicks(entry->admission_field(), admission);
    entry->click_picture(1900, 1200); // next
    mock_exam::MockExamPreparationPage* preparation = entry->preparation_page();
    EXPECT_NE(preparation, nullptr);
    return preparation;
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
