/*
 * Checks the token vault against real files in a temporary folder: a test saves a token or plants
 * content by hand, then looks at what load() returns and at what is left on disk. The fixture's
 * vault shares its file and protector with further vault objects, so a test can read the same file
 * with the right key, another key or a failing protector. Damaged or foreign content makes load()
 * return nothing and delete the file, while a path that cannot be read as a file raises an error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/ids.h"
#include "platform/data_protection.h"
#include "services/accounts/windows_token_vault.h"
#include "support/account_test_helpers.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace zedo::services {
namespace {

// Fails in both directions, so a save through it breaks off before there is any protected text to
// write.
struct FailingProtector : platform::DataProtector {
    std::string protect(std::string_view) const override { throw platform::DataProtectionError("no key"); }
    std::string unprotect(std::string_view) const override { throw platform::DataProtectionError("no key"); }
};

class TokenVaultTest : public ::testing::Test {
protected:
    // Members are built in the order written: the paths come from `dir`, and the vault takes
    // `file` and `protector`, so it has to stay last.
    testing::TempDir dir;
#ifdef _WIN32
    // Windows data protection of the current user, as the vault has it by default.
    std::shared_ptr<platform::DataProtector> protector = platform::make_user_data_protector();
#else
    std::shared_ptr<platform::DataProtector> protector =
        std::make_shared<platform::KeyFileDataProtector>(dir / "keys" / "data_protection.key");
#endif
    std::filesystem::path file = dir / "app" / "auth_session.dat";
    TokenVault vault{file, protector};
};

TEST_F(TokenVaultTest, SavedTokenComesBackFromOneLineOfProtectedBase64)
{
    const std::string token = "tök-令牌-0123456789abcdef";
    vault.save(token);
    const std::string content = testing::read_file_text(file);
    EXPECT_EQ(content.find_first_of("\r\n \t"), std::string::npos);
    // Encoding the decoded bytes again must give the identical text, so the file holds the
    // canonical base64 form and nothing around it.
    EXPECT_EQ(base::base64_encode(base::base64_decode_strict(content)), content);
    EXPECT_EQ(content.find("0123456789abcdef"), std::string::npos);  // never the clear text
    // The decoded blob is searched too, because base64 alone would already hide a token that was
    // merely encoded.
    EXPECT_EQ(base::base64_decode_strict(content).find(token), std::string::npos);
    EXPECT_EQ(vault.load(), token);
    EXPECT_EQ(TokenVault(file, protector).load(), token);  // another vault object on the same file and key
}

TEST_F(TokenVaultTest, UnusableFilesAreDeletedOnLoad)
{
    vault.save("token");
    const std::string good = testing::read_file_text(file);
    const std::string unusable[] = {
        "",
        good + "\n",
        " " + good,
        good.substr(0, good.size() - 4),
        "!!!!",
        base::base64_encode(""),
        base::base64_encode("ZDP1 but not a blob of ours"),
        std::string(kMaxTokenFileBytes + 4, 'A'),
    };
    for (const std::string& content : unusable) {
        // Written anew in each round, since the load of the round before deleted the file.
        testing::write_file_text(file, content);
        EXPECT_EQ(vault.load(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(TokenVaultTest, AChangedBlobIsDeletedOnLoad)
{
#ifdef _WIN32
    if (testing::running_under_wine()) {
        GTEST_SKIP() << "Wine's CryptUnprotectData does not check the blob's signature";
    }
#endif
    vault.save("token");
    std::string blob = base::base64_decode_strict(testing::read_file_text(file));
    // Flipping one bit in the middle keeps the length and the base64 form valid, so the change can
    // be noticed only by the check of the blob itself.
    blob[blob.size() / 2] = static_cast<char>(blob[blob.size() / 2] ^ 0x01);
    testing::write_file_text(file, base::base64_encode(blob));
    EXPECT_EQ(vault.load(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TokenVaultTest, AFileOfAnotherKeyIsDeletedOnLoad)
{
#ifdef _WIN32
    GTEST_SKIP() << "a test cannot protect data as another Windows user";
#else
    // A file protected under another key (another user or machine) is unusable like a damaged one.
    vault.save("token");
    TokenVault foreign(file, std::make_shared<platform::KeyFileDataProtector>(dir / "other" / "key"));
    EXPECT_EQ(foreign.load(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
#endif
}

TEST_F(TokenVaultTest, MissingFileGivesNothingAndCreatesNothing)
{
    EXPECT_EQ(vault.load(), std::nullopt);
    // Not even the parent folder may appear, so load() must not prepare directories on its way.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    vault.clear();
    vault.clear();
}

TEST_F(TokenVaultTest, SaveRemovesALeftoverTemporaryFile)
{
    std::filesystem::create_directories(file.parent_path());
    testing::write_file_text(file.string() + ".tmp", "half");
    vault.save("token");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    // Exactly one entry may remain in the folder, which also catches a temporary file left under
    // some other name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TokenVaultTest, FailedProtectionKeepsThePreviousFile)
{
    vault.save("old");
    const std::string before = testing::read_file_text(file);
    TokenVault broken(file, std::make_shared<FailingProtector>());
    try {
        broken.save("new");
        ADD_FAILURE() << "saved without protection";
    } catch (const TokenVaultError& error) {
        EXPECT_STREQ(error.what(), "Unable to protect token");
    }
    // The byte 0xff cannot occur in UTF-8, so this save fails even with the working protector. The
    // comparison below then covers both failed saves.
    EXPECT_THROW(vault.save("bad \xff utf-8"), TokenVaultError);
    EXPECT_EQ(testing::read_file_text(file), before);
    EXPECT_EQ(vault.load(), "old");
}

TEST_F(TokenVaultTest, UnreadableFileRaisesInsteadOfLookingSignedOut)
{
    std::filesystem::create_directories(file);  // a folder where the file should be
    // The inner folder makes the outer one non-empty, so a plain remove cannot delete it and
    // clear() has to fail.
    std::filesystem::create_directories(file / "inside");
    EXPECT_THROW(vault.load(), base::FileSystemError);
    EXPECT_THROW(vault.clear(), base::FileSystemError);
}

} // namespace
} // namespace zedo::services
