#pragma once

#include <cstddef>

namespace zedo::base::detail {

/// Whether the `size` bytes at `bytes` are all well-formed UTF-8 (no surrogates, overlong forms, stray or
/// missing continuation bytes, nothing above U+10FFFF), checked sixteen bytes at a time where the processor
/// can. Where it cannot, answers false, so callers keep an exact byte-by-byte check for that case and for
/// finding where a text goes wrong. `readable` bytes from `bytes` on may be read (at least `size`; more lets the
/// check read its last block in place).
bool utf8_block_valid(const char* bytes, std::size_t size, std::size_t readable = 0);

} // namespace zedo::base::detail
