// Requests of the subject release endpoints. Every failure leaves as one of the typed client errors, so that the
// update service can choose its fallback and its message from the type alone.

#include "services/subject_update/subject_update_client.h"

#include <charconv>

#include "base/json.h"
#include "base/text.h"
#include "services/subject_update/subject_update_fs.h"
#include "services/sync_config.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using platform::HttpError;
using platform::HttpErrorKind;

// The archive download may take long; only the pause between pieces is bounded by the time-out.
constexpr std::chrono::hours kArchiveWholeLimit{12};

// Asks the server for a subject's release manifest and downloads the archive that it describes.
// Both calls build their request in request_for, which needs a token first, and send it through
// the opener from the settings. fetch_manifest parses the body and passes it to the manifest
// validation; download_archive takes the validated manifest and holds the received bytes against
// its length and digest. Transport failures and error statuses go through raise_transport and
// raise_status, apart from the cases that a caller handles itself beforehand.
struct ErrorBody {
    std::string code;
    std::string message;
};

// A body that is not JSON, or not an object, gives empty fields, and raise_status then falls back
// to a text such as "HTTP 502".
ErrorBody error_body(const std::string& body) {
    try {
        const base::Value parsed = base::json::parse(body);
        if (parsed.is_map()) {
            const base::Value* code = parsed.get("code");
            const base::Value* message = parsed.get("message");
            return {code && code->is_text() ? code->as_text() : "", message && message->is_text() ? message->as_text() : ""};
        }
    } catch (const base::Error&) {
    }
    return {};
}

// Takes whole seconds only: "30" gives 30, while "30s", a negative number, an HTTP date or a
// number too large for 64 bits gives 0.
std::int64_t retry_after_of(const std::optional<std::string>& header) {
    std::int64_t seconds = 0;
    if (!header) return 0;
    const std::string text = base::strip(*header);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && end == text.data() + text.size() && seconds >= 0 ? seconds : 0;
}

// Maps an HTTP error status; the 404 "no_subject_release" case is the caller's.
[[noreturn]] void raise_status(long status, const ErrorBody& body, const std::optional<std::string>& retry_after) {
    const std::string message = body.message.empty() ? "HTTP " + std::to_string(status) : body.message;
    if (status == 401 || status == 403) throw AuthenticationError(message, body.code);
    if (status == 429) throw RateLimitedError(message, retry_after_of(retry_after));
    throw ApiRequestError(static_cast<int>(status), body.code, message);
}

[[noreturn]] void raise_transport(const HttpError& error) {
    if (error.kind() == HttpErrorKind::ResponseTooLarge) throw ResponseTooLargeError(error.what());
    throw NetworkError(error.what());
}

bool is_error_status(long status) {
    return status < 200 || status >= 300;
}

// The HttpResponse is built just for its header lookup. A missing or unreadable header gives
// nothing, which does not equal the total in download_archive, so an answer without Content-Length
// is refused there.
std::optional<std::int64_t> content_length(const platform::DownloadResult& result) {
    platform::HttpResponse view{result.status, result.headers, {}, {}};
    const auto header = view.header("content-length");
    std::int64_t length = 0;
    if (!header) return std::nullopt;
    const auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), length);
    if (ec != std::errc() || end != header->data() + header->size()) return std::nullopt;
    return length;
}

// Takes the error-code overload because PartGuard calls this from its destructor, possibly while
// another exception is unwinding; a missing file is no error.
void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

SubjectUpdateClient::SubjectUpdateClient(SubjectUpdateClientSettings settings) : m_settings(std::move(settings)) {
    m_settings.base_url = m_settings.base_url.empty() ? api_base_url() : normalize_api_base_url(m_settings.base_url);
    if (!m_settings.token_provider) {
        m_settings.token_provider = [] { return std::optional<std::string>(); };
    }
    if (!m_settings.opener) {
        m_settings.opener = std::make_shared<platform::CurlHttpsOpener>();
    }
    // These limits later become unsigned sizes and durations, so zero and negative values are
    // stopped here.
    if (m_settings.timeout < 1 || m_settings.max_manifest_bytes < 1 || m_settings.max_archive_bytes < 1) {
        throw base::ValueError("subject update client limits must be at least 1");
    }
}

platform::HttpRequest SubjectUpdateClient::request_for(const std::string& path, const char* accept) const {
    // The token is asked for before anything reaches the network.
    std::optional<std::string> token;
    try {
        token = m_settings.token_provider();
    } catch (const std::exception& error) {
        throw AuthenticationError(std::string("token provider failed: ") + error.what());
    }
    if (!token || base::strip(*token).empty()) throw AuthenticationError("not signed in");
    // The bearer token travels with the request, so the path may not carry an address of its own.
    // Its leading slash is dropped when joining, which relies on the base ending with one.
    if (path.empty() || path.front() != '/' || path.find("://") != std::string::npos) {
        throw ProtocolError("request path must be a path on the API base");
    }
    platform::HttpRequest request;
    request.url = m_settings.base_url + path.substr(1);
    request.headers.push_back({"Accept", accept});
    request.bearer_token = *token;
    request.connect_timeout = std::chrono::seconds(m_settings.timeout);
    request.timeout = std::chrono::seconds(m_settings.timeout);
    return request;
}

