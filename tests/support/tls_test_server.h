#pragma once

// A real HTTPS server on 127.0.0.1 for tests: a certificate authority and a server certificate are generated
// when the test runs (OpenSSL), and cpp-httplib serves the handlers the test registers. Point the client's CA
// file at ca_file() and its URLs at base_url().
//
//     zedo::testing::TlsTestServer server;
//     server.http().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
//         res.set_content("pong", "text/plain");
//     });
//     server.start();
//     ... request server.base_url() + "/ping" with CA file server.ca_file() ...

#include "support/temp_dir.h"

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace zedo::testing {

/// A certificate and its private key as PEM files.
struct IssuedCertificate {
    std::filesystem::path certificate_file;
    std::filesystem::path key_file;
};

/// A self-signed certificate authority made at test time (P-256, valid for a day), whose certificate is written
/// as `<stem>-ca.pem` into the given folder. A second authority is the "wrong CA" of a test.
class TestCertificateAuthority {
public:
    TestCertificateAuthority(const std::filesystem::path& folder, const std::string& stem);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    /// The authority's certificate (PEM), for the client's CA-file setting.
    const std::filesystem::path& ca_file() const { return m_ca_file; }

    /// Issues a server certificate for the names 127.0.0.1 and localhost, written as `<stem>-cert.pem` and
    /// `<stem>-key.pem` into the authority's folder.
    IssuedCertificate issue_server_certificate(const std::string& stem) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    std::filesystem::path m_folder;
    std::filesystem::path m_ca_file;
};

/// An HTTPS server on 127.0.0.1 at a free port with a fresh authority and certificate. Register handlers on
/// http() before start(); the server stops when the object goes.
class TlsTestServer {
public:
    TlsTestServer();
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    /// The cpp-httplib server, to register handlers on.
    httplib::SSLServer& http() { return *m_server; }
    /// Binds to 127.0.0.1 on a free port and serves on a thread of its own; returns once it accepts.
    void start();

    int port() const { return m_port; }
    /// "https://127.0.0.1:<port>".
    std::string base_url() const;
    /// The authority that signed the server's certificate (PEM file).
    const std::filesystem::path& ca_file() const { return m_authority.ca_file(); }
    /// The folder holding the generated PEM files; tests may put further files there.
    const std::filesystem::path& folder() const { return m_folder.path(); }

private:
    TempDir m_folder;
    TestCertificateAuthority m_authority;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace zedo::testing
