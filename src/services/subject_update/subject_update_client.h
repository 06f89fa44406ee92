#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/https_client.h"
#include "services/session_hooks.h"
#include "services/subject_update/subject_update_contracts.h"

// The client of the subject release endpoints: the manifest request and the streamed archive download.
namespace zedo::services {

/// The base of every failure of the subject update client.
class SubjectUpdateClientError : public SubjectUpdateFailure {
public:
    using SubjectUpdateFailure::SubjectUpdateFailure;
    std::string_view type_name() const override { return "SubjectUpdateClientError"; }
};

#define ZEDO_SUBJECT_CLIENT_ERROR(Name)                                                                        \
    class Name : public SubjectUpdateClientError {                                                             \
    public:                                                                                                    \
        using SubjectUpdateClientError::SubjectUpdateClientError;                                              \
        std::string_view type_name() const override { return #Name; }                                          \
    }

/// No token, or the server answered 401 or 403.
ZEDO_SUBJECT_CLIENT_ERROR(AuthenticationError);
/// The connection could not be opened or the transfer broke off (time-out, reset, local file failure).
ZEDO_SUBJECT_CLIENT_ERROR(NetworkError);
/// A manifest body that is not UTF-8 JSON.
ZEDO_SUBJECT_CLIENT_ERROR(ProtocolError);
/// A manifest body over the limit, or an archive declared larger than the limit.
ZEDO_SUBJECT_CLIENT_ERROR(ResponseTooLargeError);
/// An archive whose length or SHA-256 differs from the manifest's.
ZEDO_SUBJECT_CLIENT_ERROR(ArchiveIntegrityError);

#undef ZEDO_SUBJECT_CLIENT_ERROR

/// Any other HTTP error status, with the `code` of the error body.
class ApiRequestError : public SubjectUpdateClientError {
public:
    ApiRequestError(int status, std::string code, const std::string& message)
        : SubjectUpdateClientError(message, std::move(code)), m_status(status) {}
    std::string_view type_name() const override { return "ApiRequestError"; }
    int status() const { return m_status; }

private:
    int m_status;
};

/// HTTP 429: status 429, code "rate_limited", and the whole seconds of `Retry-After` (0 when absent).
class RateLimitedError : public ApiRequestError {
public:
    RateLimitedError(const std::string& message, std::int64_t retry_after)
        : ApiRequestError(429, "rate_limited", message), m_retry_after(retry_after) {}
    std::string_view type_name() const override { return "RateLimitedError"; }
    std::int64_t retry_after() const { return m_retry_after; }

private:
    std::int64_t m_retry_after;
};

inline constexpr int DEFAULT_TIMEOUT_SECONDS = 15;
inline constexpr std::int64_t DEFAULT_MAX_MANIFEST_BYTES = 1048576;
inline constexpr std::int64_t DEFAULT_MAX_ARCHIVE_BYTES = 2147483648LL;

/// The settings of a SubjectUpdateClient. An empty `base_url` takes `api_base_url()`; a missing opener takes
/// the real HTTPS client with certificate verification.
struct SubjectUpdateClientSettings {
    std::string base_url;
    BearerTokenProvider token_provider;
    std::shared_ptr<platform::HttpsOpener> opener;
    /// Seconds to connect, and the longest pause between two pieces of a body.
    int timeout = DEFAULT_TIMEOUT_SECONDS;
    std::string client_version = "1.0.0";
    std::int64_t max_manifest_bytes = DEFAULT_MAX_MANIFEST_BYTES;
    std::int64_t max_archive_bytes = DEFAULT_MAX_ARCHIVE_BYTES;
};

/// Receives (bytes so far, total bytes) while an archive arrives; whatever it throws aborts the download.
using ArchiveProgress = std::function<void(std::int64_t received, std::int64_t total)>;

/// Fetches release manifests and archives with the signed-in account's bearer token. Keeps no mutable state,
/// so one client may be used from the update worker thread.
class SubjectUpdateClient {
public:
    /// Throws base::ValueError for a bad base address or a limit below 1.
    explicit SubjectUpdateClient(SubjectUpdateClientSettings settings);

    /// The validated manifest of the subject's newest release, or nothing when the server has none
    /// (404 "no_subject_release"). Throws the client errors and SubjectUpdateContractError.
    std::optional<SubjectUpdateManifest> fetch_manifest(const std::string& subject_code,
                                                        std::int64_t installed_version = 0) const;

    /// Streams the archive into "<destination>.part", checking its length and SHA-256 as it arrives, then puts it
    /// in place of `destination` and returns the digest. No ".part" file is left behind on any failure.
    std::string download_archive(const SubjectUpdateManifest& manifest, const std::filesystem::path& destination,
                                 const ArchiveProgress& progress = {}) const;

    const std::string& base_url() const { return m_settings.base_url; }

private:
    platform::HttpRequest request_for(const std::string& path, const char* accept) const;

    SubjectUpdateClientSettings m_settings;
};

} // namespace zedo::services
