/*
 * Sends JSON requests to the sync service and turns each reply into either the envelope's data or
 * a typed error. A request passes through send, which builds it, maps transport failures and
 * expands gzip, but returns the reply whatever its HTTP status. The caller then judges the status,
 * with raise_for_status choosing the error, and json_data unwraps a successful body. authenticate
 * stores the guest token in the settings, where send reads it for later requests, so a token must
 * be given or obtained before request_json is first called.
 */
#include "services/sync/sync_client.h"

#include <algorithm>

#include "base/json.h"
#include "base/text.h"
#include "formats/inflate.h"
#include "services/sync_config.h"

namespace zedo::services::sync {
namespace {

using base::Value;
using platform::HttpError;
using platform::HttpErrorKind;

constexpr const char* kSyncNetwork = "sync network unavailable: ";
constexpr const char* kAssetNetwork = "asset network unavailable: ";
// A whole exchange may run this long as long as data keeps arriving; the stall check ends it earlier.
constexpr std::chrono::minutes kWholeRequestLimit{30};

// Redirects count as failures too; raise_for_status turns a 3xx reply into ProtocolError.
bool is_success(long status)
{
    return status >= 200 && status < 300;
}

// Writes no spaces and keeps non-ASCII text as UTF-8, matching the charset that send declares. NaN
// and infinity are not permitted, as JSON has no form for them.
std::string compact_json(const Value& value)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    style.item_separator = ",";
    style.key_separator = ":";
    style.allow_nan = false;
    return base::json::dumps(value, style);
}

// Expands a gzip body, stopping as soon as it passes `limit`.
std::string gunzip_bounded(std::string_view compressed, std::int64_t limit)
{
    formats::Inflater inflater(formats::Inflater::Format::gzip);
    std::string out;
    std::string chunk(formats::INFLATE_CHUNK, '\0');
    while (!inflater.finished()) {
        const formats::Inflater::Step step = inflater.step(compressed, chunk.data(), chunk.size());
        compressed.remove_prefix(step.consumed);
        out.append(chunk.data(), step.produced);
        // Checked after every chunk, so a small body that expands enormously is stopped with at
        // most one chunk held beyond the limit.
        if (static_cast<std::int64_t>(out.size()) > limit) {
            throw ResponseTooLargeError("expanded sync response exceeded the size limit");
        }
        // A step that neither reads nor writes means the input ran out before the end of the
        // stream; without this test the loop would never end.
        if (step.consumed == 0 && step.produced == 0 && !step.finished) {
            throw ProtocolError("invalid gzip response: the stream ends early");
        }
    }
    return out;
}

// Stops a transfer that has received nothing for `pause`, like a socket time-out would.
std::function<bool(std::uint64_t)> stall_guard(std::chrono::seconds pause)
{
    // Held through a shared pointer because a std::function can be copied, and all copies must see
    // the same last count and time. The clock starts when the guard is made, so waiting for the
    // first byte counts as a pause as well.
    auto last = std::make_shared<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>>(
        0, std::chrono::steady_clock::now());
    // Returns true to go on. Only a changed byte count restarts the clock: with a pause of 15 s,
    // data arriving every 10 s continues, while 15 s without a new byte gives false.
    return [last, pause](std::uint64_t received) {
        const auto now = std::chrono::steady_clock::now();
        if (received != last->first) {
            *last = {received, now};
        }
        return now - last->second < pause;
    };
}

std::int64_t retry_after_seconds(const platform::HttpResponse& response)
{
    const std::optional<std::string> header = response.header("Retry-After");
    const std::optional<std::int64_t> seconds = header ? contract_integer(Value(*header)) : std::nullopt;
    // A missing, unreadable or negative value becomes 0, so callers never get a negative wait.
    return std::max<std::int64_t>(0, seconds.value_or(0));
}

// Takes code and message from a JSON body where it can. A body that does not parse leaves the
// value null and is handled like any non-map: code 0 and the fallback text. For example, status
// 422 with code 7 and an empty message keeps the 7 but reports "sync API rejected the request
// (422)".
[[noreturn]] void raise_rejected(const platform::HttpResponse& response)
{
    const std::string fallback = "sync API rejected the request (" + std::to_string(response.status) + ")";
    Value body;
    try {
        body = base::json::parse(response.body);
    } catch (const base::ValueError&) {
    }
    if (!body.is_map()) {
        throw ApiRequestError(response.status, 0, fallback);
    }
    const Value* code = body.get("code");
    const Value* message = body.get("message");
    const std::string text = message != nullptr && message->is_text() ? message->as_text() : std::string();
    throw ApiRequestError(response.status, code != nullptr ? contract_integer(*code).value_or(0) : 0,
                          text.empty() ? fallback : text);
}

} // namespace

