/*
 * Builds both generators on one rejection step, so they differ just in where their 64 random bits
 * come from. Sampling takes whichever generator the caller passes.
 */
#include "mock_exam/paper_random.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "base/ids.h"

namespace zedo::mock_exam {
namespace {

// An unbiased number in [0, bound) from 64 random bits, by rejection of the incomplete last range.
std::uint64_t bounded(std::uint64_t bound, const std::function<std::uint64_t()>& bits)
{
    // The last value accepted. For bound 10, UINT64_MAX ends in 5, so the 6 highest values are
    // rejected and the rest divide evenly by 10. A power of two rejects nothing. A bound of 0
    // would divide by zero.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % bound + 1) % bound;
    std::uint64_t value = bits();
    while (value > limit)
        value = bits();
    return value % bound;
}

} // namespace

PaperRandom system_random()
{
    return [](std::uint64_t bound) {
        return bounded(bound, [] {
            std::uint64_t bits = 0;
            const std::string bytes = base::random_bytes(sizeof bits);
            std::memcpy(&bits, bytes.data(), sizeof bits);
            return bits;
        });
    };
}

PaperRandom seeded_random(std::uint64_t seed)
{
    // Shared, so copies of the returned function continue one sequence instead of each repeating
    // it.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine](std::uint64_t bound) { return bounded(bound, [&engine] { return (*engine)(); }); };
}

namespace detail {

std::vector<std::size_t> sample_positions(std::size_t size, std::size_t count, const PaperRandom& random)
{
    std::vector<std::size_t> positions(size);
    std::iota(positions.begin(), positions.end(), 0);
    // Size 5, count 2: draws 3 and 2 turn 0 1 2 3 4 into 3 1 2 0 4, then 3 0 2 1 4, giving 3 and
    // 0.
    for (std::size_t i = 0; i < count && i < size; ++i) {
        const auto j = i + static_cast<std::size_t>(random(size - i));
        std::swap(positions[i], positions[j]);
    }
    positions.resize(std::min(count, size));
    return positions;
}

} // namespace detail

} // namespace zedo::mock_exam
