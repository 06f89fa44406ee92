/*
 * Runs the certificate generation in a folder that already holds a symbolic link at the key's path
 * and an outdated authority file. It then reads the files back and checks their contents, types
 * and permissions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "certificates.h"
#include "support/temp_dir.h"

namespace zedo::dev_server {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    // lstat does not follow links, so a link left in place would show up as a link and not as its
    // target.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode;
}

// A link planted where the key goes is replaced, not written through, and the key is private from the start
// even under a permissive umask.
TEST(DevServerCertificates, KeyReplacesAPlantedLinkAndIsPrivate)
{
    testing::TempDir dir;
    fs::create_directories(dir / "certs");
    { std::ofstream(dir / "victim") << "keep me"; }
    fs::create_symlink(dir / "victim", dir / "certs" / "server.key");
    { std::ofstream(dir / "certs" / "ca.pem") << "stale"; }
    // A zero umask removes no permission bits, so the modes checked below must come from the
    // generator. The mask is process-wide and is therefore restored right after the call.
    const mode_t old_mask = ::umask(0);
    make_certificate_authority(dir / "certs");
    ::umask(old_mask);

    EXPECT_EQ(read_all(dir / "victim"), "keep me");
    const mode_t key_mode = mode_of(dir / "certs" / "server.key");
    EXPECT_TRUE(S_ISREG(key_mode));
    // The mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(key_mode & 07777, 0600u);
    EXPECT_NE(read_all(dir / "certs" / "server.key").find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(mode_of(dir / "certs" / "ca.pem") & 07777, 0644u);
    EXPECT_NE(read_all(dir / "certs" / "ca.pem").find("BEGIN CERTIFICATE"), std::string::npos);
}

} // namespace
} // namespace zedo::dev_server
