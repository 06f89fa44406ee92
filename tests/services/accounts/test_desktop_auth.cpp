/*
 * Drives DesktopAuthClient through a scripted opener and checks both directions: the request each
 * operation builds, and the value or AuthClientError each outcome turns into. A test queues its
 * replies or transport failures first, then calls the client, then reads the requests the opener
 * recorded, so replies must be queued in call order. The two tests at the end use no fixture: one
 * checks how the constructor treats the base address, the other which errors count as a rejected
 * token.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "services/accounts/desktop_auth.h"
#include "support/account_test_helpers.h"

namespace zedo::services {
namespace {

using base::Value;
using testing::auth_error_of;
using testing::header_of;
using testing::ScriptedHttpsOpener;

// The reply queue and the client are both built from the same opener, so the opener has to stay
// declared first. GoogleTest builds a new fixture for each test, so recorded requests start at
// index 0 every time.
class DesktopAuthTest : public ::testing::Test {
protected:
    void reply(long status, std::string body) { replies.push(status, std::move(body)); }

    std::shared_ptr<ScriptedHttpsOpener> opener = std::make_shared<ScriptedHttpsOpener>();
    testing::ReplyQueue replies{*opener};
    // The base has a path and no final slash; the expected addresses show it joined as
    // base/api/client/..., with the path kept.
    DesktopAuthClient client{"https://api.example.test/base", opener};
};

TEST_F(DesktopAuthTest, RequestsCarryJsonHeadersBodyAndBearer)
{
    // One reply for each of the three calls below, in the same order.
    reply(200, R"({"ok": true})");
    reply(200, R"({"ok": true, "user": {"phone": "13812345678"}})");
    reply(200, R"({"ok": true})");
    client.update_profile("tok", "小明");
    client.get_me("");
    // A path without a leading slash must give the same address as get_me, which the last check
    // compares.
    client._request("GET", "api/client/me");
    const auto& requests = opener->requests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].url, "https://api.example.test/base/api/client/me/profile");
    // The body is compared as exact text, so the space after the colon counts too.
    EXPECT_EQ(requests[0].body, "{\"nickname\": \"小明\"}");  // non-ASCII written as it is
    EXPECT_EQ(requests[0].bearer_token, "tok");
    EXPECT_EQ(requests[0].max_response_bytes, kMaxAccountReplyBytes);
    EXPECT_EQ(requests[0].timeout, std::chrono::seconds(8));
    EXPECT_EQ(header_of(requests[0], "Accept"), "application/json");
    EXPECT_EQ(header_of(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].bearer_token, "");  // an empty token sends no authorisation
    // A request without a payload has an empty body but still carries the JSON content type.
    EXPECT_TRUE(requests[1].body.empty());
    EXPECT_EQ(header_of(requests[1], "Content-Type"), "application/json");
    EXPECT_EQ(requests[2].url, requests[1].url);
}

TEST_F(DesktopAuthTest, OperationsUseTheirPathsAndMembers)
{
    for (int i = 0; i < 6; ++i) reply(200, R"({"ok": true})");
    client.send_sms("13812345678");
    client.sms_login("13812345678", "123456");
    client.password_login("13812345678", "pw");
    client.set_password("tok", "abc12345");
    client.reset_password("13812345678", "654321", "abc12345");
    client.send_sms("13812345678", "reset_password");
    const auto& r = opener->requests;
    // Listed in call order, because the loop pairs request i with entry i. The first send_sms call
    // names no purpose and must send "login".
    const std::pair<std::string, Value> expected[] = {
        {"auth/sms/send", Value(base::Map{{"phone", "13812345678"}, {"purpose", "login"}})},
        {"auth/sms/login", Value(base::Map{{"phone", "13812345678"}, {"code", "123456"}})},
        {"auth/password/login", Value(base::Map{{"phone", "13812345678"}, {"password", "pw"}})},
        {"auth/password/set", Value(base::Map{{"password", "abc12345"}})},
        {"auth/password/reset",
         Value(base::Map{{"phone", "13812345678"}, {"code", "654321"}, {"newPassword", "abc12345"}})},
        {"auth/sms/send", Value(base::Map{{"phone", "13812345678"}, {"purpose", "reset_password"}})},
    };
    ASSERT_EQ(r.size(), 6u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].url, "https://api.example.test/base/api/client/" + expected[i].first);
        // Bodies are parsed before the comparison, so spacing in the written JSON does not matter
        // here.
        EXPECT_TRUE(base::strict_equal(base::json::parse(r[i].body), expected[i].second)) << r[i].body;
        // Index 3 is set_password, the one call here that is given a token; the others must send
        // none.
        EXPECT_EQ(r[i].bearer_token, i == 3 ? "tok" : "");
    }
}

TEST_F(DesktopAuthTest, DevCodeIsRemovedAtEveryDepth)
{
    // The member sits in the top map, in a nested map, in a map inside a list and one level deeper
    // again. The last list item is the plain text "devCode", a value and not a member name, so it
    // must stay.
    reply(200, R"({"ok": 1, "devCode": "1", "retryAfter": 60,
                           "user": {"phone": "13812345678", "devCode": "2"},
                           "items": [{"devCode": "3", "keep": [{"devCode": "4", "x": 1}]}, "devCode"]})");
    const Value reply = client.send_sms("13812345678");
    // The first item {"devCode":"3","keep":[{"devCode":"4","x":1}]} shrinks to {"keep":[{"x":1}]}.
    // The canonical form has its members sorted, which lets one text comparison cover the whole
    // reply.
    EXPECT_EQ(base::json::dumps_canonical(reply),
              R"({"items":[{"keep":[{"x":1}]},"devCode"],"ok":1,"retryAfter":60,"user":{"phone":"13812345678"}})");
}

TEST_F(DesktopAuthTest, FailuresMapToCodesMessagesAndStatus)
{
    struct Case {
        // A function and not a reply body, since a transport failure is set up by a different call
        // from an HTTP reply.
        std::function<void()> script;
        std::string code;
        std::string message;
        std::optional<int> status;
    };
    const std::string server(SERVER_MESSAGE);
    const std::string network(NETWORK_MESSAGE);
    // The reply's own code and message count only when the code is non-empty text; otherwise both
    // fall back together, so the 429 case loses its "x". A 200 reply fails when ok is false, 0,
    // empty or missing, or when the body is not a readable JSON map, and such errors carry no
    // status. The transport failures listed all become the same network error.
    const Case cases[] = {
        {[&] { reply(401, R"({"code": "token_expired", "message": "登录已过期"})"); }, "token_expired",
         "登录已过期", 401},
        {[&] { reply(502, "<html><body>Bad Gateway</body></html>"); }, "server_error", server, 502},
        {[&] { reply(429, R"({"code": "", "message": "x"})"); }, "server_error", server, 429},
        {[&] { reply(403, R"({"code": 3, "message": "x"})"); }, "server_error", server, 403},
        {[&] { reply(404, R"(["code"])"); }, "server_error", server, 404},
        {[&] { reply(200, R"({"ok": false})"); }, "server_error", server, std::nullopt},
        {[&] { reply(200, R"({"ok": 0, "code": "invalid_code", "message": "验证码错误"})"); }, "invalid_code",
         "验证码错误", std::nullopt},
        {[&] { reply(200, R"({"code": "c", "message": "m"})"); }, "c", "m", std::nullopt},
        {[&] { reply(200, R"({"ok": ""})"); }, "server_error", server, std::nullopt},
        {[&] { reply(200, R"([{"ok": true}])"); }, "server_error", server, std::nullopt},
        {[&] { reply(200, "not json"); }, "server_error", server, std::nullopt},
        {[&] { reply(200, "{\"ok\": true, \"n\": \"\xff\"}"); }, "server_error", server, std::nullopt},
        {[&] { reply(200, ""); }, "server_error", server, std::nullopt},
        {[&] { opener->fail_next(platform::HttpErrorKind::Timeout); }, "network_error", network, std::nullopt},
        {[&] { opener->fail_next(platform::HttpErrorKind::Connect); }, "network_error", network, std::nullopt},
        {[&] { opener->fail_next(platform::HttpErrorKind::ResponseTooLarge); }, "network_error", network, std::nullopt},
        {[&] { opener->fail_next(platform::HttpErrorKind::Redirect); }, "network_error", network, std::nullopt},
        {[&] { opener->fail_next(platform::HttpErrorKind::InvalidRequest); }, "network_error", network, std::nullopt},
    };
    // All cases share one client, so each script must set up exactly the one outcome that its
    // get_me call uses up.
    for (const Case& c : cases) {
        c.script();
        const AuthClientError error = auth_error_of([&] { client.get_me("tok"); });
        EXPECT_EQ(error.code(), c.code) << c.code << " " << c.message;
        EXPECT_EQ(error.message(), c.message);
        EXPECT_STREQ(error.what(), c.message.c_str());
        EXPECT_EQ(error.status(), c.status) << c.code;
    }
}

TEST_F(DesktopAuthTest, PayloadsThatCannotBeWrittenFailAsNetworkErrors)
{
    // A set has no JSON form, so the failure comes while the body is being written. The opener
    // must not have been called by then.
    const AuthClientError error = auth_error_of([&] {
        client._request("POST", "/api/client/x", Value(base::Map{{"bad", Value::set({Value(1)})}}));
    });
    EXPECT_EQ(error.code(), "network_error");
    EXPECT_TRUE(opener->requests.empty());
}

TEST(DesktopAuthConstruction, BaseAddressIsNormalisedOrRefused)
{
    auto opener = std::make_shared<ScriptedHttpsOpener>();
    // The scheme is lowered and a final slash added; in the next case the two slashes after "a"
    // become one.
    EXPECT_EQ(DesktopAuthClient("HTTPS://h.example.test", opener).base_url(), "https://h.example.test/");
    EXPECT_EQ(DesktopAuthClient("https://h.example.test/a//", opener).base_url(), "https://h.example.test/a/");
    // Plain HTTP and an address with a user and password are both refused in the constructor,
    // before any request can be made.
    EXPECT_THROW(DesktopAuthClient("http://h.example.test", opener), base::ValueError);
    EXPECT_THROW(DesktopAuthClient("https://u:p@h.example.test", opener), base::ValueError);
}

TEST(AuthClientErrors, TokenRejectionsAreRecognised)
{
    // Status 401 is enough whatever the code says, and the codes below are enough without a
    // status. A 403 with another code, or a network error, must not count as a rejected token.
    EXPECT_TRUE(is_token_error(AuthClientError("anything", "m", 401)));
    for (const char* code : {"token_expired", "token_invalid", "invalid_token", "unauthorized"}) {
        EXPECT_TRUE(is_token_error(AuthClientError(code, "m")));
    }
    EXPECT_FALSE(is_token_error(AuthClientError("forbidden", "m", 403)));
    EXPECT_FALSE(is_token_error(AuthClientError::network_error()));
}

} // namespace
} // namespace zedo::services
