/*
 * Wraps the routes of the HTTP server with request logging and simulated faults. before_route logs
 * the request, takes a matching fault, waits if asked, and then either answers itself or lets the
 * route run. Effects that need the finished body travel to after_route as marker headers on the
 * response. There tampering comes first, followed by truncation or else by padding and gzip.
 * install_fault_filter connects both hooks and adds fallback replies for empty errors and
 * exceptions.
 */
#include "fault_filter.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "http_json.h"

namespace zedo::dev_server {
namespace {

using httplib::Request;
using httplib::Response;

// The fault was already counted as used when before_route took it, and after_route sees only the
// request and the response, so the response itself has to carry what is left to do.
constexpr const char* kGzipMarker = "X-Dev-Fault-Gzip";
constexpr const char* kOversizeMarker = "X-Dev-Fault-Oversize";
constexpr const char* kTamperMarker = "X-Dev-Fault-Tamper";
constexpr const char* kTruncateMarker = "X-Dev-Fault-Truncate";

struct DefaultError {
    int status;
    const char* code;
    const char* message;
};

const DefaultError kDefaultErrors[] = {
    {401, "token_expired", "登录已过期，请重新登录"},
    {403, "forbidden", "没有访问权限"},
    {404, "not_found", "请求的资源不存在"},
    {409, "conflict", "数据已被修改，请刷新后重试"},
    {410, "gone", "该资源已失效"},
    {413, "payload_too_large", "请求内容过大"},
    {429, "rate_limited", "请求过于频繁，请稍后再试"},
};

std::string gzip(const std::string& data)
{
    z_stream stream{};
    // 15 selects the largest window, and adding 16 makes zlib write a gzip header and trailer
    // instead of its own format.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip init failed");
    }
    // The buffer is sized for the worst case because deflate is called only once: with too little
    // room it would not return Z_STREAM_END.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is read before deflateEnd releases the stream, and the result is checked after it,
    // so the failure path frees the stream too.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("gzip failed");
    }
    return out;
}

