#include "platform/process.h"

#include "platform/process_posix_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zedo::platform {

namespace {

using Clock = std::chrono::steady_clock;

/// Appends what one read gave to a capture, keeping at most `limit` bytes.
void keep_bounded(std::string& capture, bool& truncated, const char* data, std::size_t size, std::size_t limit)
{
    std::size_t room = capture.size() < limit ? limit - capture.size() : 0;
    capture.append(data, std::min(room, size));
    truncated = truncated || size > room;
}

/// The three pipe ends that the parent keeps, and the run's state.
struct Pump {
    PosixFd stdin_w, stdout_r, stderr_r;
    std::size_t written = 0;
};

/// Spawns the child with its standard streams on fresh pipes, in a process group of its own.
pid_t spawn_child(const ProcessOptions& options, const SpawnArguments& spawn, Pump& pump)
{
    PipePair in = make_pipe(), out = make_pipe(), err = make_pipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, options.merge_stderr ? out.write.get() : err.write.get(), 2);
    if (!options.working_folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    prepare_spawn_attributes(attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, spawn.program.c_str(), &actions, &attributes, spawn.argv(), spawn.envp());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw ProcessError("cannot start " + spawn.program + ": " + std::strerror(rc));
    }
    // Only the parent's ends become non-blocking; the child's ends are separate open files and stay blocking.
    pump.stdin_w = std::move(in.write);
    pump.stdout_r = std::move(out.read);
    pump.stderr_r = std::move(err.read);
    for (int fd : {pump.stdin_w.get(), pump.stdout_r.get(), pump.stderr_r.get()}) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    return pid;
}

/// Writes as much of the input as the pipe takes now; closes it when done or when the child stopped reading.
void feed_stdin(Pump& pump, const std::string& data)
{
    while (pump.written < data.size()) {
        ssize_t n = ::write(pump.stdin_w.get(), data.data() + pump.written, data.size() - pump.written);
        if (n > 0) {
            pump.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            break;
        }
    }
    pump.stdin_w.reset();
}

/// Reads what one output pipe has; closes it at end of file.
void drain(PosixFd& fd, std::string& capture, bool& truncated, std::size_t limit)
{
    char buffer[65536];
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
        keep_bounded(capture, truncated, buffer, static_cast<std::size_t>(n), limit);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fd.reset();
    }
}

/// True once the caller asked for the run to end.
bool cancel_requested(const ProcessOptions& options)
{
    return options.cancel != nullptr && options.cancel->load();
}

/// Milliseconds until the deadline for poll (-1 without one, never negative); a watched cancel flag shortens
/// every wait so that a cancel is seen promptly.
int poll_wait(const std::optional<Clock::time_point>& deadline, bool watch_cancel)
{
    const int slice = watch_cancel ? 20 : 1000;
    if (!deadline) {
        return watch_cancel ? slice : -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, slice));
}

/// Serves the three pipes until both outputs end or the deadline passes. False on time-out.
bool pump_streams(Pump& pump, const ProcessOptions& options, ProcessResult& result,
                  const std::optional<Clock::time_point>& deadline)
{
    if (options.stdin_data.empty()) {
        pump.stdin_w.reset();
    }
    while (pump.stdout_r || pump.stderr_r || pump.stdin_w) {
        if ((deadline && Clock::now() >= *deadline) || cancel_requested(options)) {
            return false;
        }
        pollfd fds[3] = {
            {pump.stdin_w.get(), POLLOUT, 0}, {pump.stdout_r.get(), POLLIN, 0}, {pump.stderr_r.get(), POLLIN, 0}};
        if (::poll(fds, 3, poll_wait(deadline, options.cancel != nullptr)) < 0 && errno != EINTR) {
            return false;
        }
        if (fds[0].revents != 0) {
            feed_stdin(pump, options.stdin_data);
        }
        if (fds[1].revents != 0) {
            drain(pump.stdout_r, result.stdout_data, result.stdout_truncated, options.stdout_limit);
        }
        if (fds[2].revents != 0) {
            drain(pump.stderr_r, result.stderr_data, result.stderr_truncated, options.stderr_limit);
        }
    }
    return true;
}

/// Waits for the child to end, up to the deadline or a cancel. True when it was reaped. Throws ProcessError
/// when the system cannot report the child's end.
bool reap(pid_t pid, int& status, const std::optional<Clock::time_point>& deadline,
          const std::atomic<bool>* cancel = nullptr)
{
    const bool polling = deadline.has_value() || cancel != nullptr;
    while (true) {
        pid_t rc = ::waitpid(pid, &status, polling ? WNOHANG : 0);
        if (rc == pid) {
            return true;
        }
        if (rc < 0 && errno != EINTR) {
            // The child's end cannot be observed (ECHILD when something else reaped it, or SIGCHLD is
            // ignored): its exit code is unknown, which must never read as a success.
            throw ProcessError("cannot wait for process " + std::to_string(pid) + ": " + std::strerror(errno));
        }
        if ((deadline && Clock::now() >= *deadline) || (cancel != nullptr && cancel->load())) {
            return false;
        }
        if (polling) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void record_status(int status, ProcessResult& result)
{
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.exit_code = 128 + result.signal;
    }
}

} // namespace

ProcessResult run_process(const ProcessOptions& options)
{
    SpawnArguments spawn(options);
    SigpipeGuard sigpipe_guard;
    Pump pump;
    pid_t pid = spawn_child(options, spawn, pump);
    std::optional<Clock::time_point> deadline;
    if (options.timeout) {
        deadline = Clock::now() + *options.timeout;
    }
    ProcessResult result;
    int status = 0;
    bool finished = pump_streams(pump, options, result, deadline) && reap(pid, status, deadline, options.cancel);
    if (!finished) {
        // The child's group holds every descendant that did not leave it; kill them all, then the child.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        reap(pid, status, std::nullopt);
        result.cancelled = cancel_requested(options);
        result.timed_out = !result.cancelled;
    }
    record_status(status, result);
    return result;
}

} // namespace zedo::platform
