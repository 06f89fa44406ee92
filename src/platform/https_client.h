#pragma once

#include "base/errors.h"
#include "platform/environment.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::platform {

/// Why a request failed; callers map these to their own messages.
enum class HttpErrorKind {
    InvalidRequest,   ///< not an https URL, bad method or header
    RequestTooLarge,  ///< the body is over the request limit; nothing was sent
    ResponseTooLarge, ///< the body (after gzip decoding) passed the response limit while it was read
    Timeout,          ///< the connect or whole-request time limit passed
    Connect,          ///< the host could not be resolved or reached
    Tls,              ///< the TLS handshake or the certificate check failed
    Redirect,         ///< a redirect that is refused (not https, another origin with a token, too many)
    Cancelled,        ///< the request's cancel token was set
    Protocol,         ///< any other transfer failure (malformed answer, connection reset, bad encoding)
    File,             ///< the download file could not be written
};

/// A failed HTTPS request.
class HttpError : public base::Error {
public:
    HttpError(HttpErrorKind kind, const std::string& message) : Error(message), m_kind(kind) {}
    HttpErrorKind kind() const { return m_kind; }

private:
    HttpErrorKind m_kind;
};

/// Set from any thread to stop a request that uses it; the request then fails with HttpErrorKind::Cancelled.
class CancelToken {
public:
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

struct HttpHeader {
    std::string name;
    std::string value;
};

/// One request. Every URL must be https; the certificate is always verified.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    /// Sent as "Authorization: Bearer <token>" when not empty; redirects to another origin are then refused.
    std::string bearer_token;
    std::chrono::milliseconds connect_timeout{10000};
    /// Limit for the whole request, redirects included.
    std::chrono::milliseconds timeout{30000};
    std::size_t max_request_bytes = 16 * 1024 * 1024;
    /// Limit for the body as delivered (after gzip decoding), enforced while reading.
    std::size_t max_response_bytes = 16 * 1024 * 1024;
    /// Sends "Accept-Encoding: gzip" and decodes a gzip answer.
    bool accept_gzip = true;
    /// Redirects followed at most; 0 returns a redirect answer as it is.
    int max_redirects = 5;
    std::shared_ptr<const CancelToken> cancel;
    /// Called on the transfer thread while the answer arrives, with the body bytes received so far (also while
    /// no data flows, so that a stalled transfer can still be stopped). Returning false or throwing stops the
    /// request with HttpErrorKind::Cancelled; the caller keeps whatever it threw for itself.
    std::function<bool(std::uint64_t received)> on_progress;
};

struct HttpResponse {
    long status = 0;
    /// Headers of the final answer in arrival order, names as sent.
    std::vector<HttpHeader> headers;
    std::string body;
    /// The URL that gave the final answer (after redirects).
    std::string final_url;

    /// The last value of a header, the name compared without case.
    std::optional<std::string> header(std::string_view name) const;
};

/// A download's answer: the body went to the file, not into memory.
struct DownloadResult {
    long status = 0;
    std::vector<HttpHeader> headers;
    std::string final_url;
    std::uint64_t size = 0;
    /// Lower-case hexadecimal SHA-256 of the bytes written, computed while they arrived.
    std::string sha256;
};

/// The seam through which services reach the network; tests substitute their own to inject faults.
class HttpsOpener {
public:
    virtual ~HttpsOpener() = default;
    /// Sends the request and returns the final answer of any status. Fails with HttpError.
    virtual HttpResponse send(const HttpRequest& request) = 0;
    /// Like send, but streams a 2xx body into `target` (created or truncated); for other statuses no file is
    /// written. On failure a partly written file is removed. Fails with HttpError.
    virtual DownloadResult download(const HttpRequest& request, const std::filesystem::path& target) = 0;
};

/// Settings of the real client.
struct HttpsSettings {
    /// A PEM file of trusted authorities used instead of the system's; empty uses the system's.
    std::string ca_file;

    /// `KARVO_CA_FILE` when set and not blank.
    static HttpsSettings from_environment(const EnvLookup& env = process_env);
};

/// The real client, on libcurl. Each call is independent; one object may serve several threads at once.
class CurlHttpsOpener final : public HttpsOpener {
public:
    explicit CurlHttpsOpener(HttpsSettings settings = HttpsSettings::from_environment());
    HttpResponse send(const HttpRequest& request) override;
    DownloadResult download(const HttpRequest& request, const std::filesystem::path& target) override;

private:
    HttpsSettings m_settings;
};

/// Initialises the HTTPS library once per process (each request also does it). The library registers its own
/// clean-up to run at exit; code that still sends requests from an exit handler must call this before it
/// registers that handler, since exit handlers run in the reverse order of registration.
void initialize_https();

/// The scheme, host and port of an https URL, lower-cased, with port 443 made explicit ("https://h:443").
/// Fails with HttpError(InvalidRequest) for anything that is not an absolute https URL.
std::string https_origin(const std::string& url);

} // namespace zedo::platform
