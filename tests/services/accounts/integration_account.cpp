// The account client, the sign-in flow, the token store and the session restore against the running local
// stand-in server (a real TLS server on 127.0.0.1 with a certificate authority made for this run).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "base/json.h"
#include "platform/data_protection.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/login_flow.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/account_session.h"
#include "shell/signed_in_state.h"
#include "support/account_test_helpers.h"
#include "support/dev_server_process.h"

namespace zedo::services {
namespace {

using base::Value;

// The test server accepts this fixed code for sign-in and for a password reset, so no test has to
// get it from the send reply.
constexpr const char* kSmsCode = "246810";

Value map_of(std::initializer_list<base::MapEntry> entries)
{
    return Value(base::Map(entries));
}

// A view with the sign-in dialog's queue: the flow's worker hands completions in, the test drains them.
struct QueuedView : LoginView {
    // Guards the queue, which the worker fills and the test empties. The events and the reply are
    // used without it, so view calls must come on the test's thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> queue;
    std::vector<std::string> events;
    // Stays empty until a sign-in succeeds, so a test can tell success from silence.
    std::optional<Value> reply;

    void render_state(const LoginState& state) override { events.push_back("state:" + state.name); }
    void show_error(const std::string& message) override { events.push_back("error:" + message); }
    void login_succeeded(const Value& value) override { reply = value; }

    // The returned function keeps a pointer to this view, so the view must outlive the flow; the
    // tests declare it first.
    LoginScheduler scheduler()
    {
        return [this](std::function<void()> callable) {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(callable));
            changed.notify_all();
        };
    }

    // Waits for the one completion of the running request and runs it on this (the "window") thread.
    void drain_one()
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a completion queued before the wait began. After 20 seconds
        // without one the test fails instead of hanging.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return !queue.empty(); }));
        auto callable = std::move(queue.front());
        queue.erase(queue.begin());
        // The mutex is not recursive. A completion that scheduled another one while it was held
        // would block itself, so it is released before the call.
        lock.unlock();
        callable();
    }
};

class AccountIntegration : public ::testing::Test {
protected:
    // Declared before the client, whose initializer asks it for the address and the opener. Each
    // test gets a new fixture, so faults and accounts do not carry over.
    testing::DevServerProcess server;
    std::shared_ptr<DesktopAuthClient> client =
        std::make_shared<DesktopAuthClient>(server.base_url(), server.opener());

    // The code has to be requested before it can be used. The reply holds the token and the user.
    Value sign_in_by_sms(const std::string& phone)
    {
        client->send_sms(phone);
        return client->sms_login(phone, kSmsCode);
    }
};

TEST_F(AccountIntegration, SmsSignInThroughTheFlow)
{
    QueuedView view;
    LoginFlow flow(client, view, view.scheduler());
    // True says only that the request was started; its outcome arrives with drain_one. The blanks
    // around the number must not matter.
    ASSERT_TRUE(flow.send_code(" 13812345678 "));
    view.drain_one();
    EXPECT_EQ(flow.state(), (LoginState{"code_countdown", 60}));
    ASSERT_TRUE(flow.sms_login("13812345678", kSmsCode));
    view.drain_one();
    EXPECT_EQ(flow.state().name, "success");
    ASSERT_TRUE(view.reply);
    const Value* token = view.reply->get("token");
    ASSERT_TRUE(token && token->is_text() && !token->as_text().empty());
    EXPECT_EQ(view.reply->get("user")->get("phone")->as_text(), "13812345678");
    // Asking the server with the new token proves that it is valid there and not merely present in
    // the reply.
    EXPECT_EQ(client->get_me(token->as_text()).get("user")->get("phone")->as_text(), "13812345678");
}

TEST_F(AccountIntegration, SendReplyNeverCarriesTheDevCode)
{
    const Value reply = client->send_sms("13812345679");
    // The whole reply is compared as text, so an additional key of any name fails the test.
    EXPECT_EQ(base::json::dumps_canonical(reply), R"({"ok":true,"retryAfter":60})");
}

