// The console runtime: instr, printLine, questions over an in-memory standard
// input (also one that waits for its line), scoped bindings, and rnd's
// reseeding from the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "harness.h"
#include "savegame/play_state.h"

namespace {

using namespace std::string_literals;

// ---- String operations --------------------------------------------------

struct InstrCase {
    std::string s;
    std::string set;
    // Counted from 1, so that 0 can mean that no character was found: the blank in "take lamp" is
    // the fifth character and gives 5.
    int position;
};

TEST(Instr, FirstCharacterOfTheStringFoundInTheSet) {
    // The cases with a zero byte are written with the `s` suffix, which keeps the literal's full
    // length; a plain literal turned into a string would end at that byte.
    const InstrCase cases[] = {
        {"take lamp", " ", 5},
        {" look", " ", 1},
        {"look", " ", 0},
        {"look ", " ", 5},
        {"", "_", 0},
        {"a_b", "", 0},
        {"", "", 0},
        // the string's order decides, not the set's
        {"a b_c", "_ ", 2},
        {"a_b c", " _", 2},
        {"abc_d", "_", 4},
        {"__", "_", 1},
        {"\xff\x80", "\x80", 2},
        // a zero byte is an ordinary character, also in the set
        {"a\0_"s, "_", 3},
        {"ab\0c"s, "\0"s, 3},
        // case matters
        {"A", "a", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console::instr(c.s, c.set), c.position) << "s='" << c.s << "' set='" << c.set << "'";
    }
}

// ---- printLine and questions ---------------------------------------------

class Console : public ::testing::Test {
protected:
    // The binding has to be made again for each test, because `world` is a member and lives only
    // as long as its test. The runtime works on this very object: tests change its input and clock
    // after binding and read its output directly.
    void SetUp() override {
        console::bindInMemory(world);
        savegame::restore({});
    }
    console::InMemory world;
};

// A question asked in one go, as play asks when its line is there.
std::string ask(std::string_view prompt) {
    console::showQuestion(prompt);
    // A value that no test expects, so that an answer of "" shows that `readAnswer` really emptied
    // the line.
    std::string line = "unset";
    // True also at the end of input, where the answer is an empty line. It would be false only for
    // a world that waits for input, which the tests using this helper don't set.
    EXPECT_TRUE(console::readAnswer(line, console::Awaiting::COMMAND));
    return line;
}

TEST_F(Console, PrintLineWritesUpToTheFirstZeroByteThenANewline) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", "\n"},      {"hello", "hello\n"}, {"ab\0cd"s, "ab\n"},
        {"\0cd"s, "\n"}, {"a_b", "a_b\n"},     {"\r\t\xff", "\r\t\xff\n"},
    };
    for (const auto& c : cases) {
        // One world serves all the cases, and output is appended to it, so the text of the case
        // before must go first.
        world.output.clear();
        console::printLine(c.text);
        EXPECT_EQ(world.output, c.shown);
    }
}

struct AskCase {
    const char* what;
    std::string prompt;
    std::string input;
    std::vector<std::string> lines;  // what successive asks return
    std::string shown;               // everything written meanwhile
};

TEST_F(Console, AskReadsOneLinePerCall) {
    // 1022 characters is the longest line returned whole. The longer one ends in a different
    // letter, so the result shows that it was the last character that was dropped.
    const std::string long1022(1022, 'x');
    const std::string long1023 = std::string(1022, 'y') + "Z";
    const AskCase cases[] = {
        {"a command", "", "look\n", {"look"}, "?"},
        {"a question", "another go", "y\n", {"y"}, "another go?"},
        {"prompt cut at a zero byte", "ab\0cd"s, "n\n", {"n"}, "ab?"},
        {"end of input", "", "", {""}, "?\n"},
        {"end of input at a question", "save to tape", "", {""}, "save to tape?\n"},
        {"end of input on every later call", "", "", {"", "", ""}, "?\n?\n?\n"},
        {"last line without its newline", "", "look", {"look", ""}, "??\n"},
        {"an empty typed line is not the end", "", "\nlook\n", {"", "look"}, "??"},
        {"blanks kept", "", "   \n  take  lamp \n", {"   ", "  take  lamp "}, "??"},
        {"tab kept", "", "\tx\n", {"\tx"}, "?"},
        {"CR kept as a character", "", "look\r\nx\r\r\n", {"look\r", "x\r\r"}, "??"},
        {"zero byte cuts the line", "", "ab\0cd\nnext\n"s, {"ab", "next"}, "??"},
        {"zero byte first", "", "\0abc\nnext\n"s, {"", "next"}, "??"},
        {"every byte value", "", "\x01\x7f\x80\xff\n", {"\x01\x7f\x80\xff"}, "?"},
        {"1022 characters whole", "", long1022 + "\nnext\n", {long1022, "next"}, "??"},
        {"1023 characters cut to 1022", "", long1023 + "\nnext\n", {std::string(1022, 'y'), "next"}, "??"},
        {"the rest of a long line is dropped",
         "",
         std::string(3000, 'q') + "\nnext\n",
         {std::string(1022, 'q'), "next"},
         "??"},
        {"overlong last line without newline", "", std::string(1500, 'q'), {std::string(1022, 'q'), ""}, "??\n"},
    };
    for (const auto& c : cases) {
        // Replacing the world clears its output and settings along with its input; it is then
        // bound again, so that a case which ran to the end of input doesn't affect the next.
        world = {};
        world.input = c.input;
        console::bindInMemory(world);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < c.lines.size(); ++i) got.push_back(ask(c.prompt));
        EXPECT_EQ(got, c.lines) << c.what;
        EXPECT_EQ(world.output, c.shown) << c.what;
    }
}

