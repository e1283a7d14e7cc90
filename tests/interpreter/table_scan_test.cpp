// Scanning the status and response tables: matching an entry's words, the
// fifteen conditions and the two codes that land on 2080 and 2081, every
// matching entry running, the "You can't " reply, the line trace of a scan,
// and codes that have no state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;

const std::string& loading = harness::loadingLine;
using harness::smallOpening;

// ---- The reply when nothing answered ----------------------------------------

TEST(NoMatchReply, DependsOnTheVerb) {
    struct Case {
        const char* input;
        const char* reply;
    };
    const Case cases[] = {
        {"up\n", "You can't go in that direction\n"},   // verb 0
        {"out\n", "You can't go in that direction\n"},  // verb 8
        {"wait\n", "You can't \n"},                     // verb 9
        {"sing\n", "You can't \n"},                     // verb 12
        {"dance\n", "You can't \n"},                    // verb 254
        {"wait box\n", "You can't \n"},                 // an entry for another noun
        {"look box\n", "the entry for look box\n"},     // an entry answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Game game = harness::smallGame();
        game.words = {{0, "up"}, {8, "out"}, {9, "wait"}, {12, "sing"}, {254, "dance"}, {10, "look"}, {130, "box"}};
        game.messages[5] = "the entry for look box";
        game.messages[6] = "an entry whose condition failed";
        game.responses = {
            {10, 130, {}, {MESSAGE, 5}},
            {anyWord, anyWord, {FAIL, 0}, {MESSAGE, 6}},
            {9, 131, {}, {MESSAGE, 6}},
        };
        EXPECT_EQ(harness::play(game, c.input).output, smallOpening + "?" + c.reply + "?\nBYE\n");
    }
}

// The verb is -1 only after an unrecognised first word, which goes to the
// status table with matchedFlag still set by the entry that ended the turn; so
// play never ends a scan with verb -1 and nothing matched. State 1610 is driven
// directly to show that -1 takes the movement reply.
TEST(NoMatchReply, NoVerbTakesTheDirectionReply) {
    console::InMemory world;
    world.files["glo1"] = builder::build(harness::smallGame()).file();
    harness::play(world);
    world.output.clear();
    interpreter::verb = -1;
    interpreter::matchedFlag = false;
    interpreter::P = database::responseTable;  // the table holds nothing: P is on its end
    interpreter::state1610EndOfTable();
    EXPECT_EQ(world.output, "You can't go in that direction\n");
    EXPECT_EQ(interpreter::stateNumber, 1300);
}

// A status entry that passes also counts as an answer: the end of the status
// table writes no reply even right after the response table found nothing, and
// the table starts over until an entry ends the turn.
TEST(NoMatchReply, IsWrittenOnceAndNotByTheStatusTable) {
    Game game = harness::smallGame();
    game.words.push_back({12, "sing"});
    game.messages[7] = "the status table runs";
    game.statuses = {
        {anyWord, anyWord, {FLAG_SET, 30}, {CLEAR_FLAG, 30, END_TURN}},
        {anyWord, anyWord, {}, {SET_FLAG, 30, MESSAGE, 7}},
    };
    EXPECT_EQ(harness::play(game, "sing\nsing\n").output, smallOpening +
                                                              "the status table runs\n"
                                                              "?You can't \nthe status table runs\n"
                                                              "?You can't \nthe status table runs\n"
                                                              "?\nBYE\n");
}

// ---- Matching entries -------------------------------------------------------