// A valid JSON success object of exactly `size` bytes, so that only the client's byte limit can refuse it.
std::string padded_json(std::size_t size)
{
    const std::string head = "{\"ok\":true,\"padding\":\"";
    const std::string tail = "\"}";
    // The frame takes 22 + 2 bytes, so a size of 64 gets 40 padding characters. A size below 24
    // would wrap around in this unsigned subtraction; fault_from_json accepts nothing under 64.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

void answer_status(const Fault& fault, Response& res)
{
    res.status = fault.status;
    if (fault.retry_after >= 0) {
        res.set_header("Retry-After", std::to_string(fault.retry_after));
    }
    if (!fault.body.empty()) {
        // The content type follows the first character: a body starting with a brace is sent as
        // JSON, anything else as HTML.
        res.set_content(fault.body, fault.body.front() == '{' ? kJsonType : "text/html; charset=utf-8");
        return;
    }
    // The table covers each status below 500 that allowed_status lets through, so only 5xx faults
    // reach the HTML page. A new status there needs a row here as well.
    for (const DefaultError& error : kDefaultErrors) {
        if (error.status == fault.status) {
            return send_error(res, fault.status, error.code, error.message);
        }
    }
    // Server errors come back as a proxy's HTML page, the shape a client meets when the service is down.
    const std::string status = std::to_string(fault.status);
    res.set_content("<html><head><title>" + status + "</title></head><body><h1>" + status +
                        " Bad Gateway</h1></body></html>",
                    "text/html; charset=utf-8");
}

httplib::Server::HandlerResponse before_route(ServerContext& ctx, const Request& req, Response& res)
{
    // Logging comes first, so refused control requests and requests answered by a fault are
    // recorded too.
    ctx.log.add(LoggedRequest{req.method, req.path, req.get_header_value("Host"), req.has_header("Authorization"),
                              req.get_header_value("Content-Type"), req.get_header_value("Accept"),
                              req.body.size()});
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Returning before the fault lookup means a fault on a control path can neither fire nor
    // be used up.
    if (req.path.rfind("/_dev/", 0) == 0) {
        if (!from_loopback(req)) {
            send_error(res, 403, "forbidden", "control endpoints answer only on the loopback address");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }
    std::optional<Fault> fault = ctx.faults.take(req.method, req.path);
    if (!fault) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    // The wait blocks the thread that serves this request. A fault with only a delay then falls
    // through to the real route.
    if (fault->delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
    }
    // The markers are set before the redirect and status branches return, so they change those
    // replies as well as the ones made by a route.
    if (fault->gzip) res.set_header(kGzipMarker, "1");
    if (fault->oversize > 0) res.set_header(kOversizeMarker, std::to_string(fault->oversize));
    if (fault->tamper) res.set_header(kTamperMarker, "1");
    if (fault->truncate >= 0) res.set_header(kTruncateMarker, std::to_string(fault->truncate));
    if (fault->redirect) {
        // The same server under its other name: a different origin for the client, so it must drop the bearer.
        res.status = 307;
        // A 307 keeps the method and body, and req.target still holds the query string. A redirect
        // wins when the fault also has a status.
        res.set_header("Location", "https://localhost:" + std::to_string(ctx.port) + req.target);
        return httplib::Server::HandlerResponse::Handled;
    }
    if (fault->status != 0) {
        answer_status(*fault, res);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// A signed reply gets one changed signature character, so it still parses but no longer verifies; any other
// body gets one flipped bit in its middle.
void tamper(std::string& body)
{
    // Both spacings that JSON writers commonly use after the colon are tried, and only the first
    // match is changed.
    for (const char* marker : {"\"signature\": \"", "\"signature\":\""}) {
        const std::size_t at = body.find(marker);
        if (at != std::string::npos && at + std::strlen(marker) < body.size()) {
            char& c = body[at + std::strlen(marker)];
            // The replacement always differs from the original: 'A' becomes 'B' and any other
            // character becomes 'A'.
            c = c == 'A' ? 'B' : 'A';
            return;
        }
    }
    if (!body.empty()) {
        // A body of 10 bytes has byte 5 changed, for example from 'x' (0x78) to 'y' (0x79); the
        // length stays the same.
        body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 1);
    }
}

// The full length is declared but only the first bytes are sent; the provider then fails, which makes the
// server drop the connection, so the client meets an incomplete body at once.
void truncate(Response& res)
{
    // The limit is capped at the body size. With 100 bytes and a limit of 30, the provider sends
    // 30 bytes at offset 0 and fails when asked for offset 30, while Content-Length still says
    // 100.
    const std::size_t keep = std::min<std::size_t>(std::stoull(res.get_header_value(kTruncateMarker)), res.body.size());
    res.headers.erase(kTruncateMarker);
    res.headers.erase("Content-Length");
    // The provider runs after this function has returned, so it shares ownership of the body
    // instead of pointing into the response.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    res.set_content_provider(body->size(), type.c_str(),
                             [body, keep](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 if (offset >= keep) {
                                     return false;
                                 }
                                 sink.write(body->data() + offset, std::min(length, keep - offset));
                                 return true;
                             });
    res.set_header("Content-Length", std::to_string(body->size()));
}

// Runs after the HTTP library has set Content-Length, so a changed body sets it again.
void after_route(const Request&, Response& res)
{
    if (res.has_header(kTamperMarker)) {
        res.headers.erase(kTamperMarker);
        // Tampering never changes the length, so Content-Length can stay as it is.
        tamper(res.body);
    }
    if (res.has_header(kTruncateMarker)) {
        return truncate(res);
    }
    const bool changed = res.has_header(kOversizeMarker) || res.has_header(kGzipMarker);
    if (res.has_header(kOversizeMarker)) {
        // An oversized reply must look like a success, so it replaces the status as well as the
        // body.
        res.status = 200;
        res.body = padded_json(std::stoul(res.get_header_value(kOversizeMarker)));
        res.headers.erase(kOversizeMarker);
    }
    // Compression follows the padding, so with both faults the padded object is what gets
    // compressed.
    if (res.has_header(kGzipMarker)) {
        res.body = gzip(res.body);
        res.set_header("Content-Encoding", "gzip");
        res.headers.erase(kGzipMarker);
    }
    if (changed) {
        // set_header adds another value instead of replacing one, so the old length has to be
        // erased first.
        res.headers.erase("Content-Length");
        res.set_header("Content-Length", std::to_string(res.body.size()));
    }
}

} // namespace

void install_fault_filter(httplib::Server& server, ServerContext& ctx)
{
    server.set_pre_routing_handler([&ctx](const Request& req, Response& res) { return before_route(ctx, req, res); });
    server.set_post_routing_handler(after_route);
    server.set_error_handler([](const Request&, Response& res) {
        // Replies that already have a body, from a route or from answer_status, are left as they
        // are.
        if (res.body.empty()) {
            send_error(res, res.status, "not_found", "请求的资源不存在");
        }
    });
    // An exception that escapes a route becomes a fixed 500 reply, and its text is not passed to
    // the client.
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
        send_error(res, 500, "server_error", "服务暂时不可用，请稍后重试");
    });
}

} // namespace zedo::dev_server
