/*
 * Runs a child process to its end, feeding its standard input and capturing its output up to set
 * limits. run_process makes the pipes and a job, create_child starts the child inside that job,
 * and three threads then serve the pipes while the calling thread watches the process, the
 * deadline and the cancel flag. The threads work on run_process's locals by reference, so they are
 * joined before it returns. Closing pipe ends is what signals the end of data in both directions,
 * so the order of the closes matters.
 */
#include "platform/process.h"

#include "platform/process_win_support.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace zedo::platform {

namespace {

/// The parent's ends of the three pipes and the child's ends handed to CreateProcessW.
struct Pipes {
    WinHandle stdin_read, stdin_write, stdout_read, stdout_write, stderr_read, stderr_write;
};

void make_pipe(WinHandle& read, WinHandle& write)
{
    // TRUE makes both ends inheritable; run_process then takes the flag off the ends the parent
    // keeps.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &inherit, 0)) {
        throw ProcessError("cannot create pipe: " + last_error_text());
    }
    read = WinHandle(r);
    write = WinHandle(w);
}

/// Reads a pipe to its end, keeping at most `limit` bytes.
void read_all(HANDLE pipe, std::string& capture, bool& truncated, std::size_t limit, std::atomic<bool>& done)
{
    char buffer[65536];
    DWORD n = 0;
    // Reading goes on past the limit, since a child writing to a full pipe that nobody drains
    // would block. The loop ends when ReadFile fails, as it does once every write end is closed.
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        // With limit 100, 90 bytes held and 30 read, room is 10: ten bytes are kept and truncated
        // is set. Exactly 10 read would fit and leave the flag alone.
        std::size_t room = capture.size() < limit ? limit - capture.size() : 0;
        capture.append(buffer, std::min<std::size_t>(room, n));
        truncated = truncated || n > room;
    }
    done = true;
}

// Sends data in pieces of at most 1 MiB. A failed write, as when the child has closed its input,
// just ends the loop and is not reported.
void write_all(HANDLE pipe, const std::string& data)
{
    std::size_t written = 0;
    DWORD n = 0;
    while (written < data.size() &&
           ::WriteFile(pipe, data.data() + written,
                       static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1 << 20)), &n, nullptr)) {
        written += n;
    }
}

/// Starts the suspended child inside the job, inheriting only its three pipe ends.
PROCESS_INFORMATION create_child(const ProcessOptions& options, Pipes& pipes, HANDLE job)
{
    std::wstring program = resolve_program(options.arguments);
    std::wstring line = command_line(options.arguments);
    std::wstring environment = environment_block(options);
    std::wstring folder = options.working_folder.wstring();
    // The attribute list keeps a pointer to this array, not a copy, so the array must live until
    // the process is created. When stderr is merged, entries 1 and 2 are the same handle and only
    // two are listed, because the list must not hold duplicates.
    HANDLE inherited[3] = {pipes.stdin_read.get(), pipes.stdout_write.get(),
                           options.merge_stderr ? pipes.stdout_write.get() : pipes.stderr_write.get()};
    // The first call is expected to fail; it only reports how many bytes the list needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    ::InitializeProcThreadAttributeList(list, 1, 0, &size);
    ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                (options.merge_stderr ? 2 : 3) * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = list;
    // The child starts suspended so that it is put in the job before it runs any code and could
    // start processes of its own.
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                  (options.hide_console ? CREATE_NO_WINDOW : 0);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the mutable data(). A null environment
    // or folder makes the child take the parent's.
    BOOL ok = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                               environment.empty() ? nullptr : environment.data(),
                               folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
    // Saved at once, because the clean-up call below may overwrite the thread's last error.
    DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    if (!ok) {
        throw ProcessError("cannot start " + options.arguments.front() + ": " + last_error_text(error));
    }
    ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    // The thread handle is already closed here; the caller takes over hProcess and must close it.
    return info;
}

} // namespace

