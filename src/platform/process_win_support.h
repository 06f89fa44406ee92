#pragma once

// Helpers shared by the Windows process sources: command lines, environment blocks, handles and jobs.
#ifdef _WIN32

#include "platform/process.h"
#include "platform/win_text.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zedo::platform {

/// A kernel handle that is closed when the object goes.
class WinHandle {
public:
    WinHandle() = default;
    explicit WinHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    WinHandle(WinHandle&& other) noexcept : m_handle(other.release()) {}
    WinHandle& operator=(WinHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = other.release();
        }
        return *this;
    }
    ~WinHandle() { reset(); }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    HANDLE release()
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void reset()
    {
        if (m_handle != nullptr) {
            ::CloseHandle(m_handle);
            m_handle = nullptr;
        }
    }

private:
    HANDLE m_handle = nullptr;
};

/// Quotes one argument so that the program's C runtime parses it back exactly (backslashes before a quote
/// doubled, quotes escaped, the whole in quotes when it holds white space or is empty).
inline std::wstring quote_argument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

inline std::wstring command_line(const std::vector<std::string>& arguments)
{
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) {
            line.push_back(L' ');
        }
        line += quote_argument(widen(argument));
    }
    return line;
}

/// The UTF-16 environment block of CreateProcessW (empty when the caller's environment is inherited).
inline std::wstring environment_block(const ProcessOptions& options)
{
    std::wstring block;
    if (!options.environment) {
        return block;
    }
    for (const auto& [name, value] : *options.environment) {
        block += widen(name) + L"=" + widen(value);
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

/// The program to start: the first argument, looked up with the system's search rules when it has no folder.
inline std::wstring resolve_program(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().empty()) {
        throw ProcessError("cannot start a process without arguments");
    }
    std::wstring name = widen(arguments.front());
    std::wstring found(MAX_PATH, L'\0');
    DWORD length =
        ::SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0 || length >= found.size()) {
        throw ProcessError("cannot start " + arguments.front() + ": program not found");
    }
    found.resize(length);
    return found;
}

/// A job object whose processes all end when `kill_on_close` is set and the last handle goes.
inline WinHandle make_job(bool kill_on_close)
{
    WinHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        throw ProcessError("cannot create a job object: " + last_error_text());
    }
    if (kill_on_close) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

/// Runs `body` on a new thread (the toolchain's C++ threads are not available everywhere on Windows).
inline WinHandle start_thread(std::function<void()> body)
{
    auto* task = new std::function<void()>(std::move(body));
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(parameter));
            (*owned)();
            return 0;
        },
        task, 0, nullptr);
    if (thread == nullptr) {
        delete task;
        throw ProcessError("cannot start a thread: " + last_error_text());
    }
    return WinHandle(thread);
}

} // namespace zedo::platform

#endif
