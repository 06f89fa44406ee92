#pragma once

// Small helpers shared by the account tests: queued answers for the scripted HTTPS opener, whole-file text
// reads and writes, and catching the AuthClientError of a call.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "services/auth_client_error.h"
#include "support/scripted_opener.h"

namespace zedo::testing {

/// Answers the opener's requests from a queue, oldest first; a request with nothing queued gets 599.
class ReplyQueue {
public:
    explicit ReplyQueue(ScriptedHttpsOpener& opener)
    {
        opener.answer = [this](const platform::HttpRequest&) {
            if (m_replies.empty()) {
                return ScriptedHttpsOpener::Reply{599, {}, "nothing queued"};
            }
            ScriptedHttpsOpener::Reply next = std::move(m_replies.front());
            m_replies.pop_front();
            return next;
        };
    }

    void push(long status, std::string body) { m_replies.push_back({status, {}, std::move(body)}); }

private:
    std::deque<ScriptedHttpsOpener::Reply> m_replies;
};

/// The value of a request header, or empty text when it was not sent.
inline std::string header_of(const platform::HttpRequest& request, const std::string& name)
{
    for (const platform::HttpHeader& header : request.headers) {
        if (header.name == name) return header.value;
    }
    return {};
}

inline std::string read_file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// Runs `call` and gives the AuthClientError it raised; a call that raises none fails the test.
inline services::AuthClientError auth_error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const services::AuthClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no AuthClientError";
    return services::AuthClientError("none", "none");
}

} // namespace zedo::testing
