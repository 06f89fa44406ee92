/*
 * Pins down the forms of random and name-based UUIDs and the strictness of Base64 decoding. UUIDs
 * are matched against their version and variant digits or against fixed results, and malformed
 * namespaces must throw. Base64 text must be exactly what the encoder would write, so that one
 * byte string has one accepted spelling.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/errors.h"
#include "base/hash.h"
#include "base/ids.h"

using namespace zedo::base;

TEST(Ids, Uuid4IsRandomVersion4)
{
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = uuid4();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200U);
    const std::string hex = uuid4_hex();
    // The undashed form has the same fixed digits: the version 4 at index 12 and the variant, 8 to
    // b, at index 16.
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"))) << hex;
}

TEST(Ids, Uuid5MatchesTheNameBasedAlgorithm)
{
    EXPECT_EQ(uuid5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(uuid5(kUuidNamespaceUrl, "中文"), "d484afe2-3c63-521e-a25b-6295b8295982");
    EXPECT_EQ(uuid5(kUuidNamespaceUrl, "karvo-learning-mock:" + sha256_hex("x")),
        "2f665e6f-2d8f-525a-856f-65af592a2627");
    // Letter case in the namespace does not matter, because its 16 bytes are hashed and not its
    // text.
    EXPECT_EQ(uuid5("6BA7B811-9DAD-11D1-80B4-00C04FD430C8", "中文"), uuid5(kUuidNamespaceUrl, "中文"));
    for (const char* bad : {"", "6ba7b8119dad11d180b400c04fd430c8", "6ba7b811-9dad-11d1-80b4-00c04fd430cg"}) {
        EXPECT_THROW(uuid5(bad, "x"), ValueError) << bad;
    }
}

TEST(Ids, Base64RoundTripsAndRefusesEveryNonCanonicalForm)
{
    const std::string all_lengths = "\x00\xff\x10\x80zq";
    for (std::size_t n = 0; n <= all_lengths.size(); ++n) {
        const std::string bytes = all_lengths.substr(0, n);
        EXPECT_EQ(base64_decode_strict(base64_encode(bytes)), bytes);
    }
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    // The 16 bits split into 62, 63 and, with two zero bits added, 60, which gives "+", "/" and
    // "8": both letters that differ in the URL-safe alphabet appear.
    EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(base64_decode_strict("Zm9vYg=="), "foob");
    // Line breaks, blanks, missing or extra padding, URL-safe letters, non-zero unused bits, padding inside.
    for (const char* bad : {"Zm9v\nYmFy", "Zm9vYmFy\n", " Zm8=", "Zm8", "Zm8==", "Zg=", "-_8=", "Zm9=", "Zh==",
             "Zm==Zm9v", "Z===", "===="}) {
        // In "Zm9=" the last letter stands for 61, whose low two bits are 01 and belong to no
        // byte. A lenient decoder would drop them and read the same bytes as from "Zm8=".
        EXPECT_THROW(base64_decode_strict(bad), ValueError) << bad;
    }
}
