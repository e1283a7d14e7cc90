// Walking condition and action bytes as the interpreter reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/lists.h"
#include "fixture.h"

namespace {

using namespace fixture;

// A walk as text: each step "code x y" ('n' before a step on the noun's
// object), then how it ended.
std::string shown(const check::Walk& w) {
    std::string text;
    for (const check::Step& s : w.steps) {
        text += (s.byNoun ? "n" : "") + std::to_string(s.code) + " " + std::to_string(s.x) + " " +
                std::to_string(s.y) + ", ";
    }
    const char* ends[] = {"end", "leaves", "unknown"};
    return text + ends[static_cast<int>(w.end)];
}

struct Case {
    std::vector<int> bytes;
    const char* expected;
};

TEST(Lists, Actions) {
    const Case cases[] = {
        {{}, "end"},
        {{MESSAGE, 4, SET_FLAG, 9}, "5 4 0, 9 9 0, end"},
        {{SAY_OK, MESSAGE, 7}, "13 0 0, 5 7 0, end"},      // SAY_OK reads no operand
        {{LET_FLAG, 3, 9, STOP, 1}, "15 3 9, 0 0 0, leaves"},
        {{ATTR_OR, 0, 255, END_TURN}, "18 0 255, 7 0 0, leaves"},  // 255 as an operand ends nothing
        {{NOUN_OBJECT, GET, DESCRIBE}, "n2 0 0, 6 0 0, leaves"},
        {{NOUN_OBJECT, LET_FLAG, 6, STOP}, "n15 0 6, 0 0 0, leaves"},
        {{NOUN_OBJECT, SHOW_SCORE, 7}, "n22 0 0, 22 0 0, 7 0 0, leaves"},  // runs twice
        {{NOUN_OBJECT, DIE, MESSAGE, 3}, "n12 0 0, leaves"},
        {{NOUN_OBJECT, NOUN_OBJECT, 1}, "unknown"},  // the noun would choose the code
        {{MESSAGE, 4, 77, 0}, "5 4 0, unknown"},     // a code without a state
        {{MESSAGE}, "unknown"},                      // cut off in its operand
        {{LET_FLAG, 3}, "unknown"},
        {{255, STOP}, "end"},
        {{SKIP, 0, END_TURN}, "90 0 0, 7 0 0, leaves"},
        {{256 + END_TURN}, "7 0 0, leaves"},  // bytes, as the builder stores them
    };
    for (const Case& c : cases) EXPECT_EQ(shown(check::walkActions(c.bytes)), c.expected) << c.expected;
}

TEST(Lists, Conditions) {
    const Case cases[] = {
        {{}, "end"},
        {{AT, 1, FLAG_EQ, 3, 255, PRESENT, 0}, "0 1 0, 6 3 255, 1 0 0, end"},
        {{NOUN_IS, HELD, AT, 2}, "n8 0 0, 0 2 0, end"},
        {{NOUN_IS, ATTR_ANY, 4, PASS, 0}, "n9 0 4, 81 0 0, end"},
        {{NOUN_IS, NOUN_IS, 1}, "unknown"},
        {{NOUN_IS, 40}, "unknown"},
        {{FAIL, 9, 15, 0}, "80 9 0, unknown"},
        {{FLAG_EQ, 3}, "unknown"},
        {{CHANCE, 50, 255, AT, 1}, "2 50 0, end"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(check::walkConditions(c.bytes)), c.expected) << c.expected;
}

}  // namespace
