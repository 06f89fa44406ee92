// zedo-dev-server: the local stand-in for the service on 127.0.0.1, for the integration tests and the demo.

#include <httplib.h>

#include <csignal>
#include <iostream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "base/paths.h"
#include "certificates.h"
#include "endpoint_family.h"
#include "fault_filter.h"
#include "options.h"
#include "platform/command_line.h"

namespace {

using namespace zedo::dev_server;

// 16 * 1,048,576 = 16,777,216 bytes; the HTTP library refuses larger bodies before a handler sees
// them.
constexpr std::size_t kMaxRequestBytes = 16u << 20;

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and closing the console stop the server, so the state file is never cut short.
httplib::Server* g_server = nullptr;

// Windows calls this on a thread of its own and passes only the event code, so the server has to
// be reached through a global.
BOOL WINAPI stop_on_console_event(DWORD)
{
    if (g_server != nullptr) {
        g_server->stop();
    }
    // TRUE marks the event as handled; for Ctrl+C this keeps the default handler from ending the
    // process while serve() is still winding down.
    return TRUE;
}

std::thread stop_on_signal(httplib::Server& server)
{
    // Set before the handler is registered, so that an early event already finds the server.
    g_server = &server;
    ::SetConsoleCtrlHandler(stop_on_console_event, TRUE);
    return {};
}
#else
// SIGINT and SIGTERM are taken by one thread that stops the server, so the state file is never cut short.
std::thread stop_on_signal(httplib::Server& server)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so the signals must be blocked
    // before the server starts its workers. A thread left unblocked could take SIGTERM with its
    // default action and end the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The set is captured by copy because the local one is gone when this function returns; the
    // server is captured by reference and must outlive the thread, which serve() ensures by
    // joining it.
    return std::thread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
}
#endif

int serve(const Options& options)
{
    // `tls` is read unchecked: parse_options() lets exactly one of the two modes through, and
    // main() has already handled the other.
    const std::string cert = zedo::base::path_utf8(*options.tls / "server.pem");
    const std::string key = zedo::base::path_utf8(*options.tls / "server.key");
    httplib::SSLServer server(cert.c_str(), key.c_str());
    if (!server.is_valid()) {
        throw std::runtime_error("cannot load " + cert + " and " + key);
    }
    StateStore state(options.state_file);
    FaultTable faults;
    for (const std::string& desc : options.faults) {
        faults.add(fault_from_spec(desc));
    }
    RequestLog log;
    // Binding comes before listening so that the real port is known for the context and the
    // printed line, also when port 0 leaves the choice to the system.
    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                       : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    ServerContext ctx{state, faults, log, options.sms_code, port, options.program_releases.value_or(""),
                      options.subject_content.value_or("")};
    server.set_payload_max_length(kMaxRequestBytes);
    install_fault_filter(server, ctx);
    for (const EndpointFamily& family : endpoint_families()) {
        family.install(server, ctx);
    }
    std::thread stopper = stop_on_signal(server);
    // std::endl flushes, so a parent process reading a pipe gets the line before the next call
    // blocks.
    std::cout << "listening on https://127.0.0.1:" << port << std::endl;
    std::cerr << "zedo-dev-server: every SMS code is " << options.sms_code << std::endl;
    const bool ok = server.listen_after_bind();
#ifdef _WIN32
    ::SetConsoleCtrlHandler(stop_on_console_event, FALSE);
    g_server = nullptr;
#else
    // If listening ended without a signal, the thread still waits in sigwait(). The SIGTERM wakes
    // it so that join() returns; destroying a joinable std::thread would terminate the program.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
#endif
    return ok ? 0 : 1;
}

} // namespace

// Exit codes: 0 for success, 1 for a failure at run time, 2 for a wrong command line.
// std::invalid_argument is caught first because it is also a std::exception.
int main(int argc, char** argv)
{
    try {
        // On Windows argv holds the ANSI code page's text; the folders and files named are read as UTF-8.
        const std::vector<std::string> args = zedo::platform::program_arguments(argc, argv);
        const Options options =
            parse_options(args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end()));
        if (options.make_ca) {
            make_certificate_authority(*options.make_ca);
            std::cout << "wrote ca.pem, server.pem and server.key to " << zedo::base::path_utf8(*options.make_ca)
                      << std::endl;
            return 0;
        }
        return serve(options);
    } catch (const std::invalid_argument& error) {
        std::cerr << "zedo-dev-server: " << error.what() << "\n" << usage_text();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "zedo-dev-server: " << error.what() << "\n";
        return 1;
    }
}