TEST(Matching, EveryMatchingEntryRunsInTableOrder) {
    struct Case {
        const char* input;
        const char* replies;
    };
    const Case cases[] = {
        {"look box\n", "look box\nlook any\nany any\nany box\n"},
        {"look\n", "look any\nany any\n"},
        {"look xyzzy\n", "look any\nany any\n"},  // an unknown noun is no noun
        {"take box\n", "any any\ntake any\nany box\n"},
        {"box look\n", "any any\n"},  // the order of the words decides
        {"up coin\n", "up coin\nany any\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Game game = harness::smallGame();
        game.words = {{10, "look"}, {11, "take"}, {0, "up"}, {130, "box"}, {131, "coin"}};
        game.messages[5] = "look any";
        game.messages[6] = "any any";
        game.messages[7] = "look box";
        game.messages[8] = "take any";
        game.messages[9] = "never";
        game.messages[10] = "any box";
        game.messages[11] = "up coin";
        game.responses = {
            {0, 131, {}, {MESSAGE, 11}},  // a verb byte of 0 alone does not end the table
            {10, 130, {}, {MESSAGE, 7}},
            {10, anyWord, {}, {MESSAGE, 5}},
            {anyWord, anyWord, {}, {MESSAGE, 6}},
            {11, anyWord, {}, {MESSAGE, 8}},
            {10, anyWord, {FAIL, 0}, {MESSAGE, 9}},
            {anyWord, 130, {}, {MESSAGE, 10}},
        };
        EXPECT_EQ(harness::play(game, c.input).output, smallOpening + "?" + c.replies + "?\nBYE\n");
    }
}

// ---- The conditions ---------------------------------------------------------

// Object 0 lies here, 1 is carried, 2 worn, 3 out of play, 4 in the yard.
// Nouns 128 to 132 name them; "rock" is a noun that names no object.
Game conditionGame(const std::vector<int>& conditions) {
    Game game = harness::smallGame();
    game.locations = {{"in a test room.", {}}, {"in a yard.", {}}};
    game.objects = {
        {0, 0x05, "a box"},         {CARRIED, 0x80, "a coin"}, {WORN, 0x00, "a hat"},
        {NOWHERE, 0x00, "a ghost"}, {1, 0x00, "a key"},
    };
    game.words = {{10, "look"}, {2, "rock"}, {128, "box"}, {129, "coin"}, {130, "hat"}, {131, "ghost"}, {132, "key"}};
    game.flags[2] = 9;
    game.flags[6] = 7;
    game.flags[7] = 255;
    game.flags[12] = 50;
    game.messages[5] = "passed";
    game.messages[6] = "failed";
    game.responses = {
        {10, anyWord, conditions, {MESSAGE, 5, STOP}},
        {10, anyWord, {}, {MESSAGE, 6}},
    };
    return game;
}

struct ConditionCase {
    const char* name;
    std::vector<int> conditions;
    const char* command;
    const char* reply;
    int rnd100 = 0;  // the value rnd(100) gives during the command; 0 for any
};

void checkConditions(const std::vector<ConditionCase>& cases) {
    const std::string opening =
        loading + "WELCOME TO GLOAMDEEP\n\nmessage 14\n\nYou are in a test room.\nYou can see a box\n";
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::time_t now = c.rnd100 == 0 ? 0 : harness::clockFor(100, c.rnd100);
        EXPECT_EQ(harness::play(conditionGame(c.conditions), std::string(c.command) + "\n", {}, now).output,
                  opening + "?" + c.reply + "\n?\nBYE\n");
    }
}

TEST(Conditions, PlaceAndObjects) {
    checkConditions({
        {"0 at this location", {AT, 0}, "look", "passed"},
        {"0 at another location", {AT, 1}, "look", "failed"},
        {"14 not at another location", {NOT_AT, 1}, "look", "passed"},
        {"14 not at this location", {NOT_AT, 0}, "look", "failed"},
        {"1 lying here", {PRESENT, 0}, "look", "passed"},
        {"1 carried", {PRESENT, 1}, "look", "passed"},
        {"1 worn", {PRESENT, 2}, "look", "passed"},
        {"1 out of play", {PRESENT, 3}, "look", "failed"},
        {"1 elsewhere", {PRESENT, 4}, "look", "failed"},
        {"3 lying here", {ABSENT, 0}, "look", "failed"},
        {"3 carried", {ABSENT, 1}, "look", "failed"},
        {"3 worn", {ABSENT, 2}, "look", "failed"},
        {"3 out of play", {ABSENT, 3}, "look", "passed"},
        {"3 elsewhere", {ABSENT, 4}, "look", "passed"},
        {"4 carried", {NOT_WORN, 1}, "look", "passed"},
        {"4 worn", {NOT_WORN, 2}, "look", "failed"},
        {"4 out of play", {NOT_WORN, 3}, "look", "passed"},
        {"8 carried", {HELD, 1}, "look", "passed"},
        {"8 worn", {HELD, 2}, "look", "passed"},
        {"8 lying here", {HELD, 0}, "look", "failed"},
        {"13 worn", {NOT_CARRIED, 2}, "look", "passed"},
        {"13 carried", {NOT_CARRIED, 1}, "look", "failed"},
        {"13 lying here", {NOT_CARRIED, 0}, "look", "passed"},
    });
}

