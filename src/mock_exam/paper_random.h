#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The random numbers every paper is drawn with: the operating system's entropy source, a seeded generator that
// gives the same papers on every platform, and the uniform sample of positions that the draws take.
namespace zedo::mock_exam {

/// Gives a uniform random number in [0, bound) for bound > 0.
using PaperRandom = std::function<std::uint64_t(std::uint64_t bound)>;

/// The operating system's entropy source (never seeded).
PaperRandom system_random();
/// A generator that gives the same numbers for the same seed on every platform (for tests and tools).
PaperRandom seeded_random(std::uint64_t seed);

} // namespace zedo::mock_exam

namespace zedo::mock_exam::detail {

/// A uniform sample without replacement of `count` positions of `size`, in the sample's own order (a partial
/// Fisher-Yates shuffle).
std::vector<std::size_t> sample_positions(std::size_t size, std::size_t count,
                                          const std::function<std::uint64_t(std::uint64_t)>& random);

} // namespace zedo::mock_exam::detail
