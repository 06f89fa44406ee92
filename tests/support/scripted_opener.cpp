/*
 * Both send and download get their reply from next, which records the request, then throws the
 * oldest queued failure or enforces the size limits around the scripted answer. Only download
 * touches the disk.
 */
#include "support/scripted_opener.h"

#include "base/hash.h"

#include <fstream>

namespace zedo::testing {

using platform::HttpError;
using platform::HttpErrorKind;

void ScriptedHttpsOpener::fail_next(HttpErrorKind kind, std::string message)
{
    m_failures.emplace_back(kind, message);
}

ScriptedHttpsOpener::Reply ScriptedHttpsOpener::next(const platform::HttpRequest& request)
{
    // Recorded first, so calls that end in an exception are counted too.
    requests.push_back(request);
    if (!m_failures.empty()) {
        // Copied out because pop_front destroys the queued element.
        HttpError failure = m_failures.front();
        m_failures.pop_front();
        throw failure;
    }
    // A body of exactly the limit passes; one byte more throws before the answer function is
    // called.
    if (request.body.size() > request.max_request_bytes) {
        throw HttpError(HttpErrorKind::RequestTooLarge, "request body exceeds the limit");
    }
    Reply reply = answer ? answer(request) : Reply{404, {}, {}};
    if (reply.body.size() > request.max_response_bytes) {
        throw HttpError(HttpErrorKind::ResponseTooLarge, "response body exceeds the limit");
    }
    return reply;
}

platform::HttpResponse ScriptedHttpsOpener::send(const platform::HttpRequest& request)
{
    Reply reply = next(request);
    return {reply.status, std::move(reply.headers), std::move(reply.body), request.url};
}

platform::DownloadResult ScriptedHttpsOpener::download(const platform::HttpRequest& request,
                                                       const std::filesystem::path& target)
{
    Reply reply = next(request);
    // Integer division maps 200 to 299 onto 2. Any other status returns with size 0 and no hash,
    // leaving an existing target untouched.
    if (reply.status / 100 != 2) {
        return {reply.status, std::move(reply.headers), request.url, 0, {}};
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
    // A target that could not be opened also shows up here, as the stream is then already in a
    // failed state.
    if (!out) {
        throw HttpError(HttpErrorKind::File, "cannot write " + target.string());
    }
    return {reply.status, std::move(reply.headers), request.url, reply.body.size(), base::sha256_hex(reply.body)};
}

} // namespace zedo::testing
