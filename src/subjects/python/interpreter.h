#pragma once

#include "base/errors.h"
#include "base/value.h"
#include "platform/environment.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zedo::subjects {

/// An interpreter command: the interpreter's path, plus "-3.5" when it is the `py` launcher.
using PythonCommand = std::vector<std::string>;

/// A scoring call that was cancelled; its running child has been killed.
class PythonScoringCancelled : public base::Error {
public:
    using Error::Error;
};

/// One child run of the scorer.
struct PythonRunRequest {
    PythonCommand command;
    /// Written to standard input in the system code page; standard input is closed after it.
    std::string stdin_text;
    std::filesystem::path working_folder;
    std::chrono::milliseconds timeout{20000};
    /// Windows: start without a console window.
    bool hide_console = true;
    /// Each LF of the input is written as CR LF.
    bool stdin_crlf = true;
    const std::atomic<bool>* cancel = nullptr;
};

/// How one child run ended. Outputs are decoded in the system code page (undecodable bytes become U+FFFD)
/// with CR LF and lone CR read as LF; each stream keeps at most 1 MiB.
struct PythonRunOutcome {
    enum class Status { Completed, TimedOut, NotStarted };
    Status status = Status::Completed;
    int exit_code = 0;
    std::string stdout_text;
    std::string stderr_text;
    /// Why the program could not be started (NotStarted only).
    std::string error;
};

/// Most bytes kept of each output stream of a child.
inline constexpr std::size_t kPythonOutputLimit = 1024 * 1024;

/// Runs one child with the application's environment minus `KARVO_ZEDO_HEALTH_FILE`. A time-out kills the
/// child's process tree. Raises PythonScoringCancelled when the cancel flag turned true (the child is killed).
PythonRunOutcome run_python_child(const PythonRunRequest& request);

/// The command that runs a student's program: the interpreter command and the program path; with
/// `eof_input_returns_empty` exactly true in `options`, a start-up program in between ("-c", program) that
/// makes input() return "" at end of input, leaves the program's argument list holding only its own path,
/// puts the program's folder first on the module path and runs the file as the main program.
PythonCommand build_scoring_python_command(const PythonCommand& interpreter, const std::string& program_path,
                                           const base::Value* options);

/// Where and how interpreters are looked for.
struct InterpreterSearchSettings {
    platform::EnvLookup env = platform::process_env;
    /// The installation's content root, the only place whose `assets/runtime/python35_path.txt` is read.
    std::filesystem::path installation_root;
    /// The version probe also demands exit code 0.
    bool probe_requires_exit_zero = true;
    /// The module search walks the discovery candidates; when false only the fixed installation paths.
    bool module_search_uses_candidates = true;
    bool hide_console = true;
    const std::atomic<bool>* cancel = nullptr;
};

/// Finds the student's Python 3.5 interpreter and interpreters that can import a module. Both answers, missing
/// included, are kept for the finder's lifetime. Safe to share between threads (lookups are serialised).
class PythonInterpreterFinder {
public:
    explicit PythonInterpreterFinder(InterpreterSearchSettings settings);

    /// Takes `command` as the interpreter without a probe; an empty command means missing.
    void use_command(const PythonCommand& command);
    /// The interpreter command, or nothing when no candidate passed the version probe.
    std::optional<PythonCommand> student_command();
    /// Another interpreter (not `excluded`) that can import `module`, or nothing.
    std::optional<PythonCommand> command_with_module(const std::string& module, const PythonCommand& excluded);
    /// The candidates in search order (existing files only, the launcher last when found).
    std::vector<PythonCommand> candidates() const;
    /// Sets the flag that cancels running probes.
    void set_cancel(const std::atomic<bool>* cancel);

private:
    std::vector<PythonCommand> module_candidates() const;
    bool run_probe(const PythonCommand& command, const std::string& program, bool want_version) const;

    InterpreterSearchSettings m_settings;
    std::mutex m_mutex;
    std::optional<std::optional<PythonCommand>> m_student;
    std::map<std::string, std::optional<PythonCommand>> m_modules;
};

/// Lends a scoring call's cancel flag to a finder for the call's duration, so that probes started meanwhile can
/// be cancelled too.
class FinderCancelScope {
public:
    FinderCancelScope(PythonInterpreterFinder& finder, const std::atomic<bool>* cancel) : m_finder(finder)
    {
        m_finder.set_cancel(cancel);
    }
    ~FinderCancelScope() { m_finder.set_cancel(nullptr); }
    FinderCancelScope(const FinderCancelScope&) = delete;
    FinderCancelScope& operator=(const FinderCancelScope&) = delete;

private:
    PythonInterpreterFinder& m_finder;
};

} // namespace zedo::subjects
