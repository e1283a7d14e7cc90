// The program entry and the state loop: the "trace" argument and the line
// trace, the no-state path, the end state, the stuck-play rule, and a second
// run in the same process starting from nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;
using database::END_GAME;
using database::END_TURN;
using database::MESSAGE;

const std::string& opening = harness::smallOpening;

const std::string stuckError = "error: the game ran 10000000 steps without asking for input\n";

// ---- The trace argument ----------------------------------------------------

TEST(Trace, TurnedOnByAnArgumentEqualToTrace) {
    const struct {
        std::vector<std::string> arguments;
        bool traced;
    } cases[] = {
        {{}, false},
        {{"trace"}, true},
        {{"x", "trace"}, true},
        {{"trace", "x"}, true},
        {{"a", "trace", "b"}, true},
        {{"", "trace"}, true},
        {{"trace", "trace"}, true},
        {{"TRACE"}, false},
        {{"Trace"}, false},
        {{"trace "}, false},
        {{" trace"}, false},
        {{"trac"}, false},
        {{"tracex"}, false},
        {{"-trace"}, false},
        {{std::string("trace\0", 6)}, false},
        {{"x", "y"}, false},
    };
    const std::string traceTail = "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?\n[32767]\nBYE\n";
    for (const auto& c : cases) {
        const auto world = harness::play(harness::smallGame(), "", c.arguments);
        std::string label;
        for (const auto& a : c.arguments) label += "'" + a + "' ";
        EXPECT_EQ(world.output, opening + (c.traced ? traceTail : "?\nBYE\n")) << label;
    }
}

TEST(Trace, EveryStateNamedIsShownAndNoneRunOnInto) {
    // No line for 1010 and 1100 at start-up; 1800 after 1700 and 1910 after
    // 1900 are run on into; 1450 is never named; the end shows [32767] and then
    // BYE as the last two lines.
    Game game = harness::smallGame();
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {MESSAGE, 5, database::SET_FLAG, 30, END_TURN}},
                     {anyWord, anyWord, {}, {MESSAGE, 6, END_GAME}}};
    game.responses = {{10, anyWord, {}, {}}};
    const auto world = harness::play(game, "look\n", {"trace"});
    EXPECT_EQ(world.output, opening +
                                "[1610]\n[1700]\n[2007]\n[2081]\n[1800]\n[1900]\n[3050]\nmessage 5\n"
                                "[3900]\n[1910]\n[3090]\n[3900]\n[1910]\n[3070]\n[1350]\n"
                                "?[1600]\n[1700]\n[1900]\n[1610]\n[1300]\n"
                                "[1610]\n[1700]\n[2007]\n[2080]\n[1610]\n[1700]\n[1900]\n[3050]\nmessage 6\n"
                                "[3900]\n[1910]\n[3290]\n[32767]\nBYE\n");
    EXPECT_EQ(world.errors, "");
}

// ---- A number with no state ------------------------------------------------

