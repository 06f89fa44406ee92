/*
 * Sends HTTPS requests and follows their redirects one exchange at a time, so each target is
 * checked before anything goes to it. The two entry points, one into memory and one into a file,
 * each build a sink and hand it to a shared chain. The chain validates the request, fixes one
 * deadline for all hops and rewrites its own copy of the request after each redirect.
 */
#include "platform/https_client.h"

#include "platform/https_transfer.h"
#include "base/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace zedo::platform {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// Owns a parsed URL handle.
struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
    // Gives an empty string when the URL lacks the part or curl reports an error; curl's own text
    // is copied and released here.
    std::string part(CURLUPart which, unsigned flags = 0) const
    {
        char* text = nullptr;
        if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) {
            return {};
        }
        std::string result(text);
        curl_free(text);
        return result;
    }
};

void check_request(const HttpRequest& request)
{
    // Called only for its throw: anything but an absolute https URL ends here with InvalidRequest.
    https_origin(request.url);
    if (request.body.size() > request.max_request_bytes) {
        throw HttpError(HttpErrorKind::RequestTooLarge, "request body exceeds the limit");
    }
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(), ::isupper)) {
        throw HttpError(HttpErrorKind::InvalidRequest, "invalid request method");
    }
    for (const HttpHeader& header : request.headers) {
        // A line break would end the header early and turn the rest into a header of its own; a
        // colon in the name would move the start of the value.
        std::string both = header.name + header.value;
        if (header.name.empty() || both.find_first_of("\r\n") != std::string::npos ||
            header.name.find(':') != std::string::npos) {
            throw HttpError(HttpErrorKind::InvalidRequest, "invalid request header");
        }
    }
    if (request.bearer_token.find_first_of("\r\n") != std::string::npos) {
        throw HttpError(HttpErrorKind::InvalidRequest, "invalid bearer token");
    }
}

/// Checks a redirect target and turns the request into the one that follows it.
void follow(HttpRequest& hop, const HopResult& answer, const std::string& first_origin, int redirects)
{
    // `redirects` counts the hop about to be taken, so a limit of 5 lets the fifth redirect
    // through and refuses the sixth.
    if (redirects > hop.max_redirects) {
        throw HttpError(HttpErrorKind::Redirect, "too many redirects");
    }
    std::string origin;
    try {
        origin = https_origin(answer.redirect_url);
    } catch (const HttpError&) {
        throw HttpError(HttpErrorKind::Redirect, "redirect to a non-https address refused");
    }
    if (!hop.bearer_token.empty() && origin != first_origin) {
        throw HttpError(HttpErrorKind::Redirect, "redirect to another origin refused while a bearer token is sent");
    }
    // A 303 turns a PUT into a GET without a body, while a 302 does so only for POST. With 307 and
    // 308 the method and body are sent again unchanged.
    if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && hop.method == "POST")) {
        hop.method = hop.method == "HEAD" ? "HEAD" : "GET";
        hop.body.clear();
    }
    hop.url = answer.redirect_url;
}

/// Runs the redirect chain; the sink only receives the final answer's body.
HopResult run_chain(const HttpRequest& request, const HttpsSettings& settings, const BodySink& sink)
{
    check_request(request);
    const std::string first_origin = https_origin(request.url);
    // Shared by all hops: with a timeout of 30 s and a first hop of 20 s, the next one has 10 s
    // left.
    auto deadline = std::chrono::steady_clock::now() + request.timeout;
    HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        if (request.cancel && request.cancel->cancelled()) {
            throw HttpError(HttpErrorKind::Cancelled, "request cancelled");
        }
        HopResult answer = run_hop(hop, hop.url, settings, deadline, sink);
        if (answer.redirect_url.empty() || request.max_redirects == 0) {
            return answer;
        }
        follow(hop, answer, first_origin, redirects + 1);
    }
}

} // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
        if (base::ascii_iequals(it->name, name)) {
            return it->value;
        }
    }
    return std::nullopt;
}

HttpsSettings HttpsSettings::from_environment(const EnvLookup& env)
{
    HttpsSettings settings;
    settings.ca_file = non_blank_env(env, "KARVO_CA_FILE").value_or("");
    return settings;
}

std::string https_origin(const std::string& url)
{
    UrlHandle parsed;
    // No flags are passed, so curl refuses a URL without a scheme instead of guessing one.
    if (parsed.url == nullptr || curl_url_set(parsed.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw HttpError(HttpErrorKind::InvalidRequest, "not an absolute https URL");
    }
    std::string scheme = lower(parsed.part(CURLUPART_SCHEME));
    std::string host = lower(parsed.part(CURLUPART_HOST));
    std::string port = parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme != "https" || host.empty()) {
        throw HttpError(HttpErrorKind::InvalidRequest, "not an absolute https URL");
    }
    return scheme + "://" + host + ":" + port;
}

CurlHttpsOpener::CurlHttpsOpener(HttpsSettings settings) : m_settings(std::move(settings)) {}

HttpResponse CurlHttpsOpener::send(const HttpRequest& request)
{
    HttpResponse response;
    BodySink sink;
    sink.memory = &response.body;
    HopResult answer = run_chain(request, m_settings, sink);
    response.status = answer.status;
    response.headers = std::move(answer.headers);
    response.final_url = std::move(answer.effective_url);
    return response;
}

DownloadResult CurlHttpsOpener::download(const HttpRequest& request, const std::filesystem::path& target)
{
    // Tells the handler below whether this call has touched the target; a failure before that must
    // leave an existing file alone.
    bool opened = false;
    BodySink sink;
    sink.file = &target;
    sink.file_opened = &opened;
    try {
        HopResult answer = run_chain(request, m_settings, sink);
        // For an answer that wrote no file the size is reported as 0, even if a body arrived and
        // was counted.
        if (!answer.file_written) {
            return {answer.status, std::move(answer.headers), std::move(answer.effective_url), 0, {}};
        }
        return {answer.status, std::move(answer.headers), std::move(answer.effective_url), answer.body_size,
                answer.sha256};
    } catch (const HttpError&) {
        // run_hop has returned by now and its stream is closed, so the file can be removed; the
        // error code keeps a failed removal from replacing the HttpError.
        std::error_code ignored;
        if (opened) {
            std::filesystem::remove(target, ignored);
        }
        throw;
    }
}

} // namespace zedo::platform
