#include "draw.h"

#include <array>
#include <cstdint>

namespace web {

int glibcFirstDraw(unsigned seed) {
    // r[0..30] from a Lehmer generator (Schrage's method, with its sign
    // rule: the seed is taken as a signed 32-bit number), r[31..33] repeat
    // r[0..2], then r[i] = r[i-31] + r[i-3] modulo 2^32. srand throws away
    // the first 310 sums, so the first draw is r[344] without its low bit.
    constexpr int degree = 31;
    constexpr int first = 344;
    std::array<std::uint32_t, first + 1> r{};
    if (seed == 0) seed = 1;
    auto word = static_cast<std::int32_t>(seed);
    r[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < degree; ++i) {
        const std::int64_t hi = word / 127773;
        const std::int64_t lo = word % 127773;
        word = static_cast<std::int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        r[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
    }
    for (std::size_t i = degree; i < degree + 3; ++i) r[i] = r[i - degree];
    for (std::size_t i = degree + 3; i <= first; ++i) r[i] = r[i - degree] + r[i - 3];
    return static_cast<int>(r[first] >> 1);
}

}  // namespace web
