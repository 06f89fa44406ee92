/*
 * Carries out one HTTPS exchange on a libcurl easy handle and turns it into a HopResult or an
 * HttpError. run_hop sets up transport, request and callbacks, then blocks in curl_easy_perform
 * while curl calls back into a shared Exchange. Header lines collect the status and fields, the
 * blank line after them decides where the body goes, and body chunks are counted and then stored
 * or dropped. The request, the sink and the Exchange must outlive the transfer, since curl and the
 * callbacks hold pointers to them.
 */
#include "platform/https_transfer.h"
#include "base/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zedo::platform {

namespace {

// The blanks trimmed around a header name and value.
constexpr std::string_view kHeaderBlanks = " \t\r\n";

// Other 3xx codes, 304 among them, count as final answers.
bool is_redirect_status(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The state that curl's callbacks share during one exchange.
struct Exchange {
    const HttpRequest* request = nullptr;
    const BodySink* sink = nullptr;
    HopResult result;
    std::ofstream file;
    // Created by finish_headers when the body goes to a file, so even an empty file gets a digest.
    std::optional<base::Sha256> hash;
    bool headers_done = false;
    // False for a body that is read and counted but dropped.
    bool keep_body = false;
    // Set before a callback refuses, because curl's own code then tells only of a failed write.
    bool too_large = false;
    bool file_failed = false;
};

/// Decides at the end of the headers where the body goes, and refuses a declared length over the limit.
bool finish_headers(Exchange& ex)
{
    ex.headers_done = true;
    HttpResponse view{ex.result.status, ex.result.headers, {}, {}};
    bool redirect = is_redirect_status(ex.result.status) && view.header("location");
    // A memory sink takes error pages too, while a file sink takes only 2xx; the body of a
    // redirect with a target goes to neither.
    ex.keep_body = !redirect && (ex.sink->memory != nullptr || (ex.result.status / 100 == 2));
    // The length is not judged under a content encoding, where it counts encoded bytes but the
    // limit counts decoded ones. More than 18 digits is refused unparsed, which keeps stoull from
    // overflowing. With a limit of 16,777,216, a declared 16777217 is refused before any body is
    // read.
    std::optional<std::string> length = view.header("content-length");
    // A declared length says nothing about an answer to HEAD, which has no body.
    if (length && ex.request->method != "HEAD" && !view.header("content-encoding") && !length->empty() &&
        std::all_of(length->begin(), length->end(), ::isdigit) &&
        (length->size() > 18 || std::stoull(*length) > ex.request->max_response_bytes)) {
        ex.too_large = true;
        return false;
    }
    if (ex.keep_body && ex.sink->file != nullptr) {
        // Opened only now that the status is known, so an error answer leaves an existing target
        // as it was.
        ex.file.open(*ex.sink->file, std::ios::binary | std::ios::trunc);
        ex.file_failed = !ex.file;
        ex.result.file_written = ex.file.is_open();
        if (ex.sink->file_opened != nullptr) {
            *ex.sink->file_opened = ex.result.file_written;
        }
        ex.hash.emplace();
    }
    return !ex.file_failed;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    // curl passes one whole header line per call, and a return value other than its size fails the
    // transfer.
    auto& ex = *static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after an interim 1xx answer) starts a fresh header list.
        ex.result.headers.clear();
        // The status is the three characters after the first blank: "HTTP/1.1 404 Not Found" gives
        // 404, and a line without a blank gives 0.
        std::size_t space = line.find(' ');
        ex.result.status =
            space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        ex.result.headers.push_back({std::string(base::ascii_trim(line.substr(0, colon), kHeaderBlanks)),
                                     std::string(base::ascii_trim(line.substr(colon + 1), kHeaderBlanks))});
    } else if (base::ascii_trim(line, kHeaderBlanks).empty() && ex.result.status >= 200) {
        if (!finish_headers(ex)) {
            return 0;
        }
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& ex = *static_cast<Exchange*>(user);
    std::size_t n = size * count;
    // Checked before the chunk is stored, so the sink never holds more than the limit: with a
    // limit of 10 and 8 bytes received, a chunk of 3 is refused whole. The bytes are already
    // decoded, so a small gzip answer that unpacks too far also stops here.
    if (ex.result.body_size + n > ex.request->max_response_bytes) {
        ex.too_large = true;
        return 0;
    }
    ex.result.body_size += n;
    // Dropped bytes are still reported as taken, or curl would fail the transfer.
    if (!ex.keep_body) {
        return n;
    }
    if (ex.sink->memory != nullptr) {
        ex.sink->memory->append(data, n);
    } else if (ex.file.is_open()) {
        ex.hash->update(data, n);
        if (!ex.file.write(data, static_cast<std::streamsize>(n))) {
            ex.file_failed = true;
            return 0;
        }
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // curl also calls this while no data moves, so a cancel is noticed on a stalled connection. A
    // non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which kind_of maps to
    // Cancelled.
    auto& ex = *static_cast<Exchange*>(user);
    if (ex.request->cancel && ex.request->cancel->cancelled()) {
        return 1;
    }
    if (!ex.request->on_progress) {
        return 0;
    }
    // No exception may cross the C library; a throwing observer stops the transfer like a refusal.
    try {
        return ex.request->on_progress(ex.keep_body ? ex.result.body_size : 0) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

HttpErrorKind kind_of(CURLcode code, const Exchange& ex)
{
    // The flags come before curl's code: a refusing callback shows up as a plain write error, and
    // a file that fails on closing leaves CURLE_OK.
    if (ex.too_large) {
        return HttpErrorKind::ResponseTooLarge;
    }
    if (ex.file_failed) {
        return HttpErrorKind::File;
    }
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorKind::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpErrorKind::Cancelled;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return HttpErrorKind::Connect;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpErrorKind::InvalidRequest;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return HttpErrorKind::Tls;
    default:
        return HttpErrorKind::Protocol;
    }
}

/// Owns the easy handle and the header list of one exchange.
struct CurlHandles {
    CURL* easy = curl_easy_init();
    // curl does not copy this list, so it has to live until the transfer is over.
    curl_slist* headers = nullptr;
    ~CurlHandles()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }
};

/// Transport: https only, verified certificates, no redirects followed by curl, time limits.
void configure_transport(CURL* c, const HttpRequest& request, const std::string& url, const HttpsSettings& settings,
                         long timeout_ms)
{
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are left to run_chain, which checks the target before a token or body is sent
    // there.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host; VERIFYPEER alone checks only who
    // issued it.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
    }
    // Keeps curl from using signals for its time limits, which does not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    // curl takes 0 as no limit at all, hence at least 1 ms.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(timeout_ms, 1L));
    if (request.accept_gzip) {
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    }
}

/// The request itself: method, body and headers, the bearer token among them.
void configure_request(CurlHandles& h, const HttpRequest& request)
{
    CURL* c = h.easy;
    // This changes only the method's name; the options below decide whether curl sends a body or
    // expects one back.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        // An empty POST or PUT comes here too and declares a length of 0. The size is given
        // outright because a body may hold zero bytes, and curl keeps the pointer without copying
        // the data.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    }
    for (const HttpHeader& header : request.headers) {
        h.headers = curl_slist_append(h.headers, (header.name + ": " + header.value).c_str());
    }
    if (!request.bearer_token.empty()) {
        h.headers = curl_slist_append(h.headers, ("Authorization: Bearer " + request.bearer_token).c_str());
    }
    // No "Expect: 100-continue" round trip before large bodies: it only adds a wait. No form content type
    // either, unless the caller names one: a body is sent as the bytes it is.
    h.headers = curl_slist_append(h.headers, "Expect:");
    // In curl's header list a bare name with a colon removes the field that curl would add by
    // itself.
    HttpResponse named{0, request.headers, {}, {}};
    if (!named.header("content-type")) {
        h.headers = curl_slist_append(h.headers, "Content-Type:");
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
}

void configure_callbacks(CURL* c, Exchange& ex)
{
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    // Progress calls are off by default; without this a running transfer would never look at the
    // cancel token.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

} // namespace

void initialize_https()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HopResult run_hop(const HttpRequest& request, const std::string& url, const HttpsSettings& settings,
                  std::chrono::steady_clock::time_point deadline, const BodySink& sink)
{
    initialize_https();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Earlier hops may have used up the time; a rest under 1 ms is cut to 0 and also ends here.
    if (left.count() <= 0) {
        throw HttpError(HttpErrorKind::Timeout, "request timed out");
    }
    Exchange ex;
    ex.request = &request;
    ex.sink = &sink;
    CurlHandles handles;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handles.easy, CURLOPT_ERRORBUFFER, error_text);
    configure_transport(handles.easy, request, url, settings, static_cast<long>(left.count()));
    configure_request(handles, request);
    configure_callbacks(handles.easy, ex);
    CURLcode code = curl_easy_perform(handles.easy);
    // Closed before the outcome is judged, because buffered bytes may fail to reach the disk only
    // now, and the stream's destructor would hide that.
    if (ex.file.is_open()) {
        ex.file.close();
        ex.file_failed = ex.file_failed || ex.file.fail();
    }
    if (code != CURLE_OK || ex.file_failed) {
        std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        throw HttpError(kind_of(code, ex), ex.too_large ? "response body exceeds the limit" : detail);
    }
    // This text and the redirect target belong to the easy handle, so both are copied into the
    // result before the handle is cleaned up.
    char* effective = nullptr;
    curl_easy_getinfo(handles.easy, CURLINFO_EFFECTIVE_URL, &effective);
    ex.result.effective_url = effective != nullptr ? effective : url;
    char* location = nullptr;
    if (is_redirect_status(ex.result.status) &&
        curl_easy_getinfo(handles.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
        ex.result.redirect_url = location;
    }
    if (ex.hash) {
        ex.result.sha256 = ex.hash->hexdigest();
    }
    return std::move(ex.result);
}

} // namespace zedo::platform