std::optional<SubjectUpdateManifest> SubjectUpdateClient::fetch_manifest(const std::string& subject_code,
                                                                         std::int64_t installed_version) const {
    platform::HttpRequest request =
        request_for("/app/updates/subjects/" + subject_code + "/manifest", "application/json");
    request.max_response_bytes = static_cast<std::size_t>(m_settings.max_manifest_bytes);
    platform::HttpResponse response;
    try {
        response = m_settings.opener->send(request);
    } catch (const HttpError& error) {
        raise_transport(error);
    }
    if (is_error_status(response.status)) {
        const ErrorBody body = error_body(response.body);
        // Only a 404 with this code means that there is no release; another 404 goes on to
        // raise_status and becomes an ApiRequestError.
        if (response.status == 404 && body.code == "no_subject_release") return std::nullopt;
        raise_status(response.status, body, response.header("retry-after"));
    }
    base::Value payload;
    try {
        payload = base::json::parse(response.body);
    } catch (const base::Error& error) {
        throw ProtocolError(std::string("manifest is not UTF-8 JSON: ") + error.what());
    }
    return validate_subject_update_manifest(payload, subject_code, installed_version, m_settings.client_version);
}

// Goes through the limit check, the token, the partial file, the checks of status, length and
// digest, and last the rename. `destination` is therefore not replaced until the archive has
// matched the manifest.
std::string SubjectUpdateClient::download_archive(const SubjectUpdateManifest& manifest, const fs::path& destination,
                                                  const ArchiveProgress& progress) const {
    const std::int64_t total = manifest.archive_bytes;
    if (total > m_settings.max_archive_bytes) throw ResponseTooLargeError("archive is larger than allowed");
    platform::HttpRequest request = request_for(manifest.archive_url, "application/zip");
    fs::create_directories(destination.parent_path());
    fs::path part = destination;
    part += ".part";
    // Set up before the download starts, so a later exit by exception removes the partial file.
    // After the rename nothing is left at this path and the removal has no effect.
    struct PartGuard {
        fs::path path;
        ~PartGuard() { remove_quietly(path); }
    } guard{part};

    // One byte beyond the declared size is enough to know that the body is too long.
    request.max_response_bytes = static_cast<std::size_t>(total);
    // The body must arrive as the archive's own bytes, since its length and digest are compared
    // with the manifest.
    request.accept_gzip = false;
    request.max_redirects = 0;
    request.timeout = kArchiveWholeLimit;
    // Holds what the observer threw until the opener has ended; the callback itself only returns
    // false to stop the transfer.
    std::exception_ptr observer_error;
    std::int64_t received = 0;
    auto last_piece = std::chrono::steady_clock::now();
    const auto pause_limit = std::chrono::seconds(m_settings.timeout);
    request.on_progress = [&](std::uint64_t so_far) {
        const auto now = std::chrono::steady_clock::now();
        // Calls without new bytes leave last_piece alone, so the pause keeps growing. With a
        // time-out of 15, a call 14 seconds after the last piece continues and one at 15 seconds
        // stops the transfer.
        if (static_cast<std::int64_t>(so_far) != received) {
            received = static_cast<std::int64_t>(so_far);
            last_piece = now;
            try {
                if (progress) progress(received, total);
            } catch (...) {
                observer_error = std::current_exception();
                return false;
            }
        }
        return now - last_piece < pause_limit;
    };
    if (progress) progress(0, total);
    platform::DownloadResult result;
    try {
        result = m_settings.opener->download(request, part);
    } catch (const HttpError& error) {
        // Must come first: a stop caused by the observer would otherwise be reported as a
        // transport or archive failure, and the caller would lose its own exception.
        if (observer_error) std::rethrow_exception(observer_error);
        // The cap was the declared size, so "too large" means a body that contradicts the
        // manifest, not one over the client's limit.
        if (error.kind() == HttpErrorKind::ResponseTooLarge) throw ArchiveIntegrityError("archive body is longer than declared");
        if (error.kind() == HttpErrorKind::Protocol && received > 0) throw ArchiveIntegrityError("archive body ended early");
        raise_transport(error);
    }
    if (is_error_status(result.status)) raise_status(result.status, {}, std::nullopt);
    if (content_length(result) != total) throw ArchiveIntegrityError("archive Content-Length differs from the manifest");
    if (static_cast<std::int64_t>(result.size) != total) throw ArchiveIntegrityError("archive body is shorter than declared");
    if (result.sha256 != manifest.archive_sha256) throw ArchiveIntegrityError("archive SHA-256 differs from the manifest");
    // The file is synced before the rename and the folder after it, so that the final name does
    // not come to stand for unwritten data. Both names share a folder, which keeps the rename
    // within one directory.
    subject_fs::sync_file(part);
    fs::rename(part, destination);
    subject_fs::sync_folder(destination.parent_path());
    return result.sha256;
}

} // namespace zedo::services
