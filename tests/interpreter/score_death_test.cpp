// Points, the score report, death and "another go", quitting, and the quick
// save and load inside the image, played through whole games.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using namespace database;
using namespace std::string_literals;
using builder::anyWord;

enum Words { up = 0, down = 1, act = 20, change = 21, die = 22, save = 23, load = 24, show = 25, quit = 26, mess = 27 };

constexpr int objects = 3;

// A hall (0) above a cellar (1). The lamp lies in the hall, the coat in the
// cellar, the rope is out of play. Flag 9 and flags 21 and 40 start at their
// own numbers, flag 20 (capacity) at 5.
//   change: takes the lamp, sets two of its attribute bits, flag 9 = 99,
//           flag 21 = 77, flag 40 + 1, and 7 points;
//   mess:   drops the lamp, clears its attributes, brings the rope in,
//           flag 9 = 1, flag 22 = 5, 20 points;
//   save, load, show, quit, die: the actions of those names;
//   act:    the list a test gives.
builder::Game lifeGame(const std::vector<int>& actActions = {}) {
    builder::Game game;
    game.objects = {{0, 0x05, "a lamp"}, {1, 0x00, "a coat"}, {NOWHERE, 0x00, "a rope"}};
    game.locations = {{"in a hall.", {{down, 1}}}, {"in a cellar.", {{up, 0}}}};
    game.flags[9] = 9;
    game.flags[20] = 5;
    game.flags[21] = 21;
    game.flags[40] = 40;
    game.words = {{up, "up"},     {down, "down"}, {act, "act"},    {change, "change"}, {die, "die"},
                  {save, "save"}, {load, "load"}, {show, "score"}, {quit, "quit"},     {mess, "mess"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    game.responses = {
        {act, anyWord, {}, actActions},
        {change, anyWord, {}, {GET, 0, ATTR_OR, 0, 0x30, LET_FLAG, 9, 99, LET_FLAG, 21, 77, INC_FLAG, 40, GAIN, 7}},
        {mess, anyWord, {}, {DROP, 0, ATTR_AND, 0, 0, PLACE, 2, LET_FLAG, 9, 1, LET_FLAG, 22, 5, GAIN, 20}},
        {die, anyWord, {}, {DIE}},
        // QUICK_SAVE, SHOW_SCORE and ASK_QUIT take no operand: the byte after each is the next code.
        {save, anyWord, {}, {QUICK_SAVE, MESSAGE, 7}},
        {load, anyWord, {}, {QUICK_LOAD, SHOW_SCORE, INVENTORY}},
        {show, anyWord, {}, {SHOW_SCORE, MESSAGE, 7}},
        {quit, anyWord, {}, {ASK_QUIT, MESSAGE, 7}},
    };
    game.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    return game;
}

const std::string opening = "WELCOME TO GLOAMDEEP\n\nmessage 14\n\nYou are in a hall.\nYou can see a lamp\n?";
const std::string changeReply = "O.K.\n\nYou've just gained 7 points!\n?";

std::string afterFirstPrompt(const std::string& output) { return output.substr(output.find('?') + 1); }

// What the snapshots keep, read from the image and the variables after play.
struct GameState {
    std::string objectBytes;  // location and attribute byte of each object
    std::string flags;        // flags 0 to 20
    int location = 0;
    int score = 0;
};

GameState stateAfterPlay() {
    GameState state;
    for (int k = 0; k < objects; ++k) {
        state.objectBytes.push_back(static_cast<char>(objectLocation(k)));
        state.objectBytes.push_back(static_cast<char>(objectAttributes(k)));
    }
    for (int j = 0; j < database::savedFlags; ++j) state.flags.push_back(static_cast<char>(flag(j)));
    state.location = interpreter::location;
    state.score = interpreter::score;
    return state;
}

void expectSameState(const GameState& expected, const GameState& actual) {
    EXPECT_EQ(expected.objectBytes, actual.objectBytes);
    EXPECT_EQ(expected.flags, actual.flags);
    EXPECT_EQ(expected.location, actual.location);
    EXPECT_EQ(expected.score, actual.score);
}

// ---- Points and the score report ---------------------------------------------------

TEST(Points, GainAndLoseReportAndChangeTheScore) {
    struct Case {
        std::vector<int> actions;
        std::string seen;
        int score;
    };
    const Case cases[] = {
        {{GAIN, 1}, "\nYou've just gained 1 points!\n", 1},
        {{GAIN, 255, GAIN, 255}, "\nYou've just gained 255 points!\n\nYou've just gained 255 points!\n", 510},
        {{GAIN, 5, LOSE, 10}, "\nYou've just gained 5 points!\n\nYou've just lost 10 points!\n", -5},
        {{LOSE, 0}, "\nYou've just lost 0 points!\n", 0},
        {{LOSE, 200, LOSE, 200}, "\nYou've just lost 200 points!\n\nYou've just lost 200 points!\n", -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        std::vector<int> list = c.actions;
        list.insert(list.end(), {SHOW_SCORE, MESSAGE, 7});
        const auto world = harness::play(lifeGame(list), "act\n");
        EXPECT_EQ(afterFirstPrompt(world.output), c.seen + "Your score is " + std::to_string(c.score) +
                                                      " out of 250\nYou have taken 1 turns\n\nmessage 7\n?\nBYE\n");
        EXPECT_EQ(interpreter::score, c.score);
    }
}

// The report counts every command read, recognised or not, each once however
// many empty lines come before it.
TEST(ScoreReport, CountsTheTurns) {
    const auto world = harness::play(lifeGame(), "change\nxyzzy\n\n\nscore\n", {}, harness::clockFor(3, 1));
    EXPECT_EQ(afterFirstPrompt(world.output), changeReply +
                                                  "message 21\n"
                                                  "???Your score is 7 out of 250\nYou have taken 3 turns\n\n"
                                                  "message 7\n?\nBYE\n");
}

// A score below zero is shown with its sign, but the snapshot keeps it as two
// unsigned bytes, so it comes back from a quick load as 251, and the save file
// holds 251 and 0.
TEST(Points, NegativeScoreIsKeptAsTwoUnsignedBytes) {
    const auto world =
        harness::play(lifeGame({GAIN, 5, LOSE, 10, SHOW_SCORE, QUICK_SAVE, QUICK_LOAD, SHOW_SCORE}), "act\ny\nn\n");
    EXPECT_EQ(afterFirstPrompt(world.output),
              "\nYou've just gained 5 points!\n\nYou've just lost 10 points!\n"
              "Your score is -5 out of 250\nYou have taken 1 turns\n\n"
              "save to tape?restore from tape?"
              "Your score is 251 out of 250\nYou have taken 1 turns\n\n?\nBYE\n");
    ASSERT_EQ(world.files.count("GSAVE"), 1U);
    const std::string& file = world.files.at("GSAVE");
    ASSERT_EQ(file.size(), 4U * objects + 26);
    EXPECT_EQ(file.substr(4 * objects + 1, 2), "\xFB\x00"s);
}

// ---- Death and another go ---------------------------------------------------------

TEST(Death, ShowsTheScoreTheDeathTextAndTheQuestion) {
    const auto world = harness::play(lifeGame(), "change\ndie\nn\n");
    EXPECT_EQ(afterFirstPrompt(world.output), changeReply +
                                                  "Your score is 7 out of 250\n"
                                                  "You have taken 2 turns\n"
                                                  "\n"
                                                  "\n"
                                                  "You've become an Ex-adventurer.\n"
                                                  "Better luck next time.\n"
                                                  "\n"
                                                  "\n"
                                                  "\n"
                                                  "another go?BYE\n");
}

// Yes is exactly "Y" or "y", judged on the line up to its first zero byte.
TEST(Death, OnlyASingleYStartsAgain) {
    struct Case {
        const char* what;
        std::string typed;
        bool again;
    };
    const Case cases[] = {
        {"y", "y\n", true},
        {"Y", "Y\n", true},
        {"y and a zero byte", "y\0 and more\n"s, true},
        {"the last line without its newline", "y", true},
        {"yes", "yes\n", false},
        {"a blank before the y", " y\n", false},
        {"a blank after the y", "y \n", false},
        {"an empty line", "\n", false},
        {"n", "n\n", false},
        {"a zero byte before the y", "\0y\n"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto world = harness::play(lifeGame(), "change\ndie\n" + c.typed);
        const std::string& out = world.output;
        const std::string question = "another go?";
        const auto at = out.find(question);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at + question.size()), c.again ? opening + "\nBYE\n" : "BYE\n");
    }
}

// When the input has ended at the question, the answer is the empty line: no.
TEST(Death, EndOfInputAtTheQuestionEndsTheGame) {
    const auto world = harness::play(lifeGame(), "change\ndie\n");
    const std::string& out = world.output;
    EXPECT_EQ(out.substr(out.find("another go?")), "another go?\nBYE\n");
}

// Another go restores the start-up state: objects with their attribute bytes,
// location 0, score 0, turns 0 and flags 0 to 20 as in the database, while
// flags from 21 up keep what the ended game made of them.
TEST(Death, AnotherGoStartsFromTheStartUpState) {
    const builder::Image image = builder::build(lifeGame());
    const auto world = harness::play(image.file(), "change\ndown\ndie\ny\nscore\n");
    EXPECT_NE(world.output.find("another go?" + opening +
                                "Your score is 0 out of 250\nYou have taken 1 turns\n\n"
                                "message 7\n?\nBYE\n"),
              std::string::npos)
        << world.output;
    const std::string file = image.file();
    const auto objectTable = image.layout.objectTable - imageStart;
    const auto flagTable = image.layout.flags - imageStart;
    GameState startUp;
    for (int k = 0; k < objects; ++k) startUp.objectBytes += file.substr(objectTable + 4 * k, 2);
    startUp.flags = file.substr(flagTable, database::savedFlags);
    expectSameState(startUp, stateAfterPlay());
    EXPECT_EQ(flag(21), 77);
    EXPECT_EQ(flag(40), 41);
}

// The quick save is untouched by another go: saved before the death, it loads
// the game that ended.
TEST(Death, QuickSaveOutlivesAnotherGo) {
    harness::play(lifeGame(), "change\n");
    const GameState atTheSave = stateAfterPlay();
    const auto world = harness::play(lifeGame(), "change\nsave\nn\ndie\ny\nload\nn\n");
    EXPECT_NE(world.output.find("another go?" + opening +
                                "restore from tape?Your score is 7 out of 250\nYou have taken 2 turns\n\n"
                                "You have \na lamp\n?\nBYE\n"),
              std::string::npos)
        << world.output;
    expectSameState(atTheSave, stateAfterPlay());
}

// ---- Quitting ---------------------------------------------------------------------

TEST(AskQuit, YesEndsTheGameAnythingElseGoesOnWithTheNextCode) {
    struct Case {
        std::string typed;
        bool quits;
    };
    const Case cases[] = {{"y\n", true},    {"Y\n", true}, {"y\0\n"s, true}, {"n\n", false},
                          {"yes\n", false}, {"\n", false}, {"Y \n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto world = harness::play(lifeGame(), "quit\n" + c.typed);
        EXPECT_EQ(afterFirstPrompt(world.output),
                  "Are you sure you want to quit now?" + std::string(c.quits ? "BYE\n" : "message 7\n?\nBYE\n"));
    }
}

// ---- The quick save ---------------------------------------------------------------

// Saved after "change", then moved, messed with and loaded, both file
// questions answered no: everything the snapshot keeps is back as at the save,
// flags from 21 up keep their later values, and nothing is described.
TEST(QuickSave, LoadPutsBackTheStateOfTheSave) {
    harness::play(lifeGame(), "change\n");
    const GameState atTheSave = stateAfterPlay();
    const auto world = harness::play(lifeGame(), "change\nsave\nn\ndown\nmess\nload\nn\n");
    EXPECT_EQ(afterFirstPrompt(world.output), changeReply +
                                                  "save to tape?message 7\n?"
                                                  "\nYou are in a cellar.\nYou can see a coat\n?"
                                                  "O.K.\n\nYou've just gained 20 points!\n?"
                                                  "restore from tape?Your score is 7 out of 250\n"
                                                  "You have taken 2 turns\n\n"
                                                  "You have \na lamp\n?\nBYE\n");
    expectSameState(atTheSave, stateAfterPlay());
    EXPECT_EQ(flag(22), 5);
    EXPECT_EQ(world.files.count("GSAVE"), 0U);
}

// Before any quick save the snapshot's bytes are what the database holds from
// 0x58E0 on, and a quick load takes the game state from them.
TEST(QuickSave, LoadBeforeAnySaveReadsTheDatabasesBytes) {
    builder::Image image = builder::build(lifeGame());
    const std::vector<int> snapshot = {
        CARRIED, 0x81, 0, 0,                                                      // object 0: carried
        WORN,    0x42, 0, 0,                                                      // object 1: worn
        1,       0x00, 0, 0,                                                      // object 2: in the cellar
        1,                                                                        // location
        44,      1,                                                               // score 300
        7,       0,                                                               // turns 7
        0,       1,    0, 0, 0, 0, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5,  // flags 0 to 20
    };
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        image.at(static_cast<Address>(database::tapeBufferAddress + i)) = static_cast<std::uint8_t>(snapshot[i]);
    }
    const auto world = harness::play(image.file(), "load\nn\n");
    EXPECT_EQ(afterFirstPrompt(world.output),
              "restore from tape?Your score is 300 out of 250\nYou have taken 7 turns\n\n"
              "You have \na lamp\na coat\n -which you are wearing\n?\nBYE\n");
    EXPECT_EQ(interpreter::location, 1);
    EXPECT_EQ(objectLocation(2), 1);
    EXPECT_EQ(objectAttributes(0), 0x81);
    EXPECT_EQ(objectAttributes(1), 0x42);
    EXPECT_EQ(flag(1), 1);
    EXPECT_EQ(flag(9), 77);
    EXPECT_EQ(flag(21), 21);
}

// The quick save copies the state into the image at 0x58E0: two bytes per
// object at a stride of four, then location, score, turns and flags 0 to 20.
TEST(QuickSave, SnapshotLayoutInTheImage) {
    const builder::Image image = builder::build(lifeGame());
    harness::play(image.file(), "change\ndown\nsave\nn\n");
    const Address s = database::tapeBufferAddress;
    const std::vector<int> expected = {CARRIED, 0x35, 0, 0, 1, 0x00, 0, 0, NOWHERE, 0x00, 0, 0, 1, 7, 0, 3, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(peek(s + i), expected[i]) << "snapshot byte " << i;
    }
    for (int j = 0; j < database::savedFlags; ++j) {
        const int inDatabase = j == 1 ? 1 : j == 9 ? 99 : j == 20 ? 5 : 0;
        EXPECT_EQ(peek(s + 4 * objects + 5 + j), inDatabase) << "flag " << j;
    }
}

}  // namespace

namespace {

// The score has no limit: past the largest 32-bit number it wraps rather than
// overflowing, and a loss below the smallest wraps back the same way.
TEST(Score, WrapsAsA32BitNumber) {
    console::InMemory world;
    console::bindInMemory(world);
    interpreter::score = 2147483647 - 100;
    interpreter::X = 255;
    interpreter::state3200Gain();
    EXPECT_EQ(interpreter::score, -2147483648 + 154);
    interpreter::state3210Lose();
    EXPECT_EQ(interpreter::score, 2147483647 - 100);
    EXPECT_EQ(world.output, "\nYou've just gained 255 points!\n\nYou've just lost 255 points!\n");
}

}  // namespace