TEST_F(AccountIntegration, WrongCodeShowsTheServersMessageAndKeepsTheCountdown)
{
    QueuedView view;
    LoginFlow flow(client, view, view.scheduler());
    ASSERT_TRUE(flow.send_code("13812345678"));
    view.drain_one();
    // One tick takes the countdown from 60 to 59. The rejected code must then leave it at 59,
    // neither restarted nor back at idle.
    flow.tick_countdown();
    ASSERT_TRUE(flow.sms_login("13812345678", "000000"));
    view.drain_one();
    EXPECT_EQ(flow.state(), (LoginState{"code_countdown", 59}));
    EXPECT_EQ(view.events.back(), "error:验证码错误或已过期");
    // The same rejection without the flow, which shows the error code and status that the view
    // does not receive.
    const AuthClientError error = testing::auth_error_of([&] { client->sms_login("13812345678", "111111"); });
    EXPECT_EQ(error.code(), "invalid_code");
    EXPECT_EQ(error.status(), 400);
}

TEST_F(AccountIntegration, PasswordSetSignInAndReset)
{
    const std::string token = sign_in_by_sms("13912345678").get("token")->as_text();
    client->set_password(token, "abcd1234");
    EXPECT_EQ(client->password_login("13912345678", "abcd1234").get("user")->get("phone")->as_text(),
              "13912345678");
    EXPECT_EQ(testing::auth_error_of([&] { client->password_login("13912345678", "wrong999"); }).code(), "invalid_credentials");
    // The reset asks for a code under its own purpose; the earlier sign-in code was sent without
    // one.
    client->send_sms("13912345678", "reset_password");
    client->reset_password("13912345678", kSmsCode, "efgh5678");
    EXPECT_NO_THROW(client->password_login("13912345678", "efgh5678"));
    // The token was issued before the reset and is still expected to work after it.
    EXPECT_EQ(client->update_profile(token, "小明").get("user")->get("nickname")->as_text(), "小明");
}

TEST_F(AccountIntegration, RateLimitShowsTheServersMessage)
{
    server.set_fault(map_of({{"path", "/api/client/auth/sms/send"}, {"status", 429}, {"retry_after", 30}}));
    QueuedView view;
    LoginFlow flow(client, view, view.scheduler());
    ASSERT_TRUE(flow.send_code("13812345678"));
    view.drain_one();
    // No code was sent, so no countdown starts and the user may ask again.
    EXPECT_EQ(flow.state().name, "idle");
    EXPECT_EQ(view.events.back(), "error:请求过于频繁，请稍后再试");
    // The fault names no number of times, so it also meets this second request.
    const AuthClientError error = testing::auth_error_of([&] { client->send_sms("13812345678"); });
    EXPECT_EQ(error.code(), "rate_limited");
    EXPECT_EQ(error.status(), 429);
}

TEST_F(AccountIntegration, ServerFaultsBecomeTheClientsErrors)
{
    const std::string token = sign_in_by_sms("13712345678").get("token")->as_text();
    struct Case {
        Value fault;
        std::string code;
        // Empty where the client gives up on the answer itself, as with an oversized body or a
        // refused redirect; otherwise the HTTP status.
        std::optional<int> status;
    };
    const Case cases[] = {
        {map_of({{"path", "/api/client/me"}, {"status", 502}}), "server_error", 502},
        {map_of({{"path", "/api/client/me"}, {"status", 403}}), "forbidden", 403},
        {map_of({{"path", "/api/client/me"}, {"oversize", 2 << 20}}), "network_error", std::nullopt},
        // A redirect to the other host name with a bearer token is refused before the token travels.
        {map_of({{"path", "/api/client/me"}, {"redirect", true}}), "network_error", std::nullopt},
    };
    for (const Case& c : cases) {
        server.set_fault(c.fault);
        const AuthClientError error = testing::auth_error_of([&] { client->get_me(token); });
        EXPECT_EQ(error.code(), c.code) << base::json::dumps_canonical(c.fault);
        EXPECT_EQ(error.status(), c.status);
        // Removed after each case so that the next one meets only its own fault.
        server.clear_faults();
    }
    const Value log = server.requests();
    for (const Value& entry : log.items()) {
        // The prefix test finds requests that went to the other host name; none of them may carry
        // an authorization header.
        EXPECT_FALSE(entry.get("host")->as_text().rfind("localhost", 0) == 0 && entry.get("authorization")->as_bool());
    }
    server.set_fault(map_of({{"path", "/api/client/me"}, {"gzip", true}}));
    // The compressed reply must read like a plain one, so the client has to unpack it.
    EXPECT_EQ(client->get_me(token).get("user")->get("phone")->as_text(), "13712345678");
    // Without a token the redirect to the other name is followed.
    server.set_fault(map_of({{"path", "/api/client/auth/sms/send"}, {"redirect", true}, {"times", 1}}));
    EXPECT_NO_THROW(client->send_sms("13712345670"));
    const Value after = server.requests();
    // The log's last entry is the request for the log itself, so the followed redirect is the one
    // before it.
    const Value& followed = after.items().at(after.items().size() - 2);
    EXPECT_EQ(followed.get("host")->as_text().rfind("localhost:", 0), 0u);
    EXPECT_EQ(followed.get("path")->as_text(), "/api/client/auth/sms/send");
}

