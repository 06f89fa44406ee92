#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace zedo::base::detail