TEST_F(Console, AskTellsWhetherItMetTheEndOfInput) {
    // An empty typed line and the end of input both answer "", so only `inputEnded` tells them
    // apart. The second line has no newline, yet it counts as a line, and the end is reported only
    // by the ask after it.
    world.input = "\nlast";
    EXPECT_EQ(ask(""), "");
    EXPECT_FALSE(console::inputEnded()) << "an empty typed line";
    EXPECT_EQ(ask(""), "last");
    EXPECT_FALSE(console::inputEnded());
    EXPECT_EQ(ask(""), "");
    EXPECT_TRUE(console::inputEnded());
    EXPECT_EQ(console::linesObtained(), 2u) << "the ask at the end of input obtained no line";
}

TEST_F(Console, AQuestionWaitsForALineTheWorldDoesNotHaveYet) {
    // With this set, an empty input means that the line hasn't come yet, not that input has ended.
    world.waitForInput = true;
    console::showQuestion("another go");
    std::string line;
    // False means that no answer was read. The question stays recorded in `console::reading`, with
    // its "?" added, so that the caller can come back for the answer later.
    EXPECT_FALSE(console::readAnswer(line, console::Awaiting::ANOTHER_GO));
    EXPECT_EQ(console::reading.awaiting, console::Awaiting::ANOTHER_GO);
    EXPECT_EQ(console::reading.prompt, "another go?");
    EXPECT_EQ(console::linesObtained(), 0u);

    // The line arrives, and `readAnswer` is called again without `showQuestion`; calling that too
    // would write the question a second time.
    world.input = "y\n";
    EXPECT_TRUE(console::readAnswer(line, console::Awaiting::ANOTHER_GO));
    EXPECT_EQ(line, "y");
    EXPECT_FALSE(console::awaitingLine());
    EXPECT_EQ(world.output, "another go?") << "the question is shown once";

    // The input is used up by now. Once the world no longer waits, the same lack of a line counts
    // as the end of input, and the call succeeds.
    world.waitForInput = false;
    EXPECT_TRUE(console::readAnswer(line, console::Awaiting::COMMAND));
    EXPECT_TRUE(console::inputEnded());
}

TEST(ScopedBinding, RestoresTheBindingItReplaced) {
    console::InMemory outer, inner;
    console::bindInMemory(outer);
    {
        // The binding lasts until the end of this block, so the object needs a name: an unnamed
        // one would be destroyed at the end of its own statement, before "inner" is printed.
        const console::ScopedBinding bound(console::inMemoryBinding(inner));
        console::printLine("inner");
    }
    console::printLine("outer");
    EXPECT_EQ(inner.output, "inner\n");
    EXPECT_EQ(outer.output, "outer\n");
}

// ---- rnd ----------------------------------------------------------------

TEST_F(Console, RndReseedsFromTheClockOnEveryCall) {
    for (const std::time_t now : {std::time_t{0}, std::time_t{1}, std::time_t{12345}, std::time_t{1700000000}}) {
        world.now = now;
        for (const int n : {1, 3, 100}) {
            // The expected number comes from the same C library generator, seeded with the same
            // second, so the test doesn't depend on which numbers a platform's `rand` gives. The
            // remainder is 0 to n - 1, and adding 1 makes it 1 to n.
            std::srand(static_cast<unsigned>(now));
            const int expected = std::rand() % n + 1;
            const int first = console::rnd(n);
            // Draws from the generator in between change nothing: the next
            // call seeds afresh from the same second.
            for (int i = 0; i < 5; ++i) static_cast<void>(std::rand());
            const int second = console::rnd(n);
            EXPECT_EQ(first, expected) << "now=" << now << " n=" << n;
            EXPECT_EQ(second, expected) << "now=" << now << " n=" << n;
            EXPECT_GE(first, 1);
            EXPECT_LE(first, n);
        }
    }
}

TEST_F(Console, RndFollowsTheClock) {
    for (const int r : {1, 2, 3}) {
        // `clockFor(3, r)` has to supply a time at which a draw from 1 to 3 comes out as `r`;
        // other tests can then choose a draw by setting the clock.
        world.now = harness::clockFor(3, r);
        EXPECT_EQ(console::rnd(3), r);
    }
    // Both ends of the range and values next to them or in the middle, as a percentage draw would
    // meet them.
    for (const int r : {1, 50, 99, 100}) {
        world.now = harness::clockFor(100, r);
        EXPECT_EQ(console::rnd(100), r);
    }
}

}  // namespace
