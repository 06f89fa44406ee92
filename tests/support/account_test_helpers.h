#pragma once

// Small helpers shared by the account tests: queued answers for the scripted HTTPS opener, whole-file text
// reads and writes, catching the AuthClientError of a call, and the data protectors of a test's token vault.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/data_protection.h"
#include "services/accounts/auth_client_error.h"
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

/// The protector of a test's token vault: the current user's Windows data protection on Windows; elsewhere the
/// key-file protector with its key under `dir`, so that tests running in parallel never share a key.
inline std::shared_ptr<platform::DataProtector> test_data_protector(const std::filesystem::path& dir)
{
#ifdef _WIN32
    (void)dir;
    return platform::make_user_data_protector();
#else
    return std::make_shared<platform::KeyFileDataProtector>(dir / "key" / "k");
#endif
}

/// A protector whose every call fails with DataProtectionError. Elsewhere than on Windows it is the key-file
/// protector whose key path is the folder `dir` (its key can be neither read nor written); the current user's
/// Windows data protection cannot be put into such a state, so there a protector that refuses stands in for it.
inline std::shared_ptr<platform::DataProtector> failing_data_protector(const std::filesystem::path& dir)
{
#ifdef _WIN32
    (void)dir;
    class Refusing final : public platform::DataProtector {
    public:
        std::string protect(std::string_view) const override
        {
            throw platform::DataProtectionError("data protection is not available");
        }
        std::string unprotect(std::string_view) const override
        {
            throw platform::DataProtectionError("data protection is not available");
        }
    };
    return std::make_shared<Refusing>();
#else
    std::filesystem::create_directories(dir);
    return std::make_shared<platform::KeyFileDataProtector>(dir);
#endif
}

} // namespace zedo::testing
