/*
 * Starts detached programs, ends them together with their descendants, and runs handlers at
 * process exit. start_detached puts a program in a job and files the job handle under the process
 * id; terminate_process_tree takes that handle out, asks the program's windows to close, waits,
 * then ends the job. The table of jobs is shared between threads under g_jobs_lock, while the exit
 * handlers have a list and mutex of their own.
 */
#include "platform/process.h"

#include "platform/process_win_support.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace zedo::platform {

namespace {

/// Jobs of the detached programs started by this process, so that their whole tree can be ended later.
SRWLOCK g_jobs_lock = SRWLOCK_INIT;
std::map<ProcessId, HANDLE>& detached_jobs()
{
    static std::map<ProcessId, HANDLE> jobs;
    return jobs;
}

// Takes ownership of `job`. Windows reuses process ids, so a handle still filed under this id
// belongs to an earlier program and is closed before the slot is overwritten.
void remember_job(ProcessId pid, HANDLE job)
{
    ::AcquireSRWLockExclusive(&g_jobs_lock);
    HANDLE& slot = detached_jobs()[pid];
    if (slot != nullptr) {
        ::CloseHandle(slot);
    }
    slot = job;
    ::ReleaseSRWLockExclusive(&g_jobs_lock);
}

// Removes the entry, which makes the caller the handle's only owner. Null when no job is filed
// under the id, as on a second call for the same program.
HANDLE take_job(ProcessId pid)
{
    ::AcquireSRWLockExclusive(&g_jobs_lock);
    HANDLE job = nullptr;
    auto it = detached_jobs().find(pid);
    if (it != detached_jobs().end()) {
        job = it->second;
        detached_jobs().erase(it);
    }
    ::ReleaseSRWLockExclusive(&g_jobs_lock);
    return job;
}

BOOL CALLBACK close_windows_of(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // The message is posted, not sent, so a program that has stopped answering cannot block the
    // caller.
    if (owner == static_cast<DWORD>(pid) && ::IsWindowVisible(window)) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    // TRUE keeps the enumeration going, since one program may own several windows.
    return TRUE;
}

bool wait_gone(HANDLE process, std::chrono::milliseconds limit)
{
    return ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

} // namespace

ProcessId start_detached(const ProcessOptions& options)
{
    std::wstring program = resolve_program(options.arguments);
    std::wstring line = command_line(options.arguments);
    std::wstring environment = environment_block(options);
    std::wstring folder = options.working_folder.wstring();
    WinHandle job = make_job(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The suspended start leaves time to put the program in its job before it runs and can create
    // children.
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags,
                          environment.empty() ? nullptr : environment.data(), folder.empty() ? nullptr : folder.c_str(),
                          &startup, &info)) {
        throw ProcessError("cannot start " + options.arguments.front() + ": " + last_error_text());
    }
    ::AssignProcessToJobObject(job.get(), info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    remember_job(info.dwProcessId, job.release());
    return info.dwProcessId;
}

bool process_running(ProcessId pid)
{
    WinHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    // A wait of zero only tests the state: time-out means still running, while an ended process
    // that someone holds a handle to is already signalled.
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool terminate_process_tree(ProcessId pid, std::chrono::milliseconds grace)
{
    WinHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
    WinHandle job(take_job(pid));
    if (!process) {
        // Even when the leading process cannot be opened, its job may still hold descendants.
        if (job) {
            ::TerminateJobObject(job.get(), 1);
        }
        return true;
    }
    // The polite request: close the program's windows, as the user would.
    ::EnumWindows(close_windows_of, static_cast<LPARAM>(pid));
    if (wait_gone(process.get(), grace)) {
        // The program closed in time, but children it left behind may still run in the job.
        if (job) {
            ::TerminateJobObject(job.get(), 1);
        }
        return true;
    }
    if (job) {
        ::TerminateJobObject(job.get(), 1);
    } else {
        ::TerminateProcess(process.get(), 1);
    }
    // Termination is only started by the calls above, so success is reported once the process is
    // seen to end.
    return wait_gone(process.get(), std::chrono::seconds(5));
}

ProcessId current_process_id()
{
    return ::GetCurrentProcessId();
}

namespace {

std::mutex& exit_handlers_lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<void (*)()>& exit_handlers()
{
    static std::vector<void (*)()> handlers;
    return handlers;
}

int __cdecl run_exit_handlers()
{
    std::vector<void (*)()> handlers;
    {
        // The list is swapped out so that handlers run without the lock held; one that calls
        // at_process_exit would otherwise deadlock. They run last registered first, as with
        // atexit.
        std::lock_guard lock(exit_handlers_lock());
        handlers.swap(exit_handlers());
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        (*it)();
    }
    return 0;
}

} // namespace

bool at_process_exit(void (*handler)())
{
    // The C runtime DLL's own _onexit adds to the table exit() runs before ExitProcess; the atexit a DLL is
    // linked with keeps a table of that DLL, run at its unload.
    static const bool registered = [] {
        using OnExit = _onexit_t(__cdecl*)(_onexit_t);
        // Runs once per process, so run_exit_handlers is registered a single time and later calls
        // only add to the list. The lookup finds the runtime only if it is already loaded.
        const HMODULE runtime = ::GetModuleHandleW(L"msvcrt.dll");
        const FARPROC found = runtime ? ::GetProcAddress(runtime, "_onexit") : nullptr;
        const auto on_exit = reinterpret_cast<OnExit>(reinterpret_cast<void*>(found));
        return on_exit != nullptr && on_exit(run_exit_handlers) != nullptr;
    }();
    if (!registered) {
        return std::atexit(handler) == 0;
    }
    std::lock_guard lock(exit_handlers_lock());
    exit_handlers().push_back(handler);
    return true;
}

} // namespace zedo::platform
