#pragma once

#include "base/errors.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zedo::platform {

/// A child process that could not be started (program missing, not executable, no resources).
class ProcessError : public base::Error {
public:
    using Error::Error;
};

/// A process id as the operating system reports it.
using ProcessId = std::int64_t;

/// What to run and how. The program is `arguments[0]`; a name without a folder is looked up on the search path
/// of the calling process. No shell is involved: each argument reaches the program exactly as given.
struct ProcessOptions {
    std::vector<std::string> arguments;
    /// The child's whole environment when set; else it inherits the caller's.
    std::optional<std::map<std::string, std::string>> environment;
    /// The child's working folder; empty keeps the caller's.
    std::filesystem::path working_folder;
    /// Bytes written to the child's standard input, which is then closed.
    std::string stdin_data;
    /// At most this many bytes of each output stream are kept; the rest is read and dropped.
    std::size_t stdout_limit = 16 * 1024 * 1024;
    std::size_t stderr_limit = 16 * 1024 * 1024;
    /// Standard error goes into the same capture as standard output.
    bool merge_stderr = false;
    /// When the time runs out the whole process tree (process group, Job object) is killed.
    std::optional<std::chrono::milliseconds> timeout;
    /// Windows: start without a console window. No effect on Linux.
    bool hide_console = true;
    /// When set, the run is watched for this flag turning true; the whole process tree is then killed and the
    /// result says `cancelled`. The flag is polled every few tens of milliseconds.
    const std::atomic<bool>* cancel = nullptr;
};

/// How a run ended.
struct ProcessResult {
    /// The exit code; for a child ended by a signal, 128 plus the signal number.
    int exit_code = 0;
    /// The signal that ended the child (Linux), else 0.
    int signal = 0;
    bool timed_out = false;
    /// The run was ended because the `cancel` flag turned true.
    bool cancelled = false;
    std::string stdout_data;
    std::string stderr_data;
    bool stdout_truncated = false;
    bool stderr_truncated = false;
};

/// Runs a child process to its end (or its time-out) and returns what it wrote. Fails with a ProcessError when
/// the program cannot be started or its end cannot be observed (so its exit code is unknown). Standard input and both outputs are served together, so large amounts in
/// both directions never deadlock.
ProcessResult run_process(const ProcessOptions& options);

/// Starts a program that runs on its own: it is not waited for, gets no console and no standard streams, and
/// lives in its own process group (session on Linux) so that it outlives the caller. Returns its process id.
/// Only `arguments`, `environment` and `working_folder` of the options are used.
ProcessId start_detached(const ProcessOptions& options);

/// True while the process with this id exists (a zombie counts as ended).
bool process_running(ProcessId pid);

/// Asks the process tree led by `pid` to end (SIGTERM to its process group on Linux; WM_CLOSE to its windows on
/// Windows), waits up to `grace` for it to go, then kills the whole tree (the group, or the Job object of a
/// detached start). True when it is gone afterwards.
bool terminate_process_tree(ProcessId pid, std::chrono::milliseconds grace);

/// The current process's id.
ProcessId current_process_id();

/// Runs `handler` when the process ends through exit() or by returning from main, while its other threads still
/// run. std::atexit called inside a Windows DLL runs only when the DLL is unloaded, after Windows has ended every
/// other thread; this registers with the C runtime's table of the whole process instead. False when it cannot.
bool at_process_exit(void (*handler)());

} // namespace zedo::platform
