// Typed input of every kind in whole games: the end of input at each of the
// questions, overlong lines (whose dropped tail must never become the next
// command), and every byte value inside a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;
using namespace std::string_literals;

const std::string& opening = harness::smallOpening;

enum Words { look = 10, quit = 20, save = 21, load = 22, score = 23 };

// "look box" gives message 6, "look" with no noun or an unknown one message 5,
// "score" the report; the others ask their question, then say message 7.
Game questionGame() {
    Game game = harness::smallGame();
    game.words = {{look, "look"}, {quit, "quit"}, {save, "save"}, {load, "load"}, {score, "score"}, {130, "box"}};
    game.responses = {
        {look, 130, {}, {MESSAGE, 6, END_TURN}},       {look, anyWord, {}, {MESSAGE, 5}},
        {quit, anyWord, {}, {ASK_QUIT, MESSAGE, 7}},   {save, anyWord, {}, {QUICK_SAVE, MESSAGE, 7}},
        {load, anyWord, {}, {QUICK_LOAD, MESSAGE, 7}}, {score, anyWord, {}, {SHOW_SCORE}},
    };
    return game;
}

// The input ends right after the command: the question's line is ended with a
// newline, the empty answer is a no, the list goes on, and the prompt that
// follows ends the game. A GSAVE lying there is neither read nor written.
// (The end of input at the prompt and at "another go" have tests of their own.)
TEST(EndOfInput, AtEachQuestionIsANo) {
    const struct {
        const char* command;
        std::string question;
    } cases[] = {
        {"quit", "Are you sure you want to quit now"},
        {"save", "save to tape"},
        {"load", "restore from tape"},
    };
    const std::string earlier(30, '\x07');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        console::InMemory world;
        world.files["glo1"] = builder::build(questionGame()).file();
        world.files["GSAVE"] = earlier;
        world.input = std::string(c.command) + "\n";
        harness::play(world);
        EXPECT_EQ(world.output, opening + "?" + c.question + "?\nmessage 7\n?\nBYE\n");
        EXPECT_EQ(world.files.at("GSAVE"), earlier);
        EXPECT_EQ(interpreter::score, 0);  // nothing of the file was taken
        EXPECT_FALSE(world.processEnded);
    }
}

// A line keeps its first 1022 characters; the rest, up to the newline, is
// dropped, so the next command is the next line. Each line is one turn.
TEST(LongLines, TheTailIsDroppedAndTheNextLineIsTheNextCommand) {
    const std::string unknown = "message 21\n";  // the clock below makes rnd(3) give 1
    const struct {
        const char* what;
        std::string line;
        std::string reply;
    } cases[] = {
        {"1022 characters", std::string(1022, 'q'), unknown},
        {"1023 characters", std::string(1023, 'q'), unknown},
        {"1022 characters, then a command in the dropped tail", std::string(1022, 'q') + "look box", unknown},
        {"100,000 characters", std::string(100000, 'q'), unknown},
        {"100,000 characters with the tail's newline far away", std::string(99990, 'q') + "\nlook box", unknown},
        {"a verb, then 1017 blanks: an unknown noun", "look" + std::string(1018, ' '), "message 5\n"},
        {"a verb, then 100,000 blanks and a noun", "look" + std::string(100000, ' ') + "box", "message 5\n"},
        {"a verb and a noun cut at 1022", "look " + std::string(1014, ' ') + "box", "message 5\n"},
    };
    const std::time_t clock = harness::clockFor(3, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto world = harness::play(questionGame(), c.line + "\nscore\n", {}, clock);
        const bool tailHadALine = c.line.find('\n') != std::string::npos;
        const std::string between = tailHadALine ? "?message 6\n" : "";
        const std::string turns = tailHadALine ? "3" : "2";
        EXPECT_EQ(world.output, opening + "?" + c.reply + between + "?Your score is 0 out of 250\nYou have taken " +
                                    turns + " turns\n\n?\nBYE\n");
    }
}

// "look", one byte, "box": a blank splits verb and noun, a zero byte cuts the
// line after "look", a newline makes two commands, and every other byte makes
// one first word that the vocabulary does not hold (carriage return and 255
// included: no text can hold them, since 13 ends a text).
TEST(EveryByteValue, InsideACommand) {
    const std::time_t clock = harness::clockFor(3, 1);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        std::string expected;
        if (b == ' ') {
            expected = "?message 6\n";
        } else if (b == 0) {
            expected = "?message 5\n";
        } else if (b == '\n') {
            expected = "?message 5\n?You can't \n";  // "box" alone is a verb nothing takes
        } else {
            expected = "?message 21\n";
        }
        const std::string line = "look"s + static_cast<char>(b) + "box";
        const auto world = harness::play(questionGame(), line + "\n", {}, clock);
        EXPECT_EQ(world.output, opening + expected + "?\nBYE\n");
    }
}

}  // namespace
