// The actions that steer play and change plain values: messages, "O.K.", the
// flags, moving the player, and the ways an action list, a scan, a turn or the
// game ends; with how many operand bytes each takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace builder;
using namespace database;

using harness::smallOpening;

// smallGame() with a ledge (location 1, a rope lying there, "south" back to
// the room) and a few flags with values to change.
Game flowGame() {
    Game game = harness::smallGame();
    // Locations are numbered by their place in this list, and an exit pairs a word code with a
    // destination: {2, 0} takes word 2, "south", to location 0. The room has no exits, so "south"
    // is refused there.
    game.locations = {{"in a test room.", {}}, {"on a ledge.", {{2, 0}}}};
    game.objects.push_back({1, 0, "a rope"});
    game.words.push_back({2, "south"});
    // The values sit where a step is easy to check: 7 goes to 8 or 6, 255 wraps up to 0, and the 0
    // in flag 31 wraps down to 255.
    game.flags[6] = 7;
    game.flags[30] = 255;
    game.flags[31] = 0;
    game.flags[200] = 255;
    game.messages[9] = "as expected";
    return game;
}

// "look" runs the actions under test; a second entry then reports with message
// 9 whether its conditions hold.
TEST(FlowActions, EachTakesItsOperandsAndChangesWhatItNames) {
    struct Case {
        const char* name;
        std::vector<int> actions;
        std::vector<int> check;
        const char* reply;
    };
    // A wrong operand count shows up because the byte after it would run as an action or be
    // swallowed. In SKIP, MESSAGE, MESSAGE, 8 the first MESSAGE is stepped over as plain data, and
    // the remaining MESSAGE, 8 prints "message 8".
    const Case cases[] = {
        {"MESSAGE twice", {MESSAGE, 7, MESSAGE, 8}, {}, "message 7\nmessage 8\nas expected\n"},
        {"SAY_OK takes no operand", {SAY_OK, MESSAGE, 7}, {}, "O.K.\nmessage 7\nas expected\n"},
        {"SAY_OK twice", {SAY_OK, SAY_OK, MESSAGE, 8}, {}, "O.K.\nO.K.\nmessage 8\nas expected\n"},
        {"SKIP steps over one byte", {SKIP, MESSAGE, MESSAGE, 8}, {}, "message 8\nas expected\n"},
        {"SKIP over a byte 255", {SKIP, 255, MESSAGE, 8}, {}, "message 8\nas expected\n"},
        {"SET_FLAG", {SET_FLAG, 31}, {FLAG_EQ, 31, 255}, "as expected\n"},
        {"CLEAR_FLAG", {CLEAR_FLAG, 6}, {FLAG_CLEAR, 6}, "as expected\n"},
        {"LET_FLAG", {LET_FLAG, 31, 200}, {FLAG_EQ, 31, 200}, "as expected\n"},
        {"LET_FLAG takes two bytes", {LET_FLAG, 3, 9, MESSAGE, 7}, {FLAG_EQ, 3, 9}, "message 7\nas expected\n"},
        {"INC_FLAG", {INC_FLAG, 6}, {FLAG_EQ, 6, 8}, "as expected\n"},
        {"INC_FLAG wraps 255 to 0", {INC_FLAG, 30}, {FLAG_EQ, 30, 0}, "as expected\n"},
        {"INC_FLAG twice from 255", {INC_FLAG, 30, INC_FLAG, 30}, {FLAG_EQ, 30, 1}, "as expected\n"},
        {"INC_FLAG beyond the saved flags", {INC_FLAG, 200}, {FLAG_EQ, 200, 0}, "as expected\n"},
        {"DEC_FLAG", {DEC_FLAG, 6}, {FLAG_EQ, 6, 6}, "as expected\n"},
        {"DEC_FLAG wraps 0 to 255", {DEC_FLAG, 31}, {FLAG_EQ, 31, 255}, "as expected\n"},
        {"DEC_FLAG then SET_FLAG", {DEC_FLAG, 6, SET_FLAG, 31}, {FLAG_EQ, 6, 6, FLAG_EQ, 31, 255}, "as expected\n"},
        {"SET_LOCATION prints nothing", {SET_LOCATION, 1}, {AT, 1}, "as expected\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a flag changed by one row cannot satisfy the check of
        // another.
        Game game = flowGame();
        // Order matters: the first entry has no conditions and lets its list run out, so the scan
        // goes on to the second, whose conditions then see the changed values. With an empty check
        // the second entry passes regardless.
        game.responses = {{10, anyWord, {}, c.actions}, {10, anyWord, c.check, {MESSAGE, 9}}};
        // The second "?" is the prompt that meets the end of the input, which ends play with BYE.
        // A check that fails leaves out "as expected".
        EXPECT_EQ(harness::play(game, "look\n").output, smallOpening + "?" + c.reply + "?\nBYE\n");
    }
}

// The status table prints "status scan" each time it runs; a second response
// entry prints "next entry" when the scan reaches it.
TEST(FlowActions, LeavingTheListTheScanOrTheTurn) {
    struct Case {
        const char* name;
        std::vector<int> actions;
        std::string afterCommand;
    };
    const std::string room = "\nYou are in a test room.\nYou can see a test box\n";
    // MESSAGE, 6 after the action under test must not print, which proves the rest of the list is
    // dropped. "next entry" tells whether the response scan went on, and "status scan" whether the
    // status table ran before the next prompt.
    const Case cases[] = {
        {"a list that runs to its end", {MESSAGE, 5}, "message 5\nnext entry\nstatus scan\n?\nBYE\n"},
        {"STOP rescans the status table", {MESSAGE, 5, STOP, MESSAGE, 6}, "message 5\nstatus scan\n?\nBYE\n"},
        {"END_TURN reads the next command", {MESSAGE, 5, END_TURN, MESSAGE, 6}, "message 5\n?\nBYE\n"},
        {"DESCRIBE describes, then scans the status table",
         {MESSAGE, 5, DESCRIBE, MESSAGE, 6},
         "message 5\n" + room + "status scan\n?\nBYE\n"},
        {"SET_LOCATION then DESCRIBE",
         {SET_LOCATION, 1, DESCRIBE},
         "\nYou are on a ledge.\nYou can see a rope\nstatus scan\n?\nBYE\n"},
        {"END_GAME ends the program", {MESSAGE, 5, END_GAME, MESSAGE, 6}, "message 5\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = flowGame();
        game.messages[7] = "next entry";
        game.messages[8] = "status scan";
        // END_TURN is what lets play reach the prompt; an entry that passes without ending the
        // turn would have the table scanned over and over.
        game.statuses = {{anyWord, anyWord, {}, {MESSAGE, 8, END_TURN}}};
        game.responses = {{10, anyWord, {}, c.actions}, {10, anyWord, {}, {MESSAGE, 7}}};
        const auto world = harness::play(game, "look\n");
        // The status table also runs before the first command, so "status scan" appears once ahead
        // of the first prompt in every case.
        EXPECT_EQ(world.output, smallOpening + "status scan\n?" + c.afterCommand);
        EXPECT_FALSE(world.processEnded);
    }
}

// After SET_LOCATION the exits are those of the new location.
TEST(FlowActions, SetLocationMovesThePlayerSilently) {
    Game game = flowGame();
    // The entry answers word 10 only, so neither "south" triggers it: the first uses the ledge's
    // exit back to the room, the second finds no exit there.
    game.responses = {{10, anyWord, {AT, 0}, {SET_LOCATION, 1}}};
    EXPECT_EQ(harness::play(game, "look\nsouth\nsouth\n").output,
              smallOpening +
                  "?"  // look: nothing is written
                  "?\nYou are in a test room.\nYou can see a test box\n"
                  "?You can't go in that direction\n"
                  "?\nBYE\n");
}

// An action's state number is 3000 plus ten times its code, so MESSAGE, code 5, shows as [3050].
// SKIP is itself state 3900, which steps over one byte; MESSAGE and LET_FLAG pass through it for
// their last operand, while SAY_OK goes straight to 1910, the next action.
TEST(FlowActions, TraceShowsHowEachActionContinues) {
    Game game = flowGame();
    // 77 is only SKIP's operand; were it run as an action, the trace would name state 3770.
    game.responses = {{10, anyWord, {}, {SAY_OK, SKIP, 77, LET_FLAG, 31, 4, MESSAGE, 5}}};
    EXPECT_EQ(harness::play(game, "look\n", {"trace"}).output, smallOpening +
                                                                   "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?"
                                                                   "[1600]\n"
                                                                   "[1700]\n"
                                                                   "[1900]\n"
                                                                   "[3130]\n"
                                                                   "O.K.\n"
                                                                   "[1910]\n"
                                                                   "[3900]\n"
                                                                   "[1910]\n"
                                                                   "[3150]\n"
                                                                   "[3900]\n"
                                                                   "[1910]\n"
                                                                   "[3050]\n"
                                                                   "message 5\n"
                                                                   "[3900]\n"
                                                                   "[1910]\n"
                                                                   "[1610]\n"
                                                                   "[1300]\n"
                                                                   "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?"
                                                                   "\n[32767]\nBYE\n");
}

// END_GAME, [3290], leads directly to the end state [32767]: no [3900] or [1910] follows, the
// status table is not scanned again, and the second "look" is never read.
TEST(FlowActions, EndGameWithTheTrace) {
    Game game = flowGame();
    game.responses = {{10, anyWord, {}, {MESSAGE, 5, END_GAME, MESSAGE, 6}}};
    EXPECT_EQ(harness::play(game, "look\nlook\n", {"trace"}).output,
              smallOpening +
                  "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?"
                  "[1600]\n[1700]\n[1900]\n[3050]\nmessage 5\n[3900]\n[1910]\n[3290]\n[32767]\nBYE\n");
}

// A status table that counts through 5,120 rescans (flag 30 wrapping into flag
// 31) before it ends the turn: play that rescans a few thousand times between
// commands is not cut short.
TEST(FlowActions, ThousandsOfRescansBeforeTheTurnEnds) {
    Game game = flowGame();
    // Replaces the 255 from flowGame(), which would wrap on the first scan and make the count fall
    // short.
    game.flags[30] = 0;
    game.messages[7] = "counted";
    // Each scan adds 1 to flag 30, and each wrap to 0 adds 1 to flag 31, so flag 31 reaches 20
    // after 20 x 256 = 5,120 scans. The test for 20 comes first and ends the turn before flag 30
    // moves again, leaving it at 0. Clearing flag 31 makes the next turn count in full.
    game.statuses = {
        {anyWord, anyWord, {FLAG_EQ, 31, 20}, {MESSAGE, 7, CLEAR_FLAG, 31, END_TURN}},
        {anyWord, anyWord, {}, {INC_FLAG, 30}},
        {anyWord, anyWord, {FLAG_CLEAR, 30}, {INC_FLAG, 31}},
    };
    const auto world = harness::play(game, "look\n");
    // "counted" comes once before the first prompt and once after the command. No response entry
    // is set here for "look", hence "You can't ".
    EXPECT_EQ(world.output, smallOpening + "counted\n?You can't \ncounted\n?\nBYE\n");
    // Reaching the limit on steps without input would leave a message here.
    EXPECT_EQ(world.errors, "");
}

}  // namespace
