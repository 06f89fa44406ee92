#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/utf8.h"
#include "base/utf8_simd.h"

using namespace zedo::base;
using detail::utf8_block_valid;

namespace {

bool block_check_available()
{
    return utf8_block_valid("a", 1);
}

// The check on `text` alone, and on `text` followed by readable bytes that are not part of it (bytes that would
// be faults or would complete a cut-off sequence if they were counted); both must give the same answer.
bool checked(const std::string& text)
{
    const bool alone = utf8_block_valid(text.data(), text.size());
    for (const std::string& after : {std::string(20, '\x80'), std::string(20, '\xFF'), std::string(20, 'a')}) {
        const std::string longer = text + after;
        EXPECT_EQ(utf8_block_valid(longer.data(), text.size(), longer.size()), alone)
            << testing::PrintToString(text) << " + " << testing::PrintToString(after);
    }
    return alone;
}

} // namespace

// Every kind of fault, and every well-formed form, at every place in and across the sixteen-byte blocks,
// between ASCII and between three-byte characters; the block check must agree with the byte-by-byte one.
TEST(Utf8Blocks, AgreesWithTheByteCheckWhereverAFormSits)
{
    if (!block_check_available()) {
        GTEST_SKIP() << "this processor has no block check";
    }
    const std::string forms[] = {
        "a", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        // Faults: overlong forms, surrogates, above U+10FFFF, bytes never used, stray and missing continuations.
        "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF", "\xFE", "\x80", "\xBF\xBF", "\xC2", "\xE4\xB8", "\xF0\x9F\x98", "\xE4\x41\x80",
        "\xF0\x9F\x98\x80\x80", "\xC2\xC2\x80"};
    for (const std::string pad : {"b", "\xE4\xB8\xAD"}) {
        for (std::size_t before = 0; before < 20; ++before) {
            for (std::size_t after = 0; after < 20; after += 3) {
                std::string lead;
                std::string tail;
                for (std::size_t i = 0; i < before; ++i) {
                    lead += pad;
                }
                for (std::size_t i = 0; i < after; ++i) {
                    tail += pad;
                }
                for (const auto& form : forms) {
                    const std::string text = lead + form + tail;
                    EXPECT_EQ(checked(text), is_valid_utf8(text))
                        << before << " " << after << " " << testing::PrintToString(form);
                }
            }
        }
    }
    EXPECT_TRUE(utf8_block_valid("", 0));
}

// Random byte strings built from pieces of characters, so that nearly-right sequences are common.
TEST(Utf8Blocks, AgreesWithTheByteCheckOnRandomPieces)
{
    if (!block_check_available()) {
        GTEST_SKIP() << "this processor has no block check";
    }
    const unsigned char pieces[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                    0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(20261222);
    int valid = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        const std::size_t size = random() % 40;
        for (std::size_t i = 0; i < size; ++i) {
            // Mostly whole characters, with a stray piece now and then.
            if (random() % 4 != 0) {
                text += random() % 2 == 0 ? "\xE4\xB8\xAD" : "\xF0\x9F\x98\x80";
            } else {
                text += static_cast<char>(pieces[random() % std::size(pieces)]);
            }
        }
        const bool expected = is_valid_utf8(text);
        valid += expected ? 1 : 0;
        ASSERT_EQ(checked(text), expected) << testing::PrintToString(text);
    }
    // Both answers must be well represented for the comparison to mean something.
    EXPECT_GT(valid, 10000);
    EXPECT_LT(valid, 190000);
}
