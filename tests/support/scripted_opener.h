#pragma once

// An HttpsOpener for service tests: it records every request and answers from a script, so a test can hand
// out exact bytes (truncated bodies, flipped bits, wrong hashes) or fail a call with a chosen HttpError.
//
//     ScriptedHttpsOpener opener;
//     opener.answer = [](const HttpRequest& req) {
//         return ScriptedHttpsOpener::Reply{200, {{"Content-Type", "application/json"}}, "{\"ok\":true}"};
//     };
//     opener.fail_next(HttpErrorKind::Timeout);   // the next call fails, later ones use `answer`

#include "platform/https_client.h"

#include <deque>
#include <functional>

namespace zedo::testing {

class ScriptedHttpsOpener : public platform::HttpsOpener {
public:
    struct Reply {
        long status = 200;
        std::vector<platform::HttpHeader> headers;
        std::string body;
    };

    /// Answers every request that no queued failure takes; the default answers 404.
    std::function<Reply(const platform::HttpRequest&)> answer;
    /// Every request, in call order.
    std::vector<platform::HttpRequest> requests;

    /// The next call fails with this error instead of answering.
    void fail_next(platform::HttpErrorKind kind, std::string message = "scripted failure");

    /// Applies the request's response limit like the real client (ResponseTooLarge).
    platform::HttpResponse send(const platform::HttpRequest& request) override;
    /// Writes a 2xx body to the target and reports its SHA-256, like the real client.
    platform::DownloadResult download(const platform::HttpRequest& request,
                                      const std::filesystem::path& target) override;

private:
    Reply next(const platform::HttpRequest& request);
    std::deque<platform::HttpError> m_failures;
};

} // namespace zedo::testing
