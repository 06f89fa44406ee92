#pragma once

// The HTTPS client of the device and content API used by catalogue synchronisation. It does not use the
// student's account: the installation has a device identity of its own (`device.id`) and obtains a guest
// bearer token for it. Every failure reaches the caller as one of the error types below.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/value.h"
#include "platform/https_client.h"
#include "services/sync/sync_contracts.h"


namespace zedo::services::sync {

inline constexpr int DEFAULT_TIMEOUT_SECONDS = 15;
inline constexpr std::int64_t DEFAULT_MAX_RESPONSE_BYTES = 33554432;

/// The base of every failure of the sync client.
class SyncClientError : public base::Error {
public:
    using Error::Error;
};

#define ZEDO_SYNC_CLIENT_ERROR(Name)                                                                           \
    class Name : public SyncClientError {                                                                      \
    public:                                                                                                    \
        using SyncClientError::SyncClientError;                                                                \
    }

/// Connection failures, time-outs and other operating-system errors.
ZEDO_SYNC_CLIENT_ERROR(NetworkError);
/// Bad gzip, bad JSON, a bad or non-zero envelope, a guest reply without token, an unexpected status.
ZEDO_SYNC_CLIENT_ERROR(ProtocolError);
/// No token, guest authentication refused, or 401 after one re-authentication.
ZEDO_SYNC_CLIENT_ERROR(AuthenticationError);
/// HTTP 410: the change cursor is no longer served.
ZEDO_SYNC_CLIENT_ERROR(CursorExpiredError);
/// A reply or expanded reply over the limit, or HTTP 413.
ZEDO_SYNC_CLIENT_ERROR(ResponseTooLargeError);
/// HTTP 500 to 599.
ZEDO_SYNC_CLIENT_ERROR(ServiceUnavailableError);
/// Snapshot or image bytes that do not match their digest.
ZEDO_SYNC_CLIENT_ERROR(SnapshotIntegrityError);

#undef ZEDO_SYNC_CLIENT_ERROR

/// Any other HTTP 4xx, with the body's `code` (0 when missing).
class ApiRequestError : public SyncClientError {
public:
    ApiRequestError(long status, std::int64_t api_code, const std::string& message)
        : SyncClientError(message), m_status(status), m_api_code(api_code) {}
    long status() const { return m_status; }
    std::int64_t api_code() const { return m_api_code; }

private:
    long m_status;
    std::int64_t m_api_code;
};

/// HTTP 429 with the whole seconds of `Retry-After` (0 when missing or not a number).
class RateLimitedError : public SyncClientError {
public:
    RateLimitedError(const std::string& message, std::int64_t retry_after)
        : SyncClientError(message), m_retry_after(retry_after) {}
    std::int64_t retry_after() const { return m_retry_after; }

private:
    std::int64_t m_retry_after;
};

/// The file name ("<64 lower-case hex digits>.<letters and digits>") of `path` when it is "uploads/sync/" followed
/// by such a name; nothing otherwise.
std::optional<std::string> sync_upload_name(std::string_view path);

/// The file that a topic's image reference names: backslashes read as "/", then "uploads/sync/<name>" optionally
/// preceded by "/", "assets/" or both. Nothing for any other reference.
std::optional<std::string> referenced_sync_file(std::string_view reference);

/// Raises the error type of a reply's failed HTTP status: 401 AuthenticationError, 410 CursorExpiredError, 413
/// ResponseTooLargeError, 429 RateLimitedError, 5xx ServiceUnavailableError, other 4xx ApiRequestError with the
/// JSON body's `code` and `message`, anything else ProtocolError. The body must already be decoded.
[[noreturn]] void raise_for_status(const platform::HttpResponse& response);

/// The snapshot's canonical bytes: sorted keys, "," and ":", non-ASCII as UTF-8, only the quotation mark, the
/// backslash and control characters escaped, then one line feed.
std::string canonical_json_bytes(const base::Value& value);

/// The device id in `path` when it has 24 to 128 characters of letters, digits and ". _ : -" (surrounding white
/// space ignored); otherwise a new "windows-" id with 32 hexadecimal digits is written there atomically.
std::string load_or_create_device_id(const std::filesystem::path& path);

/// What a client is built from; empty fields take the defaults.
struct SyncClientSettings {
    std::string base_url; ///< default: api_base_url()
    std::string device_id;
    std::string token;
    std::shared_ptr<platform::HttpsOpener> opener; ///< default: the platform client with KARVO_CA_FILE
    int timeout = DEFAULT_TIMEOUT_SECONDS;         ///< seconds to connect and the longest pause in a reply
    std::int64_t max_response_bytes = DEFAULT_MAX_RESPONSE_BYTES;
    std::shared_ptr<const platform::CancelToken> cancel; ///< stops a request in flight (as a network error)
};

class SyncClient {
public:
    /// Throws base::ValueError for a bad base address, a device id of other than 24 to 128 characters
    /// ("device_id must contain 24 to 128 characters"), or a time-out or limit below 1.
    explicit SyncClient(SyncClientSettings settings);

    /// POST /app/auth/guest for this device; keeps and returns the token data.
    base::Value authenticate();
    /// An authenticated JSON request to an absolute API path; returns the envelope's data. A 401 while
    /// `retry_auth` holds authenticates again and repeats the request once.
    base::Value request_json(std::string_view method, std::string_view path,
                             const std::optional<base::Value>& body = std::nullopt, bool retry_auth = true);
    /// GET /app/sync/snapshot, checked against the manifest's digest and size, written atomically to `target`
    /// as canonical bytes. Returns the digest.
    std::string download_snapshot(const Manifest& manifest, const std::filesystem::path& target);
    /// Fetches one content-addressed image ("[assets/]uploads/sync/<sha256>.<ext>") into `target` after checking
    /// its digest. Returns the digest.
    std::string download_asset(std::string_view reference, const std::filesystem::path& target,
                               bool retry_auth = true);

    const std::string& base_url() const { return m_settings.base_url; }
    const std::string& device_id() const { return m_settings.device_id; }
    const std::string& token() const { return m_settings.token; }
    const std::string& open_id() const { return m_open_id; }

private:
    platform::HttpResponse send(std::string_view method, std::string_view path, const std::optional<base::Value>& body,
                                bool authenticated, bool asset) const;
    base::Value json_data(const platform::HttpResponse& response) const;

    SyncClientSettings m_settings;
    std::string m_open_id;
};

} // namespace zedo::services::sync