TEST(Conditions, FlagsAndAttributes) {
    checkConditions({
        {"5 flag set", {FLAG_SET, 6}, "look", "passed"},
        {"5 flag clear", {FLAG_SET, 5}, "look", "failed"},
        {"7 flag clear", {FLAG_CLEAR, 5}, "look", "passed"},
        {"7 flag set", {FLAG_CLEAR, 7}, "look", "failed"},
        {"6 equal", {FLAG_EQ, 6, 7}, "look", "passed"},
        {"6 equal at 255", {FLAG_EQ, 7, 255}, "look", "passed"},
        {"6 different", {FLAG_EQ, 6, 8}, "look", "failed"},
        {"9 a bit of the mask", {ATTR_ANY, 0, 0x04}, "look", "passed"},
        {"9 the top bit", {ATTR_ANY, 1, 0xFF}, "look", "passed"},
        {"9 no bit of the mask", {ATTR_ANY, 0, 0x0A}, "look", "failed"},
        {"10 no bit of the mask", {ATTR_NONE, 0, 0x0A}, "look", "passed"},
        {"10 a bit of the mask", {ATTR_NONE, 0, 0x01}, "look", "failed"},
        // The condition after a three-byte one is read after its second operand.
        {"6 then a pass", {FLAG_EQ, 6, 7, PASS, 0}, "look", "passed"},
        {"6 then a failure", {FLAG_EQ, 6, 7, FAIL, 0}, "look", "failed"},
        {"9 then a pass", {ATTR_ANY, 0, 0x04, PASS, 0}, "look", "passed"},
        {"9 then a failure", {ATTR_ANY, 0, 0x04, FAIL, 0}, "look", "failed"},
        {"10 then a pass", {ATTR_NONE, 2, 0x40, PASS, 0}, "look", "passed"},
        {"10 then a failure", {ATTR_NONE, 2, 0xFF, FAIL, 0}, "look", "failed"},
    });
}

TEST(Conditions, TheNounsObject) {
    checkConditions({
        {"11 with 8, a carried object", {NOUN_IS, HELD}, "look coin", "passed"},
        {"11 with 8, a worn object", {NOUN_IS, HELD}, "look hat", "passed"},
        {"11 with 8, an object lying here", {NOUN_IS, HELD}, "look box", "failed"},
        {"11 with 8, a noun naming no object", {NOUN_IS, HELD}, "look rock", "failed"},
        {"11 with 8, no noun", {NOUN_IS, HELD}, "look", "failed"},
        {"11 with 1, an object elsewhere", {NOUN_IS, PRESENT}, "look key", "failed"},
        {"11 with 3, an object out of play", {NOUN_IS, ABSENT}, "look ghost", "passed"},
        {"11 with 14, an object lying here", {NOUN_IS, NOT_AT}, "look box", "failed"},
        {"11 with 14, a carried object", {NOUN_IS, NOT_AT}, "look coin", "passed"},
        {"11 with 14, no noun still fails", {NOUN_IS, NOT_AT}, "look", "failed"},
        {"11 with 9 takes the mask after it", {NOUN_IS, ATTR_ANY, 0x04}, "look box", "passed"},
        {"11 with 10 takes the mask after it", {NOUN_IS, ATTR_NONE, 0x04}, "look box", "failed"},
        {"11 with 9, then a pass", {NOUN_IS, ATTR_ANY, 0x80, PASS, 0}, "look coin", "passed"},
        {"11 with 9, then a failure", {NOUN_IS, ATTR_ANY, 0x80, FAIL, 0}, "look coin", "failed"},
        // With 6 the object number is the flag number: "hat" is object 2.
        {"11 with 6, the flag of the object's number", {NOUN_IS, FLAG_EQ, 9}, "look hat", "passed"},
        {"11 with 6, another value", {NOUN_IS, FLAG_EQ, 8}, "look hat", "failed"},
        {"11 with 0, the object's number as location", {NOUN_IS, AT, PASS, 0}, "look box", "passed"},
    });
}

