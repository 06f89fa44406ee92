#include "base/utf8_simd.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && !defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define ZEDO_UTF8_SSSE3 1
#endif

namespace zedo::base::detail {

#if defined(ZEDO_UTF8_SSSE3)

namespace {

// Each pair of consecutive bytes is classified by three table lookups (the high and low half of the first byte
// and the high half of the second); a pair is wrong where all three agree on an error bit. Continuation bytes
// that a three- or four-byte lead two or three bytes back asks for are the only pairs that must flag TWO_CONTS.
constexpr std::uint8_t TOO_SHORT = 1 << 0;
constexpr std::uint8_t TOO_LONG = 1 << 1;
constexpr std::uint8_t OVERLONG_3 = 1 << 2;
constexpr std::uint8_t TOO_LARGE = 1 << 3;
constexpr std::uint8_t SURROGATE = 1 << 4;
constexpr std::uint8_t OVERLONG_2 = 1 << 5;
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr std::uint8_t OVERLONG_4 = 1 << 6;
constexpr std::uint8_t TWO_CONTS = 1 << 7;
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("ssse3"))) __m128i table(const std::uint8_t (&entries)[16])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
}

// clang-format off
constexpr std::uint8_t FIRST_HIGH[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, // ASCII
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                     // continuation
    TOO_SHORT | OVERLONG_2,                                                         // C0..CF
    TOO_SHORT,                                                                      // D0..DF
    TOO_SHORT | OVERLONG_3 | SURROGATE,                                             // E0..EF
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,                            // F0..FF
};
constexpr std::uint8_t FIRST_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,
    CARRY | OVERLONG_2,
    CARRY,
    CARRY,
    CARRY | TOO_LARGE,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
};
constexpr std::uint8_t SECOND_HIGH[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, // ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,           // 80..8F
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                             // 90..9F
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                              // A0..AF
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                              // B0..BF
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,                                             // leads
};
// clang-format on

__attribute__((target("ssse3"))) __m128i high_half(__m128i bytes)
{
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

// The error bits of the sixteen bytes of `input`, given the sixteen bytes before them.
__attribute__((target("ssse3"))) __m128i block_errors(__m128i input, __m128i previous)
{
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i special =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(table(FIRST_HIGH), high_half(prev1)),
                                    _mm_shuffle_epi8(table(FIRST_LOW), _mm_and_si128(prev1, _mm_set1_epi8(0x0F)))),
                      _mm_shuffle_epi8(table(SECOND_HIGH), high_half(input)));
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    // A byte two after a lead E0..FF or three after F0..FF must be a continuation: its pair flags TWO_CONTS.
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(special, must);
}

__attribute__((target("ssse3"))) bool valid_ssse3(const char* bytes, std::size_t size, std::size_t readable)
{
    // Zeros stand for the bytes before and after the text: as ASCII they make a sequence cut off at either
    // end show up as an error.
    __m128i previous = _mm_setzero_si128();
    __m128i errors = _mm_setzero_si128();
    std::size_t at = 0;
    for (; size - at >= 16; at += 16) {
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        errors = _mm_or_si128(errors, block_errors(input, previous));
        previous = input;
    }
    __m128i input;
    if (readable - at >= 16) {
        // Bytes past the end are readable: load them and zero them, which is cheaper than copying the tail.
        const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i inside = _mm_cmplt_epi8(positions, _mm_set1_epi8(static_cast<char>(size - at)));
        input = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), inside);
    } else {
        alignas(16) char tail[16] = {};
        std::memcpy(tail, bytes + at, size - at);
        input = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    }
    // The tail has at least one zero after the text, so a sequence cut off at the end is caught here.
    errors = _mm_or_si128(errors, block_errors(input, previous));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("avx2"))) __m256i table32(const std::uint8_t (&entries)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

__attribute__((target("avx2"))) __m256i high_half32(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// block_errors for thirty-two bytes.
__attribute__((target("avx2"))) __m256i block_errors32(__m256i input, __m256i previous)
{
    // The sixteen bytes before each lane: the previous block's upper lane, then this block's lower lane.
    const __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, before, 15);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(table32(FIRST_HIGH), high_half32(prev1)),
                         _mm256_shuffle_epi8(table32(FIRST_LOW), _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(table32(SECOND_HIGH), high_half32(input)));
    const __m256i prev2 = _mm256_alignr_epi8(input, before, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, before, 13);
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(special, must);
}

// The end of a string run and its check, thirty-two bytes at a time (see string_run_end).
__attribute__((target("avx2"))) std::size_t string_run_avx2(const char* bytes, std::size_t size, bool& valid)
{
    const __m256i positions = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                               21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    __m256i previous = _mm256_setzero_si256();
    __m256i errors = _mm256_setzero_si256();
    // Whether the block before had bytes outside ASCII: two blocks of ASCII alone need no check.
    unsigned carry = 0;
    for (std::size_t at = 0; size - at >= 32; at += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(input, _mm256_set1_epi8(0x1F)), input);
        const __m256i stops =
            _mm256_or_si256(control, _mm256_or_si256(_mm256_cmpeq_epi8(input, _mm256_set1_epi8('"')),
                                                     _mm256_cmpeq_epi8(input, _mm256_set1_epi8('\\'))));
        const auto stop = static_cast<unsigned>(_mm256_movemask_epi8(stops));
        const auto high = static_cast<unsigned>(_mm256_movemask_epi8(input));
        if ((high | carry) != 0) {
            __m256i block = block_errors32(input, previous);
            if (stop != 0) {
                // Only the pairs up to the stop byte count. The stop byte is ASCII, which, like the zeros after a
                // text in valid_ssse3, shows a sequence cut off before it.
                const int last = std::countr_zero(stop);
                block = _mm256_and_si256(block,
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(last + 1)), positions));
            }
            errors = _mm256_or_si256(errors, block);
        }
        if (stop != 0) {
            valid = _mm256_testz_si256(errors, errors) != 0;
            return at + static_cast<std::size_t>(std::countr_zero(stop));
        }
        previous = input;
        carry = high;
    }
    return STRING_RUN_UNSETTLED;
}

// What the processor offers: 2 with AVX2, 1 with SSSE3 alone, else 0. Set when the program starts, without a
// guard on every call; a call made before then (from another unit's static set-up) sees 0, which only means that
// the caller takes its exact check.
const int SIMD_LEVEL = [] {
    // Static set-up may run before the processor's features are read for __builtin_cpu_supports.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("ssse3") ? 1 : 0;
}();

} // namespace

bool utf8_block_valid(const char* bytes, std::size_t size, std::size_t readable)
{
    return SIMD_LEVEL >= 1 && valid_ssse3(bytes, size, readable < size ? size : readable);
}

std::size_t string_run_end(const char* bytes, std::size_t size, bool& valid)
{
    return SIMD_LEVEL == 2 ? string_run_avx2(bytes, size, valid) : STRING_RUN_UNSETTLED;
}

#else

bool utf8_block_valid(const char*, std::size_t, std::size_t)
{
    return false;
}

std::size_t string_run_end(const char*, std::size_t, bool&)
{
    return STRING_RUN_UNSETTLED;
}

#endif

} // namespace zedo::base::detail
