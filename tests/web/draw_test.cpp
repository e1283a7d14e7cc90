// The browser's random draw against glibc's own: the first rand() after
// srand(seed), for seeds across the whole unsigned range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "draw.h"

namespace {

TEST(GlibcDraw, FirstDrawEqualsGlibcsForManySeeds) {
    std::vector<unsigned> seeds = {0u,          1u,          2u,          3u,          11u,
                                   127773u,     127774u,     16807u,      2147483646u, 2147483647u,
                                   2147483648u, 2147483649u, 4294967294u, 4294967295u, 1766102400u};
    // A stride through the range that meets small, large and "negative" seeds.
    for (unsigned s = 5; s < 4294000000u; s += 2654435u) seeds.push_back(s);
    for (unsigned s = 1700000000u; s < 1700000000u + 5000u; ++s) seeds.push_back(s);  // seconds of a real clock
    for (const unsigned seed : seeds) {
        std::srand(seed);
        const int expected = std::rand();
        ASSERT_EQ(web::glibcFirstDraw(seed), expected) << "seed " << seed;
    }
}

}  // namespace
