// check_and_update: the envelope and archive fetches with their retry policy, then the installation.

#include "services/program_update/program_update_store.h"

#include <system_error>
#include <thread>

#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "platform/https_client.h"

namespace zedo::services {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxManifestBytes = 2097152;
constexpr const char* kFailedBeforeMessage = "该版本此前启动失败，已保留当前可用版本，请稍后重试。";

/// A failure that a new attempt may cure (an incomplete body).
class TransientFetchError : public base::Error {
public:
    using Error::Error;
};

/// An HTTP error status of the release server; never retried.
class HttpStatusError : public base::Error {
public:
    using Error::Error;
};

// Sorts failures for retry_transport by their dynamic type. HttpStatusError and ProgramUpdateError
// fall through to false, so a 404 or a rejected manifest ends the run on the first attempt.
bool transient(const std::exception& error)
{
    if (dynamic_cast<const TransientFetchError*>(&error) != nullptr) {
        return true;
    }
    const auto* http = dynamic_cast<const platform::HttpError*>(&error);
    if (http == nullptr) {
        return false;
    }
    const platform::HttpErrorKind kind = http->kind();
    // The decision rests on the text of what(): a Connect error whose message contains "resolve"
    // is final, while any other Connect error is tried again. A change to the client's wording
    // would therefore change the retry policy.
    if (kind == platform::HttpErrorKind::Connect) {
        // A host name that cannot be looked up stays unknown on a second try; refused connections may not.
        return std::string_view(http->what()).find("resolve") == std::string_view::npos;
    }
    return kind == platform::HttpErrorKind::Timeout || kind == platform::HttpErrorKind::Protocol;
}

void report(const ProgramUpdateCallback& progress, const std::string& phase, std::uint64_t done = 0,
            std::uint64_t total = 0)
{
    if (progress) {
        progress(ProgramUpdateProgress{phase, done, total});
    }
}

// At most three attempts; a transient failure is followed by "retrying" and a pause of 1 s, then 2 s.
template <typename Operation>
auto retry_transport(Operation operation, const ProgramUpdateCallback& progress,
                     const ProgramUpdateStoreOptions& options)
{
    // The loop has no end condition because it leaves by return or by throw. After two timeouts
    // and a success it has paused twice and returns the third result; a third timeout is rethrown.
    // The bare throw keeps the original exception type, which the log line written by
    // check_and_update depends on.
    for (int attempt = 1;; ++attempt) {
        try {
            return operation();
        } catch (const std::exception& error) {
            if (attempt == 3 || !transient(error)) {
                throw;
            }
        }
        // This point is reached after a transient failure of attempt 1 or 2. It lies outside the
        // try block, so an exception from the progress callback here ends the whole operation.
        report(progress, "retrying");
        std::this_thread::sleep_for(attempt == 1 ? options.first_retry_wait : options.second_retry_wait);
    }
}

// The answer must come from the release server's own folder, also after redirects.
void check_final_url(const std::string& final_url, const std::string& origin)
{
    bool safe = false;
    try {
        const std::string path_start = platform::https_origin(final_url);
        const std::size_t host_end = final_url.find('/', final_url.find("//") + 2);
        const std::string path = host_end == std::string::npos ? "/" : final_url.substr(host_end);
        // Both URLs go through https_origin before they are compared, and rfind with position 0 is
        // a prefix test on the path. An HttpError from https_origin becomes a refusal here, so
        // transient never gets to judge it.
        safe = path_start == platform::https_origin(origin) && path.rfind(UPDATE_PATH, 0) == 0;
    } catch (const platform::HttpError&) {
        safe = false;
    }
    if (!safe) {
        throw ProgramUpdateError("unsafe program redirect");
    }
}

// A redirect the HTTPS client itself refused (to plain http, or one too many) never reaches the release folder.
void refuse_redirect(const platform::HttpError& error)
{
    // Other kinds of error return normally. The callers then rethrow the original HttpError, whose
    // kind transient still needs.
    if (error.kind() == platform::HttpErrorKind::Redirect) {
        throw ProgramUpdateError("unsafe program redirect");
    }
}

void check_status(long status)
{
    if (status < 200 || status > 299) {
        throw HttpStatusError("HTTP Error " + std::to_string(status));
    }
}

base::Value fetch_envelope(platform::HttpsOpener& opener, const std::string& origin)
{
    platform::HttpRequest request;
    request.url = origin + std::string(UPDATE_PATH) + "latest.json";
    // Asks caches on the way to check with the server first, so that a newly published manifest is
    // not hidden by an old copy.
    request.headers.push_back({"Cache-Control", "no-cache"});
    request.timeout = std::chrono::seconds(20);
    request.max_response_bytes = kMaxManifestBytes;
    platform::HttpResponse response;
    try {
        response = opener.send(request);
    } catch (const platform::HttpError& error) {
        if (error.kind() == platform::HttpErrorKind::ResponseTooLarge) {
            throw ProgramUpdateError("program manifest too large");
        }
        refuse_redirect(error);
        throw;
    }
    // An empty final_url means that the request's own URL is checked. The origin is examined
    // before the status and the body, so nothing from a foreign address is parsed.
    check_final_url(response.final_url.empty() ? request.url : response.final_url, origin);
    check_status(response.status);
    if (response.body.size() > kMaxManifestBytes) {
        throw ProgramUpdateError("program manifest too large");
    }
    return base::json::parse(response.body);
}

// Borrows an HttpResponse just for its header lookup. A missing header is reported as a length
// mismatch, and a value that is not a number as a ValueError.
std::uint64_t declared_length(const std::vector<platform::HttpHeader>& headers)
{
    platform::HttpResponse view;
    view.headers = headers;
    const std::optional<std::string> length = view.header("Content-Length");
    if (!length) {
        throw ProgramUpdateError("program archive content length mismatch");
    }
    std::size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(*length, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoull stops at the first character it cannot use: "123abc" gives used = 3 against a length
    // of 6 and is rejected. The handler sets used to 0, so text without digits and overflowing
    // numbers end in the same error.
    if (used == 0 || used != length->size()) {
        throw base::ValueError("invalid literal for int() with base 10: '" + *length + "'");
    }
    return value;
}

// Performs one complete attempt; a retry starts the progress again at 0. The release must already
// have passed verify_envelope, because its fields are dereferenced without a null check.
void download_once(platform::HttpsOpener& opener, const std::string& origin, const base::Value& release,
                   const fs::path& target, const ProgramUpdateCallback& progress)
{
    const std::uint64_t total = release.get("archive_bytes")->as_int().get_ui();
    report(progress, "downloading", 0, total);
    platform::HttpRequest request;
    request.url = origin + release.get("archive_url")->as_text();
    request.timeout = std::chrono::seconds(30);
    // The limit is one byte above the signed size: for 1000 bytes it is 1001. A body that exceeds
    // it stops the transfer early and is treated as a length mismatch, which is not retried.
    request.max_response_bytes = total + 1;
    // Content-Length counts the bytes as transferred, so a compressed transfer would not match
    // archive_bytes below.
    request.accept_gzip = false;
    platform::DownloadResult result;
    try {
        result = opener.download(request, target);
    } catch (const platform::HttpError& error) {
        if (error.kind() == platform::HttpErrorKind::ResponseTooLarge) {
            throw ProgramUpdateError("program archive content length mismatch");
        }
        refuse_redirect(error);
        throw;
    }
    check_final_url(result.final_url.empty() ? request.url : result.final_url, origin);
    check_status(result.status);
    // The header is compared before the received size to separate two cases. With 1000 bytes
    // expected, a header of 600 is a wrong archive and final, while a header of 1000 with 600
    // bytes received is a broken transfer and is retried.
    if (declared_length(result.headers) != total) {
        throw ProgramUpdateError("program archive content length mismatch");
    }
    if (result.size < total) {
        throw TransientFetchError("incomplete read: " + std::to_string(result.size) + " of " + std::to_string(total) +
                                  " bytes");
    }
    report(progress, "downloading", result.size, total);
}

// The downloaded archive is deleted whatever the outcome.
struct ArchiveGuard {
    // The error_code form of remove does not throw for a missing file, so the guard can exist
    // before the download has created anything, and its destructor can run while another exception
    // is unwinding.
    fs::path path;
    ~ArchiveGuard()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// Creates the folder first, so that there is something to examine. The link test covers the last
// component alone, which is why the caller checks the data root and then "downloads" inside it.
void require_plain_folder(const fs::path& path)
{
    fs::create_directories(path);
    if (base::is_reparse_point(path)) {
        throw ProgramUpdateError("program directory/file is a link");
    }
}

} // namespace

// Returns the version to run. current() is read before the try block because it is also the answer
// when a non-strict run fails.
ProgramVersion ProgramUpdateStore::check_and_update(const ProgramUpdateCallback& progress,
                                                    platform::HttpsOpener* opener, bool strict)
{
    const ProgramVersion active = current();
    try {
        report(progress, "checking");
        if (!m_options.public_key && !builtin_release_key()) {
            // Without a verification key no release can be trusted, so none is fetched.
            throw ProgramUpdateError("invalid signature: no release verification key is configured");
        }
        platform::CurlHttpsOpener default_opener;
        platform::HttpsOpener& http = opener != nullptr ? *opener : default_opener;
        const base::Value envelope =
            retry_transport([&] { return fetch_envelope(http, m_options.origin); }, progress, m_options);
        // No field of the release is read before this verification. The envelope itself is kept,
        // since install verifies it again and stores it as the new pointer.
        const base::Value release = verify_envelope(envelope, m_options.public_key);
        const std::string version = release.get("version")->as_text();
        if (!version_newer(version, active.version)) {
            return active;
        }
        // A strict run reports the earlier failure as an error, which the handler below logs and
        // rethrows. A non-strict run keeps the active version without a log entry or an "offline"
        // report.
        if (failed_release(version)) {
            if (strict) {
                throw base::UserFacingError("program_update_failed_before", kFailedBeforeMessage);
            }
            return active;
        }
        require_plain_folder(m_data_root);
        require_plain_folder(m_data_root / "downloads");
        // The random name keeps concurrent runs from writing to the same file. The guard is
        // declared before the retries and so covers all attempts as well as the installation.
        const ArchiveGuard archive{m_data_root / "downloads" / base::utf8_path(base::uuid4_hex() + ".zip")};
        retry_transport([&] { download_once(http, m_options.origin, release, archive.path, progress); }, progress,
                        m_options);
        report(progress, "installing");
        return install(envelope, archive.path);
    } catch (const std::exception& error) {
        // The inner try keeps a logging failure from replacing the original error. Once its
        // handler has ended, the bare throw below refers to the outer exception again.
        try {
            _log(error);
        } catch (const std::exception&) {
            // A log that cannot be written does not change the outcome.
        }
        if (strict) {
            throw;
        }
        // "offline" stands for any failure of a non-strict run, including a bad signature or a
        // failed installation, not just a lost connection.
        report(progress, "offline");
        return active;
    }
}

} // namespace zedo::services