TEST(NoState, ConditionAndActionCodesWithoutAStateEndThePlay) {
    struct Case {
        const char* name;
        std::vector<int> conditions, actions;
        const char* command;
        const char* before;  // what the entry printed before the bad code
        int state;           // the number named
    };
    const Case cases[] = {
        {"condition 15", {15, 0}, {MESSAGE, 5}, "look", "", 2015},
        {"condition 79", {79, 0}, {MESSAGE, 5}, "look", "", 2079},
        {"condition 82 after one that passed", {AT, 0, 82, 0}, {MESSAGE, 5}, "look", "", 2082},
        {"condition 254", {254, 0}, {MESSAGE, 5}, "look", "", 2254},
        {"inner code 20 of condition 11", {NOUN_IS, 20}, {MESSAGE, 5}, "look box", "", 2020},
        {"action 31", {}, {31, 0}, "look", "", 3310},
        {"action 89", {}, {89, 0}, "look", "", 3890},
        {"action 91", {}, {91, 0}, "look", "", 3910},
        {"action 254 after a message", {}, {MESSAGE, 5, 254}, "look", "message 5\n", 5540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.responses = {{10, anyWord, c.conditions, c.actions}};
        const std::string input = std::string(c.command) + "\nlook\n";

        const auto plain = harness::play(game, input);
        EXPECT_EQ(plain.output, opening + "?" + c.before + "cantfindline\nERROR\n");
        EXPECT_TRUE(plain.processEnded);
        EXPECT_EQ(plain.errors, "");

        const std::string traced = harness::play(game, input, {"trace"}).output;
        const std::string ending = harness::stateLine(c.state) + "cantfindline\n[0]\nERROR\n";
        ASSERT_GE(traced.size(), ending.size());
        EXPECT_EQ(traced.substr(traced.size() - ending.size()), ending);
    }
}

// ---- Stuck play ------------------------------------------------------------

// Lines from `from` up to (not including) the line "[0]" at the end.
std::size_t linesBetween(const std::string& output, std::size_t from) {
    const std::string end = "[0]\nERROR\n";
    EXPECT_GE(output.size(), from + end.size());
    EXPECT_EQ(output.substr(output.size() - end.size()), end);
    return static_cast<std::size_t>(std::count(output.begin() + long(from), output.end() - long(end.size()), '\n'));
}

TEST(StuckPlay, AStatusTableThatNeverEndsTheTurnStopsAfterTheLimit) {
    // Its one entry passes with nothing to do, so the table is scanned over
    // and over and no line is ever asked for.
    Game game = harness::smallGame();
    game.statuses = {{anyWord, anyWord, {}, {}}};
    const auto world = harness::play(game, "look\n");
    EXPECT_EQ(world.output, opening + "ERROR\n");
    EXPECT_EQ(world.errors, stuckError);
    EXPECT_TRUE(world.processEnded);
}

TEST(StuckPlay, TheLimitCountsEveryIterationSinceTheLastLine) {
    // One command is read; after it the game never asks again. With the trace
    // on each iteration names one state, so the lines between the command and
    // [0] count the iterations: the 10,000,001st is the last one run.
    Game game = harness::smallGame();
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {database::SET_FLAG, 30, END_TURN}},
                     {anyWord, anyWord, {}, {}}};
    game.responses = {{anyWord, anyWord, {}, {}}};
    const auto world = harness::play(game, "look\n", {"trace"});
    const std::string read = "?[1600]\n";
    const auto at = world.output.find(read);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(linesBetween(world.output, at + read.size()), 10'000'001u);
    EXPECT_EQ(world.errors, stuckError);

    const auto plain = harness::play(game, "look\n");
    EXPECT_EQ(plain.output, opening + "?ERROR\n");
    EXPECT_EQ(plain.errors, stuckError);
}

TEST(StuckPlay, ALoweredLimitEndsPlaySoonerAndIsTheOneNamed) {
    // In-process runs (the fuzzers) lower the limit for their own length.
    Game game = harness::smallGame();
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {database::SET_FLAG, 30, END_TURN}},
                     {anyWord, anyWord, {}, {}}};
    game.responses = {{anyWord, anyWord, {}, {}}};
    const std::uint64_t limit = interpreter::stuckPlayLimit;
    interpreter::stuckPlayLimit = 1000;
    const auto world = harness::play(game, "look\n", {"trace"});
    interpreter::stuckPlayLimit = limit;
    const std::string read = "?[1600]\n";
    const auto at = world.output.find(read);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(linesBetween(world.output, at + read.size()), 1001u);
    EXPECT_EQ(world.errors, "error: the game ran 1000 steps without asking for input\n");

    EXPECT_EQ(harness::play(game, "look\n").errors, stuckError);
}

TEST(StuckPlay, QuestionsMetByTheEndOfInputDoNotResetTheCount) {
    // Every 256th scan asks whether to quit; the input has ended, so each
    // question is answered with the empty line (no) and obtains nothing. The
    // flags 42 and 43 count on and end the game, far beyond the limit, should
    // the count be reset by those questions.
    Game game = harness::smallGame();
    game.statuses = {
        {anyWord, anyWord, {FLAG_EQ, 43, 12}, {END_GAME}},
        {anyWord, anyWord, {}, {database::INC_FLAG, 41}},
        {anyWord, anyWord, {FLAG_CLEAR, 41}, {database::ASK_QUIT, database::INC_FLAG, 42}},
        {anyWord, anyWord, {FLAG_CLEAR, 41, FLAG_CLEAR, 42}, {database::INC_FLAG, 43}},
    };
    const auto world = harness::play(game, "");
    const std::string question = "Are you sure you want to quit now?\n";
    EXPECT_EQ(world.output.substr(0, opening.size() + question.size()), opening + question);
    EXPECT_EQ(world.output.substr(world.output.size() - question.size() - 6), question + "ERROR\n");
    EXPECT_EQ(world.errors, stuckError);
}

TEST(StuckPlay, ALongLoopBetweenCommandsIsNotCutShort) {
    // Each stretch between two commands runs about 6.5 million iterations
    // (flags 41, 42 and 43 count 5 x 65,536 scans of 20 iterations): under the
    // limit each time, over it all together.
    Game game = harness::smallGame();
    game.statuses = {
        {anyWord, anyWord, {FLAG_EQ, 43, 5}, {database::CLEAR_FLAG, 43, MESSAGE, 5, END_TURN}},
        {anyWord, anyWord, {}, {database::INC_FLAG, 41}},
        {anyWord, anyWord, {FLAG_CLEAR, 41}, {database::INC_FLAG, 42}},
        {anyWord, anyWord, {FLAG_CLEAR, 41, FLAG_CLEAR, 42}, {database::INC_FLAG, 43}},
    };
    game.responses = {{anyWord, anyWord, {}, {}}};
    const auto world = harness::play(game, "look\nlook\n");
    EXPECT_EQ(world.output, opening + "message 5\n?message 5\n?message 5\n?\nBYE\n");
    EXPECT_EQ(world.errors, "");
}

