/*
 * Builds a certificate authority and one server certificate in memory with OpenSSL, then writes
 * the results as PEM files. make_certificate_authority drives the steps twice: make a key, wrap it
 * with new_certificate, set the issuer, add extensions and sign last. The server certificate takes
 * its issuer name, key identifier and signature from the authority, so the authority has to be
 * finished first. Files are written only after both signatures succeeded, and every failed step
 * becomes an exception through check.
 */
#include "certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/paths.h"

namespace zedo::dev_server {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// The authority outlives the server certificate it signs, so the server certificate is the first
// to expire.
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("certificate: ") + what + " failed");
    }
}

KeyPtr make_key()
{
    KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

void set_name(X509_NAME* name, const char* common_name)
{
    auto text = reinterpret_cast<const unsigned char*>(common_name);
    // Length -1 lets OpenSSL measure the text itself, and location -1 with set 0 appends each
    // entry as its own name part, so O comes before CN.
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("zedo-dev-server"), -1, -1, 0) == 1,
          "subject name");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text, -1, -1, 0) == 1, "subject name");
}

// Some values are computed from the two certificates in the context: "hash" reads the public key
// of cert, and "keyid:always" reads the key identifier of issuer. The key must therefore be set on
// cert, and the identifier added to issuer, before the call that needs it. A self-signed
// certificate is passed as both.
void add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added; the
    // result is checked only afterwards, because check may throw.
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    check(added, "extension");
}

// The result is incomplete: it has a serial, a validity period, a public key and a subject, while
// the caller still adds the issuer, the extensions and the signature.
CertPtr new_certificate(EVP_PKEY* key, const char* common_name, long days)
{
    CertPtr cert(X509_new(), &X509_free);
    check(cert != nullptr, "certificate allocation");
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the DER integer within 16 bytes: a first byte of 0xff would need
    // a zero byte in front to stay positive, while 0x7f does not.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr, "serial");
    BN_free(number);
    // A start an hour back keeps small clock differences between processes harmless.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // The offset is counted from now, not from the start date. The product must fit a 32-bit long
    // on Windows: 3650 days give 315,360,000 seconds, well below 2,147,483,647.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    set_name(X509_get_subject_name(cert.get()), common_name);
    return cert;
}

// Writes a PEM file that never existed under this name: a stale file or a link in its place is removed first
// and the new one is created exclusively, without following links, with its final mode from the start, so the
// key is never readable by others nor written through a planted link.
#ifdef _WIN32
// Windows has neither links to follow by accident here nor POSIX modes: the file is made anew, exclusively.
void write_pem(const std::filesystem::path& path, const std::function<int(FILE*)>& write, int)
{
    std::error_code error;
    // Removing a file that does not exist sets no error, so a first run passes the check below.
    std::filesystem::remove(path, error);
    check(!error, ("remove stale " + base::path_utf8(path)).c_str());
    const int fd = ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    check(fd >= 0, ("open " + base::path_utf8(path)).c_str());
    FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        ::_close(fd);
        check(false, ("open " + base::path_utf8(path)).c_str());
    }
    // fclose stands first in the condition so that the file is closed even when the write failed;
    // it also reports errors that appear only when buffered data is flushed.
    const bool ok = write(file) == 1;
    check(std::fclose(file) == 0 && ok, ("write " + base::path_utf8(path)).c_str());
}
#else
void write_pem(const std::filesystem::path& path, const std::function<int(FILE*)>& write, mode_t mode)
{
    // ENOENT only means there was nothing to remove; any other failure stops before the file is
    // opened.
    check(::unlink(path.c_str()) == 0 || errno == ENOENT, ("remove stale " + path.string()).c_str());
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, mode);
    check(fd >= 0, ("open " + path.string()).c_str());
    // The umask may have narrowed the mode; the readable certificates are meant to be readable.
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        check(false, ("chmod " + path.string()).c_str());
    }
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        check(false, ("open " + path.string()).c_str());
    }
    const bool ok = write(file) == 1;
    // As in the Windows variant, closing comes before looking at ok, so a failed write still
    // releases the file.
    check(std::fclose(file) == 0 && ok, ("write " + path.string()).c_str());
}
#endif

} // namespace

void make_certificate_authority(const std::filesystem::path& folder)
{
    // An existing folder is accepted. A failure throws filesystem_error, which derives from
    // std::runtime_error like the exceptions of check.
    std::filesystem::create_directories(folder);
    KeyPtr ca_key = make_key();
    CertPtr ca = new_certificate(ca_key.get(), "zedo-dev-server test authority", kCaDays);
    // Issuer and subject are the same name, which together with signing by its own key makes this
    // a self-signed root.
    check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    // A path length of 0 lets this authority sign end certificates but no further authority below
    // it.
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // The signature covers the issuer and all extensions, so anything changed after this call
    // would invalidate it.
    check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "authority signature");

    KeyPtr server_key = make_key();
    CertPtr server = new_certificate(server_key.get(), "127.0.0.1", kServerDays);
    check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // TLS clients match the host against these entries; the address needs the IP form, since a DNS
    // entry would not match a numeric host.
    add_extension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Copies the subject key identifier that was added to the authority above, and fails if the
    // authority has none.
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");

    write_pem(folder / "ca.pem", [&](FILE* f) { return PEM_write_X509(f, ca.get()); }, 0644);
    write_pem(folder / "server.pem", [&](FILE* f) { return PEM_write_X509(f, server.get()); }, 0644);
    // The null cipher writes the key unencrypted, so on POSIX systems the 0600 mode is what keeps
    // other users from reading it.
    write_pem(folder / "server.key",
              [&](FILE* f) {
                  return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
              },
              0600);
}

} // namespace zedo::dev_server
