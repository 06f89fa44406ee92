/*
 * Compares SHA-1 and SHA-256 digests with known vectors, whether the data arrives in one call, in
 * many updates or from a file. A hash object takes updates until its digest is requested and
 * refuses further use after that. The last test hashes on five threads at once, the calling one
 * included, to show that reused contexts carry nothing over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "base/text.h"
#include "support/temp_dir.h"

using namespace zedo::base;

TEST(Hash, KnownVectors)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The explicit length keeps the NUL; built from the pointer alone, the string would end after
    // "a".
    EXPECT_EQ(sha256_hex(std::string("a\0b", 3)), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

TEST(Hash, IncrementalUpdatesEqualOneShotAndDigestFinalises)
{
    // One million 'a' characters, fed in uneven pieces.
    Sha256 sha256;
    Sha1 sha1;
    const std::string piece(999, 'a');
    std::size_t fed = 0;
    // 1001 pieces of 999 bytes make 999,999, so one byte is left for the updates after the loop.
    // As 999 is not a multiple of the 64-byte hash block, pieces keep ending at different places
    // inside a block.
    while (fed + piece.size() <= 1000000) {
        sha256.update(piece);
        sha1.update(piece.data(), piece.size());
        fed += piece.size();
    }
    sha256.update(std::string(1000000 - fed, 'a'));
    sha1.update(std::string(1000000 - fed, 'a'));
    EXPECT_EQ(sha256.hexdigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha1.hexdigest(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_THROW(sha256.update("x"), std::logic_error);
    EXPECT_THROW(sha1.digest(), std::logic_error);

    Sha256 raw;
    raw.update("abc");
    const auto bytes = raw.digest();
    // The raw digest holds the same bytes as the hex form: "abc" starts with ba and ends with ad.
    EXPECT_EQ(bytes[0], 0xba);
    EXPECT_EQ(bytes[31], 0xad);
}

TEST(Hash, FilesAreHashedAcrossBlockBoundaries)
{
    const zedo::testing::TempDir dir;
    // Sizes around the 1 MiB block: empty, exactly one block, and one block plus a byte.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1024 * 1024}, std::size_t{1024 * 1024 + 1}}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern repeats every 251 bytes, which does not divide the block size. The byte
            // just past the first block is therefore 192, not the 0 that starts the file, and
            // hashing the wrong one would show.
            content[i] = static_cast<char>((i * 131) % 251);
        }
        const auto path = dir / concat("f", std::to_string(size));
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(sha256_file_hex(path), sha256_hex(content)) << size;
        EXPECT_EQ(sha1_file_hex(path), sha1_hex(content)) << size;
    }
    EXPECT_THROW(sha256_file_hex(dir / "missing"), FileSystemError);
    EXPECT_THROW(sha256_file_hex(dir.path()), FileSystemError);
}

// Finished and abandoned SHA-1 digests hand their contexts to the next ones of the same thread, and SHA-256
// digests, abandoned or not, sit between them: every digest still starts from nothing, on any thread.
TEST(Hash, ReusedContextsStartFromNothing)
{
    const auto run = [] {
        bool right = true;
        for (int i = 0; i < 50; ++i) {
            {
                // The inner scope destroys this object before its digest is taken, so its context
                // is given up with data already in it.
                Sha256 abandoned;
                abandoned.update("left unfinished");
            }
            Sha1 sha1;
            sha1.update("abc");
            Sha256 sha256;
            sha256.update("abc");
            right = right && sha1.hexdigest() == "a9993e364706816aba3e25717850c26c9cd0d89d" &&
                    sha256.hexdigest() == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" &&
                    sha256_hex("") == "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        }
        return right;
    };
    std::vector<std::future<bool>> threads;
    for (int i = 0; i < 4; ++i) {
        // The async policy forces a new thread; the default policy could defer the work until
        // get() and run it on this one.
        threads.push_back(std::async(std::launch::async, run));
    }
    EXPECT_TRUE(run());
    for (auto& thread : threads) {
        EXPECT_TRUE(thread.get());
    }
}