ProcessResult run_process(const ProcessOptions& options)
{
    Pipes pipes;
    make_pipe(pipes.stdin_read, pipes.stdin_write);
    make_pipe(pipes.stdout_read, pipes.stdout_write);
    make_pipe(pipes.stderr_read, pipes.stderr_write);
    // If the child inherited the parent's end of its own stdin, it would hold a write end open and
    // never see the end of its input.
    for (HANDLE own : {pipes.stdin_write.get(), pipes.stdout_read.get(), pipes.stderr_read.get()}) {
        ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    }
    // Closing this handle on return also ends processes the child left running in the job.
    WinHandle job = make_job(true);
    WinHandle process(create_child(options, pipes, job.get()).hProcess);
    // The parent must drop its copies of the child's ends: while it held a write end, the readers
    // would never reach the end. With merged stderr this closes the last write end of the stderr
    // pipe, so that reader finishes at once with nothing.
    pipes.stdin_read.reset();
    pipes.stdout_write.reset();
    pipes.stderr_write.reset();

    ProcessResult result;
    std::atomic<bool> out_done{false}, err_done{false};
    WinHandle writer = start_thread([&] {
        write_all(pipes.stdin_write.get(), options.stdin_data);
        // Closing the write end tells the child that its input is complete.
        pipes.stdin_write.reset();
    });
    WinHandle out = start_thread([&] {
        read_all(pipes.stdout_read.get(), result.stdout_data, result.stdout_truncated, options.stdout_limit, out_done);
    });
    WinHandle err = start_thread([&] {
        read_all(pipes.stderr_read.get(), result.stderr_data, result.stderr_truncated, options.stderr_limit, err_done);
    });
    auto deadline = options.timeout ? std::chrono::steady_clock::now() + *options.timeout
                                    : std::chrono::steady_clock::time_point::max();
    auto cancelled = [&] { return options.cancel != nullptr && options.cancel->load(); };
    bool ended = false;
    // Waiting in slices lets a cancel flag end the run promptly; without a flag one wait covers the time-out.
    while (!ended && !cancelled()) {
        // With 500 ms left and a cancel flag the wait is 20 ms; without a flag it is 500. INFINITE
        // is the largest DWORD, so the minimum below works without a time-out too.
        DWORD wait = INFINITE;
        if (options.timeout) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<DWORD>(std::max<long long>(0, left.count()));
        }
        if (options.cancel != nullptr) {
            wait = std::min<DWORD>(wait, 20);
        }
        ended = ::WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0;
        if (!ended && options.timeout && std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    // The child may be gone while processes it started still hold the output pipes, so the readers
    // get until the deadline to finish.
    while (ended && !(out_done && err_done) && std::chrono::steady_clock::now() < deadline && !cancelled()) {
        ::Sleep(5);
    }
    if (!ended || !(out_done && err_done)) {
        // Killing the job ends every process the child started, which also closes their ends of the pipes.
        ::TerminateJobObject(job.get(), 1);
        ::WaitForSingleObject(process.get(), INFINITE);
        // Exactly one of the two flags is set; a cancel seen here wins over a passed deadline.
        result.cancelled = cancelled();
        result.timed_out = !result.cancelled;
    }
    // The writer ends once every reader of the pipe has gone; a write still blocked is cancelled.
    if (::WaitForSingleObject(writer.get(), 1000) != WAIT_OBJECT_0) {
        ::CancelSynchronousIo(writer.get());
        ::WaitForSingleObject(writer.get(), INFINITE);
    }
    // The result's strings and flags belong to the reader threads until both have ended.
    HANDLE readers[2] = {out.get(), err.get()};
    ::WaitForMultipleObjects(2, readers, TRUE, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    // A child killed through the job reports 1; one that had already ended keeps its own code.
    result.exit_code = static_cast<int>(code);
    return result;
}

} // namespace zedo::platform