TEST_F(AccountIntegration, SlowServerTimesOutAsNetworkError)
{
    server.set_fault(map_of({{"path", "/api/client/me"}, {"delay_ms", 3000}}));
    // A client of its own with a limit of 500 ms, far below the server's delay of 3000 ms. The
    // token's value plays no part.
    DesktopAuthClient impatient(server.base_url(), server.opener(), std::chrono::milliseconds(500));
    const auto started = std::chrono::steady_clock::now();
    const AuthClientError error = testing::auth_error_of([&] { impatient.get_me("t"); });
    EXPECT_EQ(error.code(), "network_error");
    EXPECT_EQ(error.message(), NETWORK_MESSAGE);
    // Below the delay, so passing means the client gave up by itself and did not wait for the late
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

// Adds the stored side of a session: the encrypted token file and the remembered user, both in a
// temporary folder. The folder is declared first because the initializers of the others build
// their paths from it.
class SessionIntegration : public AccountIntegration {
protected:
    testing::TempDir dir;
#ifdef _WIN32
    TokenVault vault{dir / "auth_session.dat",
                     std::shared_ptr<platform::DataProtector>(platform::make_user_data_protector())};
#else
    TokenVault vault{dir / "auth_session.dat", std::make_shared<platform::KeyFileDataProtector>(dir / "key" / "k")};
#endif
    shell::SignedInState state{dir / "user_accounts.json"};

    void sign_in_and_remember(const std::string& phone)
    {
        shell::store_successful_sign_in(sign_in_by_sms(phone), true, vault, state);
        // With the token gone from memory, a restore can take it only from the vault.
        state.clear_current_bearer_token();  // as after a restart
    }
};

TEST_F(SessionIntegration, TokenFileRoundTripRestoresTheSession)
{
    sign_in_and_remember("13812345678");
    const auto user = shell::restore_authenticated_session(*client, vault, state);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phone, "13812345678");
    EXPECT_TRUE(state.current_bearer_token_is_verified());
}

TEST_F(SessionIntegration, ExpiredTokenRequiresSigningInAgain)
{
    sign_in_and_remember("13812345678");
    server.expire_tokens("13812345678");
    EXPECT_FALSE(shell::restore_authenticated_session(*client, vault, state));
    // A token the server refuses is removed everywhere: the file, the token in memory and the
    // current user.
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_FALSE(state.get_current_user());
}

TEST_F(SessionIntegration, TamperedTokenFileIsDeleted)
{
    sign_in_and_remember("13812345678");
    std::string content;
    std::getline(std::ifstream(vault.path()), content);
    // Picks a letter that differs from the present one: Q becomes R, anything else becomes Q. A
    // fixed letter could leave the file unchanged.
    content[content.size() / 2] = content[content.size() / 2] == 'Q' ? 'R' : 'Q';
    std::ofstream(vault.path(), std::ios::binary | std::ios::trunc) << content;
    // This call is logged too and is part of the count, so the second call alone raises it by 1.
    const std::size_t requests_before = server.requests().items().size();
    EXPECT_FALSE(shell::restore_authenticated_session(*client, vault, state));
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
    // Only the log request itself reached the server: a damaged file is never sent as a token.
    EXPECT_EQ(server.requests().items().size(), requests_before + 1);
}

TEST_F(SessionIntegration, ServerDownShowsTheOfflineMessageAndKeepsTheCachedUser)
{
    sign_in_and_remember("13812345678");
    server.stop();
    const auto user = shell::restore_authenticated_session(*client, vault, state);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phone, "13812345678");
    // Unlike a refused token, one that could not be checked is kept, but it stays marked as
    // unverified.
    EXPECT_TRUE(state.get_current_bearer_token());
    EXPECT_FALSE(state.current_bearer_token_is_verified());

    QueuedView view;
    LoginFlow flow(client, view, view.scheduler());
    // Still true with the server down: the request starts, and the failure comes with its
    // completion.
    ASSERT_TRUE(flow.send_code("13812345678"));
    view.drain_one();
    EXPECT_EQ(view.events.back(), "error:" + std::string(NETWORK_MESSAGE));
    EXPECT_EQ(flow.state().name, "idle");
}

} // namespace
} // namespace zedo::services
