// The Windows sides of the platform layer, on the real system calls: processes (CreateProcessW, pipes, Job
// objects), data protection, DOS attributes, file identity, app bars and the desktop. What only a real Windows
// desktop has (an app bar reserved by the shell) is skipped under Wine with the reason.

#include "platform/app_bar.h"
#include "platform/data_protection.h"
#include "platform/desktop.h"
#include "platform/dos_attributes.h"
#include "platform/file_identity.h"
#include "platform/process.h"

#include "base/errors.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace zedo::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using zedo::testing::running_under_wine;

// The first argument is the path of the helper program, a macro set by the build. The mode word
// comes next, so the child sees it as its argument 1.
ProcessOptions child(std::vector<std::string> arguments)
{
    ProcessOptions options;
    options.arguments = {WINDOWS_PROCESS_CHILD};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return options;
}

// Checks every 10 ms until the limit and then once more, so an end during the last sleep still
// counts as gone.
bool wait_until_gone(ProcessId pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_running(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return !process_running(pid);
}

} // namespace

// Each argument reaches the child exactly, whatever quotes, backslashes, spaces or emptiness it holds.
TEST(WindowsProcess, ArgumentsSurviveTheCommandLine)
{
    // Windows passes one command line string that the child splits again. An unquoted empty
    // argument would vanish, a trailing backslash could escape the closing quote, and %PATH% would
    // be expanded if a command interpreter stood in between.
    const std::vector<std::string> arguments = {
        "plain",   "two words", "",       "\"quoted\"", "trailing\\", "back\\\\slash\\\"quote",
        "tab\tin", "中文 路径", "%PATH%",
    };
    std::vector<std::string> command = {"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult result = run_process(child(command));
    // The child ends each argument with a bar, so the empty one shows up as two bars in a row and
    // cannot be lost unnoticed.
    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + "|";
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_data, expected);
}

TEST(WindowsProcess, EnvironmentWorkingFolderStreamsAndExitCodes)
{
    zedo::testing::TempDir dir;
    ProcessOptions options = child({"env", "ZEDO_CHILD_VALUE"});
    // PATH stays: the child finds its DLLs there when it does not sit beside them.
    options.environment = std::map<std::string, std::string>{
        {"ZEDO_CHILD_VALUE", "值 1"}, {"PATH", std::getenv("PATH")}, {"SystemRoot", std::getenv("SystemRoot")}};
    // The child prints the variable, a bar and its current folder, so one comparison covers both
    // settings.
    options.working_folder = dir.path();
    ProcessResult result = run_process(options);
    EXPECT_EQ(result.stdout_data, "值 1|" + fs::canonical(dir.path()).string());

    result = run_process(child({"streams"}));
    EXPECT_EQ(result.stdout_data, "out");
    EXPECT_EQ(result.stderr_data, "err");
    ProcessOptions merged = child({"streams"});
    merged.merge_stderr = true;
    // The child flushes "out" before it writes "err", so the order on the shared stream is fixed.
    EXPECT_EQ(run_process(merged).stdout_data, "outerr");

    // 1000 does not fit into the 8 bits a POSIX exit status keeps; Windows exit codes are wider
    // and must come back whole.
    for (const int code : {0, 3, 255, 1000}) {
        EXPECT_EQ(run_process(child({"exit", std::to_string(code)})).exit_code, code);
    }
}

TEST(WindowsProcess, LargeInputAndOutputWithoutDeadlockAndBoundedCapture)
{
    ProcessOptions echo = child({"echo"});
    echo.stdin_data.assign(10 * 1024 * 1024, 'a');
    // The different tail shows that the very last bytes arrived too; the total is 10485763 bytes.
    echo.stdin_data += "end";
    const ProcessResult echoed = run_process(echo);
    EXPECT_EQ(echoed.stdout_data.size(), echo.stdin_data.size());
    EXPECT_EQ(echoed.stdout_data == echo.stdin_data, true);

    // The child writes blocks of 65536 bytes: 45 full ones and a last one of 50880. A reader that
    // stopped at 1000 but kept the pipe open would leave it blocked.
    ProcessOptions bounded = child({"bytes", "3000000"});
    bounded.stdout_limit = 1000;
    const ProcessResult result = run_process(bounded);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_data, std::string(1000, 'x'));
    EXPECT_TRUE(result.stdout_truncated);
}

