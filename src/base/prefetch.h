#pragma once

#if !defined(__GNUC__) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace zedo::base::detail {

/// Asks the processor to fetch the memory at `address` into its caches ahead of use. Value trees are walked far
/// faster than their scattered nodes arrive from memory, so walkers (writers, destructors) ask for the next nodes
/// early. Only a hint: any address is allowed, nothing is read.
inline void prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_M_X64) || defined(_M_IX86)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    static_cast<void>(address);
#endif
}

} // namespace zedo::base::detail