// rnd(100) gives 1 to 100: a condition passes when it gives less than X.
TEST(Conditions, ChancesAtFixedClocks) {
    checkConditions({
        {"2 with 50, rnd 49", {CHANCE, 50}, "look", "passed", 49},
        {"2 with 50, rnd 50", {CHANCE, 50}, "look", "failed", 50},
        {"2 with 100, rnd 99", {CHANCE, 100}, "look", "passed", 99},
        {"2 with 100, rnd 100", {CHANCE, 100}, "look", "failed", 100},
        {"2 with 101, rnd 100", {CHANCE, 101}, "look", "passed", 100},
        {"2 with 1, rnd 1", {CHANCE, 1}, "look", "failed", 1},
        {"2 with 0, rnd 1", {CHANCE, 0}, "look", "failed", 1},
        {"12 with flag 12 at 50, rnd 49", {FLAG_CHANCE, 12}, "look", "passed", 49},
        {"12 with flag 12 at 50, rnd 50", {FLAG_CHANCE, 12}, "look", "failed", 50},
        {"12 with flag 7 at 255, rnd 100", {FLAG_CHANCE, 7}, "look", "passed", 100},
        {"12 with flag 5 at 0, rnd 1", {FLAG_CHANCE, 5}, "look", "failed", 1},
    });
}

TEST(Conditions, ListsAndTheCodesOf2080And2081) {
    checkConditions({
        {"an empty list", {}, "look", "passed"},
        {"81 passes", {PASS, 0}, "look", "passed"},
        {"81 with an operand of 255", {PASS, 255}, "look", "passed"},
        {"80 fails", {FAIL, 0}, "look", "failed"},
        {"81 steps over its operand", {PASS, 7, AT, 0}, "look", "passed"},
        {"81 before a failure", {PASS, 0, AT, 1}, "look", "failed"},
        {"all pass", {AT, 0, FLAG_SET, 6, HELD, 1}, "look", "passed"},
        {"the last fails", {AT, 0, FLAG_SET, 6, HELD, 0}, "look", "failed"},
        {"the first fails", {AT, 1, FLAG_SET, 6}, "look", "failed"},
    });
}

// ---- The line trace of a scan -----------------------------------------------

// One entry 255 255 with the conditions 5 3 (flag 3 set) and the actions 5 40
// (message 40), reached with flag 3 at 2; then the entry that ends the turn.
TEST(ScanTrace, OneEntryWithOneConditionAndOneMessage) {
    Game game = harness::smallGame();
    for (int n = 30; n <= 40; ++n) game.messages.push_back("message " + std::to_string(n));
    game.messages[40] = "Water drips somewhere.";
    game.flags[3] = 2;
    game.statuses = {
        {anyWord, anyWord, {FLAG_SET, 3}, {MESSAGE, 40}},
        {anyWord, anyWord, {}, {END_TURN}},
    };
    EXPECT_EQ(harness::play(game, "", {"trace"}).output, smallOpening +
                                                             "[1610]\n"
                                                             "[1700]\n"
                                                             "[2005]\n"
                                                             "[2081]\n"
                                                             "[1800]\n"
                                                             "[1900]\n"
                                                             "[3050]\n"
                                                             "Water drips somewhere.\n"
                                                             "[3900]\n"
                                                             "[1910]\n"
                                                             "[1610]\n"
                                                             "[1700]\n"
                                                             "[1900]\n"
                                                             "[3070]\n"
                                                             "[1350]\n"
                                                             "?\n"
                                                             "[32767]\n"
                                                             "BYE\n");
}

