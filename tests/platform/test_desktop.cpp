/*
 * Checks opening files and folders through fake programs placed on PATH, plus the answers Linux
 * gives for Windows-style desktop features. shell_open hands its argument to a separate process,
 * so the fake xdg-open records its arguments in a log file and the test polls for that file. PATH
 * and the working directory belong to the whole process, so a test that changes them puts them
 * back before it waits for the log.
 */
#include "platform/desktop.h"

#include "base/codepage.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace zedo::platform;
namespace fs = std::filesystem;

TEST(Desktop, ShellOpenStartsTheOpenerWithAnAbsolutePath)
{
    zedo::testing::TempDir dir;
    fs::create_directories(dir / "bin");
    fs::path log = dir / "opened.txt";
    {
        // The block closes the script before it is run: its text must be on disk, and Linux
        // refuses to execute a file that is open for writing.
        std::ofstream script(dir / "bin" / "xdg-open");
        // The log is written under a temporary name and renamed, so the polling loop never sees it
        // half filled; mv needs its full path because PATH holds nothing but the fake.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log.string() << ".tmp'; /bin/mv '" << log.string()
               << ".tmp' '" << log.string() << "'\n";
    }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH");
    std::string old_cwd = fs::current_path();
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    fs::current_path(dir.path());
    // A leading dash could be taken for an option and the spaces could split the name; the log's
    // first line must show one absolute argument.
    shell_open("-rf file with space.txt");
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_THROW(shell_open("x"), ShellOpenError);
    ::setenv("PATH", old_path.c_str(), 1);
    fs::current_path(old_cwd);

    for (int i = 0; i < 2000 && !fs::exists(log); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, (dir / "-rf file with space.txt").string());
}

TEST(Desktop, LinuxStandIns)
{
    EXPECT_FALSE(configure_taskbar_identity("Karvo.ZEDO"));
    EXPECT_EQ(zedo::base::canonical_encoding(system_code_page()), "utf-8");
    EXPECT_TRUE(make_uninstall_entry_provider()->current_user_entries().empty());
    auto env = [](std::string value) {
        return [value](const std::string& name) -> std::optional<std::string> {
            return name == "KARVO_REDUCED_MOTION" ? std::optional<std::string>(value) : std::nullopt;
        };
    };
    EXPECT_TRUE(reduced_motion_preferred(env("1")));
    EXPECT_FALSE(reduced_motion_preferred(env("0")));
    EXPECT_FALSE(reduced_motion_preferred(env("")));
}

// A folder is opened only where the desktop names a program for folders: without one xdg-open fails out of
// sight, so the student is told "当前系统不支持打开文件夹" instead, and no opener is started.
TEST(Desktop, AFolderNeedsTheDesktopsProgramForFolders)
{
    zedo::testing::TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "考生文件夹");
    const fs::path log = dir / "opened.txt";
    const auto script = [&](const char* name, const std::string& body) {
        std::ofstream(dir / "bin" / name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(dir / "bin" / name, fs::perms::owner_all);
    };
    script("xdg-open", "printf '%s\\n' \"$@\" > '" + log.string() + ".tmp'; /bin/mv '" + log.string() + ".tmp' '" +
                           log.string() + "'");
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    struct Case {
        const char* xdg_mime; // the fake's output, or nullptr for no xdg-mime at all
        bool opens;
    };
    // The opening case must stay last, since it first checks that no earlier case left a log. An
    // absent program, no output and a bare newline all count as no program for folders.
    for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"\n", false}, Case{"pcmanfm.desktop", true}}) {
        fs::remove(dir / "bin" / "xdg-mime");
        if (c.xdg_mime != nullptr)
            script("xdg-mime", std::string("printf '") + c.xdg_mime + "'");
        if (c.opens) {
            EXPECT_FALSE(fs::exists(log)); // none of the refusals started the opener
            EXPECT_NO_THROW(shell_open(dir / "考生文件夹"));
        } else {
            // Caught by hand to compare the message; another exception type escapes and fails the
            // test.
            try {
                shell_open(dir / "考生文件夹");
                ADD_FAILURE() << "opened without a program for folders";
            } catch (const ShellOpenUnsupported& error) {
                EXPECT_STREQ(error.what(), "当前系统不支持打开文件夹");
            }
        }
    }
    ::setenv("PATH", old_path.c_str(), 1);
    for (int i = 0; i < 2000 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, (dir / "考生文件夹").string()); // started once, by the last case
}
