#pragma once

// An HttpsOpener for unit tests: it answers from a script and records every request, so a client's requests,
// headers and error handling can be checked without a network.
//
//     auto opener = std::make_shared<zedo::testing::FakeHttpsOpener>();
//     opener->reply(200, R"({"ok": true})");
//     opener->fail(zedo::platform::HttpErrorKind::Timeout);
//     ... client calls ...; opener->requests()[0].url ...

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/https_client.h"

namespace zedo::testing {

class FakeHttpsOpener final : public platform::HttpsOpener {
public:
    /// Queues an answer with this status and body.
    void reply(long status, std::string body, std::vector<platform::HttpHeader> headers = {})
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back([status, body = std::move(body), headers = std::move(headers)](const platform::HttpRequest& r) {
            platform::HttpResponse response;
            response.status = status;
            response.body = body;
            response.headers = headers;
            response.final_url = r.url;
            return response;
        });
    }

    /// Queues a failure of the request itself.
    void fail(platform::HttpErrorKind kind, std::string message = "simulated failure")
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back([kind, message = std::move(message)](const platform::HttpRequest&) -> platform::HttpResponse {
            throw platform::HttpError(kind, message);
        });
    }

    platform::HttpResponse send(const platform::HttpRequest& request) override
    {
        std::function<platform::HttpResponse(const platform::HttpRequest&)> step;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            if (m_script.empty()) {
                throw std::logic_error("FakeHttpsOpener: no scripted answer for " + request.url);
            }
            step = std::move(m_script.front());
            m_script.pop_front();
        }
        return step(request);
    }

    platform::DownloadResult download(const platform::HttpRequest& request, const std::filesystem::path&) override
    {
        throw std::logic_error("FakeHttpsOpener: download not scripted for " + request.url);
    }

    /// Every request sent so far, oldest first.
    std::vector<platform::HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    /// The value of a request header, or empty text when it was not sent.
    static std::string header(const platform::HttpRequest& request, const std::string& name)
    {
        for (const platform::HttpHeader& h : request.headers) {
            if (h.name == name) return h.value;
        }
        return {};
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<platform::HttpResponse(const platform::HttpRequest&)>> m_script;
    std::vector<platform::HttpRequest> m_requests;
};

} // namespace zedo::testing
