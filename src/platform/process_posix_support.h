#pragma once

// Helpers shared by the Linux process sources: pipes, argument vectors and spawn attributes.

#include "platform/posix_fd.h"
#include "platform/process.h"

#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>

namespace zedo::platform {

struct PipePair {
    PosixFd read, write;
};

/// A pipe whose ends are closed on exec. Fails with ProcessError.
PipePair make_pipe();

/// The program path, argument vector and environment block of one start, prepared before any fork so that the
/// child only has to call async-signal-safe functions.
class SpawnArguments {
public:
    explicit SpawnArguments(const ProcessOptions& options);
    char* const* argv() const { return const_cast<char* const*>(m_argv.data()); }
    char* const* envp() const { return const_cast<char* const*>(m_envp.data()); }

    std::string program;

private:
    std::vector<std::string> m_arguments, m_environment;
    std::vector<const char*> m_argv, m_envp;
};

/// Gives the child default signal dispositions and an empty signal mask, plus the given extra flags.
void prepare_spawn_attributes(posix_spawnattr_t& attributes, short extra_flags);

/// Blocks SIGPIPE on this thread while it writes to a child's pipe, and swallows one raised meanwhile, so that a
/// child that stops reading its input gives EPIPE instead of ending the caller.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_old_mask;
    bool m_was_pending = false;
};

} // namespace zedo::platform
