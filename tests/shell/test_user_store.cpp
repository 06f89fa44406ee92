/*
 * Tests the signed-in state, which keeps the current phone and cached profiles in a JSON file and
 * the bearer token in memory. Reading an absent or damaged file gives the default store and never
 * alters the disk. Writing loads the store, changes it and rewrites it, first setting aside a copy
 * of non-empty content that could not be read. Changing the token or the current phone notifies
 * session listeners, while caching a profile does not. Every test gets its own temporary folder
 * from the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "base/json.h"
#include "services/session_hooks.h"
#include "shell/signed_in_state.h"
#include "support/account_test_helpers.h"
#include "support/temp_dir.h"

namespace zedo::shell {
namespace {

using base::Value;

// The devCode member is there to be dropped: the exact file text checked below has no trace of it.
Value user(const char* phone, Value nickname = Value("小明"))
{
    return Value(base::Map{{"phone", phone}, {"nickname", std::move(nickname)}, {"devCode", "123456"}});
}

// Members are built in the order declared, so dir must precede file, and file must precede state.
// The app folder does not exist at the start, so tests that write the file directly create it
// first.
class UserStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::filesystem::path file = dir / "app" / "user_accounts.json";
    SignedInState state{file};
};

TEST_F(UserStoreTest, NoFileMeansNobodyAndCreatesNothing)
{
    EXPECT_FALSE(state.get_current_user());
    EXPECT_EQ(state.current_notes_session(), (services::NotesSession{"", ""}));
    EXPECT_TRUE(base::strict_equal(state.user_store().load_user_store(), default_user_store()));
    // Reading must leave no trace, not even the parent folder.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(UserStoreTest, CachedUserIsWrittenIndentedWithoutSecrets)
{
    std::filesystem::create_directories(file.parent_path());
    // An older record with four secret members, an avatar and a nickname. Caching the same phone
    // merges into it: the secrets go, the avatar stays and the nickname is replaced.
    testing::write_file_text(file, R"({"current_phone": "", "users": {"13812345678": {"token": "t", "password": "p",
                        "password_hash": "h", "code": "1", "avatar": "a.png", "nickname": "old"}}})");
    // The phone is padded here and must be trimmed before it is used as the key, or a second
    // record would appear beside the old one.
    state.cache_authenticated_user(user(" 13812345678 "));
    const std::optional<LocalUserProfile> current = state.get_current_user();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->phone, "13812345678");
    EXPECT_EQ(current->nickname(), "小明");
    // Unlike the settings file, this text ends without a newline.
    EXPECT_EQ(testing::read_file_text(file), "{\n"
                               "  \"current_phone\": \"13812345678\",\n"
                               "  \"users\": {\n"
                               "    \"13812345678\": {\n"
                               "      \"avatar\": \"a.png\",\n"
                               "      \"nickname\": \"小明\"\n"
                               "    }\n"
                               "  }\n"
                               "}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

TEST_F(UserStoreTest, NullNicknameIsCachedAsNull)
{
    state.cache_authenticated_user(user("13812345678", Value()));
    const auto current = state.get_current_user();
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->nickname());
    // nickname() is empty both for a null and for a missing member, so the profile itself is
    // checked to show that the key was kept.
    ASSERT_NE(current->profile.get("nickname"), nullptr);
    EXPECT_TRUE(current->profile.get("nickname")->is_null());
    // Records in the file hold no phone member, as the text pinned in the test above shows, so it
    // is filled in when the profile is read.
    EXPECT_EQ(current->profile.get("phone")->as_text(), "13812345678");
}

TEST_F(UserStoreTest, InvalidUsersAreRefusedWithoutChange)
{
    state.cache_authenticated_user(user("13812345678"));
    const std::string before = testing::read_file_text(file);
    // In order: ten digits instead of eleven, a number starting with 12, no phone, a phone given
    // as a number, a bare string, and null. All must fail before anything is written.
    const Value refused[] = {user("1381234567"), user("12812345678"), Value(base::Map{{"nickname", "x"}}),
                             Value(base::Map{{"phone", 13812345678LL}}), Value("13812345678"), Value()};
    for (const Value& candidate : refused) {
        try {
            state.cache_authenticated_user(candidate);
            ADD_FAILURE() << "accepted a user";
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), "invalid authenticated user");
        }
    }
    EXPECT_EQ(testing::read_file_text(file), before);
}

TEST_F(UserStoreTest, DamagedFilesReadAsTheDefaultStore)
{
    std::filesystem::create_directories(file.parent_path());
    // A leading byte order mark makes this file unreadable, though the subject source declaration
    // accepts one. The sixth text lacks its last closing brace. The final one would parse as an
    // empty object, so it is the size limit that rejects it.
    const std::string damaged[] = {"", "not json", "[1, 2]", "\"text\"", "\xEF\xBB\xBF{\"current_phone\": \"1\"}",
                                   "{\"current_phone\": \"13812345678\", \"users\": {\"13812345678\": {}}",
                                   std::string(kMaxUserStoreBytes + 10, ' ') + "{}"};
    for (const std::string& text : damaged) {
        testing::write_file_text(file, text);
        EXPECT_TRUE(base::strict_equal(state.user_store().load_user_store(), default_user_store()));
        EXPECT_FALSE(state.get_current_user());
    }
    // Damage does not block signing in: the oversized file left by the loop is replaced with one
    // that parses.
    state.cache_authenticated_user(user("13812345678"));
    EXPECT_TRUE(base::json::parse(testing::read_file_text(file)).is_map());
}

// The files beside the store that hold an unreadable copy set aside before a rewrite.
std::vector<std::filesystem::path> set_aside_copies(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = file.filename().string() + ".corrupt-";
        if (name.starts_with(prefix)) {
            // The part after "corrupt-" has a fixed length of 32 characters, so an odd name fails
            // here even when the number of copies is right.
            EXPECT_EQ(name.size(), prefix.size() + 32) << name;
            copies.push_back(entry.path());
        }
    }
    return copies;
}

TEST_F(UserStoreTest, AnUnreadableFileIsSetAsideBeforeItIsRewritten)
{
    std::filesystem::create_directories(file.parent_path());
    const std::string unreadable[] = {"{\"users\": {\"13812345678\": {\"nickname\": \"甲\"}", "[1, 2]",
                                      std::string(kMaxUserStoreBytes + 10, ' ') + "{}"};
    for (const std::string& text : unreadable) {
        // Copies from the previous round are removed, so the counts below start from zero each
        // time.
        for (const auto& copy : set_aside_copies(file)) {
            std::filesystem::remove(copy);
        }
        testing::write_file_text(file, text);
        state.cache_authenticated_user(user("13912345678"));
        const auto copies = set_aside_copies(file);
        ASSERT_EQ(copies.size(), 1u);
        // The copy must hold the original bytes in full, including text over the size limit.
        EXPECT_EQ(testing::read_file_text(copies[0]), text);
        EXPECT_EQ(state.get_current_user()->phone, "13912345678");
        // Signing in left a readable store, so the damage is put back to show that
        // set_current_user sets a copy aside too. The count of two also means that the second copy
        // did not overwrite the first.
        testing::write_file_text(file, text);
        state.set_current_user("");
        EXPECT_EQ(set_aside_copies(file).size(), 2u);
    }
    // A readable store and an empty file are rewritten in place.
    const std::size_t before = set_aside_copies(file).size();
    // An empty file also reads as the default store, but it has no content worth keeping, so no
    // copy is made.
    testing::write_file_text(file, "");
    state.cache_authenticated_user(user("13812345678"));
    state.set_current_user("");
    EXPECT_EQ(set_aside_copies(file).size(), before);
}

TEST_F(UserStoreTest, OddShapesGetDefaultsOrAreIgnored)
{
    std::filesystem::create_directories(file.parent_path());
    testing::write_file_text(file, R"({"users": {"13812345678": {"nickname": "a"}}})");
    EXPECT_EQ(state.user_store().load_user_store().get("current_phone")->as_text(), "");
    // A missing users member reads as an empty map. The current phone then has no profile, so
    // nobody is signed in.
    testing::write_file_text(file, R"({"current_phone": "13812345678"})");
    EXPECT_TRUE(state.user_store().load_user_store().get("users")->is_map());
    EXPECT_FALSE(state.get_current_user());
    // An empty profile, a profile that is text, a users list and a numeric current phone each read
    // as nobody signed in, and none of them raises an error.
    for (const char* text : {R"({"current_phone": "13812345678", "users": {"13812345678": {}}})",
                             R"({"current_phone": "13812345678", "users": {"13812345678": "x"}})",
                             R"({"current_phone": "13812345678", "users": []})",
                             R"({"current_phone": 5, "users": {}})"}) {
        testing::write_file_text(file, text);
        EXPECT_FALSE(state.get_current_user()) << text;
    }
    // A users member of the wrong kind is replaced by a well-formed one on the next sign-in.
    state.cache_authenticated_user(user("13912345678"));
    EXPECT_EQ(state.get_current_user()->phone, "13912345678");
}

TEST_F(UserStoreTest, SignOutOfTheCacheKeepsProfiles)
{
    state.cache_authenticated_user(user("13812345678"));
    // An empty phone clears only the current user. Naming the phone again brings the nickname back
    // without caching the profile a second time.
    state.set_current_user("");
    EXPECT_FALSE(state.get_current_user());
    state.set_current_user("13812345678");
    EXPECT_EQ(state.get_current_user()->nickname(), "小明");
}

TEST_F(UserStoreTest, FailedWriteRaisesAndKeepsTheOldFile)
{
    state.cache_authenticated_user(user("13812345678"));
    const std::string before = testing::read_file_text(file);
    // The path runs through the account file as if it were a folder, so the parent folder cannot
    // be created and the write fails.
    SignedInState blocked(dir / "app" / "user_accounts.json" / "nested.json");  // a file stands in the way
    EXPECT_THROW(blocked.cache_authenticated_user(user("13912345678")), base::FileSystemError);
    EXPECT_EQ(testing::read_file_text(file), before);
}

TEST_F(UserStoreTest, ConcurrentSignInsAreEachOneAtomicStep)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, i] {
            for (int round = 0; round < 5; ++round) {
                // Appending the index to ten digits gives eight valid phones, 13812345600 to
                // 13812345607. The temporary string lives until the statement ends, long enough
                // for user to read it.
                state.cache_authenticated_user(user(("1381234560" + std::to_string(i)).c_str()));
                // Another thread may have signed in since, so the test can ask only that somebody
                // is current, not who.
                EXPECT_TRUE(state.get_current_user().has_value());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Forty sign-ins with eight phones must leave eight profiles. If two threads could load the
    // same store and write in turn, the later write would lose the other's profile.
    EXPECT_EQ(state.user_store().load_user_store().get("users")->as_map().size(), 8u);
}

TEST_F(UserStoreTest, TokenAndFlagChangeTogetherAndAreAnnounced)
{
    std::atomic<int> notified{0};
    // The listener refers to a local counter, so it is removed before the test ends.
    const int listener = services::add_session_listener([&] { ++notified; });
    struct Case {
        const char* token;
        bool verified;
        bool held;
        bool flag;
    };
    // An empty token is not held, and its flag stays false even when verified is passed as true.
    // Setting the same token again with false clears the flag.
    const Case cases[] = {{"abc", true, true, true}, {"abc", false, true, false}, {"", true, false, false}};
    for (const Case& c : cases) {
        state.set_current_bearer_token(c.token, c.verified);
        EXPECT_EQ(state.get_current_bearer_token().has_value(), c.held);
        EXPECT_EQ(state.current_bearer_token_is_verified(), c.flag);
    }
    state.cache_authenticated_user(user("13812345678"));  // caching alone does not announce
    state.set_current_bearer_token("tok", true);
    // The session joins the two halves: the phone from the cached user and the token from memory.
    EXPECT_EQ(state.notes_session_provider()(), (services::NotesSession{"13812345678", "tok"}));
    EXPECT_EQ(state.bearer_token_provider()(), "tok");
    state.clear_current_bearer_token();
    state.set_current_user("");
    EXPECT_FALSE(state.current_bearer_token_is_verified());
    // Three calls in the loop, one for the new token, one for clearing it and one for signing out
    // make six.
    EXPECT_EQ(notified.load(), 6);
    services::remove_session_listener(listener);
    // Searching for "tok" would also find a member named token, so neither the value nor such a
    // key may reach the file.
    EXPECT_FALSE(std::filesystem::exists(file) && testing::read_file_text(file).find("tok") != std::string::npos);
}

} // namespace
} // namespace zedo::shell
