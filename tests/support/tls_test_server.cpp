/*
 * Creates a short-lived certificate authority and a server certificate signed by it, writes them
 * as PEM files and serves HTTPS from them on the loopback address. Constructing the server makes
 * the authority, issues the certificate and loads the files into httplib. Starting it binds a port
 * and runs the accept loop on a separate thread, which the destructor stops and joins. The base
 * URL has a usable port only after the start.
 */
#include "support/tls_test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace zedo::testing {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("test TLS setup failed: " + what);
}

EVP_PKEY* new_key()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        fail("key generation");
    }
    return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value)
{
    // The context tells OpenSSL which certificates are subject and issuer, which "hash" and
    // "keyid" need to find the right key. No configuration database is used, as the values are
    // complete in themselves.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) {
        fail("certificate extension");
    }
    // X509_add_ext stores a copy, so this one still has to be freed here.
    X509_EXTENSION_free(extension);
}

/// A certificate for `key` named `common_name`, signed by `issuer_key` (issuer null: self-signed).
X509* make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key, long serial)
{
    X509* certificate = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Validity begins an hour ago, so a slightly slow clock does not see a certificate from the
    // future.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    // This pointer belongs to the certificate: the entry added below changes the subject in place,
    // and the name must not be freed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : certificate;
    if (issuer == nullptr) {
        add_extension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The identifier is a hash of the public key, so the key must already be set. Certificates
        // issued later copy it through "keyid".
        add_extension(certificate, signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients that connect by address need the IP entry, since a DNS entry does not match an
        // address.
        add_extension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add_extension(certificate, signer, NID_ext_key_usage, "serverAuth");
        add_extension(certificate, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers all fields and extensions set above.
    // X509_sign returns the signature's size, or 0 on failure.
    if (X509_sign(certificate, issuer_key, EVP_sha256()) == 0) {
        fail("certificate signature");
    }
    return certificate;
}

// Writes one object per call: the certificate if there is one, otherwise the key. The key is
// unencrypted, so loading it needs no passphrase.
void write_pem(const std::filesystem::path& path, X509* certificate, EVP_PKEY* key)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) {
        fail("cannot write " + path.string());
    }
    bool ok = certificate != nullptr ? PEM_write_X509(file, certificate) == 1
                                     : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    if (!ok) {
        fail("PEM output");
    }
}

} // namespace

struct TestCertificateAuthority::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // Both free functions accept null, so this also cleans up when the authority's constructor
    // throws before both fields are filled.
    ~Keys()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestCertificateAuthority::TestCertificateAuthority(const std::filesystem::path& folder, const std::string& stem)
    : m_keys(std::make_unique<Keys>()), m_folder(folder), m_ca_file(folder / (stem + "-ca.pem"))
{
    m_keys->key = new_key();
    m_keys->certificate = make_certificate(m_keys->key, "Zedo test authority " + stem, nullptr, m_keys->key, 1);
    write_pem(m_ca_file, m_keys->certificate, nullptr);
}

// Defaulted here, where Keys is complete, because unique_ptr needs the full type to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

IssuedCertificate TestCertificateAuthority::issue_server_certificate(const std::string& stem) const
{
    EVP_PKEY* key = new_key();
    X509* certificate = make_certificate(key, "localhost", m_keys->certificate, m_keys->key, 2);
    IssuedCertificate issued{m_folder / (stem + "-cert.pem"), m_folder / (stem + "-key.pem")};
    write_pem(issued.certificate_file, certificate, nullptr);
    write_pem(issued.key_file, nullptr, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return issued;
}

// The folder is declared before the authority and so exists by the time the authority writes into
// it.
TlsTestServer::TlsTestServer() : m_authority(m_folder.path(), "server")
{
    IssuedCertificate issued = m_authority.issue_server_certificate("server");
    m_server = std::make_unique<httplib::SSLServer>(issued.certificate_file.string().c_str(),
                                                    issued.key_file.string().c_str());
    if (!m_server->is_valid()) {
        fail("httplib rejected the generated certificate");
    }
    // Tests send large bodies on purpose; the limits under test are the client's.
    m_server->set_payload_max_length(256 * 1024 * 1024);
}

TlsTestServer::~TlsTestServer()
{
    // Without a started thread there is nothing to stop. Otherwise the loop must end before the
    // join, and the join must come before the thread member is destroyed, which would terminate
    // the program.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void TlsTestServer::start()
{
    // Binding happens on the calling thread, so the port is known, and a failure can be thrown to
    // the caller, before the serving thread exists.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        fail("cannot bind 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 2 ms until httplib reports a running loop, for at most 20 seconds.
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string TlsTestServer::base_url() const
{
    return "https://127.0.0.1:" + std::to_string(m_port);
}

} // namespace zedo::testing
