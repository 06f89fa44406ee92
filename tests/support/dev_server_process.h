#pragma once

// The local stand-in server (tools/dev_server) as a child process for integration tests: a certificate
// authority is made for this run in a temporary folder, the server listens on 127.0.0.1 at a free port and is
// stopped when the object goes. Control requests (faults, token expiry, request log) go through the product's
// own HTTPS client, trusting only this run's authority.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "base/value.h"
#include "support/temp_dir.h"

namespace zedo::platform {
class HttpsOpener;
}

namespace zedo::testing {

/// The path of the built zedo-dev-server (under ZEDO_BINARY_DIR, which CTest sets).
std::filesystem::path dev_server_binary();

class DevServerProcess {
public:
    /// Starts the server; `extra_args` go to it after `--tls DIR --port 0` (for example `--fault PATH?KEY=VALUE`).
    explicit DevServerProcess(std::vector<std::string> extra_args = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    /// "https://127.0.0.1:PORT/".
    std::string base_url() const;
    int port() const { return m_port; }
    /// The authority's certificate, for KARVO_CA_FILE.
    std::filesystem::path ca_file() const { return m_dir / "ca" / "ca.pem"; }
    /// The real HTTPS client trusting this run's authority.
    std::shared_ptr<platform::HttpsOpener> opener() const { return m_opener; }

    /// A request to the control endpoints ("/_dev/..."); gives the reply object, throws on a failure status.
    base::Value control(const std::string& method, const std::string& path,
                        const base::Value& body = base::Value()) const;
    /// Switches a fault on: {"path": ..., "status": ..., ...}.
    void set_fault(const base::Value& fault) const;
    /// Switches every fault off.
    void clear_faults() const;
    /// Makes the tokens of one account (or all) expired.
    void expire_tokens(const std::string& phone = {}) const;
    /// The request log: a list of {method, path, host, authorization, ...}.
    base::Value requests() const;
    /// True when the server has logged a request for `path` (logged on arrival, before any fault delay).
    bool received(const std::string& path) const;
    /// Signs an account in by SMS with the server's fixed code and gives its bearer token.
    std::string sign_in(const std::string& phone = "13800138000") const;

    /// Stops the server now (SIGTERM, then SIGKILL after 5 s; on Windows it is terminated); later calls do
    /// nothing.
    void stop();

private:
    TempDir m_dir;
#ifdef _WIN32
    // The server's process, the Job object that ends it with the test, and the read end of its output.
    void* m_process = nullptr;
    void* m_job = nullptr;
    void* m_stdout = nullptr;
#else
    pid_t m_pid = -1;
    int m_stdout = -1;
#endif
    int m_port = 0;
    std::shared_ptr<platform::HttpsOpener> m_opener;
};

} // namespace zedo::testing
