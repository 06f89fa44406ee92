#pragma once

#include <cstddef>
#include <cstdint>

namespace zedo::base::detail {

/// Whether the `size` bytes at `bytes` are all well-formed UTF-8 (no surrogates, overlong forms, stray or
/// missing continuation bytes, nothing above U+10FFFF), checked sixteen bytes at a time where the processor
/// can. Where it cannot, answers false, so callers keep an exact byte-by-byte check for that case and for
/// finding where a text goes wrong. `readable` bytes from `bytes` on may be read (at least `size`; more lets the
/// check read its last block in place).
bool utf8_block_valid(const char* bytes, std::size_t size, std::size_t readable = 0);

/// What `string_run_end` answers when it cannot tell.
inline constexpr std::size_t STRING_RUN_UNSETTLED = SIZE_MAX;

/// For a string scanner, in one pass thirty-two bytes at a time: the offset of the first quote, backslash or
/// control byte among the `size` bytes at `bytes`, with in `valid` whether the bytes before it are well-formed
/// UTF-8 (as `utf8_block_valid` checks). Only whole blocks of thirty-two are read: when none of them has such a
/// byte, or where the processor lacks AVX2, answers STRING_RUN_UNSETTLED and leaves `valid` alone.
std::size_t string_run_end(const char* bytes, std::size_t size, bool& valid);

} // namespace zedo::base::detail
