// Reading condition and action bytes as the interpreter walks them: the
// database's list reader, and the checker's walk over it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "lists/lists.h"

namespace {

using namespace fixture;

// A walk as text: each step "code x y" ('n' before a step on the noun's
// object), then how it ended.
std::string shown(const lists::Walk& w) {
    std::ostringstream text;
    for (const lists::Step& s : w.steps) text << (s.byNoun ? "n" : "") << s.code << " " << s.x << " " << s.y << ", ";
    const char* ends[] = {"end", "leaves", "unknown"};
    return text.str() + ends[static_cast<int>(w.end)];
}

struct Case {
    std::vector<int> bytes;
    const char* expected;
};

// The items from the start of a list, as play walks it (on from each item's
// `next`): "code/inner length", "again" where play reads an inner code once
// more, then how the walk leaves the last item (nothing: the bytes ran out).
std::string items(const std::vector<int>& bytes, ListKind kind) {
    const char* flows[] = {"", " end", " leaves", " no state", " noun chosen", " cut short"};
    std::ostringstream text;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const ListItem item = readListItem(bytes, pos, kind);
        text << (pos == 0 ? "" : ", ") << item.code;
        if (item.inner >= 0) text << "/" << item.inner;
        text << " " << item.length << (item.next != pos + item.length ? " again" : "")
             << flows[static_cast<int>(item.flow)];
        if (item.flow != Flow::ON) break;
        pos = item.next;
    }
    return text.str();
}

struct ReaderCase {
    ListKind kind;
    std::vector<int> bytes;
    const char* expected;
};

TEST(Lists, TheReaderGivesEachItemItsLengthAndEnd) {
    constexpr ListKind A = ListKind::ACTIONS, C = ListKind::CONDITIONS;
    const ReaderCase cases[] = {
        {A, {MESSAGE, 4, SET_FLAG, 9}, "5 2, 9 2"},
        {A, {SAY_OK, MESSAGE, 7}, "13 1, 5 2"},                // no operand: the next byte is a code
        {A, {LET_FLAG, 3, 9, STOP, 1}, "15 3, 0 1 leaves"},    // an ender reads no operand
        {A, {ATTR_OR, 0, 255, END_TURN}, "18 3, 7 1 leaves"},  // 255 as an operand ends nothing
        {A, {NOUN_OBJECT, SHOW_SCORE, END_TURN}, "23/22 2 again, 22 1, 7 1 leaves"},
        {A, {NOUN_OBJECT, LET_FLAG, 6, SKIP, 0}, "23/15 3, 90 2"},  // the inner code's second operand
        {A, {NOUN_OBJECT, DIE, MESSAGE, 3}, "23/12 2 leaves"},
        {A, {NOUN_OBJECT, NOUN_OBJECT, 1}, "23/23 2 noun chosen"},
        {A, {NOUN_OBJECT, 99}, "23/99 2 no state"},
        {A, {77, 1}, "77 1 no state"},
        {A, {255, STOP}, "255 1 end"},
        {A, {MESSAGE}, "5 1 cut short"},
        {A, {NOUN_OBJECT}, "23 1 cut short"},
        {A, {NOUN_OBJECT, ATTR_AND, 1}, "23/19 3"},
        {A, {NOUN_OBJECT, ATTR_AND}, "23/19 2 cut short"},
        {A, {256 + GET, 1}, "2 2"},  // bytes, as the builder stores them
        {C, {FLAG_EQ, 3, 255, AT, 1}, "6 3, 0 2"},
        {C, {NOUN_IS, FLAG_EQ, 3, PASS, 0}, "11/6 3, 81 2"},
        {C, {NOUN_IS, HELD, FAIL, 0, 255}, "11/8 2, 80 2, 255 1 end"},  // FAIL and PASS take a byte
        {C, {NOUN_IS, NOUN_IS, 1}, "11/11 2 noun chosen"},
        {C, {NOUN_IS, 40}, "11/40 2 no state"},
        {C, {NOUN_IS, ATTR_NONE}, "11/10 2 cut short"},
        {C, {NOUN_IS}, "11 1 cut short"},
        {C, {SAY_OK, 0, 15, 0}, "13 2, 15 1 no state"},  // codes mean other things in the two lists
    };
    for (const ReaderCase& c : cases) EXPECT_EQ(items(c.bytes, c.kind), c.expected) << c.expected;
}

// The operand bytes written after a code, as the compiler and the
// decompiler take them.
TEST(Lists, OperandsFollowTheInnerCode) {
    const char* names[] = {"location", "object", "flag",      "message", "percent", "value",
                           "mask",     "points", "condition", "action",  "byte"};
    const struct {
        ListKind kind;
        int code;
        int inner;
        const char* expected;
    } cases[] = {
        {ListKind::CONDITIONS, FLAG_EQ, -1, "flag value"},
        {ListKind::CONDITIONS, NOUN_IS, ATTR_ANY, "condition mask"},
        {ListKind::CONDITIONS, NOUN_IS, HELD, "condition"},
        {ListKind::CONDITIONS, NOUN_IS, -1, "condition"},
        {ListKind::ACTIONS, NOUN_OBJECT, LET_FLAG, "action value"},
        {ListKind::ACTIONS, NOUN_OBJECT, SAY_OK, "action"},
        {ListKind::ACTIONS, SAY_OK, -1, ""},
        {ListKind::ACTIONS, SKIP, -1, "byte"},
    };
    for (const auto& c : cases) {
        const CodeInfo& info = *(c.kind == ListKind::ACTIONS ? actionInfo(c.code) : conditionInfo(c.code));
        const Operands o = operandsOf(c.kind, info, c.inner);
        std::string text;
        for (int k = 0; k < o.count; ++k) {
            (text += k ? " " : "") += names[static_cast<int>(o.kinds[static_cast<std::size_t>(k)])];
        }
        EXPECT_EQ(text, c.expected) << info.name << " " << c.inner;
    }
}

TEST(Lists, Actions) {
    const Case cases[] = {
        {{}, "end"},
        {{MESSAGE, 4, SET_FLAG, 9}, "5 4 0, 9 9 0, end"},
        {{SAY_OK, MESSAGE, 7}, "13 0 0, 5 7 0, end"},  // SAY_OK reads no operand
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
    for (const Case& c : cases) EXPECT_EQ(shown(lists::walkActions(c.bytes)), c.expected) << c.expected;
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
    for (const Case& c : cases) EXPECT_EQ(shown(lists::walkConditions(c.bytes)), c.expected) << c.expected;
}

}  // namespace
