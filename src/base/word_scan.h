#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define ZEDO_WORD_SCAN_SSE2 1
#endif

namespace zedo::base::detail {

// Tests on eight bytes at once, for text scanners that step over ordinary characters a word at a time. Each
// returns a mask whose high bit is set in the lowest byte of its kind (higher bytes may be flagged falsely by
// borrows, the lowest never is), and zero when no byte is of that kind.

inline constexpr std::uint64_t WORD_ONES = 0x0101010101010101ULL;
inline constexpr std::uint64_t WORD_HIGHS = 0x8080808080808080ULL;

/// The eight bytes at `at` as one word, in memory order from the lowest byte up.
inline std::uint64_t load_word(const char* at)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, sizeof word);
    } else {
        for (std::size_t i = 8; i-- > 0;) {
            word = (word << 8) | static_cast<unsigned char>(at[i]);
        }
    }
    return word;
}

/// Bytes below `limit` (at most 0x80).
inline constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint8_t limit)
{
    return (word - WORD_ONES * limit) & ~word & WORD_HIGHS;
}

/// Bytes equal to `byte`.
inline constexpr std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte)
{
    return bytes_below(word ^ (WORD_ONES * byte), 1);
}

/// Bytes above 0x7E: DEL and everything outside ASCII.
inline constexpr std::uint64_t bytes_above_tilde(std::uint64_t word)
{
    return (word | (word + WORD_ONES)) & WORD_HIGHS;
}

/// The position (0..7) of the lowest flagged byte of a non-zero mask.
inline std::size_t first_flagged(std::uint64_t mask)
{
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

/// The bytes that a JSON string scanner stops at, sixteen at a time: bit i of `special` is set when byte i is a
/// quote, a backslash or a control character (or, with `escape_high`, above 0x7E), and bit i of `high` when
/// byte i is 0x80 or above.
struct Block16 {
    unsigned special;
    unsigned high;
};

/// Scans the sixteen bytes at `at` (all of which must be readable).
template <bool escape_high> inline Block16 scan_block16(const char* at)
{
#if defined(ZEDO_WORD_SCAN_SSE2)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Unsigned "below 0x20" is "the unsigned minimum with 0x1F is the byte itself".
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    __m128i special = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if constexpr (escape_high) {
        special = _mm_or_si128(special, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
        return Block16{static_cast<unsigned>(_mm_movemask_epi8(special)) | high, high};
    }
    return Block16{static_cast<unsigned>(_mm_movemask_epi8(special)), high};
#else
    Block16 block{0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(at[i]);
        const bool stop = c < 0x20 || c == '"' || c == '\\' || (escape_high && c > 0x7E);
        block.special |= stop ? 1U << i : 0U;
        block.high |= c >= 0x80 ? 1U << i : 0U;
    }
    return block;
#endif
}

} // namespace zedo::base::detail