TEST(WindowsProcess, TimeOutCancelAndMissingProgram)
{
    ProcessOptions slow = child({"sleep", "60000"});
    slow.timeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(run_process(slow).timed_out);
    // Half of the child's 60 seconds, so passing means it was ended early, however slow the
    // machine is.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

    std::atomic<bool> cancel{false};
    ProcessOptions cancelled = child({"sleep", "60000"});
    cancelled.cancel = &cancel;
    // The flag has to come from a second thread because run_process blocks this one until the
    // child has ended.
    std::thread trigger([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    EXPECT_TRUE(run_process(cancelled).cancelled);
    // The thread refers to the local flag, so it must be finished before the flag goes out of
    // scope.
    trigger.join();

    ProcessOptions missing;
    // The failure to start is thrown; it does not come back as a result with an exit code.
    missing.arguments = {"Z:\\no\\such\\program.exe"};
    EXPECT_THROW(run_process(missing), ProcessError);
}

TEST(WindowsProcess, DetachedStartRunsUntilTerminated)
{
    const ProcessId pid = start_detached(child({"sleep", "60000"}));
    // Stops here without a valid id, since the checks below would then ask about, or end, the
    // wrong process.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(process_running(pid));
    EXPECT_NE(pid, current_process_id());
    EXPECT_TRUE(terminate_process_tree(pid, 500ms));
    EXPECT_TRUE(wait_until_gone(pid, 10s));
}

// Windows data protection: a round trip, and any changed byte refused rather than answered.
TEST(WindowsDataProtection, RoundTripAndForeignBytesRefused)
{
    const auto protector = make_user_data_protector();
    // The empty text and the run of zero bytes show that length is carried explicitly and no
    // terminator cuts the data short.
    for (const std::string& plain : {std::string(), std::string("token 令牌"), std::string(100000, '\0')}) {
        const std::string blob = protector->protect(plain);
        // This holds for the empty text too: its blob must not be empty.
        EXPECT_NE(blob, plain);
        EXPECT_EQ(protector->unprotect(blob), plain);
    }
    EXPECT_THROW(protector->unprotect("not a blob"), DataProtectionError);
}

TEST(WindowsDataProtection, ChangedBlobIsRefused)
{
    if (running_under_wine()) {
        GTEST_SKIP() << "Wine's CryptUnprotectData does not check the blob's signature";
    }
    const auto protector = make_user_data_protector();
    std::string blob = protector->protect("secret");
    // The mask is not zero, so the byte changes whatever its value was.
    blob[blob.size() / 2] = static_cast<char>(blob[blob.size() / 2] ^ 0x5a);
    EXPECT_THROW(protector->unprotect(blob), DataProtectionError);
}

TEST(WindowsDosAttributes, FlagsAreTheFileAttributeWord)
{
    zedo::testing::TempDir dir;
    const fs::path file = dir / "f.txt";
    std::ofstream(file) << "x";
    const DosAttributes attributes;
    attributes.set(file, dos::kHidden | dos::kReadOnly);
    // Wine reports every regular file as archived, so a cleared archive bit shows only on Windows.
    const std::uint32_t mask = dos::kHidden | dos::kReadOnly | (running_under_wine() ? 0 : dos::kArchive);
    // Setting replaces the whole group of flags. On Windows the archive bit is therefore expected
    // to be clear, although it was not named in the call.
    EXPECT_EQ(attributes.get(file) & mask, dos::kHidden | dos::kReadOnly);
    // Reads the word straight from the system, so an error shared by set and get cannot hide
    // itself.
    const DWORD word = ::GetFileAttributesW(file.c_str());
    EXPECT_TRUE(word & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(word & FILE_ATTRIBUTE_READONLY);
    // Each call changes one bit and keeps the others: hidden and read-only becomes hidden, then
    // hidden and archive.
    attributes.set_flag(file, dos::kReadOnly, false);
    attributes.set_flag(file, dos::kArchive, true);
    EXPECT_EQ(attributes.get(file) & (dos::kHidden | dos::kReadOnly | dos::kArchive), dos::kHidden | dos::kArchive);
    attributes.set_flag(file, dos::kHidden, false);
    EXPECT_EQ(attributes.get(file) & dos::kHidden, 0u);
    EXPECT_EQ(attributes.get(dir.path()) & dos::kDirectory, dos::kDirectory);
    // A missing file throws, so it cannot be mistaken for one without flags.
    EXPECT_THROW(attributes.get(dir / "missing"), zedo::base::FileSystemError);
}

TEST(WindowsFileIdentity, HardLinksAndDistinctFiles)
{
    zedo::testing::TempDir dir;
    std::ofstream(dir / "a.txt") << "abc";
    // Same content and size as a.txt, so only the identity of the file can tell the two apart.
    std::ofstream(dir / "b.txt") << "abc";
    fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
    const auto a = examine_entry(dir / "a.txt");
    const auto hard = examine_entry(dir / "hard.txt");
    // Both values are dereferenced below, so the test has to stop if either is empty.
    ASSERT_TRUE(a && hard);
    EXPECT_EQ(a->kind, EntryKind::Regular);
    EXPECT_EQ(a->size, 3u);
    EXPECT_EQ(a->file_id, hard->file_id);
    // A file id is unique within one volume only, so the device belongs to the comparison.
    EXPECT_EQ(a->device, hard->device);
    EXPECT_TRUE(same_file_object(dir / "a.txt", dir / "hard.txt"));
    EXPECT_FALSE(same_file_object(dir / "a.txt", dir / "b.txt"));
    // The count includes the original name: a.txt and hard.txt make 2.
    EXPECT_EQ(hard_links_of(dir / "a.txt"), 2u);
    EXPECT_EQ(examine_entry(dir.path())->kind, EntryKind::Directory);
    // Unlike reading the attributes, examining a missing entry gives an empty result and does not
    // throw.
    EXPECT_FALSE(examine_entry(dir / "missing").has_value());
}

TEST(WindowsDesktop, WorkAreaScreenAndCodePage)
{
    const DesktopRect fallback{0, 0, 1, 1};
    const DesktopRect area = system_work_area(fallback);
    // Strict comparisons, so a rectangle without width or height fails.
    EXPECT_LT(area.left, area.right);
    EXPECT_LT(area.top, area.bottom);
    EXPECT_GT(physical_screen_width(-1), 0);
    EXPECT_FALSE(system_code_page().empty());
}

// The shell reserves an app bar's strip only on a real Windows desktop.
TEST(WindowsAppBar, StripIsReservedAndReleased)
{
    if (running_under_wine()) {
        GTEST_SKIP() << "Wine's shell reserves no app bar strip (SHAppBarMessage changes no work area)";
    }
    // STATIC is a class the system registers itself, so the test needs no window class or
    // procedure of its own.
    const HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"zedo app bar test", WS_POPUP, 0, 0, 100, 40,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Taken before the registration, as the base for the strip and for the check after its
    // release.
    const DesktopRect before = system_work_area({});
    AppBarRequest request;
    request.window = reinterpret_cast<std::uintptr_t>(window);
    request.edge = AppBarEdge::top;
    // A strip 40 pixels high across the full width: if the work area began at 0, it must
    // afterwards begin at 40 or lower down the screen.
    request.rect = {before.left, before.top, before.right, before.top + 40};
    const AppBarRegistration registration = register_app_bar(request);
    EXPECT_NE(registration.handle, 0u);
    EXPECT_GE(system_work_area({}).top, before.top + 40);
    // Released while its window still exists, because the shell knows an app bar by its window.
    unregister_app_bar(registration.handle);
    EXPECT_EQ(system_work_area({}), before);
    ::DestroyWindow(window);
}