void raise_for_status(const platform::HttpResponse& response)
{
    const long status = response.status;
    // These statuses have error types of their own and must be picked out before the general 4xx
    // test below, which would otherwise report them as ApiRequestError.
    switch (status) {
    case 401: throw AuthenticationError("sync authentication expired");
    case 410: throw CursorExpiredError("sync cursor expired");
    case 413: throw ResponseTooLargeError("sync request or response is too large");
    case 429: throw RateLimitedError("sync API rate limited", retry_after_seconds(response));
    default: break;
    }
    if (status >= 500 && status <= 599) {
        throw ServiceUnavailableError("sync service unavailable (" + std::to_string(status) + ")");
    }
    if (status >= 400 && status <= 499) {
        raise_rejected(response);
    }
    // Reached by whatever is neither 4xx nor 5xx. A 2xx status would end here too, so callers must
    // test for success first.
    throw ProtocolError("sync API returned HTTP " + std::to_string(status));
}

SyncClient::SyncClient(SyncClientSettings settings) : m_settings(std::move(settings))
{
    m_settings.base_url = m_settings.base_url.empty() ? api_base_url() : normalize_api_base_url(m_settings.base_url);
    // The length is counted in code points, not bytes, and both ends of the range are accepted.
    const std::size_t length = base::code_point_length(m_settings.device_id);
    if (length < 24 || length > 128) {
        throw base::ValueError("device_id must contain 24 to 128 characters");
    }
    m_settings.timeout = std::max(1, m_settings.timeout);
    // Values below 1 are raised to 1. send converts this limit to an unsigned size, where a
    // negative number would turn into a huge one.
    m_settings.max_response_bytes = std::max<std::int64_t>(1, m_settings.max_response_bytes);
    if (!m_settings.opener) {
        m_settings.opener = std::make_shared<platform::CurlHttpsOpener>();
    }
}

