/*
 * Runs the dev server as a child process: a first short run makes the certificate authority, a
 * second one serves HTTPS, and the first line it prints gives the port. The constructor keeps this
 * order because the server is started with the authority's folder, and the client needs both the
 * certificate and the port. Control requests and sign-in then go through the one client in
 * m_opener to base_url(). The Windows and POSIX branches do the same steps with different system
 * calls, and stop() releases what the constructor took.
 */
#include "support/dev_server_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/json.h"
#include "platform/https_client.h"

namespace zedo::testing {
namespace {

#ifdef _WIN32

// Converts UTF-8 in two passes: the first call only measures, the second fills a string of exactly
// that size.
std::wstring widen(const std::string& text)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

// One argument quoted the way the C runtime splits a command line: backslashes double only before a quote.
void append_quoted(std::wstring& line, const std::wstring& arg)
{
    line += L'"';
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote, so one
        // backslash and a quote become three backslashes and a quote. Before other characters the
        // run is written unchanged.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Plain handles without a destructor: the holder must pass them to close_child or hand them on.
// Null means there is nothing to close.
struct Child {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE out = nullptr;
};

// Starts the server binary with `args`; its standard output goes to a pipe when `capture`. The child runs in a
// Job object that kills it when the test process goes, so a crashed test never leaves a server behind.
Child spawn(const std::vector<std::string>& args, bool capture)
{
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty())
            line += L' ';
        append_quoted(line, widen(arg));
    }
    Child child;
    HANDLE write_end = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (capture) {
        // TRUE makes both pipe ends inheritable; the call after CreatePipe takes that back for the
        // read end, so the child inherits only the write end.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!::CreatePipe(&child.out, &write_end, &inherit, 0)) {
            throw std::runtime_error("CreatePipe failed");
        }
        ::SetHandleInformation(child.out, HANDLE_FLAG_INHERIT, 0);
        // This flag replaces all three standard handles, so error and input are passed on from the
        // test process.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    }
    child.job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The kill happens when the last handle to the job closes, so child.job must stay open as long
    // as the server should run.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(child.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    PROCESS_INFORMATION info{};
    // The child starts suspended so that it is in the job before it runs any code. CreateProcessW
    // may write to the command line, hence the mutable buffer.
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, capture ? TRUE : FALSE,
                                          CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
    // The child has its own copy by now. If this one stayed open, the pipe would not break when
    // the server exits, and first_line would wait out its deadline.
    if (write_end != nullptr)
        ::CloseHandle(write_end);
    if (!started) {
        if (child.out != nullptr)
            ::CloseHandle(child.out);
        ::CloseHandle(child.job);
        throw std::runtime_error("cannot start " + args.front());
    }
    ::AssignProcessToJobObject(child.job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    child.process = info.hProcess;
    return child;
}

// Closing the job also kills a process still running in it. Each handle is set to null, so a
// second call does nothing.
void close_child(Child& child)
{
    for (HANDLE* handle : {&child.process, &child.job, &child.out}) {
        if (*handle != nullptr)
            ::CloseHandle(*handle);
        *handle = nullptr;
    }
}

// The first line the server prints, read with a deadline so that a server that never starts fails the test.
std::string first_line(HANDLE out)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("zedo-dev-server did not report its address");
        }
        // Peeking does not block as ReadFile would, so the deadline is checked on every round. It
        // fails once the pipe is broken.
        DWORD available = 0;
        if (!::PeekNamedPipe(out, nullptr, 0, nullptr, &available, nullptr)) {
            throw std::runtime_error("zedo-dev-server exited before it listened");
        }
        if (available == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        char buffer[256];
        DWORD got = 0;
        // Asks for no more than is waiting: 40 bytes available reads 40, 1000 reads 256 and the
        // loop goes on if no newline came.
        if (!::ReadFile(out, buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr) ||
            got == 0) {
            throw std::runtime_error("zedo-dev-server exited before it listened");
        }
        line.append(buffer, got);
    }
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

#else

// Starts the server binary with `args`; its standard output goes to `stdout_fd` when given. The child dies
// with the test process, so a crashed test never leaves a server behind.
pid_t spawn(const std::vector<std::string>& args, int stdout_fd)
{
    // Built before the fork, so the child has only system calls left to make. The pointers refer
    // to the strings in `args`, and execv needs the closing null.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The copy made by dup2 does not carry the close-on-exec flag, so standard output survives
        // execv although the pipe was opened with O_CLOEXEC.
        if (stdout_fd >= 0) ::dup2(stdout_fd, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the child ends and reaps it, starting again when a signal interrupts the wait. The
// result is the raw status, to be read with WIFEXITED and WEXITSTATUS.
int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The first line the server prints, read with a deadline so that a server that never starts fails the test.
std::string first_line(int fd)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        // Recomputed on every round, so that a line arriving in pieces still shares the one limit
        // of 20 seconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLIN, 0};
        // The time left is tested first because poll takes a negative timeout as waiting forever.
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("zedo-dev-server did not report its address");
        }
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            throw std::runtime_error("zedo-dev-server exited before it listened");
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

#endif

} // namespace

// The path is only put together, not checked; a missing binary shows up when it is started.
std::filesystem::path dev_server_binary()
{
    const char* binary_dir = std::getenv("ZEDO_BINARY_DIR");
    if (binary_dir == nullptr) {
        throw std::runtime_error("ZEDO_BINARY_DIR is not set (run the test through ctest)");
    }
#ifdef _WIN32
    return std::filesystem::path(binary_dir) / "tools" / "dev_server" / "zedo-dev-server.exe";
#else
    return std::filesystem::path(binary_dir) / "tools" / "dev_server" / "zedo-dev-server";
#endif
}

DevServerProcess::DevServerProcess(std::vector<std::string> extra_args)
{
    const std::string binary = dev_server_binary().string();
    const std::string ca_dir = (m_dir / "ca").string();
#ifdef _WIN32
    Child ca = spawn({binary, "--make-ca", ca_dir}, false);
    // Starts as a failure, so that an exit code that could not be read does not pass for success.
    DWORD ca_exit = 1;
    ::WaitForSingleObject(ca.process, INFINITE);
    ::GetExitCodeProcess(ca.process, &ca_exit);
    close_child(ca);
    if (ca_exit != 0) {
        throw std::runtime_error("zedo-dev-server --make-ca failed");
    }
    std::vector<std::string> args = {binary, "--tls", ca_dir, "--port", "0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    Child server = spawn(args, true);
    m_process = server.process;
    m_job = server.job;
    m_stdout = server.out;
    const std::string line = first_line(m_stdout);
#else
    // WEXITSTATUS means something only after a normal exit, so a run ended by a signal fails here
    // as well. So does a failed execv, through its exit code 127.
    if (const int status = wait_for(spawn({binary, "--make-ca", ca_dir}, -1)); !WIFEXITED(status) ||
                                                                           WEXITSTATUS(status) != 0) {
        throw std::runtime_error("zedo-dev-server --make-ca failed");
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {binary, "--tls", ca_dir, "--port", "0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    // The write end is closed here right after the start, so that reading meets the end of the
    // stream if the server exits.
    m_pid = spawn(args, pipe_fds[1]);
    ::close(pipe_fds[1]);
    m_stdout = pipe_fds[0];
    const std::string line = first_line(m_stdout);
#endif
    const std::string prefix = "listening on https://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        // The destructor does not run when a constructor throws, so the server is stopped by hand.
        stop();
        throw std::runtime_error("unexpected first line: " + line);
    }
    m_port = std::stoi(line.substr(prefix.size()));
    platform::HttpsSettings settings;
    settings.ca_file = ca_file().string();
    m_opener = std::make_shared<platform::CurlHttpsOpener>(settings);
}

DevServerProcess::~DevServerProcess()
{
    stop();
}

std::string DevServerProcess::base_url() const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + "/";
}

void DevServerProcess::stop()
{
#ifdef _WIN32
    // A Windows console program has no SIGTERM; the server is ended outright.
    if (m_process != nullptr) {
        ::TerminateProcess(m_process, 1);
        ::WaitForSingleObject(m_process, 5000);
    }
    Child child{m_process, m_job, m_stdout};
    close_child(child);
    m_process = m_job = m_stdout = nullptr;
#else
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // WNOHANG gives 0 while the server still runs; once it has exited, the same call reaps it.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                wait_for(m_pid);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The system may give a reaped process id to another process, so a later stop() must not
        // signal it.
        m_pid = -1;
    }
    // Closed only after the server has ended, since writing to a pipe without a reader would raise
    // SIGPIPE in it.
    if (m_stdout >= 0) {
        ::close(m_stdout);
        m_stdout = -1;
    }
#endif
}

base::Value DevServerProcess::control(const std::string& method, const std::string& path,
                                      const base::Value& body) const
{
    platform::HttpRequest request;
    request.method = method;
    request.url = base_url() + (path.front() == '/' ? path.substr(1) : path);
    request.headers = {{"Content-Type", "application/json"}};
    if (!body.is_null()) {
        request.body = base::json::dumps_canonical(body);
    }
    request.timeout = std::chrono::seconds(10);
    const platform::HttpResponse response = m_opener->send(request);
    if (response.status != 200) {
        throw std::runtime_error("control request " + path + " failed: " + response.body);
    }
    return base::json::parse(response.body);
}

void DevServerProcess::set_fault(const base::Value& fault) const
{
    control("POST", "/_dev/faults", fault);
}

void DevServerProcess::clear_faults() const
{
    control("DELETE", "/_dev/faults");
}

void DevServerProcess::expire_tokens(const std::string& phone) const
{
    control("POST", "/_dev/tokens/expire", base::Value(base::Map{{"phone", phone}}));
}

base::Value DevServerProcess::requests() const
{
    return *control("GET", "/_dev/requests").get("requests");
}

bool DevServerProcess::received(const std::string& path) const
{
    // Kept in a local so that the list outlives the loop over it. Each call fetches the log
    // afresh.
    const base::Value logged = requests();
    for (const base::Value& request : logged.items()) {
        if (request.get("path")->as_text() == path) {
            return true;
        }
    }
    return false;
}

std::string DevServerProcess::sign_in(const std::string& phone) const
{
    // Unlike control(), this hands back the response without checking its status. The phone goes
    // into the JSON text as it stands, so it must hold no quotes or backslashes.
    auto post = [this](const std::string& path, const std::string& body) {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = base_url() + path;
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = body;
        return m_opener->send(request);
    };
    post("api/client/auth/sms/send", R"({"phone": ")" + phone + R"("})");
    const platform::HttpResponse reply =
        post("api/client/auth/sms/login", R"({"phone": ")" + phone + R"(", "code": "246810"})");
    return base::json::parse(reply.body).get("token")->as_text();
}

} // namespace zedo::testing
