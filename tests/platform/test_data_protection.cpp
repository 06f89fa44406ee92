/*
 * Exercises the key-file data protector against real files in a temporary folder: sealing and
 * opening text, refusing damaged or foreign blobs, and refusing key files that are readable by
 * others, linked or too short. The first protect call creates the key file, so a test has to
 * protect something before it can damage or share that key. The last test reaches the same
 * behaviour through the per-user factory.
 */
#include "platform/data_protection.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace zedo::platform;
namespace fs = std::filesystem;

namespace {

// Looks at the entry itself, not at a link's target, and keeps the set-id and sticky bits, so an
// exact comparison also fails on those.
fs::perms mode_of(const fs::path& path)
{
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

} // namespace

TEST(DataProtection, RoundTripWithAFreshPrivateKey)
{
    zedo::testing::TempDir dir;
    KeyFileDataProtector protector(dir / "keys" / "data_protection.key");
    for (std::string plain : {std::string(), std::string("tok"), std::string("令牌\0x", 8), std::string(5000, 'a')}) {
        std::string blob = protector.protect(plain);
        EXPECT_EQ(protector.unprotect(blob), plain);
        // Searching for an empty string succeeds at position 0, so the empty plaintext needs other
        // bytes to search for.
        EXPECT_EQ(blob.find(plain.empty() ? "\x01\x02\x03" : plain), std::string::npos);
        EXPECT_NE(protector.protect(plain), blob) << "each blob has its own nonce";
    }
    EXPECT_EQ(mode_of(dir / "keys" / "data_protection.key"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode_of(dir / "keys"), fs::perms::owner_all);
}

TEST(DataProtection, TamperedTruncatedOrForeignBlobsAreRefused)
{
    zedo::testing::TempDir dir;
    KeyFileDataProtector protector(dir / "a.key");
    KeyFileDataProtector other(dir / "b.key");
    // Creates b.key first; otherwise the last check would fail for want of a key and not because
    // the key is a different one.
    other.protect("x");
    std::string blob = protector.protect("bearer-token");
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string changed = blob;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_THROW(protector.unprotect(changed), DataProtectionError) << "byte " << i;
    }
    EXPECT_THROW(protector.unprotect(blob.substr(0, blob.size() - 1)), DataProtectionError);
    EXPECT_THROW(protector.unprotect(blob + "x"), DataProtectionError);
    EXPECT_THROW(protector.unprotect(""), DataProtectionError);
    EXPECT_THROW(other.unprotect(blob), DataProtectionError);
}

TEST(DataProtection, KeyFileThatIsNotPrivateIsRefused)
{
    zedo::testing::TempDir dir;
    KeyFileDataProtector protector(dir / "k.key");
    std::string blob = protector.protect("t");
    fs::permissions(dir / "k.key", fs::perms::group_read, fs::perm_options::add);
    EXPECT_THROW(protector.unprotect(blob), DataProtectionError);
    EXPECT_THROW(protector.protect("t"), DataProtectionError);

    fs::create_symlink(dir / "k.key", dir / "link.key");
    // With the group bit gone the key is acceptable again, so the link is the one thing left to
    // refuse.
    fs::permissions(dir / "k.key", fs::perms::group_read, fs::perm_options::remove);
    EXPECT_THROW(KeyFileDataProtector(dir / "link.key").unprotect(blob), DataProtectionError);
    std::ofstream(dir / "short.key") << "abc";
    // Owner-only mode leaves the three-byte length as the reason for the refusal.
    fs::permissions(dir / "short.key", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_THROW(KeyFileDataProtector(dir / "short.key").protect("t"), DataProtectionError);
    EXPECT_THROW(KeyFileDataProtector(dir / "none.key").unprotect(blob), DataProtectionError);
    EXPECT_FALSE(fs::exists(dir / "none.key")) << "unprotect never makes a key";
}

TEST(DataProtection, UserProtectorKeepsItsKeyInThePerUserFolder)
{
    zedo::testing::TempDir dir;
    std::string base = dir.path().string();
    auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "XDG_DATA_HOME" ? std::optional<std::string>(base) : std::nullopt;
    };
    std::string blob = make_user_data_protector(env)->protect("t1");
    EXPECT_TRUE(fs::is_regular_file(dir / "KarvoZEDO" / "data_protection.key"));
    // A second protector must find the key the first one left on disk.
    EXPECT_EQ(make_user_data_protector(env)->unprotect(blob), "t1");
}
