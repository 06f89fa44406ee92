/*
 * Runs restore, sign-in, sign-out, nickname and password changes against scripted HTTPS replies
 * and a temporary folder. A sign-in puts the token in the in-memory state and, if it is to be
 * remembered, in the vault file. A restore reads that file, asks the server about the token and
 * records in the state whether it was confirmed; a password change later reads that mark to decide
 * whether an SMS code is needed. Replies must be queued before the call that uses them, and the
 * opener keeps the requests for checking.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "platform/data_protection.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/account_session.h"
#include "shell/signed_in_state.h"
#include "support/account_test_helpers.h"
#include "support/temp_dir.h"

namespace zedo::shell {
namespace {

using base::Value;

// The spaces around the phone are deliberate: the restored user must carry the bare number.
constexpr const char* kMe = R"({"ok": true, "user": {"phone": " 13812345678 ", "nickname": "小明"}})";

Value sign_in_reply(const char* phone, const char* token)
{
    return Value(base::Map{{"ok", true}, {"token", token}, {"user", Value(base::Map{{"phone", phone}, {"nickname", "n"}})}});
}

class AccountSessionTest : public ::testing::Test {
protected:
    // Declared first because the protector, vault and state below build their paths from it.
    // Members are destroyed in reverse order, so the folder outlives them.
    testing::TempDir dir;
    void reply(long status, std::string body) { replies.push(status, std::move(body)); }

    // Shared by the reply queue and the client, so a reply pushed by a test answers the client's
    // next request.
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::ReplyQueue replies{*opener};
    services::DesktopAuthClient client{"https://api.example.test/", opener};
    std::shared_ptr<platform::DataProtector> protector = testing::test_data_protector(dir.path());
    services::TokenVault vault{dir / "auth_session.dat", protector};
    SignedInState state{dir / "user_accounts.json"};

    // Uses the real sign-in, so the vault file and the cached user are both filled as they would
    // be in a running program.
    void remember(const char* phone, const char* token)
    {
        store_successful_sign_in(sign_in_reply(phone, token), true, vault, state);
        state.clear_current_bearer_token();  // a new run: only the file remembers the token
    }
};

TEST_F(AccountSessionTest, RestoreWithoutRememberedTokenGivesNothing)
{
    state.cache_authenticated_user(Value(base::Map{{"phone", "13812345678"}, {"nickname", Value()}}));
    EXPECT_FALSE(restore_authenticated_session(client, vault, state));
    EXPECT_FALSE(state.get_current_bearer_token());
    // Without a token in the file there is nothing to confirm, so the server is not asked.
    EXPECT_TRUE(opener->requests.empty());
    EXPECT_TRUE(state.get_current_user());  // cached only
}

TEST_F(AccountSessionTest, RestoreConfirmsTheTokenWithTheServer)
{
    remember("13812345678", "tok");
    reply(200, kMe);
    const auto user = restore_authenticated_session(client, vault, state);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phone, "13812345678");
    EXPECT_EQ(user->nickname(), "小明");
    // The token can only have come from the vault file, since remember() cleared the one in
    // memory.
    EXPECT_EQ(opener->requests.at(0).bearer_token, "tok");
    EXPECT_EQ(state.get_current_bearer_token(), "tok");
    EXPECT_TRUE(state.current_bearer_token_is_verified());
}

TEST_F(AccountSessionTest, RejectedTokenRemovesTheRememberedSignIn)
{
    // The 401 status alone decides: an HTML page with no error code has the same effect as the
    // JSON reply. Each pass signs in again because the one before deleted the file.
    for (const char* body : {R"({"code": "token_expired", "message": "登录已过期"})", "<html>401</html>"}) {
        remember("13812345678", "tok");
        reply(401, body);
        EXPECT_FALSE(restore_authenticated_session(client, vault, state));
        EXPECT_FALSE(std::filesystem::exists(vault.path()));
        EXPECT_FALSE(state.get_current_bearer_token());
        // The key stays in the store with an empty text.
        EXPECT_EQ(state.user_store().load_user_store().get("current_phone")->as_text(), "");
    }
}

TEST_F(AccountSessionTest, OfflineRestoreKeepsTheTokenUnverified)
{
    remember("13812345678", "tok");
    // No connection, a 503, a malformed phone, and "ok" given as the number 1 instead of true.
    // None of these is a refusal of the token, so the cached user is returned and the file is kept
    // for another try.
    const std::function<void()> failures[] = {
        [&] { opener->fail_next(platform::HttpErrorKind::Connect); },
        [&] { reply(503, "<html>down</html>"); },
        [&] { reply(200, R"({"ok": true, "user": {"phone": "12345"}})"); },
        [&] { reply(200, R"({"ok": 1, "user": {"phone": "13812345678"}})"); },
    };
    for (const auto& failure : failures) {
        failure();
        const auto user = restore_authenticated_session(client, vault, state);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->phone, "13812345678");
        EXPECT_EQ(state.get_current_bearer_token(), "tok");
        // This mark is what tells an offline restore from a confirmed one, as both return a user
        // and set the token.
        EXPECT_FALSE(state.current_bearer_token_is_verified());
        EXPECT_TRUE(std::filesystem::exists(vault.path()));
    }
}

TEST_F(AccountSessionTest, SignInThatCannotBeRememberedLeavesNoEarlierToken)
{
    remember("13812345678", "old-token");
    // The new sign-in cannot be protected: the file must not keep the old token.
    services::TokenVault broken(vault.path(), testing::failing_data_protector(dir / "key"));
    // Both vaults use the same path. If the failed save left "old-token" there, the next start
    // would restore 13812345678 after someone had signed in as 13912345678.
    EXPECT_THROW(store_successful_sign_in(sign_in_reply("13912345678", "new"), true, broken, state),
                 services::TokenVaultError);
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_EQ(restore_authenticated_session(client, vault, state), std::nullopt);
}

TEST_F(AccountSessionTest, SignInStoresTheTokenOnlyWhenRemembered)
{
    EXPECT_EQ(store_successful_sign_in(sign_in_reply(" 13812345678", "t1"), true, vault, state), "13812345678");
    EXPECT_EQ(vault.load(), "t1");
    EXPECT_TRUE(state.current_bearer_token_is_verified());
    // Signing in without being remembered also deletes the file holding "t1"; otherwise the next
    // start would bring back the earlier account.
    store_successful_sign_in(sign_in_reply("13912345678", "t2"), false, vault, state);
    EXPECT_FALSE(std::filesystem::exists(vault.path()));
    EXPECT_EQ(state.get_current_bearer_token(), "t2");
    EXPECT_EQ(state.get_current_user()->phone, "13912345678");
    // A missing user, a missing token and a phone of three digits are each refused.
    for (const Value& bad : {Value(base::Map{{"token", "t"}}), Value(base::Map{{"user", Value(base::Map{})}}),
                             sign_in_reply("123", "t3")}) {
        EXPECT_THROW(store_successful_sign_in(bad, false, vault, state), base::ValueError);
        // The earlier "t2" is gone too: a failed sign-in does not leave the previous token in use.
        EXPECT_FALSE(state.get_current_bearer_token());
    }
}

TEST_F(AccountSessionTest, SignOutClearsTheFileFirst)
{
    remember("13812345678", "tok");
    // remember() emptied the memory, so the token is put back to give sign-out both copies to
    // clear.
    state.set_current_bearer_token("tok", true);
    EXPECT_TRUE(logout_authenticated_user(vault, state).ok);
    EXPECT_FALSE(state.get_current_bearer_token());
    EXPECT_FALSE(state.get_current_user());
    EXPECT_FALSE(std::filesystem::exists(vault.path()));

    remember("13812345678", "tok");
    state.set_current_bearer_token("tok", true);
    services::TokenVault stuck(dir / "stuck", protector);
    std::filesystem::create_directories(dir / "stuck" / "child");  // cannot be deleted as a file
    const LogoutResult result = logout_authenticated_user(stuck, state);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, LOGOUT_FAILED_MESSAGE);
    // Deleting the file comes first, so when it fails the token and user stay in memory. Clearing
    // them anyway would look like a sign-out while the file could still restore the session.
    EXPECT_EQ(state.get_current_bearer_token(), "tok");
    EXPECT_EQ(state.get_current_user()->phone, "13812345678");
}

TEST_F(AccountSessionTest, NicknameIsTrimmedRequiredAndCached)
{
    state.cache_authenticated_user(Value(base::Map{{"phone", "13812345678"}, {"nickname", "旧"}}));
    // Nothing is left of this name after trimming, which covers more than ASCII spaces, and it is
    // refused before a request is sent.
    EXPECT_THROW(update_authenticated_nickname(client, "tok", " \xE3\x80\x80 ", state), base::ValueError);
    EXPECT_TRUE(opener->requests.empty());
    reply(200, R"({"ok": true, "user": {"phone": "13812345678", "nickname": "新名字"}})");
    EXPECT_EQ(update_authenticated_nickname(client, "tok", "  新名字 ", state).nickname(), "新名字");
    EXPECT_EQ(opener->requests.at(0).body, "{\"nickname\": \"新名字\"}");
    reply(200, R"({"ok": true})");
    EXPECT_THROW(update_authenticated_nickname(client, "tok", "x", state), services::AuthClientError);
    // The reply without a user threw before touching the cache, so the last confirmed name
    // remains.
    EXPECT_EQ(state.get_current_user()->nickname(), "新名字");
}

TEST(PasswordRules, EightAsciiCharactersWithLetterAndDigit)
{
    // "abc1234" fails with seven characters. "abcd123" plus one non-ASCII character fails although
    // it is ten bytes long, so counting bytes would not do. A space inside is allowed.
    const std::pair<const char*, bool> cases[] = {
        {"abcd1234", true}, {"A1bcdefg", true}, {"abcdefgh", false}, {"12345678", false},
        {"abc1234", false}, {"abcd123\xEF\xBD\x81", false}, {"abcd 1234", true}, {"", false},
    };
    for (const auto& [password, ok] : cases) {
        if (ok) {
            EXPECT_EQ(validate_desktop_password(password), password);
            continue;
        }
        try {
            validate_desktop_password(password);
            ADD_FAILURE() << "accepted " << password;
        } catch (const base::ValueError& error) {
            EXPECT_EQ(std::string(error.what()), PASSWORD_RULE_MESSAGE);
        }
    }
}

TEST_F(AccountSessionTest, PasswordChangeUsesTheTokenOnlyWhenVerified)
{
    EXPECT_TRUE(password_change_ui_state(state).requires_sms);
    state.set_current_bearer_token("tok", true);
    EXPECT_FALSE(password_change_ui_state(state).requires_sms);
    EXPECT_EQ(password_change_ui_state(state).description, PASSWORD_CHANGE_DIRECT_MESSAGE);
    // The second argument asks for the SMS route even though the token is verified.
    EXPECT_EQ(password_change_ui_state(state, true).description, PASSWORD_CHANGE_SMS_MESSAGE);

    reply(200, R"({"ok": true})");
    // Phone and code may be empty here because the verified token identifies the user.
    change_authenticated_password(client, state, "", "", "abcd1234");
    EXPECT_EQ(opener->requests.back().url, "https://api.example.test/api/client/auth/password/set");

    // A code of five digits, and below it a password without a digit, are refused before anything
    // is sent.
    EXPECT_THROW(change_authenticated_password(client, state, "13812345678", "12345", "abcd1234", true),
                 base::ValueError);
    EXPECT_THROW(change_authenticated_password(client, state, "13812345678", "123456", "abcdefgh", true),
                 base::ValueError);
    reply(200, R"({"ok": true})");
    change_authenticated_password(client, state, " 13812345678 ", " 123456 ", "abcd1234", true);
    EXPECT_EQ(opener->requests.back().url, "https://api.example.test/api/client/auth/password/reset");
    // One request to set and one to reset; the two refused calls added none.
    EXPECT_EQ(opener->requests.size(), 2u);

    EXPECT_THROW(send_password_reset_sms(client, "1234"), base::ValueError);
    reply(200, R"({"ok": true, "retryAfter": 60})");
    send_password_reset_sms(client, " 13812345678 ");
    EXPECT_NE(opener->requests.back().body.find("\"reset_password\""), std::string::npos);
}

} // namespace
} // namespace zedo::shell
