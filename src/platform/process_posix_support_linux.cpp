/*
 * Prepares what a child start needs before any fork or spawn: close-on-exec pipes, the resolved
 * program path, null-terminated argument and environment arrays, and signal defaults. The arrays
 * hold pointers, not text, so a SpawnArguments must stay alive until the child has been started.
 * SigpipeGuard is separate and covers the parent's writes to the child.
 */
#include "platform/process_posix_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace zedo::platform {

PipePair make_pipe()
{
    int fds[2];
    // Setting the flag at creation leaves no gap in which another thread's fork and exec could
    // inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw ProcessError(std::string("cannot create pipe: ") + std::strerror(errno));
    }
    return PipePair{PosixFd(fds[0]), PosixFd(fds[1])};
}

namespace {

bool is_executable_file(const std::string& path)
{
    struct stat info {};
    // Folders usually pass the X_OK test too, hence the check for a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// A program named without a folder is looked up on the caller's search path, like the shell would, but
/// without running one.
std::string resolve_program(const std::string& name)
{
    if (name.empty()) {
        throw ProcessError("cannot start a program without a name");
    }
    // A path with a slash is returned unchecked, so a missing file shows up only when the start
    // itself fails.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry means the current folder: with "/opt/bin::/bin" and the name "tool", the
        // candidates are /opt/bin/tool, ./tool and /bin/tool.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (is_executable_file(candidate)) {
            return candidate;
        }
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    }
    throw ProcessError("cannot start " + name + ": program not found on the search path");
}

} // namespace

SpawnArguments::SpawnArguments(const ProcessOptions& options) : m_arguments(options.arguments)
{
    if (m_arguments.empty()) {
        throw ProcessError("cannot start a process without arguments");
    }
    program = resolve_program(m_arguments.front());
    for (const std::string& argument : m_arguments) {
        m_argv.push_back(argument.c_str());
    }
    m_argv.push_back(nullptr);
    if (options.environment) {
        for (const auto& [name, value] : *options.environment) {
            m_environment.push_back(name + "=" + value);
        }
        // Pointers are taken only after m_environment is complete, because its growth moves the
        // strings and would leave earlier pointers dangling.
        for (const std::string& entry : m_environment) {
            m_envp.push_back(entry.c_str());
        }
    } else {
        // Inherited entries are not copied; they point into the caller's live environment.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            m_envp.push_back(*entry);
        }
    }
    m_envp.push_back(nullptr);
}

void prepare_spawn_attributes(posix_spawnattr_t& attributes, short extra_flags)
{
    // Every classic signal back to its default (an ignored SIGPIPE would otherwise survive the exec), except the
    // two that cannot be changed.
    sigset_t all, none;
    sigemptyset(&all);
    for (int signal = 1; signal < 32; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            sigaddset(&all, signal);
        }
    }
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 makes the child leader of a new group with its own id, but only when extra_flags
    // contains POSIX_SPAWN_SETPGROUP.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
}

SigpipeGuard::SigpipeGuard()
{
    sigset_t pending, block;
    sigpending(&pending);
    // A SIGPIPE already pending is not the guard's to discard, so the destructor then leaves it
    // alone.
    m_was_pending = sigismember(&pending, SIGPIPE) == 1;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &m_old_mask);
}

SigpipeGuard::~SigpipeGuard()
{
    if (!m_was_pending) {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGPIPE);
        timespec zero{0, 0};
        // The zero time-out takes what is pending without waiting. This must come before the old
        // mask returns, since unblocking would deliver the signal.
        while (sigtimedwait(&only, nullptr, &zero) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_old_mask, nullptr);
}

} // namespace zedo::platform