// ---- A second run in the same process ----------------------------------------

// Moves the player to location 1, places the cup there, scores, sets flags 5
// and 30, then shows the score; the second command ends the game.
Game changingGame() {
    Game game = harness::smallGame();
    game.objects.push_back({database::NOWHERE, 0, "a blue cup"});
    game.locations.push_back({"in a store.", {}});
    game.words.push_back({11, "wait"});
    game.statuses = {
        {anyWord,
         anyWord,
         {FLAG_CLEAR, 30},
         {database::SET_FLAG, 30, database::SET_FLAG, 5, database::SET_LOCATION, 1, database::PLACE, 1, database::GAIN,
          9, database::ATTR_OR, 0, 0x40, database::SHOW_SCORE, database::DESCRIBE}},
        {11, anyWord, {}, {END_GAME}},
        {anyWord, anyWord, {}, {END_TURN}},
    };
    game.responses = {{anyWord, anyWord, {}, {}}};
    return game;
}

TEST(SecondRun, StartsFromTheDatabaseAndNothingOfTheFirstRun) {
    const std::string file = builder::build(changingGame()).file();
    const std::string expected =
        opening +
        "\nYou've just gained 9 points!\nYour score is 9 out of 250\nYou have taken 0 turns\n\n"
        "\nYou are in a store.\nYou can see a blue cup\n"
        "?BYE\n";
    const auto first = harness::play(file, "wait\n", {"trace"});
    EXPECT_NE(first.output.find("[32767]\nBYE\n"), std::string::npos);
    const auto second = harness::play(file, "wait\n");
    EXPECT_EQ(second.output, expected);
    EXPECT_EQ(harness::play(file, "wait\n").output, expected);

    // After a run that ended in the error state, and one that found no
    // database, play goes on as before.
    Game broken = harness::smallGame();
    broken.statuses = {{anyWord, anyWord, {}, {99}}};
    EXPECT_TRUE(harness::play(broken, "").processEnded);
    EXPECT_EQ(harness::play(std::string(), "").errors, "The file GLO1 is the wrong size!\n");
    EXPECT_EQ(harness::play(file, "wait\n").output, expected);
}

TEST(SecondRun, TheZoneAboveTheFileIsZeroAfterEveryLoad) {
    // A first run with 65 objects writes its start-up snapshot up to 0x5DFD;
    // loading a database again clears it.
    Game many = harness::smallGame();
    many.objects.assign(65, {0, 0x3C, "a bead"});
    many.flags[20] = 0x77;
    harness::play(many, "");
    ASSERT_EQ(database::peek(0x5DFD), 0x77);

    console::InMemory world;
    world.files["glo1"] = builder::build(harness::smallGame()).file();
    console::bindInMemory(world);
    ASSERT_TRUE(harness::loadBoundDatabase());
    for (long a = 0x5D00; a <= 0x5DFE; ++a) ASSERT_EQ(database::peek(a), 0) << std::hex << a;
    // The first database's objects are gone from the file's range too.
    database::readHeader();
    EXPECT_EQ(database::objectCount(), 1);
}

TEST(SecondRun, ALoopCountLeftByTheFirstRunDoesNotCarryOver) {
    // The first run ends its game after about 6.5 million iterations without a
    // line; the second loops as long before its first command.
    Game game = harness::smallGame();
    game.statuses = {
        {anyWord, anyWord, {FLAG_EQ, 43, 5}, {database::CLEAR_FLAG, 43, MESSAGE, 5, END_GAME}},
        {anyWord, anyWord, {}, {database::INC_FLAG, 41}},
        {anyWord, anyWord, {FLAG_CLEAR, 41}, {database::INC_FLAG, 42}},
        {anyWord, anyWord, {FLAG_CLEAR, 41, FLAG_CLEAR, 42}, {database::INC_FLAG, 43}},
    };
    const std::string file = builder::build(game).file();
    EXPECT_EQ(harness::play(file, "").output, opening + "message 5\nBYE\n");
    const auto second = harness::play(file, "");
    EXPECT_EQ(second.output, opening + "message 5\nBYE\n");
    EXPECT_EQ(second.errors, "");
}

}  // namespace
