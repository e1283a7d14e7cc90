// Inputs no author writes: the compiler reports them and returns, never
// crashing or hanging.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"

namespace {

TEST(Robustness, MalformedInputsGiveErrorsNotCrashes) {
    std::string garbage;
    // 7919 is odd, so 256 values of n in a row give each byte value once, NUL, quotes and line
    // ends among them: n = 0 gives 13, n = 1 gives 252. The product stays below 2^31, so the int
    // does not overflow.
    for (int n = 0; n < 100000; ++n) garbage += static_cast<char>((n * 7919 + 13) % 256);
    std::string nested;
    // This makes 40000 lines of misplaced tokens. One report of a few words for each would pass
    // the 100000 characters allowed below.
    for (int n = 0; n < 20000; ++n) nested += "on on on | | -> @ @ = * \" \n  if if noun_is noun_is noun_is\n";
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"binary garbage", garbage},
        {"NUL bytes", std::string(1000, '\0')},
        {"a 10 MB line", "location x " + std::string(10 << 20, 'a')},
        {"a 10 MB text", "message m \"" + std::string(10 << 20, 'b') + "\"\n"},
        {"a 10 MB number", "flag f @" + std::string(10 << 20, '9') + "\n"},
        {"an unterminated text at the end", "message m \"abc"},
        {"deep nonsense", nested},
        {"an image without bytes", "image\n"},
        {"an image line out of order", "image\n  2A10: 00\n"},
    };
    for (const auto& c : cases) {
        const fixture::Result r = fixture::compile(c.source);
        EXPECT_FALSE(r.compiled) << c.what;
        // A refusal must also say why, so an empty report fails here.
        EXPECT_NE(r.diagnostics.find(": error: "), std::string::npos) << c.what;
        EXPECT_LT(r.diagnostics.size(), 100000u) << c.what;  // the give-up limit holds
    }
}

}  // namespace