// An entry for another verb shows only 1700; a failing condition ends its
// entry at once; a three-byte condition is followed by the next one.
TEST(ScanTrace, SkippedEntriesAndFailedConditions) {
    Game game = harness::smallGame();
    game.flags[3] = 2;
    game.statuses = {
        {10, anyWord, {}, {MESSAGE, 5}},
        {anyWord, anyWord, {FLAG_EQ, 3, 2, FLAG_SET, 9, AT, 0}, {MESSAGE, 6}},
        {anyWord, anyWord, {}, {END_TURN}},
    };
    EXPECT_EQ(harness::play(game, "", {"trace"}).output, smallOpening +
                                                             "[1610]\n"
                                                             "[1700]\n"
                                                             "[1610]\n"
                                                             "[1700]\n"
                                                             "[2006]\n"
                                                             "[2081]\n"
                                                             "[1800]\n"
                                                             "[2005]\n"
                                                             "[2080]\n"
                                                             "[1610]\n"
                                                             "[1700]\n"
                                                             "[1900]\n"
                                                             "[3070]\n"
                                                             "[1350]\n"
                                                             "?\n"
                                                             "[32767]\n"
                                                             "BYE\n");
}

// A whole session with moves, answers, unknown words and failed conditions:
// the states run on into (1010 into 1100, 1350 into 1450, 1450 into 1510,
// 1600 into 1610, 1700 into 1800, 1900 into 1910) never get a line of their
// own, and 1450 is never named at all.
TEST(ScanTrace, NoLineForStatesRunOnInto) {
    Game game = harness::smallGame();
    game.locations = {{"in a test room.", {{1, 1}}}, {"in a yard.", {{2, 0}}}};
    game.words = {{1, "north"}, {2, "south"}, {10, "look"}, {130, "box"}};
    game.responses = {
        {10, anyWord, {AT, 1}, {MESSAGE, 5}},
        {10, 130, {PRESENT, 0}, {MESSAGE, 6, SAY_OK}},
    };
    game.statuses = {
        {anyWord, anyWord, {FLAG_SET, 9}, {MESSAGE, 7}},
        {anyWord, anyWord, {}, {END_TURN}},
    };
    const std::string output =
        harness::play(game, "look box\nxyzzy\nnorth\nlook\nnorth\nsouth\nlook box\n", {"trace"}).output;
    ASSERT_EQ(output.substr(0, smallOpening.size()), smallOpening);
    EXPECT_EQ(output.substr(smallOpening.size(), 7), "[1610]\n");  // neither 1010 nor 1100

    std::vector<std::string> states;
    for (std::size_t at = output.find('['); at != std::string::npos; at = output.find('[', at + 1)) {
        states.push_back(output.substr(at + 1, output.find(']', at) - at - 1));
    }
    const std::pair<const char*, const char*> runOns[] = {
        {"1350", "1450"},
        {"1600", "1610"},
        {"1700", "1800"},
        {"1900", "1910"},
    };
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
        for (const auto& [from, into] : runOns) {
            EXPECT_FALSE(states[i] == from && states[i + 1] == into) << "[" << into << "] after [" << from << "]";
        }
    }
    for (const std::string& s : states) {
        EXPECT_NE(s, "1010");
        EXPECT_NE(s, "1450");
    }
    // The session does pass through every state that runs on.
    for (const char* named : {"1350", "1600", "1700", "1900", "1100", "1800", "1910"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), named), states.end()) << named;
    }
}

}  // namespace
