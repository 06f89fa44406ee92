#include "platform/process.h"

#include "platform/process_posix_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zedo::platform {

namespace {

/// The detached program's side of the start: runs in the grandchild, only async-signal-safe calls.
[[noreturn]] void exec_detached(const SpawnArguments& spawn, const char* folder, int report_fd)
{
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
    }
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < 32; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            ::sigaction(signal, &defaults, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (folder == nullptr || ::chdir(folder) == 0) {
        ::execve(spawn.program.c_str(), spawn.argv(), spawn.envp());
    }
    int error = errno;
    (void)!::write(report_fd, &error, sizeof error);
    ::_exit(127);
}

/// Reads exactly `size` bytes unless the pipe ends first; returns the count read.
std::size_t read_full(int fd, void* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

/// True when /proc reports the process as a zombie (ended, not yet reaped by its parent).
bool is_zombie(ProcessId pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool wait_gone(ProcessId pid, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_running(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

ProcessId start_detached(const ProcessOptions& options)
{
    SpawnArguments spawn(options);
    std::string folder = options.working_folder.string();
    const char* folder_arg = folder.empty() ? nullptr : folder.c_str();
    PipePair report = make_pipe();
    // Fork twice so that the program is not our child: it never becomes a zombie of ours. It starts a session
    // of its own, so it also leads the process group that terminate_process_tree signals.
    pid_t middle = ::fork();
    if (middle < 0) {
        throw ProcessError(std::string("cannot start ") + spawn.program + ": " + std::strerror(errno));
    }
    if (middle == 0) {
        pid_t program = ::fork();
        if (program == 0) {
            ::setsid();
            exec_detached(spawn, folder_arg, report.write.get());
        }
        ProcessId reported = program;
        (void)!::write(report.write.get(), &reported, sizeof reported);
        ::_exit(program < 0 ? 1 : 0);
    }
    report.write.reset();
    ProcessId pid = -1;
    int error = 0;
    bool have_pid = read_full(report.read.get(), &pid, sizeof pid) == sizeof pid && pid > 0;
    bool failed = read_full(report.read.get(), &error, sizeof error) == sizeof error;
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!have_pid || failed) {
        throw ProcessError("cannot start " + spawn.program + ": " + std::strerror(failed ? error : EAGAIN));
    }
    return pid;
}

bool process_running(ProcessId pid)
{
    if (pid <= 0) {
        return false;
    }
    // Nothing is reaped here: a child of this process that has ended stays a zombie for whoever waits for it.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    return !is_zombie(pid);
}

bool terminate_process_tree(ProcessId pid, std::chrono::milliseconds grace)
{
    if (pid <= 0) {
        return true;
    }
    auto target = static_cast<pid_t>(pid);
    // The tree is the process group the program leads; a program that is not a group leader is signalled alone.
    bool group = ::getpgid(target) == target;
    group ? ::kill(-target, SIGTERM) : ::kill(target, SIGTERM);
    if (wait_gone(pid, grace)) {
        if (group) {
            ::kill(-target, SIGKILL);
        }
        return true;
    }
    group ? ::kill(-target, SIGKILL) : ::kill(target, SIGKILL);
    return wait_gone(pid, std::chrono::seconds(5));
}

ProcessId current_process_id()
{
    return ::getpid();
}

bool at_process_exit(void (*handler)())
{
    return std::atexit(handler) == 0;
}

} // namespace zedo::platform