// Does not look at the HTTP status: the reply is returned for any status, with its body already
// expanded, so that error bodies can be parsed as well.
platform::HttpResponse SyncClient::send(std::string_view method, std::string_view path,
                                        const std::optional<Value>& body, bool authenticated, bool asset) const
{
    // Only a path is accepted, never a full address, so the request and its bearer token go to the
    // configured base address.
    if (path.empty() || path.front() != '/' || path.find("://") != std::string_view::npos) {
        throw base::ValueError("sync path must be an absolute API path");
    }
    platform::HttpRequest request;
    request.method = base::to_upper(method);
    // The leading slash is dropped because the path is appended directly to the base address:
    // "/app/auth/guest" adds "app/auth/guest".
    request.url = m_settings.base_url + std::string(path.substr(1));
    request.headers.push_back({"Accept", asset ? "application/octet-stream,image/*" : "application/json"});
    if (!asset) {
        request.headers.push_back({"Accept-Encoding", "gzip"});
    }
    if (body) {
        request.body = compact_json(*body);
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
    }
    if (authenticated) {
        // Fails before anything is sent. request_json does not authenticate on this error, since
        // it only reacts to a 401 reply.
        if (m_settings.token.empty()) {
            throw AuthenticationError("sync token is missing");
        }
        request.bearer_token = m_settings.token;
    }
    // The body is expanded here rather than by the transport, so that both the bytes on the wire and the
    // expanded bytes are held to the limit.
    request.accept_gzip = false;
    request.max_response_bytes = static_cast<std::size_t>(m_settings.max_response_bytes);
    request.connect_timeout = std::chrono::seconds(m_settings.timeout);
    request.timeout = kWholeRequestLimit;
    request.on_progress = stall_guard(std::chrono::seconds(m_settings.timeout));
    request.cancel = m_settings.cancel;
    platform::HttpResponse response;
    try {
        response = m_settings.opener->send(request);
    } catch (const HttpError& error) {
        if (error.kind() == HttpErrorKind::ResponseTooLarge) {
            throw ResponseTooLargeError(asset ? "asset exceeded the size limit"
                                              : "sync API response exceeded the size limit");
        }
        if (error.kind() == HttpErrorKind::RequestTooLarge) {
            throw ResponseTooLargeError("sync request or response is too large");
        }
        // All other transport failures, a stalled or cancelled transfer included, become
        // NetworkError, with a prefix telling API calls from asset downloads.
        throw NetworkError((asset ? kAssetNetwork : kSyncNetwork) + std::string(error.what()));
    }
    const std::optional<std::string> encoding = response.header("Content-Encoding");
    // Asset bodies are left as received; gzip is not requested for them either.
    if (!asset && encoding && base::ascii_iequals(base::ascii_trim(*encoding), "gzip")) {
        try {
            response.body = gunzip_bounded(response.body, m_settings.max_response_bytes);
        } catch (const formats::InflateError& error) {
            // Only decoder errors are translated here. The size and early-end errors that
            // gunzip_bounded throws itself already have their final type and pass through.
            throw ProtocolError(std::string("invalid gzip response: ") + error.what());
        }
    }
    return response;
}

// Expects a reply whose status was already found successful. Parsing and unwrapping are guarded
// separately so that the message tells malformed JSON from a refused envelope.
Value SyncClient::json_data(const platform::HttpResponse& response) const
{
    Value parsed;
    try {
        parsed = base::json::parse(response.body);
    } catch (const base::ValueError& error) {
        throw ProtocolError(std::string("sync API returned malformed JSON: ") + error.what());
    }
    try {
        return unwrap_api_envelope(parsed);
    } catch (const base::ValueError& error) {
        throw ProtocolError(std::string("sync API envelope failed: ") + error.what());
    }
}

// Sent without a bearer token, so it works both before the first sign-in and after a token has
// expired.
Value SyncClient::authenticate()
{
    const Value body(base::Map{{"device_id", m_settings.device_id}, {"platform", "windows"}});
    const platform::HttpResponse response = send("POST", "/app/auth/guest", body, false, false);
    // Handled ahead of raise_for_status, which would call it an expired sign-in; here a 401 means
    // that the device itself was refused.
    if (response.status == 401) {
        throw AuthenticationError("sync authentication was rejected");
    }
    if (!is_success(response.status)) {
        raise_for_status(response);
    }
    const Value data = json_data(response);
    const Value* token = data.is_map() ? data.get("token") : nullptr;
    if (token == nullptr || !token->is_text() || token->as_text().empty()) {
        throw ProtocolError("authentication response did not contain a token");
    }
    // Stored only after the whole reply has been checked, so a failed attempt leaves the previous
    // token and open id in place. A reply without a text "openid" clears the old one.
    m_settings.token = token->as_text();
    const Value* open_id = data.get("openid");
    m_open_id = open_id != nullptr && open_id->is_text() ? open_id->as_text() : std::string();
    return data;
}

Value SyncClient::request_json(std::string_view method, std::string_view path, const std::optional<Value>& body,
                               bool retry_auth)
{
    const platform::HttpResponse response = send(method, path, body, true, false);
    // The repeat passes false for retry_auth, which limits the recursion to one round: a second
    // 401 goes to raise_for_status and ends as AuthenticationError. If authenticate itself throws,
    // that error reaches the caller and the request is not repeated.
    if (response.status == 401 && retry_auth) {
        authenticate();
        return request_json(method, path, body, false);
    }
    if (!is_success(response.status)) {
        raise_for_status(response);
    }
    return json_data(response);
}

} // namespace zedo::services::sync
