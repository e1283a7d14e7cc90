// The game the transcript tests play.
#pragma once

#include <string>

#include "harness.h"

namespace transcript_test {

using namespace database;

constexpr int GET_WORD = 20, SAVE = 21, LOAD = 22, INV = 23, QUIT = 24, ROLL = 25, SHOUT = 26, COUNT = 27, BRACKET = 28,
              LOOK = 10, BOX = 130;

// The small game with a few verbs: take the box, save and load (quick save
// and the save file), inventory, quit, a roll that succeeds half the time and
// a shout whose message looks like transcript markup, a count of ten lines
// and a bracket that looks like a trace line but is none.
inline std::string testDatabase() {
    builder::Game game = harness::smallGame();
    game.words.insert(game.words.end(), {{GET_WORD, "get"},
                                         {SAVE, "save"},
                                         {LOAD, "load"},
                                         {INV, "inv"},
                                         {QUIT, "quit"},
                                         {ROLL, "roll"},
                                         {SHOUT, "shout"},
                                         {COUNT, "count"},
                                         {BRACKET, "bracket"}});
    game.flags[20] = 5;  // room in the hands
    game.messages[5] = "heads";
    game.messages[6] = "tails";
    game.messages[7] = "> not a command_@ nor a directive";
    game.messages[8] = "one_two_three_four_five_six_seven_eight_nine_ten";
    game.messages[9] = "[99999999999]";
    game.responses = {
        {LOOK, builder::anyWord, {}, {DESCRIBE}},
        {GET_WORD, BOX, {database::PRESENT, 0}, {GET, 0, STOP}},
        {SAVE, builder::anyWord, {}, {QUICK_SAVE, STOP}},
        {LOAD, builder::anyWord, {}, {QUICK_LOAD, STOP}},
        {INV, builder::anyWord, {}, {INVENTORY}},
        {QUIT, builder::anyWord, {}, {ASK_QUIT, STOP}},
        {ROLL, builder::anyWord, {database::CHANCE, 50}, {ActionCode::MESSAGE, 5, STOP}},
        {ROLL, builder::anyWord, {}, {ActionCode::MESSAGE, 6, STOP}},
        {SHOUT, builder::anyWord, {}, {ActionCode::MESSAGE, 7, STOP}},
        {COUNT, builder::anyWord, {}, {ActionCode::MESSAGE, 8, STOP}},
        {BRACKET, builder::anyWord, {}, {ActionCode::MESSAGE, 9, STOP}},
    };
    return builder::build(game).file();
}

inline const std::string& gameBytes() {
    static const std::string bytes = testDatabase();
    return bytes;
}

}  // namespace transcript_test
