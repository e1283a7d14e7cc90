// Every one of the 256 condition codes and the 256 action codes, run from a
// status entry: the codes with a state play on, every other code stops the
// game on the error path with "cantfindline" and "ERROR" (with the state it
// named in the trace), and the code table the tools read agrees with what
// the interpreter does.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "database/database.h"
#include "harness.h"

namespace {

using namespace builder;
using namespace database;
using database::END_TURN;
using database::MESSAGE;
using database::SET_FLAG;

const std::string& opening = harness::smallOpening;

// The codes that have a state, written out here rather than taken from the
// code table, so that the table is checked against them.
std::set<int> conditionsWithAState() {
    std::set<int> codes{80, 81, 255};  // 80 and 81 land on 2080 and 2081; 255 ends the list
    for (int c = 0; c <= 14; ++c) codes.insert(c);
    return codes;
}

std::set<int> actionsWithAState() {
    std::set<int> codes{90, 255};  // 90 lands on 3900; 255 ends the list
    for (int c = 0; c <= 30; ++c) codes.insert(c);
    return codes;
}

// Runs the code once from the first status entry (with two zero operand bytes
// after it); the second entry ends the turn, the input is empty, so every code
// that has a state ends in "BYE".
struct Outcome {
    std::string plain;
    std::string traced;
    bool processEnded;
    std::string errors;
};

Outcome runCode(const Rule& first) {
    Game game = harness::smallGame();
    game.statuses = {first, {anyWord, anyWord, {}, {END_TURN}}};
    const auto plain = harness::play(game, "");
    const auto traced = harness::play(game, "", {"trace"});
    return {plain.output, traced.output, plain.processEnded, plain.errors + traced.errors};
}

void expectOutcome(const Outcome& o, bool hasState, int stateNamed, const std::string& label) {
    if (hasState) {
        EXPECT_EQ(o.plain.find("cantfindline"), std::string::npos) << label;
        EXPECT_TRUE(o.plain.ends_with("\nBYE\n")) << label << ":\n" << o.plain;
        EXPECT_FALSE(o.processEnded) << label;
    } else {
        EXPECT_EQ(o.plain, opening + "cantfindline\nERROR\n") << label;
        EXPECT_TRUE(o.traced.ends_with(harness::stateLine(stateNamed) + "cantfindline\n[0]\nERROR\n")) << label << ":\n"
                                                                                                       << o.traced;
        EXPECT_TRUE(o.processEnded) << label;
    }
    EXPECT_EQ(o.errors, "") << label;
}

TEST(EveryConditionCode, OnlyTheFifteenConditionsAnd80And81HaveAState) {
    const std::set<int> known = conditionsWithAState();
    for (int code = 0; code < 256; ++code) {
        const bool hasState = known.count(code) != 0;
        const std::string label = "condition " + std::to_string(code);
        expectOutcome(runCode({anyWord, anyWord, {code, 0, 0}, {MESSAGE, 5}}), hasState, 2000 + code, label);
        if (code != 255) {
            EXPECT_EQ(database::conditionInfo(code) != nullptr, hasState) << label << " in the code table";
        }
    }
}

TEST(EveryConditionCode, AsTheInnerCodeOfCondition11) {
    // With the noun "box" (130) condition 11 names 2000 + the inner code, so
    // the inner code 255 (which no list reads as a code there) has no state.
    const std::set<int> known = conditionsWithAState();
    for (int code = 0; code < 256; ++code) {
        Game game = harness::smallGame();
        game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {SET_FLAG, 30, END_TURN}},
                         {anyWord, anyWord, {NOUN_IS, code, 0, 0}, {MESSAGE, 5}},
                         {anyWord, anyWord, {}, {END_TURN}}};
        const auto world = harness::play(game, "look box\n", {"trace"});
        const std::string label = "inner condition " + std::to_string(code);
        const bool hasState = code != 255 && known.count(code) != 0;
        if (hasState) {
            EXPECT_TRUE(world.output.ends_with("?\n[32767]\nBYE\n")) << label << ":\n" << world.output;
        } else {
            EXPECT_TRUE(
                world.output.ends_with("[2011]\n[" + std::to_string(2000 + code) + "]\ncantfindline\n[0]\nERROR\n"))
                << label << ":\n"
                << world.output;
        }
    }
}

TEST(EveryActionCode, OnlyTheThirtyOneActionsAnd90HaveAState) {
    // Flag 30 lets the first entry run once, so codes that rescan the status
    // table (STOP, DESCRIBE) reach the second entry's END_TURN.
    const std::set<int> known = actionsWithAState();
    for (int code = 0; code < 256; ++code) {
        const bool hasState = known.count(code) != 0;
        const std::string label = "action " + std::to_string(code);
        expectOutcome(runCode({anyWord, anyWord, {FLAG_CLEAR, 30}, {SET_FLAG, 30, code, 0, 0, MESSAGE, 5}}), hasState,
                      3000 + 10 * code, label);
        if (code != 255) {
            EXPECT_EQ(database::actionInfo(code) != nullptr, hasState) << label << " in the code table";
        }
    }
}

TEST(EveryActionCode, AsTheInnerCodeOfNounObject) {
    const std::set<int> known = actionsWithAState();
    for (int code = 0; code < 256; ++code) {
        Game game = harness::smallGame();
        game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {SET_FLAG, 30, END_TURN}},
                         {anyWord, anyWord, {FLAG_CLEAR, 31}, {SET_FLAG, 31, database::NOUN_OBJECT, code, 0, 0}},
                         {anyWord, anyWord, {}, {END_TURN}}};
        const auto world = harness::play(game, "look box\n", {"trace"});
        const std::string label = "inner action " + std::to_string(code);
        const bool hasState = code != 255 && known.count(code) != 0;
        if (hasState) {
            EXPECT_EQ(world.output.find("cantfindline"), std::string::npos) << label << ":\n" << world.output;
            EXPECT_TRUE(world.output.ends_with("BYE\n")) << label << ":\n" << world.output;
        } else {
            EXPECT_TRUE(world.output.ends_with("[3230]\n[" + std::to_string(3000 + 10 * code) +
                                               "]\ncantfindline\n[0]\nERROR\n"))
                << label << ":\n"
                << world.output;
        }
        EXPECT_EQ(world.errors, "") << label;
    }
}

}  // namespace
